// torqave-stage --app DIR show hitlist, run as a script would.
#include <gtest/gtest.h>

#include "common/text_files.h"
#include "history/past_days.h"
#include "support/stage_show.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::TempDir;

// The code table names racecourse 06 as 中山, and the one results file holds a race, a 馬連 hit paying
// 12340 and a win payout line, so the run must print the grid, write two list lines and exit 0.
TEST(ShowHitList, WritesTheListAndPrintsTheGridThenLabel1) {
    TempDir app;
    test::writeBytes(app / "JRACODE\\CodeTable.csv", test::sj("\"2001\",\"06\",\"NAKAYAMA\",\"中\",\"中山\",\"\",\"\",\"\"\r\n"));
    test::writeBytes(app / "TEKICHU\\20250105060101lupRCM.txt",
                     ItemLine().text("RC").integer(11).text("15:45").text("11").text("").textUtf8("中山金杯").textUtf8("4歳以上オープン")
                             .text("G3").textUtf8("芝").integer(2000).text("SD").textUtf8("晴良").str() +
                         ItemLine().text("AT").text("1").text("1").textUtf8("本線2点目 的中").text(" 3- 7").text("12340").str() +
                         ItemLine().text("KK").text("1").text("03").text("450").text("").text("").str());
    const test::ShowRun run = test::runShow(app.path(), "hitlist");
    ASSERT_NE(run.exitCode, -1);
    EXPECT_EQ(run.exitCode, 0);

    const auto lines = splitLines(run.out);
    // The printout is the grid's size line, its 5000 rows (header included), then the Label1
    // header and its text: 1 + 5000 + 2 = 5003 lines.
    ASSERT_GE(lines.size(), 5003u);
    EXPECT_EQ(lines[0], "# tekichuFG 5000x20");
    EXPECT_TRUE(lines[1].starts_with("年  本数\t月\t日\t場所\t"));
    // Row 1 puts the year and row number in column 0, the payout before the hit text, a blank
    // before the combination, and the row number last.
    EXPECT_EQ(lines[2], " 2025年 1\t01月\t05日\t中山\t01回\t01日\t11R\t中山金杯\t馬連\t12340\t本線2点目 的中\t  3- 7\t中山金杯\t"
                        "4歳以上オープン\tG3\t芝\t2000\tSD\t晴良\t1");
    // The last line starting with the Label1 header is kept, so it must lie past all 5000 grid
    // rows.
    std::size_t label = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].starts_with("# Label1")) label = i;
    ASSERT_GT(label, 5000u);
    EXPECT_EQ(lines[label], "# Label1 1x1");
    EXPECT_TRUE(lines[label + 1].starts_with("的中目はタイム合計法（指数和）で求めています。"));

    // Every item is quoted and each line ends in CR LF; the second line repeats the hit with the
    // race's 単勝 payout from the KK line appended.
    EXPECT_EQ(test::readBytes(app / "TEKICHU\\ATARILIST.txt"),
              test::sj("\"2025年\",\"01月\",\"05日\",\"中山\",\"01回\",\"01日\",\"11R\",\"中山金杯\",\"中山金杯\",\"4歳以上オープン\","
                       "\"G3\",\"芝\",\"2000\",\"SD\",\"晴良\",\"馬連\",\"本線2点目 的中\",\" 3- 7\",\"12340\"\r\n"
                       "\"2025年\",\"01月\",\"05日\",\"中山\",\"01回\",\"01日\",\"11R\",\"中山金杯\",\"中山金杯\",\"4歳以上オープン\","
                       "\"G3\",\"芝\",\"2000\",\"SD\",\"晴良\",\"馬連\",\"本線2点目 的中\",\" 3- 7\",\"12340\",\"単勝\",\"03\",\"450\"\r\n"));
    // The walk's status text for 12月31日 of the newest year searched appears on the error stream.
    EXPECT_NE(run.err.find(pastDayScanText(pastDaysNewestYear(currentLocalYear()), 12, 31)), std::string::npos);
    EXPECT_NE(run.err.find("過去の的中リスト終了"), std::string::npos);
}

// A day skipped or a list not written is a failure: the report under the end text
// names the file, the grid still shows what was read, and the exit code is 1.
TEST(ShowHitList, ExitsOneNamingADaySkippedOrAListNotWritten) {
    struct Case {
        const char* folderInPlace;  // a folder where this file should be
        const char* report;
        bool listWritten;
    };
    // The first case blocks another day's results file, which loses only that day; the second
    // blocks the list itself, so no list file appears.
    const Case cases[] = {
        {"TEKICHU\\20250112060104lupRCM.txt", "読み込めなかったファイル: TEKICHU\\20250112060104lupRCM.txt", true},
        {"TEKICHU\\ATARILIST.txt", "書き込めなかったファイル: TEKICHU\\ATARILIST.txt", false},
    };
    for (const Case& c : cases) {
        TempDir app;
        test::writeBytes(app / "TEKICHU\\20250105060101lupRCM.txt",
                         ItemLine().text("RC").integer(11).text("15:45").text("11").text("").text("KINPAI").text("").text("")
                                 .text("").text("").integer(2000).text("SD").text("").str() +
                             ItemLine().text("AT").text("1").text("1").text("hit").text(" 3- 7").text("12340").str());
        // A folder at that path makes reading or writing a file there fail.
        fs::create_directories(app / c.folderInPlace);
        const test::ShowRun run = test::runShow(app.path(), "hitlist");
        EXPECT_EQ(run.exitCode, 1) << c.folderInPlace;
        EXPECT_NE(run.err.find(std::string("過去の的中リスト終了\n") + c.report + "\n"), std::string::npos) << c.folderInPlace;
        EXPECT_NE(run.out.find("\tKINPAI\t"), std::string::npos) << c.folderInPlace;  // the day that was read
        EXPECT_EQ(fs::is_regular_file(app / "TEKICHU\\ATARILIST.txt"), c.listWritten) << c.folderInPlace;
    }
}

} // namespace
} // namespace tq
