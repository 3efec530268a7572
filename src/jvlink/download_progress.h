#pragma once
// Waiting for JV-Link to fetch the files of a download. The modal progress window
// polls GetDownloadStatus every 10 ms and lets the user cancel; the console polls the
// same way without a cancel. Both use the poll below.
#include <chrono>
#include <cstdint>
#include <string>

#include "common/stage_host.h"
#include "jvlink/jvlink.h"

namespace tq {

// The owner's side of a download: the file count JVOpen set and the outcome of the
// progress window (0 = go on and read, -1 = cancelled).
struct DownloadState {
    std::int32_t DownloadCount = 0;
    std::int16_t DialogResult = 0;
};

constexpr int kDialogCancelled = -1;

// One tick of the progress timer.
struct ProgressPoll {
    enum class Outcome { Running, Complete, Failed };
    Outcome outcome = Outcome::Running;
    int status = 0;  // GetDownloadStatus taken as a 16-bit signed number
};
ProgressPoll pollDownload(JvLink& jv, int downloadCount);

// "3 / 10": files fetched of the download count.
std::string progressCountText(int status, int downloadCount);
// "ダウンロード失敗。RC=" and the status.
std::string downloadFailedText(int status);

// Shows the download's progress until all files are in, the status fails or the user
// cancels (after CancelDownload); returns the owner's DialogResult.
class DownloadProgress {
public:
    virtual ~DownloadProgress() = default;
    virtual int run(JvLink& jv, int downloadCount, StageHost& host) = 0;
};

// Polls every `interval` and reports through the host: the bar "ProgressBar1", the
// count text in "Label1" whenever it changes, a failed status as a message.
class PollingDownloadProgress : public DownloadProgress {
public:
    explicit PollingDownloadProgress(std::chrono::milliseconds interval = std::chrono::milliseconds(10))
        : interval_(interval) {}
    int run(JvLink& jv, int downloadCount, StageHost& host) override;

private:
    std::chrono::milliseconds interval_;
};

} // namespace tq
