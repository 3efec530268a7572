// torqave-stage --app DIR show pastresults [KEY], run as a script would.
#include <gtest/gtest.h>

#include "common/text_files.h"
#include "history/past_days.h"
#include "support/stage_show.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::TempDir;

using test::ShowRun;

ShowRun show(const TempDir& app, const std::string& args) { return test::runShow(app.path(), "pastresults " + args); }

// The header lines of the printed grids, in order.
std::vector<std::string> headers(const std::string& out) {
    std::vector<std::string> h;
    for (auto line : splitLines(out))
        if (line.starts_with("# ")) h.emplace_back(line);
    return h;
}

std::string line(std::initializer_list<const char*> items) {
    ItemLine l;
    for (const char* i : items) l.textUtf8(i);
    return l.str();
}

TEST(ShowPastResults, PrintsTheListThenTheDayOfAKey) {
    TempDir app;
    fs::create_directories(app / "SOKUDO");
    const std::string heading = line({"2025年", "01月", "05日", "1回", "中山", "1日目"});
    test::writeBytes(app / "TEKICHU\\20250105060101tekichu.txt", heading);
    test::writeBytes(app / "TEKICHU\\20250112060104tekichu.txt", line({"2025年", "01月", "12日", "1回", "中山", "4日目"}));
    test::writeBytes(app / "TEKICHU\\20250105060101kaiteki.txt",
                     heading + line({"　　", "回収率", "％", "　　", "的中率", "％", "　　"}) +
                         line({"券種", "本線", "準本線", "伏兵", "本線", "準本線", "伏兵"}) + test::sj("\"馬連\",250.5,0,0,40,0,0\r\n"));
    test::writeBytes(app / "TEKICHU\\20250105060101lupRCM.txt",
                     "\"RC\",5,\"12:00\",\"05\",\"\",\"A\",\"B\",\"C\",\"D\",1600,\"SD\",\"E\"\r\n\"RR\",\"n\"\r\n"
                     "\"HS\",1,3,\" 1\",\" 1\",\" 2\",\" 1\",\"x\",\"4\",\"h\",\"57\",\"j\",\"t\",\"1.35.42\",\"\",\"\",\"\"\r\n"
                     "\"Q1\"\r\n");

    const ShowRun list = show(app, "");
    EXPECT_EQ(list.exitCode, 0);
    const std::string blanks(18, ' ');
    EXPECT_EQ(list.out, "# List1 2x1\n2025年01月12日1回中山4日目" + blanks + "20250112060104\n2025年01月05日1回中山1日目" + blanks +
                            "20250105060101\n-\n-\n");
    const auto err = splitLines(list.err);
    // The walk as of today: from 2028, or from the current year once it is later.
    const int newestYear = pastDaysNewestYear(currentLocalYear());
    const std::size_t dates = static_cast<std::size_t>(newestYear - 2023) * 12 * 31;
    ASSERT_EQ(err.size(), 1 + dates + 2 + 1u);
    EXPECT_EQ(err.front(), "過去の予想成績を開始しました。しばらくお待ちください。。。。。。。");
    EXPECT_EQ(err[1], pastDayScanText(newestYear, 12, 31));
    EXPECT_EQ(err[dates + 2], "2025010506010105TGFの外部指数作成中");
    EXPECT_EQ(err.back(), "過去の予想成績終了");
    EXPECT_EQ(test::readBytes(app / "SOKUDO\\HR20250105.csv"), "2025010506010105,60364,01\r\n");

    const ShowRun day = show(app, "20250105060101");
    EXPECT_EQ(day.exitCode, 0);
    std::vector<std::string> expected = {"# List1 2x1", "# KakoSeiFG 50x8", "# TekiKaiFG 9x7", "# Text1 1x1",
                                         "# TanFukuFG 38x12", "# TFTekiKaiFG 7x12"};
    for (int r = 0; r < 12; ++r) {
        const std::string i = std::to_string(r);
        expected.push_back("# Text2(" + i + ") 1x1");
        expected.push_back("# RACEFG(" + i + ") 19x14");
        expected.push_back("# TKFG(" + i + ") 8x4");
    }
    EXPECT_EQ(headers(day.out), expected);
    EXPECT_NE(day.out.find("馬連\t250.5\t0\t0\t40\t0\t0\n"), std::string::npos);
    EXPECT_NE(day.out.find("\n-\t-/lightred\t-/black\t-/black\t-/blue\t-/black\t-/black\n"), std::string::npos);
    EXPECT_NE(day.out.find("\n2025年01月05日1回中山1日目  05R ABCD1600m  SD=SD E\n"), std::string::npos);
    EXPECT_NE(day.out.find("\n3  01\t01\t02\t01\tx\t4\th\t57\tj\tt\t1.35.42\t\t\t\n"), std::string::npos);

    // A key that no entry has: found by the scan, before the load writes anything.
    fs::remove(app / "TEKICHU\\RACEIDYMDLKN.txt");
    fs::remove(app / "SOKUDO\\HR20250105.csv");
    const ShowRun none = show(app, "20250105060102");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("show pastresults: no entry has the key 20250105060102\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(app / "TEKICHU\\RACEIDYMDLKN.txt"));
    EXPECT_FALSE(fs::exists(app / "SOKUDO\\HR20250105.csv"));
}

// A day whose files cannot be read (folders in their places): the list holds the other
// days, the day's view shows the files it can read, the end text is followed by the
// names of the others, and the exit code is 1.
TEST(ShowPastResults, NamesTheFilesItCannotReadUnderTheEndTextAndShowsTheRest) {
    TempDir app;
    fs::create_directories(app / "SOKUDO");
    test::writeBytes(app / "TEKICHU\\20250105060101tekichu.txt", line({"2025年", "01月", "05日", "1回", "中山", "1日目"}));
    fs::create_directories(app / "TEKICHU\\20250105060101kaiteki.txt");
    fs::create_directories(app / "TEKICHU\\20250112060104tekichu.txt");
    const ShowRun run = show(app, "20250105060101");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.starts_with("# List1 1x1\n2025年01月05日1回中山1日目" + std::string(18, ' ') + "20250105060101\n")) << run.out;
    EXPECT_NE(run.out.find("\n# KakoSeiFG 50x8\n2025年\t01月\t05日\t1回\t中山\t1日目\t\t\n"), std::string::npos);
    EXPECT_NE(run.err.find("\n過去の予想成績終了\n読み込めなかったファイル: TEKICHU\\20250112060104tekichu.txt、"
                           "TEKICHU\\20250105060101kaiteki.txt\n"),
              std::string::npos)
        << run.err.substr(run.err.size() - std::min<std::size_t>(run.err.size(), 400));
    EXPECT_EQ(test::readBytes(app / "TEKICHU\\RACEIDYMDLKN.txt"), "20250105060101\r\n");
}

