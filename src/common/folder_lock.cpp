#include "common/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "common/app_files.h"
#include "common/stage_host.h"

namespace tq {

namespace {
// Puts back each set that a stage killed while it renamed the set in left half replaced,
// in every folder that can hold one. Gives the files that could not be put back.
std::vector<fs::path> restoreCutSets(const fs::path& appDir) {
    std::vector<fs::path> notBack;
    for (std::string_view folder : kSetFolders)
        for (fs::path& file : restoreInterruptedSets(appFile(appDir, folder))) notBack.push_back(std::move(file));
    return notBack;
}

// "<folder> の中断された処理のファイルを元に戻せません（<files>）。…"
std::string cutSetText(const fs::path& appDir, const std::vector<fs::path>& notBack) {
    std::string names;
    for (const fs::path& file : notBack) names += (names.empty() ? "" : "、") + appFileText(appDir, file);
    return appPathText(appDir) + " の中断された処理のファイルを元に戻せません（" + names +
           "）。ファイルとフォルダに書き込めるようにしてから実行して下さい。";
}
} // namespace

std::optional<FolderLock> FolderLock::take(const fs::path& appDir, std::string* why) {
    const fs::path file = appDir / kFolderLockFile;
    auto refuse = [&](std::string text) -> std::optional<FolderLock> {
        if (why) *why = std::move(text);
        return std::nullopt;
    };
    // The holder removes the file as it lets go; a lock taken on a file that was
    // removed meanwhile guards nothing, so it is taken again on the new file.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return refuse(appPathText(appDir) + " に " + kFolderLockFile + " を作れません。");
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return refuse(folderBusyText(appDir));
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            FolderLock lock(file, fd);
            // Before anything reads or writes the folder: the sets a killed stage cut in two.
            const std::vector<fs::path> notBack = restoreCutSets(appDir);
            if (!notBack.empty()) return refuse(cutSetText(appDir, notBack));
            return lock;
        }
        ::close(fd);
    }
    return refuse(folderBusyText(appDir));
}

FolderLock::FolderLock(FolderLock&& other) noexcept : file_(std::move(other.file_)), fd_(other.fd_) { other.fd_ = -1; }

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        release();
        file_ = std::move(other.file_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FolderLock::~FolderLock() { release(); }

void FolderLock::release() {
    if (fd_ < 0) return;
    // Removed while still held, so no other process locks the old file meanwhile.
    ::unlink(file_.c_str());
    ::close(fd_);
    fd_ = -1;
}

std::string folderBusyText(const fs::path& appDir) {
    return appPathText(appDir) + " では別の処理が実行中です。その処理が終わってから実行して下さい。";
}

std::optional<FolderLock> takeFolderLockOrSay(const fs::path& appDir, StageHost& host) {
    std::string busy;
    std::optional<FolderLock> lock = FolderLock::take(appDir, &busy);
    if (!lock) host.message(busy);
    return lock;
}

} // namespace tq
