#include "jvlink/odds_download.h"

#include <memory>
#include <system_error>
#include <vector>

#include "jvlink/odds_set.h"

namespace tq {

namespace {

// The kinds a download keeps, each in this week's odds file of its kind.
std::vector<JvKind> keptKinds(OddsDownload which) {
    if (which == OddsDownload::Trifecta) return {JvKind::O6};
    return {JvKind::O2, JvKind::O4, JvKind::O5};
}

// The delivered length of a kept kind (the length of its delivered layout).
std::size_t deliveredLength(JvKind kind) {
    switch (kind) {
    case JvKind::O2: return kLenO2;
    case JvKind::O4: return kLenO4;
    case JvKind::O5: return kLenO5;
    default: return kLenO6;
    }
}

} // namespace

OddsDownloadResult runWeeklyOddsDownload(const fs::path& appDir, const Settings& settings, StageHost& host,
                                         JvLink& jv, DownloadProgress& progress, DownloadState& state,
                                         OddsDownload which) {
    OddsDownloadResult result;

    const std::vector<JvKind> kinds = keptKinds(which);
    std::vector<std::string> buffers(kinds.size());
    std::vector<std::string> names;
    for (JvKind kind : kinds) names.emplace_back(oddsFileName(kind, 0));
    removeStrayTemporaries(appDir, names);
    // Room for as many bytes as each file's last copy holds (the week's odds keep about
    // their size from one download to the next), so that no buffer grows piece by piece.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(appFile(appDir, names[i]), ec);
        if (!ec && size > 0) buffers[i].reserve(static_cast<std::size_t>(size));
    }

    const std::string& softwareId =
        which == OddsDownload::Trifecta ? settings.sidWeeklyTrifecta : settings.sidWeeklyOdds;
    // The last good files stay until the download has read everything; then each is
    // replaced whole (empty when this week has no record of its kind).
    std::vector<std::unique_ptr<AtomicFile>> outs;
    downloadThisWeek(
        appDir, host, jv, result,
        [&] {
            // Only a -403 is recovered here; a -402 ends the odds download.
            if (!openThisWeek(jv, softwareId, kWeeklyOddsId, host, progress, state, result.failure)) return;
            result.reachedEnd = readThisWeek(
                jv, kWeeklyOddsId, false, host, state,
                [&](std::string_view rec) {
                    const JvKind kind = jvKindOf(rec);
                    for (std::size_t i = 0; i < kinds.size(); ++i) {
                        if (kinds[i] != kind) continue;
                        buffers[i].append(rec);  // as delivered: its own CR LF ends the line
                        ++result.stored[kind];
                        if (rec.size() != deliveredLength(kind)) ++result.mismatched[kind];
                    }
                },
                result.failure);
        },
        [&] {
            // The download's files are replaced together, or none is.
            std::vector<AtomicFile*> files;
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                outs.push_back(std::make_unique<AtomicFile>(appFile(appDir, oddsFileName(kinds[i], 0))));
                outs.back()->buffer() = std::move(buffers[i]);
                files.push_back(outs.back().get());
            }
            return files;
        },
        which == OddsDownload::Trifecta ? kTrifectaDownloadFailedText : kOddsDownloadFailedText,
        which == OddsDownload::Trifecta ? kTrifectaDownloadEndText : kOddsDownloadEndText);
    return result;
}

} // namespace tq
