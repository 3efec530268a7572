// What a kill leaves in the application folder and what the next holder of its lock makes
// of it: sets of files cut in two are put back from their journals, journals that are not
// the program's are left alone and named, and a stage stopped halfway stops the steps that
// read its files.
#include "common/interrupted_work.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/app_files.h"
#include "common/files.h"
#include "common/folder_lock.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::TempDir;
using Files = std::map<std::string, std::string>;

// Every file under `folder` (relative names) with its bytes; folders show as "(folder)".
Files everything(const fs::path& folder) {
    Files out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        out[name] = e.is_regular_file() ? test::readBytes(e.path()) : "(folder)";
    }
    return out;
}

// A week's folder with two record files and a race file, and the three files of a set that
// replaces them (one of which, SETHISWEEKN.dat, is new), across the application folder and
// the race folder.
struct SetOfTwoFolders {
    TempDir app;
    const fs::path ra = app / "RATHISWEEKN.dat", se = app / "SETHISWEEKN.dat", race = app / "RACE" / "202511010101.dat";

    SetOfTwoFolders() {
        test::writeBytes(ra, "old RA");
        test::writeBytes(race, "old race");
        test::writeBytes(app / "settings.ini", "[Engine]\n");
    }
    // Commits the set in a child process that a kill ends after `renames` renames; the race
    // file first or last.
    void killedCommit(std::size_t renames, bool raceFirst = false) {
        auto killedRun = [&] {
            AtomicFile::setRenameHook() = [&](std::size_t renamed) {
                if (renamed == renames) std::_Exit(9);  // as a kill would end it
            };
            AtomicFile a(ra), b(se), c(race);
            a.write("new RA");
            b.write("new SE");
            c.write("new race");
            const std::vector<AtomicFile*> set = raceFirst ? std::vector{&c, &a, &b} : std::vector{&a, &b, &c};
            static_cast<void>(AtomicFile::commitTogether(set));  // the hook ends the process in it
            std::_Exit(0);
        };
        EXPECT_EXIT(killedRun(), ::testing::ExitedWithCode(9), "");
    }
    // The journals the killed commit left, in the application folder and the race folder.
    std::vector<fs::path> journals() const {
        std::vector<fs::path> found;
        for (const fs::path& folder : {app.path(), app / "RACE"})
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().extension() == ".set~") found.push_back(e.path());
        return found;
    }
};

// Killed after the first, the second or the last rename (every file in, the journals not
// yet gone), the set is put back by the next holder of the lock: every file as it was
// before the set, the one the set made gone, and nothing of the set's own left behind;
// whichever folder's file the set names first.
TEST(CutSetDeathTest, TheNextHolderOfTheLockPutsItBackWhole) {
    for (bool raceFirst : {false, true})
    for (std::size_t renames : {1u, 2u, 3u}) {
        SCOPED_TRACE(std::to_string(renames) + (raceFirst ? ", the race file first" : ""));
        SetOfTwoFolders week;
        const Files before = everything(week.app.path());
        week.killedCommit(renames, raceFirst);
        ASSERT_EQ(test::readBytes(raceFirst ? week.race : week.ra), raceFirst ? "new race" : "new RA")
            << "the kill came before the set was half in";
        ASSERT_EQ(week.journals().size(), 2u);
        {
            std::string why;
            const std::optional<FolderLock> lock = FolderLock::take(week.app.path(), Step{}, &why);
            ASSERT_TRUE(lock) << why;
        }
        EXPECT_EQ(everything(week.app.path()), before);
    }
}