// The temporary files that a load killed while it wrote left beside the files it writes
// (the index and the speed-index files) are removed at its start, also by a show that
// then finds no entry of its key; others' temporary files stay.
TEST(ShowPastResults, RemovesTheTemporaryFilesOfAKilledLoadAtItsStart) {
    const std::vector<std::string> own = {"TEKICHU\\RACEIDYMDLKN.txt.4242-1.tmp~", "SOKUDO\\RACEID.txt.4242-2.tmp~",
                                          "SOKUDO\\HR20250105.csv.4242-3.tmp~"};
    const std::vector<std::string> others = {"TEKICHU\\20250105060101lupRCM.txt.4242-4.tmp~",
                                             "TEKICHU\\RACEIDYMDLKN.txt.tmp~", "SOKUDO\\HR2025.csv.4242-5.tmp~"};
    for (const char* args : {"", "20991231060101"}) {
        SCOPED_TRACE(args);
        TempDir app;
        test::writeBytes(app / "TEKICHU\\20250105060101tekichu.txt", line({"2025年", "01月", "05日", "1回", "中山", "1日目"}));
        for (const std::string& name : own) test::writeBytes(app / name, "cut short");
        for (const std::string& name : others) test::writeBytes(app / name, "cut short");
        show(app, args);
        for (const std::string& name : own) EXPECT_FALSE(fs::exists(app / name)) << name;
        for (const std::string& name : others) EXPECT_TRUE(fs::exists(app / name)) << name;
    }
}

} // namespace
} // namespace tq
