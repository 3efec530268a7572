#pragma once
// JV-Link: the nine operations the program uses to fetch JV-Data. The platform's
// control is replaced here by implementations of this interface: a stand-in that
// serves a local store folder, and scripted fakes in the tests.
#include <string>

namespace tq {

// JVRead results with a meaning of their own.
constexpr int kJvReadEnd = 0;             // all read
constexpr int kJvReadFileEnd = -1;        // file finished, read again
constexpr int kJvReadDamaged402 = -402;   // the named file is damaged
constexpr int kJvReadDamaged403 = -403;
constexpr int kJvReadRealtimeEnd = -203;  // flash reading ends
constexpr int kJvBufferSize = 128000;

class JvLink {
public:
    virtual ~JvLink() = default;
    // 0 = ready.
    virtual int JVInit(const std::string& softwareId) = 0;
    // Negative = failure. readCount 0 = no data; downloadCount = files still to fetch.
    virtual int JVOpen(const std::string& dataId, const std::string& fromTime, int option, int& readCount,
                       int& downloadCount, std::string& lastFileTimestamp) = 0;
    // Positive: one record (CP932 bytes ending in CR LF) of that length in `record`;
    // 0: all read; -1: file finished; -402/-403: `fileName` is damaged; other negative: failure.
    virtual int JVRead(std::string& record, int bufferSize, std::string& fileName) = 0;
    // Files fetched so far; negative = failure code.
    virtual int GetDownloadStatus() = 0;
    virtual int CancelDownload() = 0;
    virtual int DeleteDownloadedFile(const std::string& fileName) = 0;
    virtual int CloseData() = 0;
    // Flash data: dataId "0B30" keyed by RaceId, "0B12" keyed by yyyymmdd.
    virtual int OpenRealtime(const std::string& dataId, const std::string& key) = 0;
    // JV-Link's settings dialog; -1 = failure.
    virtual int ShowSettingsDialog() = 0;
    // Where the data is read from, for the texts of errors: the stand-in's store folder.
    // Empty when there is nothing to name.
    virtual std::string dataSource() const { return {}; }
};

} // namespace tq
