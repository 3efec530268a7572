#include "common/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "common/stage_host.h"

namespace tq {

namespace {
// Lays the marks of `marks` in `appDir`; false (none laid) when one cannot be made, named
// in `failed`.
bool layMarks(const fs::path& appDir, MarkSet marks, std::string& failed) {
    MarkSet laid = 0;
    for (std::size_t m = 0; m < kMarkCount; ++m) {
        const MarkSet bit = markBit(static_cast<Mark>(m));
        if (!(marks & bit)) continue;
        const std::string name = markFileName(static_cast<Mark>(m));
        const int fd = ::open((appDir / name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::close(fd) != 0) {
            failed = name;
            for (std::size_t k = 0; k < m; ++k)
                if (laid & markBit(static_cast<Mark>(k))) static_cast<void>(deleteIfExists(appDir / markFileName(static_cast<Mark>(k))));
            return false;
        }
        laid |= bit;
    }
    return true;
}
} // namespace

std::optional<FolderLock> FolderLock::take(const fs::path& appDir, const Step& step, std::string* why) {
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
            FolderLock lock(appDir, file, fd);
            // Before anything reads or writes the folder: what a kill left there.
            const AfterKill found = recoverAfterKill(appDir);
            if (std::string refusal = found.refusal(appDir, step); !refusal.empty()) return refuse(std::move(refusal));
            std::string failed;
            if (!layMarks(appDir, step.leaves, failed)) return refuse(appPathText(appDir) + " に " + failed + " を作れません。");
            lock.marks_ = step.leaves;
            return lock;
        }
        ::close(fd);
    }
    return refuse(folderBusyText(appDir));
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : appDir_(std::move(other.appDir_)), file_(std::move(other.file_)), fd_(other.fd_), marks_(other.marks_) {
    other.fd_ = -1;
    other.marks_ = 0;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        release();
        appDir_ = std::move(other.appDir_);
        file_ = std::move(other.file_);
        fd_ = other.fd_;
        marks_ = other.marks_;
        other.fd_ = -1;
        other.marks_ = 0;
    }
    return *this;
}

FolderLock::~FolderLock() { release(); }

bool FolderLock::finish(std::string* why) {
    std::string stays;
    for (std::size_t m = 0; m < kMarkCount; ++m) {
        const Mark mark = static_cast<Mark>(m);
        if (!(marks_ & markBit(mark))) continue;
        if (deleteIfExists(appDir_ / markFileName(mark))) marks_ &= ~markBit(mark);
        else stays += (stays.empty() ? "" : "、") + markFileName(mark);
    }
    if (stays.empty()) return true;
    if (why)
        *why = appPathText(appDir_) + " の " + stays +
               " を削除できません。ファイルとフォルダに書き込めるようにしてから、もう一度実行して下さい。";
    marks_ = 0;  // tried once: it stays, as a stage stopped halfway leaves it
    return false;
}

void FolderLock::release() {
    if (fd_ < 0) return;
    static_cast<void>(finish());
    // Removed while still held, so no other process locks the old file meanwhile.
    ::unlink(file_.c_str());
    ::close(fd_);
    fd_ = -1;
}

std::string folderBusyText(const fs::path& appDir) {
    return appPathText(appDir) + " では別の処理が実行中です。その処理が終わってから実行して下さい。";
}

std::optional<FolderLock> takeFolderLockOrSay(const fs::path& appDir, const Step& step, StageHost& host) {
    std::string why;
    std::optional<FolderLock> lock = FolderLock::take(appDir, step, &why);
    if (!lock) host.message(why);
    return lock;
}

bool finishOrSay(FolderLock& lock, StageHost& host) {
    std::string why;
    if (lock.finish(&why)) return true;
    host.message(why);
    return false;
}

} // namespace tq
