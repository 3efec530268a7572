// A week with damage in it: an input that is there but cannot be read, a build or
// calculation that fails part-way, a damaged horse id. Stages fail without losing a
// last good file, or pass the damage over and say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "app/stages.h"
#include "common/folder_lock.h"
#include "demo/demo_week.h"
#include "jvlink/jv_records.h"
#include "structure/expanded_stage.h"
#include "structure/structure_build.h"
#include "structure/week_files.h"
#include "support/run_program.h"
#include "support/stage_show.h"
#include "support/test_support.h"

namespace tq {
namespace {

class DamagedWeek : public ::testing::Test {
protected:
    test::TempDir app;
    Settings settings;

    bool run(const std::string& name, RecordingStageHost& host) {
        StageContext ctx{app.path(), settings, host};
        return findStage(name)->run(ctx);
    }

    // Every file of the application folder but the store, by relative name.
    std::map<std::string, std::string> snapshot() const { return test::filesBesidesStore(app.path()); }

    // The first file of a folder whose name holds `part`.
    std::string fileIn(const std::string& folder, const std::string& part) const {
        std::string first;
        for (const auto& e : fs::directory_iterator(app / folder)) {
            const std::string name = folder + "/" + e.path().filename().string();
            if (name.find(part) != std::string::npos && (first.empty() || name < first)) first = name;
        }
        return first;
    }

    // The first file (by name) of a folder of the application folder.
    std::string firstFileIn(const std::string& folder) const {
        std::string first;
        for (const auto& e : fs::directory_iterator(app / folder)) {
            const std::string name = folder + "/" + e.path().filename().string();
            if (first.empty() || name < first) first = name;
        }
        return first;
    }
};

TEST_F(DamagedWeek, FailsTheStageNamesTheFileAndChangesNoOutput) {
    demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, false});
    settings = Settings::load(app.path());
    settings.jvFetchMilliseconds = "0";
    for (const char* stage : {"prepare", "download", "structure", "cancel", "day-before", "expand", "odds",
                              "odds-trifecta", "odds-set", "predict"}) {
        RecordingStageHost host;
        ASSERT_TRUE(run(stage, host)) << stage;
    }

    struct Case {
        std::string stage;
        std::string input;  // relative to the application folder
    };
    const std::vector<Case> cases = {
        {"download", firstFileIn("JVSTORE/TOKURACETCVNRCVN")},
        {"odds", firstFileIn("JVSTORE/TOKURACETCOVRCOV")},
        {"odds-trifecta", firstFileIn("JVSTORE/TOKURACETCOVRCOV")},
        {"odds-set", "O6THISWEEKN.dat"},
        {"odds-set", "O2THISWEEKN.dat"},
        {"structure", "RATHISWEEKN.dat"},
        {"structure", "SETHISWEEKN.dat"},
        {"structure", "UMTHISWEEKN.dat"},
        {"cancel", "RATHISWEEKNNEW.dat"},
        {"cancel", "SETHISWEEKNNEWd.dat"},
        {"cancel", "KETTONUMTHISWEEKN.dat"},
        {"day-before", "KETTONUMTHISWEEKN.dat"},
        {"day-before", "HRTHISWEEKN.dat"},
        {"day-before", firstFileIn("UMAGOTOTHISWEEKN")},
        {"expand", "OPTION1N/KYOSOBA.dat"},
        {"expand", fileIn("OPTION1N", "ItemCategoryCount")},  // a factor table of the package
        {"expand", "OPTION1N/KS20190101NEW.dat"},
        {"expand", "KETTONUMTHISWEEKN.dat"},
        {"expand", "UMTHISWEEKNNEW.dat"},
        {"expand", "RATHISWEEKNNEW.dat"},
        {"expand", firstFileIn("UMAGOTOTHISWEEKN")},
        {"predict", "RATHISWEEKNNEW.dat"},
        {"predict", "SETHISWEEKNNEW.dat"},
        {"predict", "HRTHISWEEKN.dat"},
        {"predict", "JRACODE/CodeTable.csv"},
        {"predict", firstFileIn("UMAGOTOEXTHISWEEKN")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage + " with " + c.input + " unreadable");
        const fs::path input = app / c.input;
        const fs::path aside = app / "aside";
        ASSERT_TRUE(fileExists(input));
        fs::rename(input, aside);
        fs::create_directory(input);  // a folder in the file's place: as root, permissions do not stop a read
        const auto before = snapshot();

        RecordingStageHost host;
        EXPECT_FALSE(run(c.stage, host));
        bool named = false;
        for (const auto& e : host.events())
            if (e.text.find(input.filename().string()) != std::string::npos) named = true;
        EXPECT_TRUE(named);
        EXPECT_EQ(snapshot(), before);

        fs::remove(input);
        fs::rename(aside, input);
    }
}

