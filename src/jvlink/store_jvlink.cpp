#include "jvlink/store_jvlink.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>

#include "common/keys.h"

namespace tq {

namespace {

// A data id names a folder of the store: letters and digits only.
bool isDataId(std::string_view s) {
    if (s.empty() || s.size() > 32) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::string timestampText(fs::file_time_type t) {
    auto sys = std::chrono::file_clock::to_sys(t);
    std::time_t tt = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(sys));
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}

} // namespace

StoreJvLink::StoreJvLink(Options options, Clock clock) : options_(std::move(options)), clock_(std::move(clock)) {}

StoreJvLink::Options StoreJvLink::optionsFrom(const fs::path& appDir, const Settings& settings) {
    Options o;
    o.storeFolder = settings.storeFolder(appDir);
    int ms = 0;
    const std::string& t = settings.jvFetchMilliseconds;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), ms);
    o.fetchMilliseconds = (ec == std::errc() && p == t.data() + t.size() && ms >= 0) ? ms : Options().fetchMilliseconds;
    o.damagedFile = settings.jvDamagedFile;
    std::replace(o.damagedFile.begin(), o.damagedFile.end(), '\\', '/');
    return o;
}

void StoreJvLink::setSettingsDialog(FolderChooser chooser, fs::path appDir) {
    chooser_ = std::move(chooser);
    settingsAppDir_ = std::move(appDir);
}

void StoreJvLink::followSettings() {
    // Every setting, so that a changed FetchMilliseconds counts from the next open too.
    if (!settingsAppDir_.empty()) options_ = optionsFrom(settingsAppDir_, Settings::load(settingsAppDir_));
}

int StoreJvLink::JVInit(const std::string&) {
    initialised_ = true;
    return 0;
}

int StoreJvLink::JVOpen(const std::string& dataId, const std::string&, int, int& readCount, int& downloadCount,
                        std::string& lastFileTimestamp) {
    readCount = 0;
    downloadCount = 0;
    if (!initialised_) return kJvNotInitialised;
    if (open_) return kJvAlreadyOpen;
    if (!isDataId(dataId)) return kJvBadDataId;
    followSettings();
    std::error_code ec;
    if (!fs::is_directory(options_.storeFolder, ec)) return kJvStoreMissing;

    files_.clear();
    const fs::path folder = options_.storeFolder / dataId;
    fs::file_time_type newest{};
    // A missing data folder holds no data; one that is there but cannot be listed (a
    // file in its place, no permission) is not taken for an empty one.
    const bool present = fs::symlink_status(folder, ec).type() != fs::file_type::not_found;
    if (present) {
        fs::directory_iterator it(folder, ec);
        for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            // An empty file holds nothing to serve; anything else that stands in the
            // folder is served, so one that cannot be read fails the reading.
            std::error_code fileEc;
            if (it->is_regular_file(fileEc) && it->file_size(fileEc) == 0) continue;
            files_.push_back({it->path(), it->path().filename().string()});
            auto t = it->last_write_time(fileEc);
            if (!fileEc && t > newest) newest = t;
        }
        if (ec) {
            files_.clear();
            throw FileReadError(folder);
        }
    }
    std::sort(files_.begin(), files_.end(), [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });

    fileIndex_ = 0;
    if (resumeAt_ && resumeAt_->first == dataId) {
        for (std::size_t i = 0; i < files_.size(); ++i)
            if (files_[i].name == resumeAt_->second) fileIndex_ = i;
    }
    resumeAt_.reset();

    dataId_ = dataId;
    realtime_ = false;
    contentLoaded_ = false;
    const int remaining = static_cast<int>(files_.size() - std::min(fileIndex_, files_.size()));
    readCount = remaining;
    downloadCount_ = options_.fetchMilliseconds > 0 ? remaining : 0;
    downloadCount = downloadCount_;
    lastFileTimestamp = files_.empty() ? std::string("00000000000000") : timestampText(newest);
    openedAt_ = clock_();
    open_ = true;
    return 0;
}

void StoreJvLink::reserveContent(std::size_t bytes, std::size_t keep) {
    if (bytes <= contentCapacity_) return;
    std::unique_ptr<char[]> grown(new char[bytes]);  // not cleared: read into before it is looked at
    if (keep > 0) std::memcpy(grown.get(), content_.get(), keep);
    content_ = std::move(grown);
    contentCapacity_ = bytes;
}

namespace {
// The piece of a store file read at a time: files of several megabytes are served
// without a buffer of their size.
constexpr std::size_t kReadPiece = std::size_t(1) << 18;
} // namespace

StoreJvLink::~StoreJvLink() { closeFile(); }

void StoreJvLink::closeFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void StoreJvLink::loadFile(std::size_t index) {
    const fs::path& path = files_[index].path;
    closeFile();
    offset_ = 0;
    contentSize_ = 0;
    contentLoaded_ = true;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return;  // gone meanwhile: nothing to serve
        throw FileReadError(path);
    }
    reserveContent(kReadPiece, 0);
}

void StoreJvLink::readMore() {
    const std::size_t left = contentSize_ - offset_;
    if (left > 0 && offset_ > 0) std::memmove(content_.get(), content_.get() + offset_, left);
    offset_ = 0;
    contentSize_ = left;
    if (contentSize_ == contentCapacity_) reserveContent(contentCapacity_ * 2, contentSize_);
    for (;;) {
        const ssize_t n = ::read(fd_, content_.get() + contentSize_, contentCapacity_ - contentSize_);
        if (n > 0) {
            contentSize_ += static_cast<std::size_t>(n);
            ioCounters().bytesRead += static_cast<std::size_t>(n);
            return;
        }
        if (n == 0) {
            closeFile();
            return;
        }
        if (errno == EINTR) continue;
        closeFile();
        contentSize_ = offset_ = 0;
        throw FileReadError(files_[fileIndex_].path);
    }
}