// A file of the set that cannot be put back (a folder with a file in it stands in its
// place) stops every step with a text that names it once, though both journals name it;
// nothing is lost, and once it can be put back the next holder does it.
TEST(CutSetDeathTest, AFileThatCannotBePutBackIsNamedOnceAndPutBackLater) {
    SetOfTwoFolders week;
    const Files before = everything(week.app.path());
    week.killedCommit(3);
    fs::remove(week.race);
    test::writeBytes(week.race / "in the way", "x");
    std::string why;
    EXPECT_FALSE(FolderLock::take(week.app.path(), Step{}, &why));
    EXPECT_EQ(why, appPathText(week.app.path()) +
                       " の中断された処理のファイルを元に戻せません（RACE\\202511010101.dat）。"
                       "ファイルとフォルダに書き込めるようにしてから実行して下さい。");
    EXPECT_EQ(week.journals().size(), 2u) << "the journals went with the set still cut";

    fs::remove_all(week.race);
    ASSERT_TRUE(FolderLock::take(week.app.path(), Step{}));
    EXPECT_EQ(everything(week.app.path()), before);
}

// Only the holder of the lock puts a set back: a step refused because another holds the
// lock touches nothing, though a journal stands, since the set may be going in right then.
TEST(CutSetDeathTest, ASetIsPutBackOnlyUnderTheLock) {
    SetOfTwoFolders week;
    std::optional<FolderLock> holder = FolderLock::take(week.app.path(), Step{});
    ASSERT_TRUE(holder);
    week.killedCommit(2);  // as the holder's set stands half in while it goes in
    const Files cut = everything(week.app.path());
    std::string why;
    EXPECT_FALSE(FolderLock::take(week.app.path(), Step{}, &why));
    EXPECT_EQ(why, folderBusyText(week.app.path()));
    EXPECT_EQ(everything(week.app.path()), cut);
}

