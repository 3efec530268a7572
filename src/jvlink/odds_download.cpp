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
                        if (rec.size() != deliveredLayout(kind).length()) ++result.mismatched[kind];
                    }
                },
                result.failure);
        },
        [&] {
            // The download's files are replaced together, or none is.
            std::vector<AtomicFile*> files;
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                outs.push_back(std::make_unique<AtomicFile>(appFile(appDir, oddsFileName(kinds[i], 0))));
                outs.back()->write(buffers[i]);
                files.push_back(outs.back().get());
            }
            return files;
        },
        which == OddsDownload::Trifecta ? kTrifectaDownloadFailedText : kOddsDownloadFailedText,
        which == OddsDownload::Trifecta ? kTrifectaDownloadEndText : kOddsDownloadEndText);
    return result;
}

} // namespace tq
