#include "app/startup.h"

#include <gtest/gtest.h>

#include <ctime>

#include "app/stages.h"
#include "common/interrupted_work.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::TempDir;
using SysClock = std::chrono::system_clock;

// Noon, local time, on a fixed day: a day's shift in daylight saving never moves the date.
SysClock::time_point localNoon(int year, int month, int day) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return SysClock::from_time_t(std::mktime(&tm));
}

void setPackageDate(const TempDir& dir, SysClock::time_point t) {
    const fs::path master = dir / kWeightsMasterFile;
    test::writeBytes(master, "x");
    fs::last_write_time(master, std::chrono::file_clock::from_sys(t));
}

const std::string kAgeMessageTail =
    "予想因子ウエイトが最新ではありません。さらに高精度の予想を望まれる場合、最新予想ウエイトを取得して下さい。";

TEST(Startup, PackageOlderThan1000DaysIsWarnedAbout) {
    const auto today = localNoon(2025, 6, 20);
    struct Case { int daysOld; bool warned; int y, m, d; const char* dateText; };
    for (auto c : {Case{0, false, 2025, 6, 20, "2025/06/20 15:00:00"}, Case{1000, false, 2022, 9, 24, "2022/09/24 15:00:00"},
                   Case{1001, true, 2022, 9, 23, "2022/09/23 15:00:00"}}) {
        SCOPED_TRACE(c.daysOld);
        TempDir dir;
        const auto date = localNoon(c.y, c.m, c.d) + std::chrono::hours(3);
        setPackageDate(dir, date);
        RecordingStageHost host;
        StartupResult r = runStartup(dir.path(), host, today);
        EXPECT_TRUE(r.packagePresent);
        EXPECT_EQ(r.packageAgeDays, c.daysOld);
        std::vector<std::string> expected;
        if (c.warned) expected.push_back(appPathText(dir.path()) + kAgeMessageTail);
        EXPECT_EQ(host.messages(), expected);
        EXPECT_EQ(host.lastColour("Label1"), kLabelGreen);
        EXPECT_EQ(host.lastStatus("Label1"), "予想因子ウエイトは展開されています。作成日は " + std::string(c.dateText) +
                                                 " です。これより新しい日付の予想因子ウエイトがあれば展開して上書きして下さい。無ければそのまま続行して下さい。新しい日付のバージョンまたは最新因子ウエイトはサポートサイトよりダウンロードして下さい。");
    }
}

TEST(Startup, MissingPackageGivesOneMessageAndTheRestStillRuns) {
    TempDir dir;
    for (const char* f : kFlashFiles) test::writeBytes(dir / f, "flash");
    test::writeBytes(dir / "O6THISWEEKN.dat", "kept");
    test::writeBytes(dir / "KAIME\\keep.dat", "kept");
    RecordingStageHost host;
    StartupResult r = runStartup(dir.path(), host, localNoon(2025, 6, 20));
    EXPECT_FALSE(r.packagePresent);
    EXPECT_EQ(host.messages(),
              std::vector<std::string>{appPathText(dir.path()) +
                                       "自己解凍EXEにある展開先の指定をクリックして予想因子パラメータをセットして下さい。"});
    EXPECT_EQ(host.lastStatus("Label1"),
              "まだ、予想因子ウエイトが展開されていません。自己解凍EXEにある展開先の指定をクリックして起動させて下さい。");
    EXPECT_EQ(host.lastColour("Label1"), 0u);  // never turned green
    for (const char* f : kFlashFiles) EXPECT_FALSE(fileExists(dir / f)) << f;
    for (const char* f : kWorkingFolders) EXPECT_TRUE(fs::is_directory(dir / f)) << f;
    EXPECT_EQ(test::readBytes(dir / "O6THISWEEKN.dat"), "kept");
    EXPECT_EQ(test::readBytes(dir / "KAIME\\keep.dat"), "kept");
    EXPECT_EQ(host.lastStatus("Text2"), "今週の結果は必ず前に今週の予想の3つの操作を行って下さい。");
}

// A working folder that cannot be made (a file in its place) and a flash file that cannot
// be deleted (a folder with files in its place) are named in one warning, a line each;
// every step runs all the same, and the prepare stage fails.
TEST(Startup, WhatCannotBeMadeOrDeletedIsNamedInOneWarningAndFailsThePrepareStage) {
    struct Case {
        const char* what;
        std::vector<std::string> inTheWay;  // files written where start-up makes or deletes something
        int folders, flashFiles;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {"a file where a working folder goes", {"KAIME"}, 1, 0, "作成できなかった作業フォルダ: KAIME"},
        {"a folder where a flash file goes", {"O1RIALTIME.dat\\kept.dat"}, 0, 1,
         "削除できなかった前回の速報ファイル: O1RIALTIME.dat"},
        {"both", {"TEKICHU", "HRRIALTIME.dat\\kept.dat"}, 1, 1,
         "作成できなかった作業フォルダ: TEKICHU\n削除できなかった前回の速報ファイル: HRRIALTIME.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        setPackageDate(dir, localNoon(2025, 6, 20));
        for (const std::string& f : c.inTheWay) test::writeBytes(dir / f, "x");
        RecordingStageHost host;
        const StartupResult r = runStartup(dir.path(), host, localNoon(2025, 6, 20));
        EXPECT_EQ(r.foldersFailed, c.folders);
        EXPECT_EQ(r.flashFilesFailed, c.flashFiles);
        EXPECT_EQ(host.warnings(), std::vector<std::string>{c.warning});
        EXPECT_TRUE(fs::is_directory(dir / "RACE"));
        EXPECT_EQ(host.lastStatus("Text2"), menu_text::kReminder);

        RecordingStageHost stageHost;
        StageContext ctx{dir.path(), Settings::load(dir.path()), stageHost};
        EXPECT_FALSE(findStage("prepare")->run(ctx));
        EXPECT_EQ(stageHost.warnings(), std::vector<std::string>{c.warning});
    }
    TempDir clean;
    RecordingStageHost host;
    StageContext ctx{clean.path(), Settings::load(clean.path()), host};
    EXPECT_TRUE(findStage("prepare")->run(ctx));
    EXPECT_EQ(host.warnings(), std::vector<std::string>{});
}

// The program starting on a folder where stages were stopped halfway says so, in one
// message, a line for each (its own mark, laid while it runs, is none of them).
TEST(Startup, SaysWhichStagesWereStoppedHalfway) {
    TempDir dir;
    setPackageDate(dir, localNoon(2025, 6, 20));
    for (Mark m : {Mark::Prepare, Mark::Cancel, Mark::Expand}) test::writeBytes(dir / markFileName(m), "");
    RecordingStageHost host;
    static_cast<void>(runStartup(dir.path(), host, localNoon(2025, 6, 20)));
    EXPECT_EQ(host.messages(), std::vector<std::string>{
                                   "②　構造・中止処理の中止処理が途中で止まっています。中止処理を選択して、もう一度②を実行して下さい。\n"
                                   "⑤　計算が途中で止まっています。もう一度⑤を実行して下さい。"});
    EXPECT_EQ(host.lastStatus("Text2"), menu_text::kReminder);
}

TEST(Startup, DateTextIsTheShortLocalDateAndTime) {
    EXPECT_EQ(shortDateTimeText(localNoon(2025, 3, 31) - std::chrono::hours(3) + std::chrono::seconds(7)),
              "2025/03/31 9:00:07");
}

} // namespace
} // namespace tq