// What a user meets as torqave-stage runs a stage or a show on a damaged week: a folder
// in a file's place, a file in a folder's place, settings.ini that cannot be read. The
// command exits 1 and its texts name what it could not read, list or write; a stage
// that stops before its work changes no file; a show still prints the clicks it can.
TEST_F(DamagedWeek, EveryFaultFailsTheCommandAndNamesWhatItCouldNotUse) {
    demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, false});
    settings = Settings::load(app.path());
    settings.jvFetchMilliseconds = "0";
    ASSERT_TRUE(settings.save(app.path()));
    for (const char* stage : {"prepare", "download", "structure", "cancel", "day-before", "expand", "odds",
                              "odds-trifecta", "odds-set", "predict"}) {
        RecordingStageHost host;
        ASSERT_TRUE(run(stage, host)) << stage;
    }
    const std::string lastRace = fs::path(firstFileIn("RACE")).filename().string();
    std::string lastRaceFile;  // the runner file of the week's last race: item 1 still shows
    for (const auto& e : fs::directory_iterator(app / "RACE"))
        if (e.path().extension() == ".dat" && e.path().filename().string() > lastRaceFile)
            lastRaceFile = e.path().filename().string();
    ASSERT_NE(lastRaceFile, lastRace);
    const std::string flashDay = firstFileIn("JVSTORE/0B12");
    const std::string expandedFile = firstFileIn(std::string(kExpandedFolder));

    // A file under the application folder is named in texts by its relative name with backslashes.
    auto shown = [](std::string name) {
        std::replace(name.begin(), name.end(), '/', '\\');
        return name;
    };
    // Immutable: the file or folder cannot be changed (as `chattr +i` leaves it), made a file
    // first where there is none.
    enum Damage { FolderInPlace, FolderWithAFileInPlace, FileInPlace, Immutable };
    struct Case {
        std::string what;
        std::string args;     // after --app DIR
        std::string damaged;  // relative to the application folder
        Damage damage;
        std::string named;    // what the texts name
        bool writesNothing;   // no file of the folder (but the store) changes
        bool showsClicks;     // a show that prints its clicks all the same
        // Readies the week before the damage (files the stage must write again).
        std::function<void()> ready = {};
        // The stage's mark, which stays: it failed after it changed other files.
        std::optional<Mark> keeps = {};
        std::string onStandardError = {};  // a line standard error holds
    };
    const std::string history = firstFileIn("UMAGOTOTHISWEEKN");
    const std::string otherHistory = [&] {
        std::string second;
        for (const auto& e : fs::directory_iterator(app / "UMAGOTOTHISWEEKN")) {
            const std::string name = "UMAGOTOTHISWEEKN/" + e.path().filename().string();
            if (name > history && (second.empty() || name < second)) second = name;
        }
        return second;
    }();
    // A history that does not end on a whole record: ④ writes it again whole.
    auto cutShort = [&](const std::string& name) {
        std::ofstream(app / name, std::ios::binary | std::ios::app) << ' ';
    };
    std::vector<Case> cases = {
        {"show race, a runner file of ⑥ cannot be written", "show race 1", "RACE/" + lastRaceFile, FolderInPlace,
         lastRaceFile, false, true},
        {"show race --flash, a folder in O1RIALTIME.dat's place", "show race --flash 1", "O1RIALTIME.dat",
         FolderInPlace, "O1RIALTIME.dat", false, true},
        {"show race --flash, a folder in RARIALTIME.dat's place", "show race --flash 1", "RARIALTIME.dat",
         FolderInPlace, "RARIALTIME.dat", false, true},
        {"show race --flash, the flash day file cannot be read", "show race --flash 1", flashDay, FolderInPlace,
         shown(flashDay), false, true},
        {"④, a file in the histories folder's place", "day-before", "UMAGOTOTHISWEEKN", FileInPlace,
         "UMAGOTOTHISWEEKN", true, false},
        {"⑤, a file in the histories folder's place", "expand", "UMAGOTOTHISWEEKN", FileInPlace, "UMAGOTOTHISWEEKN",
         true, false},
        {"⑥, a file in the expanded files' folder's place", "predict", "UMAGOTOEXTHISWEEKN", FileInPlace,
         "UMAGOTOEXTHISWEEKN", true, false},
        {"start-up, a folder in O1RIALTIME.dat's place", "prepare", "O1RIALTIME.dat", FolderWithAFileInPlace,
         "O1RIALTIME.dat", false, false},
        {"start-up, a file in a working folder's place", "prepare", "TANSHO", FileInPlace, "TANSHO", false, false},
        {"①, the store's race data folder cannot be listed", "download", "JVSTORE/TOKURACETCVNRCVN", FileInPlace,
         "JVSTORE\\TOKURACETCVNRCVN", true, false},
        {"odds, the store's odds data folder cannot be listed", "odds", "JVSTORE/TOKURACETCOVRCOV", FileInPlace,
         "JVSTORE\\TOKURACETCOVRCOV", true, false},
        {"⑤, a file in the package folder's place", "expand", "OPTION1N", FileInPlace, "OPTION1N を読めません", true,
         false},
        {"⑤, a file in the expanded files' folder's place", "expand", "UMAGOTOEXTHISWEEKN", FileInPlace,
         "UMAGOTOEXTHISWEEKN を作れません", true, false},
        {"Ⅲ, a file in the race files' folder's place", "flash-results", "RACE", FileInPlace,
         "RACE を読み込めませんでした", true, false},
        {"⑥, a runner's expanded file cannot be read", "predict", expandedFile, FolderInPlace,
         "予想･結果に失敗しました。予想したレースはありません（準備: " + shown(expandedFile) + " を読み込めませんでした。）",
         true, false},
        {"⑤, a horse's expanded file cannot be written", "expand", expandedFile, FolderInPlace,
         "UMAGOTOEXTHISWEEKN\\" + fs::path(expandedFile).filename().string(), true, false},
        {"show race, settings.ini cannot be read", "show race 1", "settings.ini", FolderInPlace, "settings.ini", true,
         false},
        {"④, one of two histories it writes again cannot be written", "day-before", history, Immutable,
         "前日固定に失敗しました。固定できなかった馬 1頭（" + shown(history) + "）。", false, false,
         [&] {
             cutShort(history);
             cutShort(otherHistory);
         },
         Mark::DayBefore, "固定できなかった馬: " + shown(history)},
        {"start-up, a flash file that cannot be deleted after the others were", "prepare", "O6RIALTIME.dat", Immutable,
         "削除できなかった前回の速報ファイル: O6RIALTIME.dat", false, false,
         [&] { ASSERT_EQ(test::runStage(app.path(), "flash-odds").exitCode, 0); }, Mark::Prepare},
        {"⑤, its extracts went in, a horse's file cannot be made", "expand", std::string(kExpandedFolder), Immutable,
         "拡大構造体を作成できなかった馬 1頭（" + shown(expandedFile) + "）。", false, false,
         [&] {
             fs::remove(app / std::string(package::kDamListThisWeek));
             fs::remove(app / std::string(package::kHorseMasterThisWeek));
             fs::remove(app / expandedFile);
         },
         Mark::Expand},
    };
    for (const StageEntry& stage : allStages())
        cases.push_back({stage.name + ", settings.ini cannot be read", stage.name, "settings.ini", FolderInPlace,
                         "settings.ini", true, false});

    auto files = [&] {
        auto all = snapshot();
        all.erase("stderr.txt");
        all.erase(kFolderLockFile);
        return all;
    };
    std::vector<std::string> notTried;  // rows whose file could not be made immutable here
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.ready) c.ready();
        const fs::path damaged = app / c.damaged;
        const fs::path aside = app / "aside";
        const bool there = fs::exists(damaged);
        const bool regular = fs::is_regular_file(damaged);
        const std::optional<std::string> bytes = c.damage == Immutable && regular ? readFile(damaged) : std::nullopt;
        if (c.damage == Immutable) {
            if (!there) test::writeBytes(damaged, "x");
        } else {
            if (there) fs::rename(damaged, aside);
            if (c.damage == FileInPlace) test::writeBytes(damaged, "x");
            else fs::create_directory(damaged);
            if (c.damage == FolderWithAFileInPlace) test::writeBytes(damaged / "kept.txt", "x");
        }
        std::optional<test::Immutable> unchangeable;
        if (c.damage == Immutable && !unchangeable.emplace(damaged).made()) {
            notTried.push_back(c.what);
            continue;
        }
        const auto before = files();

        const test::ShowRun r = test::runStage(app.path(), c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE((r.out + r.err).find(c.named), std::string::npos) << r.out << r.err;
        EXPECT_NE(r.err.find(c.onStandardError), std::string::npos) << r.err;
        if (c.writesNothing) {
            EXPECT_EQ(files(), before);
        }
        if (c.showsClicks) {
            EXPECT_EQ(r.out.rfind("## List1 1\n", 0), 0u) << r.out.substr(0, 200);
        }
        if (c.keeps) {
            EXPECT_EQ(marksIn(app.path()), std::vector<Mark>{*c.keeps});
        }
        // What was in the way is left as it was.
        if (c.damage == Immutable) {
            unchangeable->lift();
            if (bytes) {
                EXPECT_EQ(readFile(damaged), bytes);
            }
            if (!there) fs::remove(damaged);
        } else {
            EXPECT_EQ(c.damage == FileInPlace ? fs::is_regular_file(damaged) : fs::is_directory(damaged), true);
            fs::remove_all(damaged);
            if (there) fs::rename(aside, damaged);
        }
        // A stage that failed half done left its mark; with the damage gone, it runs to
        // its end and takes it away.
        for (Mark m : marksIn(app.path())) {
            const std::string stage = markFileName(m).substr(0, markFileName(m).find('.'));
            EXPECT_EQ(test::runStage(app.path(), stage).exitCode, 0) << stage << " run again";
            EXPECT_FALSE(fs::exists(app / markFileName(m))) << stage << " run again";
        }
    }
    // Each check above saw the week whole again: the road still runs through.
    EXPECT_EQ(test::runStage(app.path(), "show race --flash 1").exitCode, 0);
    if (!notTried.empty()) GTEST_SKIP() << "nothing can be made immutable here: \"" << notTried.front() << "\" not tried";
}

