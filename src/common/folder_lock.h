#pragma once
// One stage at a time on an application folder, across processes: a stage holds the
// lock file of the folder for its run. The lock belongs to an open file, so a process
// that dies lets go of it; the file is removed when the lock is let go.
#include <cstdint>
#include <optional>
#include <string>

#include "common/files.h"
#include "common/interrupted_work.h"

namespace tq {

// The lock file's name in the application folder.
inline constexpr const char* kFolderLockFile = "torqave.lock";

class FolderLock {
public:
    // Takes the lock of `appDir` for `step` without waiting, then, before its holder reads
    // or writes anything, settles what a stopped run left (recoverAfterKill): puts back
    // every set of files that a stage killed while it renamed them in left cut in two, and
    // lays the step's marks. Nothing when another stage (of this process or another)
    // holds it, when the lock file cannot be made, when a cut set cannot be put back, a
    // journal or a mark is not the program's, or when a stage whose files the step reads
    // was stopped halfway; `why`, when given, then gets the text to show.
    [[nodiscard]] static std::optional<FolderLock> take(const fs::path& appDir, const Step& step,
                                                        std::string* why = nullptr);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // Lets the lock go; without finish() first, the step counts as one that failed.
    ~FolderLock();

    // The step has ended: `succeeded`, it ran to its end and its marks are taken away.
    // Failed (it reported why), its marks stay when it changed a file of the folder while
    // it held the lock or when they stood as it began (it was run again over a run stopped
    // halfway), so that what reads its files refuses until it has run to its end; else
    // they go. The temporary files it could not remove are left to the next holder. False
    // when a mark cannot be taken away or such a file cannot be left so; `why` then gets
    // the text to show.
    [[nodiscard]] bool finish(bool succeeded, std::string* why = nullptr);
    // Of steps run one after another under the lock (the weekly run, then Ⅲ), `step` has
    // ended: its marks are judged now as finish() judges them, by what changed since the
    // lock was taken or since the step before it ended, and by nothing that runs after it.
    // False when a mark cannot be taken away; `why` then gets the text to show.
    [[nodiscard]] bool finishStep(const Step& step, bool succeeded, std::string* why = nullptr);
    // Whether a mark of `step`, ended by finishStep, stays: it failed halfway, and what
    // reads its files must not run on them.
    bool leftStanding(const Step& step) const { return (standing_ & step.leaves) != 0; }
    // The step was stopped before its end (its window was closed): its marks stay, and
    // every step that reads its files refuses until it has run again.
    void stoppedHalfway() { marks_ = 0; }

private:
    FolderLock(fs::path appDir, fs::path file, int fd) : appDir_(std::move(appDir)), file_(std::move(file)), fd_(fd) {}
    void release();
    // Judges the marks `which` of a step that has ended (see finish).
    [[nodiscard]] bool endMarks(MarkSet which, bool succeeded, std::string* why);
    fs::path appDir_;
    fs::path file_;
    int fd_ = -1;
    MarkSet marks_ = 0;           // the marks laid and not yet taken away
    MarkSet stood_ = 0;           // those of them that stood as the step began
    MarkSet standing_ = 0;        // those that steps ended by finishStep left standing
    std::uint64_t changesAt_ = 0;  // fileChangeCount() as the step began
};

// What a stage says when the lock is held elsewhere.
std::string folderBusyText(const fs::path& appDir);

class StageHost;
// Takes the lock of `appDir` for a load of `step` that writes files (a show that runs a
// stage); when it is refused, `host` shows why and nothing is returned.
[[nodiscard]] std::optional<FolderLock> takeFolderLockOrSay(const fs::path& appDir, const Step& step, StageHost& host);
// Ends the load's hold of the lock (FolderLock::finish); when a mark cannot be taken
// away, `host` shows why and false is returned.
[[nodiscard]] bool finishOrSay(FolderLock& lock, bool succeeded, StageHost& host);
// The same for one step of several under the lock (FolderLock::finishStep).
[[nodiscard]] bool finishStepOrSay(FolderLock& lock, const Step& step, bool succeeded, StageHost& host);

} // namespace tq
