#pragma once
// One stage at a time on an application folder, across processes: a stage holds the
// lock file of the folder for its run. The lock belongs to an open file, so a process
// that dies lets go of it; the file is removed when the lock is let go.
#include <optional>
#include <string>

#include "common/files.h"

namespace tq {

// The lock file's name in the application folder.
inline constexpr const char* kFolderLockFile = "torqave.lock";

class FolderLock {
public:
    // Takes the lock of `appDir` without waiting, then, before its holder reads or writes
    // anything, puts back every set of files that a stage killed while it renamed them in
    // left cut in two, in each folder that can hold such a set (kSetFolders). Nothing
    // when another stage (of this process or another) holds it, when the lock file cannot
    // be made, or when a cut set cannot be put back; `why`, when given, then gets the text
    // to show, which names the folder (and the files not put back).
    [[nodiscard]] static std::optional<FolderLock> take(const fs::path& appDir, std::string* why = nullptr);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    FolderLock(fs::path file, int fd) : file_(std::move(file)), fd_(fd) {}
    void release();
    fs::path file_;
    int fd_ = -1;
};

// What a stage says when the lock is held elsewhere.
std::string folderBusyText(const fs::path& appDir);

class StageHost;
// Takes the lock of `appDir` for a window's load that runs a stage or writes a file;
// when another stage holds it, `host` shows the stages' text and nothing is returned.
[[nodiscard]] std::optional<FolderLock> takeFolderLockOrSay(const fs::path& appDir, StageHost& host);

} // namespace tq