// An output the stage cannot write, or an input it cannot read, with every output of
// the stage stale (as another week left it, so that any write shows): the stage fails,
// its own text names the file, and no output changes. The download's set of files, ②'s
// record files and ⑤'s extracts and expanded files change all together or not at all.
TEST_F(DamagedWeek, AFailedStageChangesNoneOfItsStaleOutputs) {
    demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, false});
    settings = Settings::load(app.path());
    settings.jvFetchMilliseconds = "0";
    for (const char* stage : {"prepare", "download", "structure", "day-before", "expand", "odds", "odds-trifecta"}) {
        RecordingStageHost host;
        ASSERT_TRUE(run(stage, host)) << stage;
    }
    std::vector<std::string> expanded;
    for (const auto& e : fs::directory_iterator(app / kExpandedFolder))
        expanded.push_back(std::string(kExpandedFolder) + "/" + e.path().filename().string());
    ASSERT_GT(expanded.size(), 3u);
    auto with = [](std::vector<std::string> files, std::initializer_list<std::string> more) {
        files.insert(files.end(), more);
        return files;
    };
    const std::vector<std::string> extracts = {"OPTION1N/KYOSOBATHISWEEK.dat", "OPTION1N/HAHAUMATHISWEEK.dat"};
    const std::vector<std::string> downloaded = {"RATHISWEEKN.dat", "SETHISWEEKN.dat", "UMTHISWEEKN.dat",
                                                 "KSTHISWEEKN.dat", "HRTHISWEEKN.dat"};

    struct Case {
        const char* what;
        std::string stage;
        std::string folderInPlace;  // a file with a folder put in its place (empty: none)
        std::function<bool(const fs::path&)> failWrite;  // the targets whose write fails (none: none)
        std::string named;                              // the file the stage's text names
        std::vector<std::string> outputs;               // made stale before the run
    };
    const std::vector<Case> cases = {
        {"⑤, KYOSOBATHISWEEK.dat cannot be written", "expand", "",
         [](const fs::path& p) { return p.filename() == "KYOSOBATHISWEEK.dat"; }, "KYOSOBATHISWEEK.dat",
         with(expanded, {extracts[0], extracts[1]})},
        {"⑤, nothing in OPTION1N can be written (read-only)", "expand", "",
         [](const fs::path& p) { return p.parent_path().filename() == "OPTION1N"; }, "HAHAUMATHISWEEK.dat",
         with(expanded, {extracts[0], extracts[1]})},
        {"⑤, a folder in KYOSOBATHISWEEK.dat's place", "expand", extracts[0], nullptr, "KYOSOBATHISWEEK.dat",
         with(expanded, {extracts[1]})},
        {"⑤, a run history cannot be read", "expand", firstFileIn("UMAGOTOTHISWEEKN"), nullptr,
         fs::path(firstFileIn("UMAGOTOTHISWEEKN")).filename().string(), with(expanded, {extracts[0], extracts[1]})},
        {"⑤, the sorted horse file cannot be read", "expand", "UMTHISWEEKNNEW.dat", nullptr, "UMTHISWEEKNNEW.dat",
         with(expanded, {extracts[0], extracts[1]})},
        {"⑤, a factor table cannot be read", "expand", fileIn("OPTION1N", "ItemCategoryCount"), nullptr,
         fs::path(fileIn("OPTION1N", "ItemCategoryCount")).filename().string(),
         with(expanded, {extracts[0], extracts[1]})},
        {"①, a folder in HRTHISWEEKN.dat's place", "download", "HRTHISWEEKN.dat", nullptr, "HRTHISWEEKN.dat",
         {"RATHISWEEKN.dat", "SETHISWEEKN.dat", "UMTHISWEEKN.dat", "KSTHISWEEKN.dat"}},
        {"①, UMTHISWEEKN.dat cannot be written", "download", "",
         [](const fs::path& p) { return p.filename() == "UMTHISWEEKN.dat"; }, "UMTHISWEEKN.dat", downloaded},
        {"odds, a folder in O5THISWEEKN.dat's place", "odds", "O5THISWEEKN.dat", nullptr, "O5THISWEEKN.dat",
         {"O2THISWEEKN.dat", "O4THISWEEKN.dat"}},
        {"②, SETHISWEEKNNEW.dat cannot be written", "structure", "",
         [](const fs::path& p) { return p.filename() == "SETHISWEEKNNEW.dat"; }, "SETHISWEEKNNEW.dat",
         {"RATHISWEEKNNEW.dat", "RATHISWEEKNNEWd.dat", "SETHISWEEKNNEW.dat", "SETHISWEEKNNEWd.dat",
          "UMTHISWEEKNNEW.dat", "KETTONUMTHISWEEKN.dat", "HAHAHANNUMTHISWEEKN.dat"}},
        // The journal of ②'s record files, written before they go in, is what failed: the
        // text names it, not a file that was written.
        {"②, the journal of its set cannot be written", "structure", "",
         [](const fs::path& p) { return p.extension() == ".set~"; }, ".set~",
         {"RATHISWEEKNNEW.dat", "RATHISWEEKNNEWd.dat", "SETHISWEEKNNEW.dat", "SETHISWEEKNNEWd.dat",
          "UMTHISWEEKNNEW.dat", "KETTONUMTHISWEEKN.dat", "HAHAHANNUMTHISWEEKN.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> clean;
        for (const std::string& name : c.outputs) {
            clean[name] = test::readBytes(app / name);
            test::writeBytes(app / name, clean[name] + "stale\r\n");
        }
        const fs::path damaged = app / c.folderInPlace;
        if (!c.folderInPlace.empty()) {
            ASSERT_TRUE(fileExists(damaged));
            fs::rename(damaged, app / "aside");
            fs::create_directory(damaged);
        }
        AtomicFile::failureInjector() = c.failWrite;
        const auto before = snapshot();

        RecordingStageHost host;
        EXPECT_FALSE(run(c.stage, host));
        AtomicFile::failureInjector() = nullptr;
        bool named = false;
        for (const auto& e : host.events())
            if (e.text.find(c.named) != std::string::npos) named = true;
        EXPECT_TRUE(named) << c.named;
        EXPECT_EQ(snapshot(), before);

        if (!c.folderInPlace.empty()) {
            fs::remove(damaged);
            fs::rename(app / "aside", damaged);
        }
        for (const auto& [name, bytes] : clean) test::writeBytes(app / name, bytes);
    }
    // The download's text says the last files stayed, and now they did.
    fs::remove(app / "HRTHISWEEKN.dat");
    fs::create_directory(app / "HRTHISWEEKN.dat");
    RecordingStageHost host;
    EXPECT_FALSE(run("download", host));
    EXPECT_NE(host.lastStatus("Text1").find("前回のファイルはそのままです"), std::string::npos) << host.lastStatus("Text1");
}

// A disk too full for the larger files (a limit on the size of a file the stage may write):
// ② fails naming the files it could not write, every record file stays as it was, and no
// temporary file is left behind. The record files are written into their temporary files
// before the set goes in; one whose write failed part-way must never be renamed in. The
// histories that did go in leave ② half done: its mark stays.
TEST_F(DamagedWeek, AFileTooLargeForTheDiskFailsTheStageWithNothingHalfWritten) {
    demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, false});
    settings = Settings::load(app.path());
    settings.jvFetchMilliseconds = "0";
    ASSERT_TRUE(settings.save(app.path()));
    for (const char* stage : {"prepare", "download"}) {
        RecordingStageHost host;
        ASSERT_TRUE(run(stage, host)) << stage;
    }
    // The histories go in one by one, those small enough among them.
    auto recordFiles = [&] {
        auto files = snapshot();
        std::erase_if(files, [](const auto& f) { return f.first.starts_with(kHistoryFolder); });
        return files;
    };
    const auto before = recordFiles();
    // 100 KiB a file, in blocks of 512 bytes; a write past it fails (the signal it raises is ignored).
    const test::ProgramRun r = test::runProgram(
        {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 200; exec \"$0\" --app \"$1\" structure", TORQAVE_STAGE_EXE,
         app.path().string()},
        app / "stderr.txt");
    fs::remove(app / "stderr.txt");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("構造体処理に失敗しました。読み書きできなかったファイル: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SETHISWEEKNNEW.dat"), std::string::npos) << r.out;
    auto after = recordFiles();
    EXPECT_EQ(after.erase(markFileName(Mark::Structure)), 1u) << "② failed half done, and its mark went";
    EXPECT_TRUE(after == before) << "a record file changed";
    for (const auto& [name, bytes] : snapshot()) EXPECT_FALSE(name.ends_with(".tmp~")) << name;
}

