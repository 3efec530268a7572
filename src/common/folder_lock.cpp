#include "common/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "common/stage_host.h"

namespace tq {

namespace {
// Lays the marks of `marks` in `appDir` (one that stands already stays as it is), never
// through a link; false (none laid but those that stood) when one cannot be made, named
// in `failed`.
bool layMarks(const fs::path& appDir, MarkSet marks, MarkSet stood, std::string& failed) {
    MarkSet laid = 0;
    for (std::size_t m = 0; m < kMarkCount; ++m) {
        const MarkSet bit = markBit(static_cast<Mark>(m));
        if (!(marks & bit)) continue;
        const std::string name = markFileName(static_cast<Mark>(m));
        const int fd = ::open((appDir / name).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 || ::close(fd) != 0) {
            failed = name;
            for (std::size_t k = 0; k < m; ++k)
                if (laid & ~stood & markBit(static_cast<Mark>(k)))
                    static_cast<void>(deleteRecordOfWork(appDir / markFileName(static_cast<Mark>(k))));
            return false;
        }
        laid |= bit;
    }
    return true;
}

// The names of `files` as a text names them, separated by "、".
std::string namesOf(const fs::path& appDir, const std::vector<fs::path>& files) {
    std::string names;
    for (const fs::path& file : files) names += (names.empty() ? "" : "、") + appFileText(appDir, file);
    return names;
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
        // Like the marks, a lock file that is not a plain file (a link, a pipe, a folder) is
        // not the program's: it is left as it is and named, never opened.
        struct stat found {};
        if (::lstat(file.c_str(), &found) == 0 && !S_ISREG(found.st_mode)) return refuse(foreignMarkText(appDir, file));
        const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) return refuse(appPathText(appDir) + " に " + kFolderLockFile + " を作れません。");
        if (struct stat opened {}; ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return refuse(foreignMarkText(appDir, file));  // put there meanwhile
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return refuse(folderBusyText(appDir));
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::lstat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            FolderLock lock(appDir, file, fd);
            // Before anything reads or writes the folder: what a stopped run left there.
            const AfterKill found = recoverAfterKill(appDir);
            std::string refusal = found.refusal(appDir, step);
            MarkSet stood = 0;
            for (Mark m : found.marks) stood |= markBit(m);
            stood &= step.leaves;
            std::string failed;
            if (refusal.empty() && !layMarks(appDir, step.leaves, stood, failed))
                refusal = appPathText(appDir) + " に " + failed + " を作れません。";
            if (!refusal.empty()) {
                static_cast<void>(leaveLeftoverTemporaries(appDir));
                return refuse(std::move(refusal));
            }
            lock.marks_ = step.leaves;
            lock.stood_ = stood;
            lock.changesAt_ = fileChangeCount();
            return lock;
        }
        ::close(fd);
    }
    return refuse(folderBusyText(appDir));
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : appDir_(std::move(other.appDir_)), file_(std::move(other.file_)), fd_(other.fd_), marks_(other.marks_),
      stood_(other.stood_), standing_(other.standing_), changesAt_(other.changesAt_) {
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
        stood_ = other.stood_;
        standing_ = other.standing_;
        changesAt_ = other.changesAt_;
        other.fd_ = -1;
        other.marks_ = 0;
    }
    return *this;
}

FolderLock::~FolderLock() { release(); }

bool FolderLock::endMarks(MarkSet which, bool succeeded, std::string* why) {
    which &= marks_;
    // Failed, a step that changed nothing leaves the folder as it found it: as it stood.
    const MarkSet keep = succeeded ? 0 : fileChangeCount() != changesAt_ ? which : which & stood_;
    MarkSet stays = keep;
    std::string names;
    for (std::size_t m = 0; m < kMarkCount; ++m) {
        const Mark mark = static_cast<Mark>(m);
        if (!(which & ~keep & markBit(mark))) continue;
        if (deleteRecordOfWork(appDir_ / markFileName(mark))) continue;
        stays |= markBit(mark);
        names += (names.empty() ? "" : "、") + markFileName(mark);
    }
    marks_ &= ~which;  // tried once: one that stays is as a stage stopped halfway leaves it
    standing_ |= stays;
    changesAt_ = fileChangeCount();  // the next step under the lock is judged by its own changes
    if (names.empty()) return true;
    if (why)
        *why = appPathText(appDir_) + " の " + names +
               " を削除できません。ファイルとフォルダに書き込めるようにしてから、もう一度実行して下さい。";
    return false;
}

bool FolderLock::finishStep(const Step& step, bool succeeded, std::string* why) {
    return endMarks(step.leaves, succeeded, why);
}

bool FolderLock::finish(bool succeeded, std::string* why) {
    std::string marks;
    const bool marksGone = endMarks(marks_, succeeded, &marks);
    const std::vector<fs::path> left = leaveLeftoverTemporaries(appDir_);
    if (marksGone && left.empty()) return true;
    if (why) {
        *why = marks;
        if (!left.empty())
            *why += (why->empty() ? "" : "\n") + appPathText(appDir_) + " の一時ファイルを削除できません（" +
                    namesOf(appDir_, left) + "）。ファイルとフォルダに書き込めるようにしてから、もう一度実行して下さい。";
    }
    return false;
}

void FolderLock::release() {
    if (fd_ < 0) return;
    static_cast<void>(finish(false));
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

bool finishOrSay(FolderLock& lock, bool succeeded, StageHost& host) {
    std::string why;
    if (lock.finish(succeeded, &why)) return true;
    host.message(why);
    return false;
}

bool finishStepOrSay(FolderLock& lock, const Step& step, bool succeeded, StageHost& host) {
    std::string why;
    if (lock.finishStep(step, succeeded, &why)) return true;
    host.message(why);
    return false;
}

} // namespace tq
