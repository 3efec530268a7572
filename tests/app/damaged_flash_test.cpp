// The flash stages and the cancellation on the tiny demo week with damage in the store
// or the application folder: a file that cannot be read fails the stage with the
// stage's own text naming the file and changes no output, and a failed run leaves
// nothing that running it again would append a second time.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include <algorithm>
#include <map>

#include "app/stages.h"
#include "demo/demo_week.h"
#include "structure/cancellation.h"
#include "structure/week_files.h"
#include "support/test_support.h"
#include "flash/flash_updates.h"

namespace tq {
namespace {

const std::vector<std::string> kRoad = {"prepare", "download", "structure", "day-before", "expand", "predict"};

class DamagedFlash : public ::testing::Test {
protected:
    test::TempDir app;
    fs::path store;

    void SetUp() override {
        demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, false});
        store = Settings::load(app.path()).storeFolder(app.path());
        for (const std::string& name : kRoad) {
            RecordingStageHost host;
            ASSERT_TRUE(run(app.path(), name, host)) << name;
        }
    }
    static bool run(const fs::path& dir, const std::string& stage, RecordingStageHost& host) {
        Settings settings = Settings::load(dir);
        settings.jvFetchMilliseconds = "0";
        StageContext ctx{dir, settings, host};
        return findStage(stage)->run(ctx);
    }
    // The files of a store folder, by name.
    std::vector<fs::path> storeFiles(const std::string& dataId) const {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(store / dataId)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(DamagedFlash, AnInputThatCannotBeReadFailsTheStageNamesTheFileAndChangesNoOutput) {
    RecordingStageHost first;
    ASSERT_TRUE(run(app.path(), "flash-odds", first));
    ASSERT_TRUE(run(app.path(), "flash-results", first));
    const std::vector<fs::path> days = storeFiles("0B12"), odds = storeFiles("0B30");
    ASSERT_GE(days.size(), 2u);
    ASSERT_GE(odds.size(), 2u);
    fs::path raceFile;
    for (const auto& e : fs::directory_iterator(app / "RACE"))
        if (raceFile.empty() || e.path() < raceFile) raceFile = e.path();

    struct Case {
        std::string stage;
        fs::path input;
    };
    // Store files requested last, so the fetch fails part-way, and first.
    const std::vector<Case> cases = {
        {"cancel", days.front()},
        {"cancel", days.back()},
        {"cancel", app / kFlashRunnerFile},
        {"flash-odds", odds.front()},
        {"flash-odds", app / kSortedRaceFile},
        {"flash-results", odds.front()},
        {"flash-results", days.front()},
        {"flash-results", raceFile},
        {"flash-results", app / kFlashRunnerFile},
        {"flash-results", app / kRaceFile},
    };
    struct Texts {
        std::string_view control, failed, end;
    };
    const std::map<std::string, Texts> texts = {
        {"cancel",
         {kCancellationWindowText, "中止処理に失敗しました。読み書きできなかったファイル: ",
          "中止処理終了コマンドボタンはソフトを完全に終了する時まではクリックしないで下さい。"}},
        {"flash-odds", {kFlashMenuText, flash_text::kOddsFailed, flash_text::kOddsEnd}},
        {"flash-results", {kFlashMenuText, flash_text::kResultsFailed, flash_text::kResultsEnd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage + " with " + c.input.string() + " a folder");
        const fs::path aside = app / "aside";
        ASSERT_TRUE(fileExists(c.input));
        fs::rename(c.input, aside);
        fs::create_directory(c.input);  // as root, permissions do not stop a read
        const auto before = test::filesBesidesStore(app.path());

        RecordingStageHost host;
        EXPECT_FALSE(run(app.path(), c.stage, host));
        const Texts& t = texts.at(c.stage);
        const std::vector<std::string> statuses = host.statuses(t.control);
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.back().rfind(t.failed, 0), 0u) << statuses.back();
        EXPECT_NE(statuses.back().find(c.input.filename().string()), std::string::npos) << statuses.back();
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), std::string(t.end)), 0);
        EXPECT_EQ(test::filesBesidesStore(app.path()), before);

        fs::remove(c.input);
        fs::rename(aside, c.input);
    }
}

// Ⅲ failed on its runner file, then run again once the file is back, leaves the bytes
// of one clean run: the records it fetched the first time were not appended.
TEST_F(DamagedFlash, FlashResultsFailedAndRunAgainGivesTheBytesOfOneCleanRun) {
    test::TempDir clean;
    fs::copy(app.path(), clean.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    RecordingStageHost host;
    ASSERT_TRUE(run(clean.path(), "flash-results", host));

    const fs::path runners = app / kFlashRunnerFile;
    ASSERT_FALSE(fs::exists(runners));
    fs::create_directory(runners);
    EXPECT_FALSE(run(app.path(), "flash-results", host));
    fs::remove(runners);
    ASSERT_TRUE(run(app.path(), "flash-results", host));
    EXPECT_EQ(test::filesBesidesStore(app.path()), test::filesBesidesStore(clean.path()));
}

// Headless, a failure ends with the stage's own text, not a bare error, and exit 1.
TEST_F(DamagedFlash, TheStageRunnerExitsOneWithTheStagesOwnText) {
    const fs::path day = storeFiles("0B12").back();
    fs::remove(day);
    fs::create_directory(day);
    const std::string cmd =
        std::string("'") + TORQAVE_STAGE_EXE + "' --app '" + app.path().string() + "' cancel 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The store lies in the application folder: named relative to it.
    EXPECT_NE(out.find("中止処理に失敗しました。読み書きできなかったファイル: " + appFileText(app.path(), day) + "\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("処理に失敗しました: "), std::string::npos) << out;
    EXPECT_EQ(out.find("中止処理終了コマンドボタン"), std::string::npos) << out;
}

} // namespace
} // namespace tq