// A run killed while it wrote leaves temporary files beside the files it was writing;
// the next run of the same stage removes them, and leaves those of other stages' files.
TEST_F(DamagedWeek, AStageRemovesTheTemporaryFilesAKilledRunOfItLeft) {
    demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, false});
    settings = Settings::load(app.path());
    settings.jvFetchMilliseconds = "0";
    for (const char* stage : {"prepare", "download", "structure", "day-before", "expand", "odds"}) {
        RecordingStageHost host;
        ASSERT_TRUE(run(stage, host)) << stage;
    }
    const std::string history = firstFileIn("UMAGOTOTHISWEEKN");
    const std::string expandedFile = firstFileIn(std::string(kExpandedFolder));
    const std::string race = "202511010501";  // a RaceKey: the per-race files' names
    struct Case {
        std::string stage;
        std::vector<std::string> own;  // temporary files of the stage's own files
        std::string other;             // one of another stage's file
    };
    const std::vector<Case> cases = {
        {"download", {"RATHISWEEKN.dat.4242-7.tmp~", "HRTHISWEEKN.dat.4242-8.tmp~"}, "O6THISWEEKN.dat.4242-9.tmp~"},
        {"odds", {"O2THISWEEKN.dat.4242-7.tmp~", "O5THISWEEKN.dat.4242-8.tmp~"}, "O6THISWEEKN.dat.4242-9.tmp~"},
        {"odds-trifecta", {"O6THISWEEKN.dat.4242-7.tmp~"}, "O2THISWEEKN.dat.4242-9.tmp~"},
        {"structure", {history + ".4242-7.tmp~", "SETHISWEEKNNEW.dat.4242-8.tmp~"}, "O6THISWEEKN.dat.4242-9.tmp~"},
        {"day-before", {history + ".4242-7.tmp~", "RATHISWEEKNNEW.dat.4242-8.tmp~"}, "SETHISWEEKNNEW.dat.4242-9.tmp~"},
        {"expand", {expandedFile + ".4242-7.tmp~", "OPTION1N/KYOSOBATHISWEEK.dat.4242-8.tmp~"},
         "RATHISWEEKN.dat.4242-9.tmp~"},
        {"cancel",
         {history + ".4242-7.tmp~", "RATHISWEEKNNEWd.dat.4242-8.tmp~", "SETHISWEEKNNEW.dat.4242-10.tmp~",
          "HRRIALTIME.dat.4242-11.tmp~"},
         "O6RIALTIME.dat.4242-9.tmp~"},
        {"predict",
         {"RACE/" + race + ".dat.4242-7.tmp~", "KAIME/" + race + "SORT.dat.4242-8.tmp~",
          "TEKICHU/" + race + "tekichu.txt.4242-10.tmp~", "RACETHISWEEKNSYOSAI.dat.4242-11.tmp~"},
         "KAIME/" + race + "UMARENODDS.dat.4242-9.tmp~"},
        {"odds-set", {"KAIME/" + race + "UMARENODDS.dat.4242-7.tmp~", "KAIME/" + race + "SANRENTANODDS.dat.4242-8.tmp~"},
         "KAIME/" + race + "SORT.dat.4242-9.tmp~"},
        {"flash-odds", {"O2RIALTIME.dat.4242-7.tmp~", "O6RIALTIME.dat.4242-8.tmp~"}, "O1RIALTIME.dat.4242-9.tmp~"},
        {"flash-results",
         {"O1RIALTIME.dat.4242-7.tmp~", "SERIALTIME.dat.4242-8.tmp~", "RACE/" + race + ".dat.4242-10.tmp~"},
         "O5RIALTIME.dat.4242-9.tmp~"},
        {"flash-odds-set", {"KAIME/" + race + "UMATANODDS.dat.4242-7.tmp~"}, "KAIME/" + race + ".dat.4242-9.tmp~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        for (const std::string& name : c.own) test::writeBytes(app / name, std::string(4096, 'x'));
        test::writeBytes(app / c.other, "x");
        RecordingStageHost host;
        EXPECT_TRUE(run(c.stage, host));
        for (const std::string& name : c.own) EXPECT_FALSE(fs::exists(app / name)) << name;
        EXPECT_TRUE(fs::exists(app / c.other));
        fs::remove(app / c.other);
    }
}

