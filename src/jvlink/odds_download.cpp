#include "jvlink/odds_download.h"

#include <memory>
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

// The piece of an odds file handed on at a time while the records are read.
constexpr std::size_t kOddsStreamPiece = std::size_t(1) << 18;

} // namespace

OddsDownloadResult runWeeklyOddsDownload(const fs::path& appDir, const Settings& settings, StageHost& host,
                                         JvLink& jv, DownloadProgress& progress, DownloadState& state,
                                         OddsDownload which) {
    OddsDownloadResult result;

    const std::vector<JvKind> kinds = keptKinds(which);
    std::vector<std::string> names;
    for (JvKind kind : kinds) names.emplace_back(oddsFileName(kind, 0));
    removeStrayTemporaries(appDir, names);

    const std::string& softwareId =
        which == OddsDownload::Trifecta ? settings.sidWeeklyTrifecta : settings.sidWeeklyOdds;
    // The last good files stay until the download has read everything; then each is
    // replaced whole (empty when this week has no record of its kind). The records are
    // compared with each file's last copy, or written into its new one, a piece at a time
    // while they are read (AtomicFile::stream), so that no file is held whole in memory.
    std::vector<std::unique_ptr<AtomicFile>> outs;
    downloadThisWeek(
        appDir, host, jv, result,
        [&] {
            // Only a -403 is recovered here; a -402 ends the odds download.
            if (!openThisWeek(jv, softwareId, kWeeklyOddsId, host, progress, state, result.failure)) return;
            for (const std::string& name : names) {
                outs.push_back(std::make_unique<AtomicFile>(appFile(appDir, name)));
                outs.back()->stream();
                outs.back()->buffer().reserve(kOddsStreamPiece + kLenO6);  // a piece and the record that ends it
            }
            result.reachedEnd = readThisWeek(
                jv, kWeeklyOddsId, false, host, state,
                [&](std::string_view rec) {
                    const JvKind kind = jvKindOf(rec);
                    for (std::size_t i = 0; i < kinds.size(); ++i) {
                        if (kinds[i] != kind) continue;
                        std::string& bytes = outs[i]->buffer();
                        bytes.append(rec);  // as delivered: its own CR LF ends the line
                        if (bytes.size() >= kOddsStreamPiece) outs[i]->pass();
                        ++result.stored[kind];
                        if (rec.size() != deliveredLength(kind)) ++result.mismatched[kind];
                    }
                },
                result.failure);
        },
        [&] {
            // The download's files are replaced together, or none is.
            std::vector<AtomicFile*> files;
            for (const auto& out : outs) files.push_back(out.get());
            return files;
        },
        which == OddsDownload::Trifecta ? kTrifectaDownloadFailedText : kOddsDownloadFailedText,
        which == OddsDownload::Trifecta ? kTrifectaDownloadEndText : kOddsDownloadEndText);
    return result;
}

} // namespace tq