// A journal that cannot be removed counts as a set not put back: the lock is refused,
// naming it, until it can be; every file stays as it was before the set meanwhile (a
// journal that stayed and were applied again after a stage had run would delete the files
// the stage made). Two moments: the commit itself meets it once every file is in, and the
// next holder meets it after putting the set back.
TEST(CutSetDeathTest, AJournalThatCannotBeRemovedStopsEveryStepUntilItCan) {
    struct Case {
        const char* what;
        std::function<void(SetOfTwoFolders&)> cut;
    };
    const Case cases[] = {
        {"by the commit",
         [](SetOfTwoFolders& week) {
             AtomicFile a(week.ra), b(week.se), c(week.race);
             a.write("new RA");
             b.write("new SE");
             c.write("new race");
             const std::optional<fs::path> failed = AtomicFile::commitTogether({&a, &b, &c});
             ASSERT_TRUE(failed);
             EXPECT_EQ(failed->extension(), ".set~") << "the commit names the journal, not a file it wrote";
         }},
        {"by the next holder of the lock", [](SetOfTwoFolders& week) { week.killedCommit(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetOfTwoFolders week;
        const Files before = everything(week.app.path());
        AtomicFile::removalFailureInjector() = [](const fs::path& p) { return p.extension() == ".set~"; };
        c.cut(week);
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::string why;
            EXPECT_FALSE(FolderLock::take(week.app.path(), Step{}, &why));
            EXPECT_NE(why.find("の中断された処理のファイルを元に戻せません（set."), std::string::npos) << why;
            EXPECT_EQ(test::readBytes(week.ra), "old RA");
            EXPECT_FALSE(fs::exists(week.se));
        }
        AtomicFile::removalFailureInjector() = nullptr;
        ASSERT_TRUE(FolderLock::take(week.app.path(), Step{}));
        EXPECT_EQ(everything(week.app.path()), before);
    }
}

// A journal that cannot be written fails the commit on the journal, with every file as it
// was and nothing left beside them.
TEST(CutSet, AJournalThatCannotBeWrittenFailsTheCommitNamingIt) {
    SetOfTwoFolders week;
    const Files before = everything(week.app.path());
    AtomicFile::failureInjector() = [](const fs::path& p) { return p.extension() == ".set~"; };
    std::optional<fs::path> failed;
    {
        AtomicFile a(week.ra), b(week.se), c(week.race);
        a.write("new RA");
        b.write("new SE");
        c.write("new race");
        failed = AtomicFile::commitTogether({&a, &b, &c});
    }
    AtomicFile::failureInjector() = nullptr;
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->extension(), ".set~");
    EXPECT_EQ(everything(week.app.path()), before);
}

// A step killed or stopped halfway leaves its mark: each step that reads its files is
// refused with the mark's text, changing nothing but the temporary files the killed step
// left (they go); the steps that read none of them go on; the stage itself runs again, and
// once it has ended its mark is gone.
TEST(StageMark, StopsTheReadersOfTheStoppedStageUntilItRunsAgain) {
    TempDir app;
    test::writeBytes(app / "RATHISWEEKNNEW.dat", "sorted races");
    {
        std::optional<FolderLock> structure = FolderLock::take(app.path(), steps::kStructure);
        ASSERT_TRUE(structure);
        EXPECT_TRUE(fs::exists(app / markFileName(Mark::Structure)));
        test::writeBytes(app / "UMAGOTOTHISWEEKN" / "2021100001.dat.99-1.tmp~", "cut short");
        test::writeBytes(app / "RATHISWEEKNNEW.dat.99-2.tmp~", "cut short");
        structure->stoppedHalfway();
    }
    ASSERT_EQ(marksIn(app.path()), std::vector<Mark>{Mark::Structure});

    struct Case {
        const char* step;
        Step what;
        bool refused;
    };
    const Case cases[] = {
        {"④ reads the sorted files and histories", steps::kDayBefore, true},
        {"⑥ reads them", steps::kPredict, true},
        {"① reads none of them", steps::kDownload, false},
        {"start-up reads none of them", steps::kPrepare, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        std::string why;
        std::optional<FolderLock> lock = FolderLock::take(app.path(), c.what, &why);
        EXPECT_EQ(!lock, c.refused);
        if (c.refused) {
            EXPECT_EQ(why, "②　構造・中止処理が途中で止まっています。もう一度②を実行して下さい。");
        } else if (lock) {
            EXPECT_TRUE(lock->finish(true));
        }
        lock.reset();
        EXPECT_EQ(everything(app.path()), (Files{{"RATHISWEEKNNEW.dat", "sorted races"},
                                                 {"UMAGOTOTHISWEEKN", "(folder)"},
                                                 {markFileName(Mark::Structure), ""}}));
    }

    std::optional<FolderLock> again = FolderLock::take(app.path(), steps::kStructure);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->finish(true));
    again.reset();
    EXPECT_TRUE(marksIn(app.path()).empty());
    EXPECT_TRUE(FolderLock::take(app.path(), steps::kDayBefore));
}

// While a set stays cut, the temporary files of a stopped stage stay too: some of them may
// be the set's kept copies.
TEST(StageMark, NoTemporaryGoesWhileASetStaysCut) {
    TempDir app;
    test::writeBytes(app / markFileName(Mark::Expand), "");
    const std::string process = std::to_string(::getpid());
    const fs::path kept = app / ("RATHISWEEKN.dat." + process + "-1.tmp~");
    test::writeBytes(kept, "the last content of RATHISWEEKN.dat");
    // A set that cannot be put back: a folder with a file in it stands where its file goes.
    test::writeBytes(app / "RATHISWEEKN.dat" / "in the way", "x");
    ASSERT_FALSE(writeSetJournals({{app / "RATHISWEEKN.dat", kept, app / ("RATHISWEEKN.dat." + process + "-3.tmp~")},
                                   {app / "SETHISWEEKN.dat", {}, app / ("SETHISWEEKN.dat." + process + "-4.tmp~")}})
                     .paths.empty());
    std::string why;
    EXPECT_FALSE(FolderLock::take(app.path(), steps::kExpand, &why));
    EXPECT_NE(why.find("元に戻せません（RATHISWEEKN.dat）"), std::string::npos) << why;
    EXPECT_TRUE(fs::exists(kept));
}

// A mark that cannot be taken away fails the step's end, naming it.
TEST(StageMark, OneThatCannotBeTakenAwayIsNamed) {
    TempDir app;
    std::optional<FolderLock> lock = FolderLock::take(app.path(), steps::kExpand);
    ASSERT_TRUE(lock);
    fs::remove(app / markFileName(Mark::Expand));
    test::writeBytes(app / markFileName(Mark::Expand) / "in the way", "x");
    std::string why;
    EXPECT_FALSE(lock->finish(true, &why));
    EXPECT_EQ(why, appPathText(app.path()) +
                       " の expand.running~ を削除できません。ファイルとフォルダに書き込めるようにしてから、もう一度実行して下さい。");
}

// A temporary file that a step cannot remove when it is done with it (here a folder with a
// file in it stands in its name) is left to the next holder of the lock, which removes it
// once it can; when not even the note for that can be laid, the step's end says so,
// naming the file.
TEST(LeftoverTemporary, IsRemovedByTheNextHolderOrNamed) {
    for (bool noteBlocked : {false, true}) {
        SCOPED_TRACE(noteBlocked ? "the note cannot be laid" : "the note is laid");
        TempDir app;
        const fs::path target = app / "RATHISWEEKNNEW.dat";
        std::optional<FolderLock> lock = FolderLock::take(app.path(), steps::kStructure);
        ASSERT_TRUE(lock);
        fs::path temporary;
        {
            AtomicFile file(target);
            ASSERT_TRUE(file.prepare("new"));
            for (const auto& e : fs::directory_iterator(app.path()))
                if (e.path().filename().string().starts_with("RATHISWEEKNNEW.dat.")) temporary = e.path();
            ASSERT_FALSE(temporary.empty());
            fs::remove(temporary);
            test::writeBytes(temporary / "in the way", "x");
        }  // not committed: its temporary file goes, and cannot
        if (noteBlocked) test::writeBytes(app / std::string(kSweepNote) / "in the way", "x");
        std::string why;
        EXPECT_EQ(lock->finish(true, &why), !noteBlocked);
        lock.reset();
        if (noteBlocked) {
            EXPECT_EQ(why, appPathText(app.path()) + " の一時ファイルを削除できません（" + temporary.filename().string() +
                               "）。ファイルとフォルダに書き込めるようにしてから、もう一度実行して下さい。");
            continue;
        }
        EXPECT_TRUE(fs::exists(app / std::string(kSweepNote)));
        EXPECT_TRUE(marksIn(app.path()).empty()) << "the step ran to its end";

        fs::remove(temporary / "in the way");  // now it can go
        ASSERT_TRUE(FolderLock::take(app.path(), steps::kDownload));
        EXPECT_FALSE(fs::exists(temporary));
        EXPECT_FALSE(fs::exists(app / std::string(kSweepNote)));
    }
}

// A step that failed keeps its mark when it changed a file of the folder, however it changed
// it, or when its mark stood as it began (it ran again over a run stopped halfway, and failed
// at once); one that failed having changed nothing on a folder where it left no mark leaves
// none, as does a step that ran to its end.
TEST(StageMark, StaysAfterAFailureThatChangedFilesOrFoundItStanding) {
    using Change = std::function<void(const fs::path& app)>;
    const Change replaced = [](const fs::path& app) {
        ASSERT_TRUE(writeFileAtomic(app / "KYOSOBATHISWEEK.dat", "records"));
    };
    struct Case {
        const char* what;
        bool stood;
        Change change;  // none: nothing changes
        bool succeeded;
        bool stays;
    };
    const Case cases[] = {
        {"failed after a file was replaced", false, replaced, false, true},
        {"failed after a file was deleted", false,
         [](const fs::path& app) { ASSERT_TRUE(deleteIfExists(app / "O6RIALTIME.dat")); }, false, true},
        {"failed after a set of files went in", false,
         [](const fs::path& app) {
             AtomicFile horses(app / "OPTION1N" / "KYOSOBATHISWEEK.dat"), dams(app / "OPTION1N" / "HAHAUMATHISWEEK.dat");
             horses.write("horses");
             dams.write("dams");
             ASSERT_FALSE(AtomicFile::commitTogether({&horses, &dams}));
         },
         false, true},
        {"failed after a file was patched", false,
         [](const fs::path& app) { ASSERT_TRUE(patchFileInPlace(app / "RATHISWEEKNNEW.dat", 1, "BB", "AA")); }, false,
         true},
        {"failed after a file was appended to", false,
         [](const fs::path& app) { ASSERT_TRUE(appendToFile(app / "SERIALTIME.dat", "record")); }, false, true},
        {"failed before any change", false, {}, false, false},
        {"failed at once over a run stopped halfway", true, {}, false, true},
        {"ran to its end after changes", false, replaced, true, false},
        {"ran to its end over a run stopped halfway", true, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir app;
        ASSERT_TRUE(ensureFolder(app / "OPTION1N"));
        test::writeBytes(app / "O6RIALTIME.dat", "flash odds");  // before the step: its own changes count
        test::writeBytes(app / "RATHISWEEKNNEW.dat", "AAAA");
        if (c.stood) test::writeBytes(app / markFileName(Mark::Expand), "");
        std::optional<FolderLock> lock = FolderLock::take(app.path(), steps::kExpand);
        ASSERT_TRUE(lock);
        if (c.change) c.change(app.path());
        EXPECT_TRUE(lock->finish(c.succeeded));
        lock.reset();
        EXPECT_EQ(fs::exists(app / markFileName(Mark::Expand)), c.stays);
        std::string why;
        EXPECT_EQ(!FolderLock::take(app.path(), steps::kPredict, &why), c.stays);
        if (c.stays) {
            EXPECT_EQ(why, markText(Mark::Expand));
        }
    }
}

// Two steps under one lock (the weekly run, then Ⅲ): each step's mark is judged by that step
// alone, by what it changed and whether it ran to its end, whatever the other did.
TEST(StageMark, OfTwoStepsUnderOneLockEachIsJudgedByItsOwnRun) {
    struct Run {
        bool changes;
        bool succeeded;
    };
    struct Case {
        const char* what;
        Run first, second;
        std::vector<Mark> stay;
    };
    const Case cases[] = {
        {"the first ran to its end, the second failed after a change", {true, true}, {true, false}, {Mark::FlashResults}},
        {"the first failed before any change, the second ran to its end", {false, false}, {true, true}, {}},
        {"the first failed after a change, the second ran to its end", {true, false}, {true, true}, {Mark::Predict}},
        {"the first failed after a change, the second failed before any", {true, false}, {false, false}, {Mark::Predict}},
        {"both failed before any change", {false, false}, {false, false}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir app;
        std::optional<FolderLock> lock = FolderLock::take(app.path(), steps::kRaceView + steps::kFlashResults);
        ASSERT_TRUE(lock);
        if (c.first.changes) {
            ASSERT_TRUE(writeFileAtomic(app / "RACETHISWEEKN.dat", "race keys"));
        }
        EXPECT_TRUE(lock->finishStep(steps::kRaceView, c.first.succeeded));
        EXPECT_EQ(lock->leftStanding(steps::kRaceView), !c.first.succeeded && c.first.changes);
        if (c.second.changes) {
            ASSERT_TRUE(writeFileAtomic(app / "O1RIALTIME.dat", "win odds"));
        }
        EXPECT_TRUE(lock->finishStep(steps::kFlashResults, c.second.succeeded));
        EXPECT_TRUE(lock->finish(true));
        lock.reset();
        EXPECT_EQ(marksIn(app.path()), c.stay);
    }
}

} // namespace
} // namespace tq