// A first ⑥ whose runner file of a race cannot be written (a full disk, where a file
// without bytes can still be made): the race is not scored from nothing, so no empty
// score or bet file is created for it, and the run fails.
TEST_F(DamagedWeek, ARaceWhoseRunnerFileCannotBeWrittenMakesNoEmptyFiles) {
    demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, false});
    settings = Settings::load(app.path());
    settings.jvFetchMilliseconds = "0";
    for (const char* stage : {"prepare", "download", "structure", "day-before", "expand", "predict"}) {
        RecordingStageHost host;
        ASSERT_TRUE(run(stage, host)) << stage;
    }
    std::set<std::string> emptyWhenClean;
    for (const auto& [name, bytes] : snapshot())
        if (bytes.empty()) emptyWhenClean.insert(name);
    const std::string runnerFile = firstFileIn("RACE");
    const std::string key = fs::path(runnerFile).stem().string();
    // The first run of ⑥: none of its per-race files is there yet.
    for (const char* folder : {"RACE", "KAIME"})
        for (const auto& e : fs::directory_iterator(app / folder)) fs::remove_all(e.path());

    AtomicFile::failureInjector() = [&](const fs::path& p) { return p == app / runnerFile; };
    RecordingStageHost host;
    EXPECT_FALSE(run("predict", host));
    AtomicFile::failureInjector() = nullptr;
    for (const auto& [name, bytes] : snapshot())
        EXPECT_TRUE(!bytes.empty() || emptyWhenClean.count(name)) << name << " was made empty";
    for (const auto& e : fs::directory_iterator(app / "KAIME"))
        EXPECT_EQ(e.path().filename().string().find(key), std::string::npos) << e.path();
}

