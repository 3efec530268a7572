#pragma once
// What makes the folder's lock refuse a step, laid in a test folder and lifted again:
// another holder of the lock, a set of files cut by a kill whose file cannot be put back,
// a stage stopped halfway.
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>

#include "common/app_files.h"
#include "common/folder_lock.h"
#include "common/interrupted_work.h"
#include "support/test_support.h"

namespace tq::test {

enum class Refusal { AnotherHolder, CutSetStuck, StoppedHalfway };

inline std::string refusalName(Refusal why, Mark mark) {
    switch (why) {
    case Refusal::AnotherHolder: return "AnotherHolder";
    case Refusal::CutSetStuck: return "CutSetStuck";
    case Refusal::StoppedHalfway: break;
    }
    std::string name = markFileName(mark);
    name = name.substr(0, name.find('.'));
    std::erase(name, '-');
    return "StoppedHalfway_" + name;
}

class RefusedFolder {
public:
    // Lays `why` in `appDir`; a stage stopped halfway is the stage of `mark`.
    RefusedFolder(fs::path appDir, Refusal why, Mark mark = Mark::Prepare)
        : appDir_(std::move(appDir)), why_(why), mark_(mark) {
        switch (why_) {
        case Refusal::AnotherHolder:
            holder_ = FolderLock::take(appDir_, Step{});
            EXPECT_TRUE(holder_);
            break;
        case Refusal::CutSetStuck: {
            // KSTHISWEEKN.dat was going in where there was none, with UMTHISWEEKN.dat, whose
            // last content is kept; a folder with a file in it stands in KSTHISWEEKN.dat's
            // place, so the set cannot be put back.
            const fs::path target = appFile(appDir_, kJockeyFile), horses = appFile(appDir_, kHorseFile);
            const fs::path kept = appFile(appDir_, std::string(kHorseFile) + "." + std::to_string(::getpid()) + "-2.tmp~");
            const bool horsesThere = fileExists(horses);
            if (horsesThere) writeBytes(kept, readBytes(horses));
            const std::string process = std::to_string(::getpid());
            EXPECT_FALSE(
                writeSetJournals({{target, {}, appFile(appDir_, std::string(kJockeyFile) + "." + process + "-1.tmp~")},
                                  {horses, horsesThere ? kept : fs::path(),
                                   appFile(appDir_, std::string(kHorseFile) + "." + process + "-3.tmp~")}})
                    .paths.empty());
            writeBytes(target / "in the way", "x");
            break;
        }
        case Refusal::StoppedHalfway: {
            std::optional<FolderLock> stage = FolderLock::take(appDir_, Step{markBit(mark_), 0});
            EXPECT_TRUE(stage);
            if (stage) stage->stoppedHalfway();
            break;
        }
        }
    }

    // The text the refused step shows.
    std::string text() const {
        switch (why_) {
        case Refusal::AnotherHolder: return folderBusyText(appDir_);
        case Refusal::CutSetStuck:
            return appPathText(appDir_) + " の中断された処理のファイルを元に戻せません（" + std::string(kJockeyFile) +
                   "）。ファイルとフォルダに書き込めるようにしてから実行して下さい。";
        case Refusal::StoppedHalfway: break;
        }
        return markText(mark_);
    }

    // Lifts it: the other holder lets go, the folder in the way goes, the stage stopped
    // halfway runs again to its end.
    void lift() {
        switch (why_) {
        case Refusal::AnotherHolder: holder_.reset(); break;
        case Refusal::CutSetStuck: fs::remove_all(appFile(appDir_, kJockeyFile)); break;
        case Refusal::StoppedHalfway: {
            std::optional<FolderLock> again = FolderLock::take(appDir_, Step{markBit(mark_), 0});
            EXPECT_TRUE(again && again->finish(true));
            break;
        }
        }
    }

private:
    fs::path appDir_;
    Refusal why_;
    Mark mark_;
    std::optional<FolderLock> holder_;
};

} // namespace tq::test
