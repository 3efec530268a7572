#pragma once
// A JV-Link whose every answer is scripted by the test, and which logs every call.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "jvlink/download_progress.h"
#include "jvlink/jvlink.h"

namespace tq::test {

class ScriptedJvLink : public JvLink {
public:
    struct Read {
        int code;             // > 0: a record is returned (code is replaced by its length)
        std::string record;   // the record bytes for a positive code
        std::string fileName;
    };
    struct Open {
        int result = 0;
        int readCount = 1;
        int downloadCount = 0;
    };

    // Scripts. When a queue is empty the defaults answer: JVInit 0, JVOpen {0,1,0},
    // JVRead 0, GetDownloadStatus = the last open's download count.
    std::deque<int> initResults;
    std::deque<Open> openResults;
    std::deque<Read> reads;
    std::deque<int> statusResults;
    // Flash data: reads served after OpenRealtime(dataId, key), by "dataId/key".
    std::map<std::string, std::deque<Read>> realtime;
    int settingsDialogResult = 0;

    // Every call, in order, as "JVInit(id)", "JVOpen(dataId)", "JVRead", "CloseData", ...
    std::vector<std::string> calls;

    // A positive read of a record.
    static Read record(std::string bytes, std::string file = "file1") {
        return {1, std::move(bytes), std::move(file)};
    }
    static Read code(int c, std::string file = "file1") { return {c, std::string(), std::move(file)}; }

    int JVInit(const std::string& softwareId) override;
    int JVOpen(const std::string& dataId, const std::string& fromTime, int option, int& readCount,
               int& downloadCount, std::string& lastFileTimestamp) override;
    int JVRead(std::string& record, int bufferSize, std::string& fileName) override;
    int GetDownloadStatus() override;
    int CancelDownload() override;
    int DeleteDownloadedFile(const std::string& fileName) override;
    int CloseData() override;
    int OpenRealtime(const std::string& dataId, const std::string& key) override;
    int ShowSettingsDialog() override;

    int count(const std::string& callPrefix) const;

private:
    std::deque<Read>* current_ = &reads;
    int lastDownloadCount_ = 0;
};

// A JV-Link that forwards every call to another one the test keeps: for code that
// owns the JV-Link it is handed (the stages make theirs through a factory).
class ForwardingJvLink : public JvLink {
public:
    explicit ForwardingJvLink(JvLink& target) : t_(target) {}
    int JVInit(const std::string& id) override { return t_.JVInit(id); }
    int JVOpen(const std::string& dataId, const std::string& from, int option, int& readCount, int& downloadCount,
               std::string& lastFileTimestamp) override {
        return t_.JVOpen(dataId, from, option, readCount, downloadCount, lastFileTimestamp);
    }
    int JVRead(std::string& record, int size, std::string& fileName) override { return t_.JVRead(record, size, fileName); }
    int GetDownloadStatus() override { return t_.GetDownloadStatus(); }
    int CancelDownload() override { return t_.CancelDownload(); }
    int DeleteDownloadedFile(const std::string& fileName) override { return t_.DeleteDownloadedFile(fileName); }
    int CloseData() override { return t_.CloseData(); }
    int OpenRealtime(const std::string& dataId, const std::string& key) override { return t_.OpenRealtime(dataId, key); }
    int ShowSettingsDialog() override { return t_.ShowSettingsDialog(); }

private:
    JvLink& t_;
};

// A progress window stand-in for the downloads: answers with a fixed result,
// cancelling the download like the window does, and counts how often it was shown.
struct ScriptedProgress : DownloadProgress {
    int result = 0;
    int shown = 0;
    int run(JvLink& jv, int, StageHost&) override {
        ++shown;
        if (result == kDialogCancelled) jv.CancelDownload();
        return result;
    }
};

} // namespace tq::test
