#pragma once
// The JV-Link stand-in: serves JV-Data from a local store folder.
//
// Store layout (the README documents it for users):
//   <store>/<data id>/<files>   one folder per data id
//                                          (TOKURACETCVNRCVN, TOKURACETCOVRCOV);
//                                          every file holds JV-Data records, one record
//                                          a line, each ending in CR LF; files are
//                                          served in file-name order (a missing folder:
//                                          no data; one that cannot be listed fails the
//                                          open with FileReadError naming it)
//   <store>/0B30/<RaceId>.jvd              a race's flash odds
//   <store>/0B12/<yyyymmdd>.jvd            a day's flash race data
//                                          (a missing flash file: no flash data; one
//                                          that cannot be read fails the read)
//
// A download "fetches" its files over time (one file every FetchMilliseconds), so that
// the progress window really runs. A file named by the DamagedFile setting reads as
// damaged (-403) once; after DeleteDownloadedFile and a new JVOpen it is served whole,
// followed by the files not yet read. DeleteDownloadedFile never deletes store files.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/settings.h"
#include "jvlink/jvlink.h"

namespace tq {

// Return codes of the stand-in beyond those of the interface.
constexpr int kJvNotInitialised = -201;    // JVOpen/OpenRealtime before JVInit
constexpr int kJvAlreadyOpen = -202;       // JVOpen/OpenRealtime before CloseData
constexpr int kJvNotOpen = -203;           // JVRead/GetDownloadStatus without an open
constexpr int kJvBadDataId = -111;       // a data id or key that is not one
constexpr int kJvStoreMissing = -211;      // the store folder does not exist

class StoreJvLink : public JvLink {
public:
    struct Options {
        fs::path storeFolder;
        int fetchMilliseconds = 30;  // per file; 0 = nothing to fetch
        std::string damagedFile;     // "DATAID/name" delivered as -403 once
    };
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The settings dialog: given the StoreFolder setting as written (relative to the
    // application folder, or absolute), returns the one the user picked, or nothing
    // when the user cancelled. Supplied by the window layer.
    using FolderChooser = std::function<std::optional<std::string>(const std::string& current)>;

    explicit StoreJvLink(Options options, Clock clock = std::chrono::steady_clock::now);
    ~StoreJvLink() override;
    StoreJvLink(const StoreJvLink&) = delete;
    StoreJvLink& operator=(const StoreJvLink&) = delete;

    // The options the settings of an application folder give.
    static Options optionsFrom(const fs::path& appDir, const Settings& settings);

    // Makes the settings dialog work: the chosen folder is used at once and saved as
    // the StoreFolder setting of `appDir`'s settings.ini. From then on every open takes
    // the settings (store folder, FetchMilliseconds, DamagedFile) from that file, so a
    // folder picked in one window serves all and a changed setting counts at once.
    void setSettingsDialog(FolderChooser chooser, fs::path appDir);
    const fs::path& storeFolder() const { return options_.storeFolder; }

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
    std::string dataSource() const override { return options_.storeFolder.string(); }

private:
    void followSettings();
    struct SourceFile {
        fs::path path;
        std::string name;
    };
    // Opens a store file for reading through content_; one that is there but cannot be
    // read throws FileReadError, which the download reports naming the file (a real
    // JV-Link has no such file). A missing one reads as empty.
    void loadFile(std::size_t index);
    // Reads the next piece of the open file into content_ after the bytes not yet served,
    // which move to its front (content_ grows only for a line longer than it). At the
    // file's end the file is closed; a read that fails throws FileReadError.
    void readMore();
    void closeFile();
    // Makes room for `bytes` bytes in content_, keeping the first `keep`.
    void reserveContent(std::size_t bytes, std::size_t keep);

    Options options_;
    Clock clock_;
    FolderChooser chooser_;
    fs::path settingsAppDir_;

    bool initialised_ = false;
    bool open_ = false;
    bool realtime_ = false;
    std::string dataId_;               // of the open read: the store folder its files are in
    std::vector<SourceFile> files_;
    std::size_t fileIndex_ = 0;        // file being read
    // Its bytes, read piece by piece: the first contentSize_ of a buffer reused from file
    // to file, read into as it stands (not cleared first). fd_ is the file while it has
    // bytes left to read.
    int fd_ = -1;
    std::unique_ptr<char[]> content_;
    std::size_t contentCapacity_ = 0;
    std::size_t contentSize_ = 0;
    std::size_t offset_ = 0;           // next record in content_
    bool contentLoaded_ = false;
    bool realtimeNoData_ = false;      // a flash open that found no file: -1 once, then 0
    std::chrono::steady_clock::time_point openedAt_;
    int downloadCount_ = 0;
    bool damagedServed_ = false;
    // After DeleteDownloadedFile: the data id and file where the next JVOpen resumes.
    std::optional<std::pair<std::string, std::string>> resumeAt_;
};

// The JV-Link stand-in as the settings of an application folder configure it.
std::unique_ptr<StoreJvLink> makeStoreJvLink(const fs::path& appDir, const Settings& settings);

} // namespace tq
