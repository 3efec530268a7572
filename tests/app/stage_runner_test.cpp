// torqave-stage as a script uses it: status lines, "message: " lines and the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <thread>

#include "common/folder_lock.h"
#include "common/settings.h"
#include "common/text_files.h"
#include "jvlink/odds_set.h"
#include "support/odds_records.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::TempDir;

struct StageRun {
    int exitCode;
    std::vector<std::string> lines;
};

StageRun stage(const fs::path& app, const std::string& name) {
    const std::string cmd = std::string("'") + TORQAVE_STAGE_EXE + "' --app '" + app.string() + "' " + name + " 2>&1";
    StageRun r{-1, {}};
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (auto l : splitLines(out)) r.lines.emplace_back(l);
    return r;
}

// An application folder whose store holds the real records and one odds record.
struct App {
    TempDir dir;
    App() {
        Settings s;
        s.jvFetchMilliseconds = "2";
        s.jvDamagedFile = "TOKURACETCVNRCVN/2.jvd";
        EXPECT_TRUE(s.save(dir.path()));
        test::writeBytes(dir / "OPTION1N\\STALLION.dat", "x");
        test::writeBytes(dir / "JVSTORE\\TOKURACETCVNRCVN\\1.jvd", test::fixtureRecord("RA.jvd"));
        test::writeBytes(dir / "JVSTORE\\TOKURACETCVNRCVN\\2.jvd",
                         test::fixtureRecord("SE.jvd") + test::fixtureRecord("UM-old-1577.jvd"));
        test::writeBytes(dir / "JVSTORE\\TOKURACETCOVRCOV\\1.jvd",
                         test::oddsRecord(JvKind::O6, 11, {{"010203", "0000123"}}));
    }
};

TEST(StageRunner, DownloadsTheStoreAndPrintsEveryStatusText) {
    App app;
    StageRun r = stage(app.dir.path(), "download");
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_GE(r.lines.size(), 4u);
    EXPECT_EQ(r.lines.front(), "今週開催取得開始しました。しばらくお待ち下さい。。。。。");
    EXPECT_EQ(r.lines[r.lines.size() - 2], "今週開催取得終了");
    EXPECT_NE(r.lines.back().find("UM 1件"), std::string::npos) << r.lines.back();
    EXPECT_EQ(test::readBytes(app.dir / "RATHISWEEKN.dat"), test::fixtureRecord("RA.jvd"));
    EXPECT_EQ(test::readBytes(app.dir / "SETHISWEEKN.dat"), test::fixtureRecord("SE.jvd"));
}

TEST(StageRunner, OddsStagesRunInTheOrderOfTheWeek) {
    App app;
    StageRun tri = stage(app.dir.path(), "odds-trifecta");
    EXPECT_EQ(tri.exitCode, 0);
    EXPECT_EQ(tri.lines.back(), "3連単オッズ取得完了");
    StageRun odds = stage(app.dir.path(), "odds");
    EXPECT_EQ(odds.exitCode, 0);
    EXPECT_EQ(odds.lines.back(), "オッズ取得完了");

    StageRun set = stage(app.dir.path(), "odds-set");
    EXPECT_EQ(set.exitCode, 0);
    EXPECT_EQ(set.lines, (std::vector<std::string>{"今週のオッズ処理を開始しました。しばらくお待ちください。。。。。。。。",
                                                   "今週のオッズ処理終了"}));
    auto table = readRawLines(app.dir / "KAIME\\202412010511SANRENTANODDS.dat");
    ASSERT_EQ(table.size(), 6859u);
    EXPECT_EQ(table[402], "12.3");

    // No flash odds fetched: the flash odds set refuses in place of its end text, exits 1
    // and leaves the tables as they were.
    StageRun flash = stage(app.dir.path(), "flash-odds-set");
    EXPECT_EQ(flash.exitCode, 1);
    EXPECT_EQ(flash.lines, (std::vector<std::string>{"速報オッズ処理を開始しました。しばらくお待ちください。。。。。。",
                                                     oddsSetRefusalText(1)}));
    EXPECT_EQ(readRawLines(app.dir / "KAIME\\202412010511SANRENTANODDS.dat"), table);
}

