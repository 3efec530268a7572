// A stage killed (as kill -9 ends it) while a set of its files goes in together leaves
// the set cut in two: some of its files new, the others as they were. Whatever runs next
// on the folder, a stage or a show, puts the set back before it reads or writes anything,
// so that it sees the set whole: the set's files after it are those it leaves on the
// folder as the killed run found it, or on the folder a clean run leaves (or, when it reads
// the killed stage's files, it refuses, and the set is as the killed run found it). And
// the killed stage run again ends as one clean run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/stages.h"
#include "common/app_files.h"
#include "demo/demo_week.h"
#include "support/stage_show.h"
#include "support/test_support.h"

namespace tq {
namespace {

using Files = std::map<std::string, std::string>;

// The road of the week, as far as the last stage that writes a set.
const std::vector<std::string> kRoad = {"prepare", "download", "structure", "cancel", "day-before", "expand",
                                        "odds",    "odds-trifecta", "odds-set", "predict", "flash-odds",
                                        "flash-results"};
// What a user may run next (the killed stage itself besides).
const std::vector<std::string> kNext = {"prepare",      "expand",           "flash-odds-set",
                                        "show hitlist", "show pastresults", "show race 1"};

struct SetStage {
    std::string stage;
    std::vector<std::string> set;  // the files it commits together; a folder: every file in it
};

std::string name(std::string_view s) { return std::string(s); }

const SetStage kSetStages[] = {
    {"download", {name(kRaceFile), name(kRunnerFile), name(kHorseFile), name(kJockeyFile), name(kPayoutFile)}},
    {"structure",
     {name(kRunnerFile), name(kSortedRaceFile), name(kRaceWorkingCopy), name(kSortedRunnerFile),
      name(kRunnerWorkingCopy), name(kSortedHorseFile), name(kHorseIdList), name(kDamIdList)}},
    {"cancel", {name(kSortedRaceFile), name(kFlashRaceFile), name(kFlashRunnerFile), name(kFlashPayoutFile)}},
    {"expand", {name(package::kHorseMasterThisWeek), name(package::kDamListThisWeek)}},
    {"flash-odds",
     {name(kFlashQuinellaOddsFile), name(kFlashExactaOddsFile), name(kFlashTrioOddsFile),
      name(kFlashTrifectaOddsFile)}},
    {"flash-results",
     {name(kFlashWinOddsFile), name(kFlashRaceFile), name(kFlashRunnerFile), name(kFlashPayoutFile),
      name(kRaceFolder)}},
};

// What a command left: its exit code, and the files of the set (or of the whole folder);
// whether it refused as a stage stopped halfway had it.
struct Outcome {
    int exitCode;
    Files files;
    bool refused = false;
    bool operator==(const Outcome& o) const { return exitCode == o.exitCode && files == o.files; }
};

// The files that two outcomes hold apart, and their exit codes when they differ.
std::string differences(const Outcome& a, const Outcome& b) {
    std::string text;
    if (a.exitCode != b.exitCode) text += "exit codes " + std::to_string(a.exitCode) + " and " + std::to_string(b.exitCode) + "; ";
    for (const auto& [file, bytes] : a.files)
        if (!b.files.count(file) || b.files.at(file) != bytes) text += file + " ";
    for (const auto& [file, bytes] : b.files)
        if (!a.files.count(file)) text += file + " ";
    return text;
}

class CutSet : public ::testing::TestWithParam<SetStage> {
protected:
    test::TempDir root;
    const fs::path before = root / "before";  // the week as the killed run finds it

    // The results week of the tiny demo, run up to the stage.
    void SetUp() override {
        demo::layOutDemoWeek(before, {demo::DemoSize::Tiny, 7, true});
        Settings settings = Settings::load(before);
        settings.jvFetchMilliseconds = "0";
        ASSERT_TRUE(settings.save(before));
        for (const std::string& stage : kRoad) {
            if (stage == GetParam().stage) return;
            RecordingStageHost quiet;
            StageContext ctx{before, settings, quiet};
            ASSERT_TRUE(findStage(stage)->run(ctx)) << stage;
        }
    }

    fs::path copyOf(const fs::path& from, const std::string& to) const {
        const fs::path copy = root / to;
        fs::remove_all(copy);
        fs::copy(from, copy, fs::copy_options::recursive);
        return copy;
    }

