#include "jvlink/odds_download.h"

#include <vector>

#include "jvlink/odds_set.h"

namespace tq {

namespace {

struct Target {
    JvKind kind;
    const char* name;
};

std::vector<Target> targets(OddsDownload which) {
    if (which == OddsDownload::Trifecta) return {{JvKind::O6, "O6THISWEEKN.dat"}};
    return {{JvKind::O2, "O2THISWEEKN.dat"}, {JvKind::O4, "O4THISWEEKN.dat"}, {JvKind::O5, "O5THISWEEKN.dat"}};
}

} // namespace

OddsDownloadResult runWeeklyOddsDownload(const fs::path& appDir, const Settings& settings, StageHost& host,
                                         JvLink& jv, DownloadProgress& progress, DownloadState& state,
                                         OddsDownload which) {
    OddsDownloadResult result;
    OddsSourceFlag = 0;

    const std::vector<Target> files = targets(which);
    std::vector<std::string> buffers(files.size());
    for (const auto& f : files) {
        if (!writeFileAtomic(appFile(appDir, f.name), "")) {
            result.writeFailed = true;
            host.message(fileWriteFailedText(appDir, f.name));
        }
    }

    const std::string& softwareId =
        which == OddsDownload::Trifecta ? settings.sidWeeklyTrifecta : settings.sidWeeklyOdds;
    // Only a -403 is recovered here; a -402 ends the odds download.
    if (openThisWeek(jv, softwareId, kWeeklyOddsId, host, progress, state)) {
        result.reachedEnd = readThisWeek(jv, kWeeklyOddsId, false, host, state, [&](std::string_view rec) {
            const JvKind kind = jvKindOf(rec);
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (files[i].kind != kind) continue;
                buffers[i].append(rec);  // as delivered: its own CR LF ends the line
                ++result.stored[kind];
                if (rec.size() != deliveredLayout(kind).length()) ++result.mismatched[kind];
            }
        });
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (buffers[i].empty()) continue;  // emptied above
            if (!writeFileAtomic(appFile(appDir, files[i].name), buffers[i])) {
                result.writeFailed = true;
                host.message(fileWriteFailedText(appDir, files[i].name));
            }
        }
    }

    jv.CloseData();
    const char* endText = which == OddsDownload::Trifecta ? kTrifectaDownloadEndText : kOddsDownloadEndText;
    host.status("Text1", endTextWithReport(endText, lengthMismatchText(result.mismatched)));
    return result;
}

} // namespace tq