// One damaged horse master record (its horse id not 10 digits) does not fail the week:
// the structure build, the day-before fix and the calculation pass it over, count it
// and end with their end texts and a line that says so.
TEST_F(DamagedWeek, OneMalformedHorseIdIsPassedOverAndCounted) {
    demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, false});
    settings = Settings::load(app.path());
    settings.jvFetchMilliseconds = "0";
    for (const char* stage : {"prepare", "download"}) {
        RecordingStageHost host;
        ASSERT_TRUE(run(stage, host)) << stage;
    }
    std::string horses = test::readBytes(app / "UMTHISWEEKN.dat");
    const Field& id = storedLayout(JvKind::UM).field("horse_id");
    horses.replace(id.pos - 1, 3, "2?X");
    test::writeBytes(app / "UMTHISWEEKN.dat", horses);

    struct Case {
        const char* stage;
        std::string_view control;
        const char* endText;
        const char* report;
    };
    const Case cases[] = {
        {"structure", kStructureWindowText, "中止処理を選択した場合",
         "血統登録番号が10桁の数字でない馬 1 頭は走歴を作りませんでした。"},
        {"day-before", "Text1", "前日固定終了", "血統登録番号が10桁の数字でない馬 1 頭は固定しませんでした。"},
        {"expand", "Text3", "計算終了", "血統登録番号が10桁の数字でない馬 1 頭は計算しませんでした。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        RecordingStageHost host;
        EXPECT_TRUE(run(c.stage, host));
        const std::string text = host.lastStatus(c.control);
        EXPECT_EQ(text.rfind(c.endText, 0), 0u) << text;
        EXPECT_NE(text.find(std::string("\n") + c.report), std::string::npos) << text;
    }
}

