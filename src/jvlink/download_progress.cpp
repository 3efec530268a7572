/*
 * Turns one GetDownloadStatus reading into a running, complete or failed outcome. The polling loop
 * repeats it until the download ends, reporting the bar, a changed count text or the failure
 * through the host.
 */
#include "jvlink/download_progress.h"

#include <thread>

namespace tq {

ProgressPoll pollDownload(JvLink& jv, int downloadCount) {
    ProgressPoll p;
    // Only the low 16 bits decide the sign test that follows.
    p.status = static_cast<std::int16_t>(jv.GetDownloadStatus());
    if (p.status < 0)
        p.outcome = ProgressPoll::Outcome::Failed;
    else if (p.status >= downloadCount)  // all files in (a count past the total would never match)
        p.outcome = ProgressPoll::Outcome::Complete;
    return p;
}

std::string progressCountText(int status, int downloadCount) {
    return std::to_string(status) + " / " + std::to_string(downloadCount);
}

std::string downloadFailedText(int status) { return "ダウンロード失敗。RC=" + std::to_string(status); }

// Returns 0 after a failure as well as after completion. With a download count of 0, the first
// non-negative status already counts as complete.
int PollingDownloadProgress::run(JvLink& jv, int downloadCount, StageHost& host) {
    host.progress("ProgressBar1", 0, downloadCount);
    std::string shown;
    for (;;) {
        std::this_thread::sleep_for(interval_);
        ProgressPoll p = pollDownload(jv, downloadCount);
        if (p.outcome == ProgressPoll::Outcome::Failed) {
            host.warning(downloadFailedText(p.status));
            return 0;
        }
        host.progress("ProgressBar1", p.status, downloadCount);
        std::string text = progressCountText(p.status, downloadCount);
        if (text != shown) {
            host.status("Label1", text);
            shown = text;
        }
        if (p.outcome == ProgressPoll::Outcome::Complete) return 0;
    }
}

} // namespace tq
