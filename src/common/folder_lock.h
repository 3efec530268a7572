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
    // Takes the lock of `appDir` without waiting: nullopt when another stage (of this
    // process or another) holds it, or when the lock file cannot be made; `why`, when
    // given, then gets the text to show, which names the folder.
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