// A download that cannot read the store (a wrong store folder, an empty store) keeps
// last week's files byte for byte, says why in place of its end text, and exits 1.
TEST(StageRunner, MissingOrEmptyStoreGivesMessagesAndAFailure) {
    const char* const weekFiles[] = {"RATHISWEEKN.dat", "SETHISWEEKN.dat", "UMTHISWEEKN.dat", "KSTHISWEEKN.dat",
                                     "HRTHISWEEKN.dat"};
    TempDir missing;
    for (const char* f : weekFiles) test::writeBytes(missing / f, std::string("last week ") + f);
    StageRun r = stage(missing.path(), "download");
    EXPECT_EQ(r.exitCode, 1);
    // Store errors name the folder that was read.
    const std::string missingStore = "（JV-Data のフォルダ " + (missing / "JVSTORE").string() + "）";
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "message: JVOpenエラー。RC=-211" + missingStore),
              r.lines.end());
    EXPECT_EQ(r.lines.back(),
              "今週開催取得に失敗しました。前回のファイルはそのままです。JVOpenエラー。RC=-211" + missingStore);
    for (const char* f : weekFiles) EXPECT_EQ(test::readBytes(missing / f), std::string("last week ") + f);

    TempDir empty;
    fs::create_directories(empty / "JVSTORE\\TOKURACETCVNRCVN");
    for (const char* f : weekFiles) test::writeBytes(empty / f, std::string("last week ") + f);
    StageRun d = stage(empty.path(), "download");
    EXPECT_EQ(d.exitCode, 1);
    const std::string emptyStore = "（JV-Data のフォルダ " + (empty / "JVSTORE").string() + "）";
    EXPECT_EQ(d.lines.back(),
              "今週開催取得に失敗しました。前回のファイルはそのままです。該当するデータがありません。" + emptyStore);
    for (const char* f : weekFiles) EXPECT_EQ(test::readBytes(empty / f), std::string("last week ") + f);

    fs::create_directories(empty / "JVSTORE\\TOKURACETCOVRCOV");
    test::writeBytes(empty / "O2THISWEEKN.dat", "last week");
    StageRun e = stage(empty.path(), "odds");
    EXPECT_EQ(e.exitCode, 1);
    EXPECT_EQ(e.lines, (std::vector<std::string>{"message: 該当するデータがありません。" + emptyStore,
                                                 "オッズ取得に失敗しました。前回のファイルはそのままです。"
                                                 "該当するデータがありません。" + emptyStore}));
    EXPECT_EQ(test::readBytes(empty / "O2THISWEEKN.dat"), "last week");
}

TEST(StageRunner, PrepareIsTheStartUp) {
    TempDir dir;
    StageRun r = stage(dir.path(), "prepare");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(fs::is_directory(dir / "plover_notes_pdf"));
    EXPECT_EQ(r.lines.back(), "今週の結果は必ず前に今週の予想の3つの操作を行って下さい。");
    EXPECT_NE(stage(dir.path(), "no-such-stage").exitCode, 0);
}

// One stage at a time on a folder, across processes: a second torqave-stage refuses with
// a message naming the folder, exits non-zero and leaves the first one's files whole.
TEST(StageRunner, ASecondProcessOnTheSameFolderRefuses) {
    App app;
    {
        // Held by this process: the stage refuses before touching anything.
        std::optional<FolderLock> held = FolderLock::take(app.dir.path(), Step{});
        ASSERT_TRUE(held);
        StageRun r = stage(app.dir.path(), "download");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(r.lines, std::vector<std::string>{"message: " + folderBusyText(app.dir.path())});
        EXPECT_FALSE(fs::exists(app.dir / "RATHISWEEKN.dat"));
        // The folder is named as it is, however --app spelled it.
        for (const std::string& spelled :
             std::vector<std::string>{"/.", "/./", "/../" + app.dir.path().filename().string() + "/"}) {
            r = stage(app.dir.path().string() + spelled, "download");
            EXPECT_EQ(r.lines, std::vector<std::string>{"message: " + app.dir.path().string() +
                                                        "/ では別の処理が実行中です。その処理が終わってから実行して下さい。"})
                << spelled;
        }
    }

    // Two processes: the first fetches slowly, the second starts meanwhile.
    Settings s = Settings::load(app.dir.path());
    s.jvFetchMilliseconds = "400";
    ASSERT_TRUE(s.save(app.dir.path()));
    const std::string cmd = std::string("'") + TORQAVE_STAGE_EXE + "' --app '" + app.dir.path().string() +
                            "' download >/dev/null 2>&1";
    std::FILE* first = ::popen(cmd.c_str(), "r");
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 500 && !fs::exists(app.dir / kFolderLockFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    StageRun second = stage(app.dir.path(), "structure");
    const int firstStatus = ::pclose(first);
    EXPECT_NE(second.exitCode, 0);
    EXPECT_EQ(second.lines, std::vector<std::string>{"message: " + folderBusyText(app.dir.path())});
    ASSERT_TRUE(WIFEXITED(firstStatus));
    EXPECT_EQ(WEXITSTATUS(firstStatus), 0);
    EXPECT_EQ(test::readBytes(app.dir / "RATHISWEEKN.dat"), test::fixtureRecord("RA.jvd"));
    EXPECT_EQ(test::readBytes(app.dir / "SETHISWEEKN.dat"), test::fixtureRecord("SE.jvd"));
    EXPECT_FALSE(fs::exists(app.dir / "RATHISWEEKNNEW.dat"));  // the second did not build
    EXPECT_FALSE(fs::exists(app.dir / kFolderLockFile));
}

} // namespace
} // namespace tq
