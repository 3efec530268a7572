#include "jvlink/odds_download.h"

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
    OddsSourceFlag = 0;

    const std::vector<JvKind> kinds = keptKinds(which);
    std::vector<std::string> buffers(kinds.size());
    for (JvKind kind : kinds) {
        const char* name = oddsFileName(kind, 0);
        if (!writeFileAtomic(appFile(appDir, name), "")) {
            result.writeFailed = true;
            host.message(fileWriteFailedText(appDir, name));
        }
    }

    const std::string& softwareId =
        which == OddsDownload::Trifecta ? settings.sidWeeklyTrifecta : settings.sidWeeklyOdds;
    // Only a -403 is recovered here; a -402 ends the odds download.
    if (openThisWeek(jv, softwareId, kWeeklyOddsId, host, progress, state)) {
        result.reachedEnd = readThisWeek(jv, kWeeklyOddsId, false, host, state, [&](std::string_view rec) {
            const JvKind kind = jvKindOf(rec);
            for (std::size_t i = 0; i < kinds.size(); ++i) {
                if (kinds[i] != kind) continue;
                buffers[i].append(rec);  // as delivered: its own CR LF ends the line
                ++result.stored[kind];
                if (rec.size() != deliveredLayout(kind).length()) ++result.mismatched[kind];
            }
        });
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            if (buffers[i].empty()) continue;  // emptied above
            const char* name = oddsFileName(kinds[i], 0);
            if (!writeFileAtomic(appFile(appDir, name), buffers[i])) {
                result.writeFailed = true;
                host.message(fileWriteFailedText(appDir, name));
            }
        }
    }

    jv.CloseData();
    const char* endText = which == OddsDownload::Trifecta ? kTrifectaDownloadEndText : kOddsDownloadEndText;
    host.status("Text1", endTextWithReport(endText, lengthMismatchText(result.mismatched)));
    return result;
}

} // namespace tq