int StoreJvLink::JVRead(std::string& record, int bufferSize, std::string& fileName) {
    if (!open_) return kJvNotOpen;
    if (realtimeNoData_) {
        realtimeNoData_ = false;
        return kJvReadFileEnd;
    }
    for (;;) {
        if (fileIndex_ >= files_.size()) return kJvReadEnd;
        const SourceFile& file = files_[fileIndex_];
        fileName = file.name;
        if (!contentLoaded_) {
            if (!realtime_ && !damagedServed_ && !options_.damagedFile.empty() &&
                options_.damagedFile == dataId_ + "/" + file.name) {
                damagedServed_ = true;
                return kJvReadDamaged403;
            }
            loadFile(fileIndex_);
        }
        // Next record: the bytes up to and including the next LF; blank lines are skipped.
        for (;;) {
            const std::string_view content(content_.get(), contentSize_);
            const std::size_t lf = content.find('\n', offset_);
            if (lf == std::string_view::npos && fd_ >= 0) {
                readMore();
                continue;
            }
            if (offset_ >= content.size()) break;
            const std::size_t end = lf == std::string_view::npos ? content.size() : lf + 1;
            const std::string_view line = content.substr(offset_, end - offset_);
            offset_ = end;
            if (line == "\r\n" || line == "\n") continue;
            record.assign(line);
            if (lf == std::string_view::npos) record += "\r\n";  // last line without its line end
            if (bufferSize > 0 && record.size() > static_cast<std::size_t>(bufferSize)) record.resize(bufferSize);
            return static_cast<int>(record.size());
        }
        // File finished: -1 once, then the next file.
        ++fileIndex_;
        contentLoaded_ = false;
        return kJvReadFileEnd;
    }
}

int StoreJvLink::GetDownloadStatus() {
    if (!open_) return kJvNotOpen;
    if (options_.fetchMilliseconds <= 0) return downloadCount_;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - openedAt_).count();
    long long fetched = elapsed / options_.fetchMilliseconds;
    return static_cast<int>(std::min<long long>(fetched, downloadCount_));
}

int StoreJvLink::CancelDownload() { return 0; }

int StoreJvLink::DeleteDownloadedFile(const std::string& fileName) {
    if (!open_ || realtime_) return -1;
    for (const auto& f : files_) {
        if (f.name == fileName) {
            // The file will be fetched anew: the next JVOpen of this data id resumes there.
            resumeAt_ = std::make_pair(dataId_, fileName);
            return 0;
        }
    }
    return -1;
}

int StoreJvLink::CloseData() {
    open_ = false;
    realtime_ = false;
    realtimeNoData_ = false;
    files_.clear();
    closeFile();
    content_.reset();
    contentCapacity_ = contentSize_ = 0;
    contentLoaded_ = false;
    return 0;
}

int StoreJvLink::OpenRealtime(const std::string& dataId, const std::string& key) {
    if (!initialised_) return kJvNotInitialised;
    if (open_) return kJvAlreadyOpen;
    const bool keyOk = (dataId == "0B30" && isRaceId(key)) || (dataId == "0B12" && isDigits(key, 8)) ||
                       (isDataId(dataId) && dataId != "0B30" && dataId != "0B12" && isDataId(key));
    if (!keyOk) return kJvBadDataId;
    followSettings();
    std::error_code ec;
    if (!fs::is_directory(options_.storeFolder, ec)) return kJvStoreMissing;
    files_.clear();
    const fs::path file = options_.storeFolder / dataId / (key + ".jvd");
    // Anything that stands in the file's place is served, as a download serves its
    // folder: one that cannot be read (a folder, no permission) fails the reading
    // rather than reading as a day without flash data.
    const bool present = fs::symlink_status(file, ec).type() != fs::file_type::not_found &&
                         ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory;
    if (present) files_.push_back({file, file.filename().string()});
    dataId_ = dataId;
    realtime_ = true;
    fileIndex_ = 0;
    contentLoaded_ = false;
    downloadCount_ = 0;
    realtimeNoData_ = !present;
    open_ = true;
    return present ? 0 : -1;
}

int StoreJvLink::ShowSettingsDialog() {
    if (!chooser_) return -1;
    // The dialog shows and gives the StoreFolder setting as written: a folder relative
    // to the application folder stays relative. An unreadable settings.ini is not
    // written over: the dialog fails.
    Settings s;
    try {
        s = Settings::load(settingsAppDir_);
    } catch (const SettingsReadError&) {
        return -1;
    }
    std::optional<std::string> picked = chooser_(s.jvStoreFolder);
    if (!picked) return 0;  // the user closed the dialog without a change
    s.jvStoreFolder = *picked;
    if (!s.save(settingsAppDir_)) return -1;
    options_ = optionsFrom(settingsAppDir_, s);
    return 0;
}

std::unique_ptr<StoreJvLink> makeStoreJvLink(const fs::path& appDir, const Settings& settings) {
    return std::make_unique<StoreJvLink>(StoreJvLink::optionsFrom(appDir, settings));
}

} // namespace tq