    // torqave-stage ARGS on `app`; killed after the `killAfter`th rename of a set's files
    // (0: not killed).
    test::ProgramRun run(const fs::path& app, const std::string& args, int killAfter = 0) const {
        std::vector<std::string> words = {TORQAVE_STAGE_EXE, "--app", app.string()};
        std::istringstream in(args);
        for (std::string word; in >> word;) words.push_back(word);
        std::vector<std::string> environment;
        if (killAfter > 0) {
            // The library is loaded before the sanitizers' runtime of a sanitizer build.
            const char* asan = std::getenv("ASAN_OPTIONS");
            environment = {std::string("LD_PRELOAD=") + TORQAVE_KILL_PRELOAD,
                           "TORQAVE_KILL_AFTER_SET_RENAME=" + std::to_string(killAfter),
                           std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                               "verify_asan_link_order=0"};
        }
        return test::runProgram(words, root / "stderr.txt", environment);
    }

    // The files of the stage's set in `app` ("-" for one that is not there).
    Files setFiles(const fs::path& app) const {
        Files files;
        for (const std::string& name : GetParam().set) {
            const fs::path path = appFile(app, name);
            if (fs::is_directory(path)) {
                for (const auto& e : fs::directory_iterator(path))
                    files[name + "\\" + e.path().filename().string()] = test::readBytes(e.path());
            } else {
                files[name] = fs::exists(path) ? test::readBytes(path) : "-";
            }
        }
        return files;
    }

    // What `next` leaves of the set (or, for the killed stage itself, of the whole folder)
    // on a copy of `app`.
    Outcome nextOn(const fs::path& app, const std::string& next) const {
        const fs::path copy = copyOf(app, "next");
        const test::ProgramRun r = run(copy, next);
        Outcome outcome{r.exitCode, next == GetParam().stage ? test::filesBesidesStore(copy) : setFiles(copy),
                        r.exitCode == 1 && r.err.find("が途中で止まっています。") != std::string::npos};
        fs::remove_all(copy);
        return outcome;
    }
};

TEST_P(CutSet, WhatRunsNextSeesTheSetWhole) {
    const SetStage& step = GetParam();
    const fs::path clean = copyOf(before, "clean");
    ASSERT_EQ(run(clean, step.stage).exitCode, 0);
    ASSERT_NE(setFiles(clean), setFiles(before)) << "the clean run changes its set";

    // The kill after each rename of the commit, until a run has no more and goes through.
    std::vector<fs::path> cut;
    for (int k = 1;; ++k) {
        const fs::path killed = copyOf(before, "killed" + std::to_string(k));
        const int exitCode = run(killed, step.stage, k).exitCode;
        if (exitCode != 128 + 9) {
            ASSERT_EQ(exitCode, 0);
            fs::remove_all(killed);
            break;
        }
        cut.push_back(killed);
    }
    ASSERT_GE(cut.size(), 2u) << "the set holds several files";
    // After the first and the second rename, and after the last (every file in, the set's
    // journal not yet gone).
    const std::vector<std::size_t> points = {0, 1, cut.size() - 1};

    std::vector<std::string> nexts = kNext;
    nexts.push_back(step.stage);
    for (const std::string& next : nexts) {
        SCOPED_TRACE(step.stage + " killed, then " + next);
        // Run again, the killed stage is to end as the clean run ended.
        const Outcome onBefore = nextOn(before, next);
        const Outcome onClean = next == step.stage ? Outcome{0, test::filesBesidesStore(clean)} : nextOn(clean, next);
        for (std::size_t point : points) {
            SCOPED_TRACE("killed after rename " + std::to_string(point + 1) + " of " + std::to_string(cut.size()));
            const Outcome got = nextOn(cut[point], next);
            if (next == step.stage) {
                EXPECT_TRUE(got == onClean) << "run again, it does not end as one clean run: " << differences(got, onClean);
            } else {
                // A step that reads the files of the killed stage refuses: the set is whole
                // all the same.
                EXPECT_TRUE(got == onBefore || got == onClean || (got.refused && got.files == onBefore.files))
                    << "the set is cut in two: " << differences(got, onBefore) << "| " << differences(got, onClean);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SetWritingStages, CutSet, ::testing::ValuesIn(kSetStages),
                         [](const ::testing::TestParamInfo<SetStage>& info) {
                             std::string n = info.param.stage;
                             std::erase(n, '-');
                             return n;
                         });

} // namespace
} // namespace tq