// Button ⑤ failing part-way: a horse's file cannot be written (one, or all), the
// calculation stops at a missing table, a step after it throws. Every
// expanded file is still whole and calculated: each is either the last run's or this
// run's completed one, and with the same inputs the two are the same bytes.
TEST_F(DamagedWeek, AnExpandedRunFailingPartWayLeavesEveryFileCalculated) {
    demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, false});
    settings = Settings::load(app.path());
    settings.jvFetchMilliseconds = "0";
    for (const char* stage : {"prepare", "download", "structure", "expand"}) {
        RecordingStageHost host;
        ASSERT_TRUE(run(stage, host)) << stage;
    }
    auto expandedFiles = [&] {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(app / kExpandedFolder))
            out[e.path().filename().string()] = test::readBytes(e.path());
        return out;
    };
    const auto before = expandedFiles();
    ASSERT_GT(before.size(), 3u);
    // A file this run must rewrite: the horse's file as a last run with other inputs
    // left it (here, its first byte changed). Unchanged files are not written at all.
    auto lastRun = [&](std::map<std::string, std::string> files, const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            files[name][0] ^= 1;
            test::writeBytes(app / kExpandedFolder / name, files[name]);
        }
        return files;
    };
    std::vector<std::string> names;
    for (const auto& [name, bytes] : before)
        if (!bytes.empty()) names.push_back(name);
    ASSERT_GT(names.size(), 3u);
    const std::string third = names[2];

    {  // one horse's file cannot be written: it keeps its last file
        const auto stale = lastRun(before, {third});
        AtomicFile::failureInjector() = [&](const fs::path& target) { return target.filename() == third; };
        RecordingStageHost host;
        EXPECT_FALSE(RunExpandedCalculation(app.path(), host, test::kStageThreads));
        AtomicFile::failureInjector() = nullptr;
        const std::string text = host.lastStatus("Text3");
        EXPECT_EQ(text.find("計算終了"), std::string::npos) << text;
        // The horse is named by its file.
        EXPECT_NE(text.find("拡大構造体を作成できなかった馬 1頭（UMAGOTOEXTHISWEEKN\\" + third + "）。"), std::string::npos)
            << text;
        EXPECT_EQ(expandedFiles(), stale);
    }
    {  // no file can be written: every horse that had to be is counted, none is changed
        const auto stale = lastRun(before, names);
        AtomicFile::failureInjector() = [](const fs::path&) { return true; };
        RecordingStageHost host;
        EXPECT_FALSE(RunExpandedCalculation(app.path(), host, test::kStageThreads));
        AtomicFile::failureInjector() = nullptr;
        const std::string text = host.lastStatus("Text3");
        // The first five are named by their files, the rest counted.
        ASSERT_GT(names.size(), 5u);
        const std::size_t at = text.find("拡大構造体を作成できなかった馬 " + std::to_string(names.size()) + "頭（");
        ASSERT_NE(at, std::string::npos) << text;
        const std::string listed = text.substr(at, text.find("）。", at) - at);
        std::size_t named = 0;
        for (const std::string& name : names)
            if (listed.find("UMAGOTOEXTHISWEEKN\\" + name) != std::string::npos) ++named;
        EXPECT_EQ(named, 5u) << listed;
        EXPECT_NE(listed.find("、ほか " + std::to_string(names.size() - 5) + "頭"), std::string::npos) << listed;
        EXPECT_EQ(expandedFiles(), stale);
    }
    {  // the same run with writing restored puts every file back
        RecordingStageHost host;
        EXPECT_TRUE(RunExpandedCalculation(app.path(), host, test::kStageThreads)) << host.lastStatus("Text3");
        EXPECT_EQ(expandedFiles(), before);
    }
    // After a run that failed part-way, every file is this run's completed one or the
    // last run's, and at least one horse kept its last file.
    auto wholeFiles = [&](const std::map<std::string, std::string>& stale) {
        const auto now = expandedFiles();
        ASSERT_EQ(now.size(), before.size());
        std::size_t kept = 0;
        for (const auto& [name, bytes] : now) {
            EXPECT_TRUE(bytes == before.at(name) || bytes == stale.at(name)) << name;
            if (bytes != before.at(name)) ++kept;
        }
        EXPECT_GT(kept, 0u);
    };
    {  // the calculation stops where a table is missing
        const auto stale = lastRun(before, names);
        std::string table;
        for (const auto& e : fs::directory_iterator(app / "OPTION1N"))
            if (e.path().filename().string().find("ItemCategoryCount") != std::string::npos) table = e.path().string();
        ASSERT_FALSE(table.empty());
        fs::rename(table, table + ".aside");
        RecordingStageHost host;
        EXPECT_FALSE(RunExpandedCalculation(app.path(), host, test::kStageThreads));
        fs::rename(table + ".aside", table);
        EXPECT_NE(host.lastStatus("Text3").find("因子計算を中止しました。"), std::string::npos) << host.lastStatus("Text3");
        wholeFiles(stale);
    }
    {  // a step after the calculation throws on one horse, and at its end
        const auto stale = lastRun(before, names);
        std::vector<ExpandedStep> steps = stepsAfterExpandedBuild();
        steps.push_back({"next", [](const fs::path&, const std::vector<std::string>&, const ThisWeekExtracts&, StageHost&, unsigned) {
                             return ExpandedStepRun{
                                 [](std::size_t h, std::string&) -> bool {
                                     if (h == 2) throw std::runtime_error("scripted");
                                     return true;
                                 },
                                 []() -> ExpandedStepResult { throw std::runtime_error("scripted"); }};
                         }});
        RecordingStageHost host;
        EXPECT_FALSE(RunExpandedCalculation(app.path(), host, test::kStageThreads, steps));
        EXPECT_NE(host.lastStatus("Text3").find("nextに失敗しました。"), std::string::npos) << host.lastStatus("Text3");
        wholeFiles(stale);
    }
    EXPECT_FALSE(fs::exists(app / "UMAGOTOEXTHISWEEKN.tmp"));
}

} // namespace
} // namespace tq
