/*
 * Implements the scripted JV-Link: each call is first logged to `calls`, then answered from the
 * front of its script queue, or by a default once that queue runs dry. JVOpen and OpenRealtime
 * choose which queue JVRead draws from through `current_`, so a test fills the queues before the
 * code under test opens data and checks `calls` or count() afterwards.
 */
#include "support/scripted_jvlink.h"

namespace tq::test {

int ScriptedJvLink::JVInit(const std::string& softwareId) {
    calls.push_back("JVInit(" + softwareId + ")");
    if (initResults.empty()) return 0;
    int r = initResults.front();
    initResults.pop_front();
    return r;
}

int ScriptedJvLink::JVOpen(const std::string& dataId, const std::string& fromTime, int option, int& readCount,
                           int& downloadCount, std::string& lastFileTimestamp) {
    calls.push_back("JVOpen(" + dataId + "," + fromTime + "," + std::to_string(option) + ")");
    Open o;
    if (!openResults.empty()) {
        o = openResults.front();
        openResults.pop_front();
    }
    readCount = o.readCount;
    downloadCount = o.downloadCount;
    lastDownloadCount_ = o.downloadCount;
    lastFileTimestamp = "20260101000000";
    // Each open points JVRead back at the main queue, even after an OpenRealtime pointed it at
    // flash data.
    current_ = &reads;
    return o.result;
}

int ScriptedJvLink::JVRead(std::string& record, int, std::string& fileName) {
    calls.push_back("JVRead");
    // An exhausted queue answers 0 on every further read.
    if (current_->empty()) return 0;
    Read r = current_->front();
    current_->pop_front();
    fileName = r.fileName;
    if (r.code > 0) {
        record = r.record;
        // A positive code is only a flag: the scripted record's length is returned, so
        // record("abc") reads as 3.
        return static_cast<int>(r.record.size());
    }
    return r.code;
}

int ScriptedJvLink::GetDownloadStatus() {
    calls.push_back("GetDownloadStatus");
    if (statusResults.empty()) return lastDownloadCount_;
    int r = statusResults.front();
    statusResults.pop_front();
    return r;
}

int ScriptedJvLink::CancelDownload() {
    calls.push_back("CancelDownload");
    return 0;
}

int ScriptedJvLink::DeleteDownloadedFile(const std::string& fileName) {
    calls.push_back("DeleteDownloadedFile(" + fileName + ")");
    return 0;
}

int ScriptedJvLink::CloseData() {
    calls.push_back("CloseData");
    return 0;
}

int ScriptedJvLink::OpenRealtime(const std::string& dataId, const std::string& key) {
    calls.push_back("OpenRealtime(" + dataId + "," + key + ")");
    // operator[] makes an empty queue for a key the test did not script, whose reads then answer
    // 0; map entries stay in place as others are added, so the pointer holds.
    current_ = &realtime[dataId + "/" + key];
    return 0;
}

int ScriptedJvLink::ShowSettingsDialog() {
    calls.push_back("ShowSettingsDialog");
    return settingsDialogResult;
}

int ScriptedJvLink::count(const std::string& callPrefix) const {
    int n = 0;
    for (const auto& c : calls)
        if (c.compare(0, callPrefix.size(), callPrefix) == 0) ++n;
    return n;
}

} // namespace tq::test
