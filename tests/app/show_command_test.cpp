// torqave-stage --app DIR show ... as a script runs it: what it refuses, and the
// folder's lock for the windows that run a stage or write a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/wait.h>

#include "common/folder_lock.h"
#include "common/text_files.h"
#include "support/stage_show.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::TempDir;

// A folder with one past day (its hit table and results file): the past-results and
// hit-list loads write their files from it.
void writePastDay(const TempDir& app) {
    test::writeBytes(app / "TEKICHU\\20250105060101tekichu.txt",
                     ItemLine().textUtf8("2025年").textUtf8("01月").textUtf8("05日").textUtf8("1回").textUtf8("中山")
                         .textUtf8("1日目").str());
    test::writeBytes(app / "TEKICHU\\20250105060101lupRCM.txt",
                     "\"RC\",1,\"10:00\",\"01\",\"\",\"a\",\"b\",\"\",\"T\",1000,\"SD\",\"c\"\r\n"
                     "\"HS\",1,1,\" 1\",\" 1\",\" 1\",\" 1\",\"s\",\"3\",\"n\",\"55\",\"j\",\"t\",\"0.59.80\",\"\",\"\",\"\"\r\n"
                     "\"AT\",\"1\",\"1\",\"x\",\" 1- 2\",\"12340\"\r\n");
    fs::create_directories(app / "SOKUDO");
}

// Every file of the folder but what the runs themselves leave (standard error, the lock).
std::map<std::string, std::string> filesOf(const TempDir& app) {
    auto files = test::filesBesidesStore(app.path());
    files.erase("stderr.txt");
    files.erase(kFolderLockFile);
    return files;
}

std::string lastLine(const std::string& text) {
    const auto lines = splitLines(text);
    return lines.empty() ? std::string() : std::string(lines.back());
}

TEST(ShowCommand, BadArgumentsExitTwoWithTheUsageLineBeforeAnythingIsWritten) {
    struct Case {
        const char* args;   // after "show"
        const char* usage;  // the last line on standard error
    };
    const Case cases[] = {
        {"pastruns", "usage: torqave-stage --app DIR show pastruns TEXT"},
        {"pastruns a b", "usage: torqave-stage --app DIR show pastruns TEXT"},
        {"hitlist x", "usage: torqave-stage --app DIR show hitlist"},
        {"flash-menu x", "usage: torqave-stage --app DIR show flash-menu"},
        {"pastresults 123", "usage: torqave-stage --app DIR show pastresults [KEY]"},
        {"pastresults 20250105060101 x", "usage: torqave-stage --app DIR show pastresults [KEY]"},
        {"race", "usage: torqave-stage --app DIR show race [--flash] K [K ...]"},
        {"race --flash 0", "usage: torqave-stage --app DIR show race [--flash] K [K ...]"},
        {"race 1 1x", "usage: torqave-stage --app DIR show race [--flash] K [K ...]"},
        {"factors grass", "usage: torqave-stage --app DIR show factors turf|dirt|hurdle [K]"},
    };
    TempDir app;
    writePastDay(app);
    const auto before = filesOf(app);
    for (const Case& c : cases) {
        const test::ShowRun run = test::runShow(app.path(), c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args;
        EXPECT_EQ(lastLine(run.err), c.usage) << c.args;
        EXPECT_EQ(run.out, "") << c.args;
        EXPECT_EQ(filesOf(app), before) << c.args;
    }
    // No window, or one that does not exist: the whole usage.
    for (const char* args : {"", "nosuch"}) {
        const test::ShowRun run = test::runShow(app.path(), args);
        EXPECT_EQ(run.exitCode, 2) << args;
        EXPECT_NE(run.err.find("usage: torqave-stage --app DIR STAGE\n       torqave-stage --app DIR show WINDOW [ARGS]\n"),
                  std::string::npos)
            << args;
    }
    EXPECT_NE(test::runShow(app.path(), "nosuch").err.find("no window named nosuch"), std::string::npos);
    EXPECT_EQ(filesOf(app), before);
}

// An empty folder name is refused, not taken for the program's own folder.
TEST(ShowCommand, AnEmptyAppFolderIsRefused) {
    TempDir app;
    for (const char* rest : {"show hitlist", "show pastresults", "prepare"}) {
        const std::string errFile = (app.path() / "err.txt").string();
        const std::string cmd = std::string("'") + TORQAVE_STAGE_EXE + "' --app '' " + rest + " >/dev/null 2>'" + errFile + "'";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << rest;
        EXPECT_EQ(WEXITSTATUS(status), 2) << rest;
        const std::string err = readFile(errFile).value_or("");
        EXPECT_NE(err.find("torqave-stage: --app needs a folder\n"), std::string::npos) << rest;
        EXPECT_NE(err.find("usage: torqave-stage --app DIR STAGE\n"), std::string::npos) << rest;
    }
}

// A stage that shows its refusal in two windows' controls at once prints it once.
TEST(ShowCommand, AStageRefusalIsPrintedOnce) {
    TempDir app;
    const test::ShowRun r = test::runStage(app.path(), "structure");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "構造体処理できません。RATHISWEEKN.datにレースがありません。先に①　　今週開催取得を行って下さい。\n");
}

// The windows that run a stage or write a file refuse beside another stage, as the
// stages do: the same message, exit 1, nothing written. The others only read and run.
TEST(ShowCommand, WindowsThatWriteRefuseWhileTheFolderIsLocked) {
    TempDir app;
    writePastDay(app);
    const auto before = filesOf(app);
    std::optional<FolderLock> held = FolderLock::take(app.path(), Step{});
    ASSERT_TRUE(held);
    for (const char* args : {"race 1", "race --flash 202501050601", "hitlist", "pastresults", "pastresults 20250105060101"}) {
        const test::ShowRun run = test::runShow(app.path(), args);
        EXPECT_EQ(run.exitCode, 1) << args;
        EXPECT_EQ(run.err, "message: " + folderBusyText(app.path()) + "\n") << args;
        EXPECT_EQ(run.out, "") << args;
        EXPECT_EQ(filesOf(app), before) << args;
    }
    const test::ShowRun menu = test::runShow(app.path(), "flash-menu");
    EXPECT_EQ(menu.exitCode, 0);
    EXPECT_EQ(menu.err, "");

    // Let go, the same load runs and writes.
    held.reset();
    EXPECT_EQ(test::runShow(app.path(), "pastresults").exitCode, 0);
    EXPECT_EQ(test::readBytes(app / "TEKICHU\\RACEIDYMDLKN.txt"), "20250105060101\r\n");
}

} // namespace
} // namespace tq
