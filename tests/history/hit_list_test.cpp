/*
 * Checks LoadHitList, which reads the results files under TEKICHU named by a 14-digit key, names
 * each racecourse from JRACODE\CodeTable.csv, writes every AT hit to TEKICHU\ATARILIST.txt and
 * fills the tekichuFG grid with the hits paying more than 10000. Helpers build results files from
 * tagged ItemLine lines (RC for the race, AT for each hit, KK for payouts). They also build the
 * expected list lines as item vectors, which fileOf turns into bytes and gridRow rearranges into
 * grid columns. Each load works in a fresh TempDir, and files that cannot be read or written are
 * gathered in failedFiles and named by hitListReport.
 */
#include "history/hit_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/text_files.h"
#include "history/past_days.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::readBytes;
using test::sj;
using test::TempDir;
using Items = std::vector<std::string>;

// Zero-pads a number below 100 to two digits: 3 gives "03" and 11 gives "11".
std::string two(int n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); }

// Lines of a results file in the hit-check export's layout (UTF-8 texts).
std::string dy(const std::string& key) { return ItemLine().text("DY").text(key).str() + ItemLine().text("PL").text("1").str(); }
// Item 1 is the race number; the items from the name on (condition, grade, track, distance, SD,
// weather) are what the list copies, as race() expects.
std::string rc(int race, const char* name, const char* grade = "G3", const char* track = "芝", int distance = 1600,
               const char* weather = "晴良") {
    return ItemLine().text("RC").integer(race).text("10:05").text(two(race)).text("").textUtf8(name).textUtf8("3歳未勝利")
               .textUtf8(grade).textUtf8(track).integer(distance).text("SD").textUtf8(weather).text("").str();
}
// The runner lines between RC and the AT lines, which the list passes over.
std::string runners() {
    // ATQ1 begins with AT yet is its own tag, so a tag matched by prefix would add a hit here.
    return ItemLine().text("RR").textUtf8("n").textUtf8("馬").str() +
           ItemLine().text("HS").integer(1).integer(1).text(" 1").text(" 1").text(" 2").text(" 1").textUtf8("牡").text("3")
               .textUtf8("ホース").text("57").textUtf8("騎手").textUtf8("調教").text("1.35.42").text("1.35.50").text("34.5")
               .text("34.6").str() +
           ItemLine().text("Q1").text("1").text("2").str() + ItemLine().text("ATQ1").text("1").str();
}
// Item 2 is the bet-kind code; the cases show 1 as 馬連, 2 to 4 as ワイド1 to ワイド3, 5 as 馬単, 6 as ３連複
// and 7 as ３連単, and item 5 is the payout.
std::string at(int n, const char* kind, const char* text, const char* combination, const char* payout) {
    return ItemLine().text("AT").text(std::to_string(n)).text(kind).textUtf8(text).textUtf8(combination).textUtf8(payout).str();
}
// KK "1" to "5" and the KS lines of a race.
std::string payouts() {
    // Only KK 1 to 3 are attached to a hit (as 単勝, 複勝 and 枠連, see attachedPayouts); the KK 4 and 5
    // lines and the KS line must be passed over.
    return ItemLine().text("KK").text("1").text("03").text("450").text("").text("").str() +
           ItemLine().text("KK").text("2").text("03").text("150").text("07").text("210").text("").text("").text("").text("").str() +
           ItemLine().text("KK").text("3").text("2-4").text("1230").text("").text("").str() +
           ItemLine().text("KK").text("4").text(" 3- 7").text("2340").text("").text("").str() +
           ItemLine().text("KK").text("5").text(" 3- 7").text("820").str() + ItemLine().text("KS").text("1").text("3→7").text("4560").str();
}

// The day items that the key 20250105060101 yields: year, month and day from the first eight
// digits, 06 named 中山 by the code table, then meeting 01 and day 01.
const Items kNakayama0105 = {"2025年", "01月", "05日", "中山", "01回", "01日"};
// The nine race items a hit line carries; the name appears twice, and distance is text here while
// rc() takes it as a number.
Items race(int n, const char* name, const char* grade = "G3", const char* track = "芝", const char* distance = "1600",
           const char* weather = "晴良") {
    return {two(n) + "R", name, name, "3歳未勝利", grade, track, distance, "SD", weather};
}
// A hit line has 19 items: 0 to 5 the day, 6 to 14 the race, 15 the bet name, 16 the hit text, 17
// the combination and 18 the payout.
Items hitLine(const Items& day, const Items& race, const char* kind, const char* text, const char* combination,
              const char* payout) {
    Items line = day;
    line.insert(line.end(), race.begin(), race.end());
    for (const char* item : {kind, text, combination, payout}) line.emplace_back(item);
    return line;
}
// An attached line is the race's last hit line with a bet name, combination and payout appended,
// 22 items in all.
Items attached(Items hit, const char* bet, const char* combination, const char* payout) {
    for (const char* item : {bet, combination, payout}) hit.emplace_back(item);
    return hit;
}
// The three attached lines of a race whose payouts() are in: win, place, bracket quinella.
std::vector<Items> attachedPayouts(const Items& hit) {
    return {attached(hit, "単勝", "03", "450"), attached(hit, "複勝", "03", "150"), attached(hit, "枠連", "2-4", "1230")};
}

// Turns expected lines into bytes through the same ItemLine writer, so the list file can be
// compared byte for byte.
std::string fileOf(const std::vector<Items>& lines) {
    std::string bytes;
    for (const Items& items : lines) {
        ItemLine line;
        for (const auto& item : items) line.textUtf8(item);
        bytes += line.str();
    }
    return bytes;
}

// Columns 0..19 of a grid row as the load fills it from a hit line.
Items gridRow(const Items& hit, int row) {
    const std::string n = std::to_string(row);
    // Grid columns reorder the hit: 0 is the year, a blank and the row, 8 the bet name, 9 the
    // payout, 10 the hit text, 11 a blank and the combination, 12 to 18 hit items 8 to 14, and 19
    // the row; row 1 of a 2025 hit starts " 2025年 1".
    return {" " + hit[0] + " " + n, hit[1], hit[2],  hit[3],  hit[4],  hit[5],  hit[6],  hit[7],       hit[15], hit[18],
            hit[16],                " " + hit[17], hit[8], hit[9], hit[10], hit[11], hit[12], hit[13], hit[14], n};
}

// Reads every column of one grid row, so a row is compared whole.
Items rowOf(const GridModel& g, int row) {
    Items cells;
    for (int c = 0; c < g.cols; ++c) cells.push_back(g.text(row, c));
    return cells;
}

// Code 08 still gives 京都 though a "2002" row also carries 08, and code 09 has no row, so its name
// is empty.
const std::string kCodeTable = "\"2001\",\"06\",\"NAKAYAMA\",\"中\",\"中山\",\"\",\"\",\"\"\r\n"
                               "\"2001\",\"05\",\"TOKYO\",\"東\",\"東京\",\"\",\"\",\"\"\r\n"
                               "\"2002\",\"08\",\"x\",\"x\",\"not a racecourse\",\"\",\"\",\"\"\r\n"
                               "\"2001\",\"08\",\"KYOTO\",\"京\",\"京都\",\"\",\"\",\"\"\r\n";

// Writes the code table, makes TEKICHU even when no file is given, saves each results file as its
// key plus lupRCM.txt, then loads.
HitList load(const TempDir& app, const std::vector<std::pair<std::string, std::string>>& files) {
    test::writeBytes(app / "JRACODE\\CodeTable.csv", sj(kCodeTable));
    fs::create_directories(app / "TEKICHU");
    for (const auto& [key, content] : files) test::writeBytes(app / ("TEKICHU\\" + key + "lupRCM.txt"), content);
    RecordingStageHost host;
    return LoadHitList(app.path(), host);
}

// Each case loads its files into a fresh folder and checks the whole list file, the expected grid
// rows, the row after them and the failure list.
TEST(HitList, ListsEveryHitInTheFileAndTheBigOnesInTheGrid) {
    const Items r1 = race(1, "メイクデビュー"), r2 = race(2, "未勝利", "", "ダ", "1200", "曇稍");
    const Items cut = race(3, "カット");
    const Items trifecta = hitLine(kNakayama0105, r1, "３連単", "本線10点目 的中", "3-7-1", "25000");
    // In the carry-over case the 20250112 file is read before the 20250105 one, so the later file,
    // having no RC line, keeps race 1's fields; its key 20250112050302 gives 東京, meeting 03 and
    // day 02.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // key, results file
        std::vector<Items> lines;                                 // ATARILIST.txt
        std::vector<Items> rows;                                  // grid rows 1.. (columns 0..19)
    };
    // Payouts are compared by their leading whole number: 10000 and "10000.9" (10000) stay out of
    // the grid, while 10010 and " 10001円" (10001) go in; "abc" and an empty payout are only
    // listed.
    const Case cases[] = {
        {"10000 yen is written only; 10010 is listed",
         {{"20250105060101", dy("20250105060101") + rc(1, "メイクデビュー") + runners() +
                                 at(1, "5", "本線1点目 的中", "3→7", "10000") + payouts() + rc(2, "未勝利", "", "ダ", 1200, "曇稍") +
                                 runners() + at(1, "6", "準本線2点目 的中", "1-3-7", "10010") + payouts()}},
         {hitLine(kNakayama0105, r1, "馬単", "本線1点目 的中", "3→7", "10000"),
          hitLine(kNakayama0105, r2, "３連複", "準本線2点目 的中", "1-3-7", "10010")},
         {gridRow(hitLine(kNakayama0105, r2, "３連複", "準本線2点目 的中", "1-3-7", "10010"), 1)}},
        {"a 馬連 hit attaches the race's win, place and bracket payouts to the race's last hit",
         {{"20250105060101", dy("20250105060101") + rc(1, "メイクデビュー") + runners() +
                                 at(1, "1", "本線1点目 的中", " 3- 7", "2340") + at(2, "2", "本線2点目 的中", " 3- 7", "820") +
                                 at(3, "3", "本線3点目 的中", " 1- 3", "640") + at(4, "7", "本線10点目 的中", "3-7-1", "25000") +
                                 payouts()}},
         [&] {
             // The 馬連 hit makes the race's win, place and bracket payouts attach, and they follow
             // the ３連単 hit, the last hit of the race.
             std::vector<Items> l = {hitLine(kNakayama0105, r1, "馬連", "本線1点目 的中", " 3- 7", "2340"),
                                     hitLine(kNakayama0105, r1, "ワイド1", "本線2点目 的中", " 3- 7", "820"),
                                     hitLine(kNakayama0105, r1, "ワイド2", "本線3点目 的中", " 1- 3", "640"), trifecta};
             for (auto& a : attachedPayouts(trifecta)) l.push_back(a);
             return l;
         }(),
         {gridRow(trifecta, 1)}},
        {"a race whose only hit is a ワイド hit attaches nothing",
         {{"20250105060101", rc(1, "メイクデビュー") + at(1, "2", "伏兵1点目 的中", " 5- 9", "12300") + payouts()}},
         {hitLine(kNakayama0105, r1, "ワイド1", "伏兵1点目 的中", " 5- 9", "12300")},
         {gridRow(hitLine(kNakayama0105, r1, "ワイド1", "伏兵1点目 的中", " 5- 9", "12300"), 1)}},
        {"the second ワイド hit is ワイド2 wherever it stands; a code outside 1..7 has no name",
         {{"20250105060101", rc(1, "メイクデビュー") + at(1, "3", "伏兵2点目 的中", " 5- 9", "900") +
                                 at(2, "9", "x", " 1- 2", "100") + at(3, "4", "伏兵3点目 的中", " 1- 5", "700")}},
         {hitLine(kNakayama0105, r1, "ワイド2", "伏兵2点目 的中", " 5- 9", "900"),
          hitLine(kNakayama0105, r1, "", "x", " 1- 2", "100"),
          hitLine(kNakayama0105, r1, "ワイド3", "伏兵3点目 的中", " 1- 5", "700")},
         {}},
        {"a payout is compared by its leading whole number and shown as it stands",
         {{"20250105060101", rc(1, "メイクデビュー") + at(1, "5", "a", "1→2", " 10001円") + at(2, "5", "b", "1→2", "10000.9") +
                                 at(3, "5", "c", "1→2", "abc") + at(4, "5", "d", "1→2", "")}},
         {hitLine(kNakayama0105, r1, "馬単", "a", "1→2", " 10001円"), hitLine(kNakayama0105, r1, "馬単", "b", "1→2", "10000.9"),
          hitLine(kNakayama0105, r1, "馬単", "c", "1→2", "abc"), hitLine(kNakayama0105, r1, "馬単", "d", "1→2", "")},
         {gridRow(hitLine(kNakayama0105, r1, "馬単", "a", "1→2", " 10001円"), 1)}},
        {"a tag is read as any item: bare, or with blanks before it",
         {{"20250105060101", rc(1, "メイクデビュー") + "AT,1,1,x,1-2,20000\r\n" + "  \"KK\",\"1\",\"03\",\"450\"\r\n" +
                                 "\"KKX\",\"2\",\"03\",\"150\"\r\n"}},
         {hitLine(kNakayama0105, r1, "馬連", "x", "1-2", "20000"),
          attached(hitLine(kNakayama0105, r1, "馬連", "x", "1-2", "20000"), "単勝", "03", "450")},
         {gridRow(hitLine(kNakayama0105, r1, "馬連", "x", "1-2", "20000"), 1)}},
        {"a racecourse code missing from the code table gives an empty name",
         {{"20250105090101", rc(1, "メイクデビュー") + at(1, "7", "t", "1-2-3", "50000")}},
         {hitLine({"2025年", "01月", "05日", "", "01回", "01日"}, r1, "３連単", "t", "1-2-3", "50000")},
         {gridRow(hitLine({"2025年", "01月", "05日", "", "01回", "01日"}, r1, "３連単", "t", "1-2-3", "50000"), 1)}},
        {"race fields carry over races and files; an RC line with an empty item 1 changes nothing",
         {{"20250112050302", rc(1, "メイクデビュー") + at(1, "5", "a", "1→2", "500") +
                                 ItemLine().text("RC").text("").text("").text("02").text("").textUtf8("other").str() +
                                 at(1, "5", "b", "1→3", "600")},
          {"20250105060101", at(1, "5", "c", "1→4", "700")}},
         {hitLine({"2025年", "01月", "12日", "東京", "03回", "02日"}, r1, "馬単", "a", "1→2", "500"),
          hitLine({"2025年", "01月", "12日", "東京", "03回", "02日"}, r1, "馬単", "b", "1→3", "600"),
          hitLine(kNakayama0105, r1, "馬単", "c", "1→4", "700")},
         {}},
        {"KK lines after a race without them, or cut short, are not attached to its hit",
         {{"20250105060101", rc(1, "メイクデビュー") + at(1, "1", "a", " 1- 2", "900") + rc(2, "未勝利", "", "ダ", 1200, "曇稍") +
                                 payouts() + rc(3, "カット") + at(1, "1", "b", " 2- 4", "1500") +
                                 ItemLine().text("KK").text("1").text("02").text("300").str() + rc(3, "カット") + payouts()}},
         {hitLine(kNakayama0105, r1, "馬連", "a", " 1- 2", "900"), hitLine(kNakayama0105, cut, "馬連", "b", " 2- 4", "1500"),
          attached(hitLine(kNakayama0105, cut, "馬連", "b", " 2- 4", "1500"), "単勝", "02", "300")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir app;
        const HitList list = load(app, c.files);
        // The list file must match exactly, attached lines included.
        EXPECT_EQ(readBytes(app / "TEKICHU\\ATARILIST.txt"), fileOf(c.lines));
        for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(rowOf(list.tekichuFG, static_cast<int>(r + 1)), c.rows[r]);
        // The row after the last expected one is checked too, so no other hit reaches the grid.
        EXPECT_EQ(rowOf(list.tekichuFG, static_cast<int>(c.rows.size() + 1)), Items(kHitListColumns));
        // None of these cases fails a read or write.
        EXPECT_TRUE(list.failedFiles.empty());
    }
}

// Keys k4 (0112), k2 (0105, 06, 01, 02), k3 (06, 02, 01), k1 (08) and k5 (20241228) show that rows
// sort by date newest first, then by racecourse code, meeting and day.
TEST(HitList, RowsAreNewestDateFirstThenByRacecourseMeetingAndDay) {
    TempDir app;
    const HitList list = load(app, {{"20250105080101", rc(1, "R") + at(1, "7", "k1", "1-2-3", "20000")},
                                    {"20250105060102", rc(1, "R") + at(1, "7", "k2", "1-2-3", "20000")},
                                    {"20250105060201", rc(1, "R") + at(1, "7", "k3", "1-2-3", "20000")},
                                    {"20250112050101", rc(1, "R") + at(1, "7", "k4", "1-2-3", "20000")},
                                    {"20241228060101", rc(1, "R") + at(1, "7", "k5", "1-2-3", "20000")}});
    const GridModel& g = list.tekichuFG;
    const Items order = {"k4", "k2", "k3", "k1", "k5"};
    // Column 10 holds the hit text, here the key's label.
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(g.text(r, 10), order[static_cast<std::size_t>(r - 1)]);
    EXPECT_EQ(g.text(1, 0), " 2025年 1");
    EXPECT_EQ(g.text(1, 19), "1");
    EXPECT_EQ(g.text(1, 3), "東京");
    EXPECT_EQ(g.text(1, 11), " 1-2-3");
    EXPECT_EQ(g.text(4, 3), "京都");
    // The number in columns 0 and 19 counts grid rows, so it is 5 for the 2024 hit.
    EXPECT_EQ(g.text(5, 0), " 2024年 5");
    EXPECT_EQ(g.text(5, 19), "5");
    EXPECT_EQ(g.text(6, 0), "");
    // The file's lines, every item quoted, CP932, CR LF.
    const std::string first = readBytes(app / "TEKICHU\\ATARILIST.txt").substr(0, 150);
    EXPECT_TRUE(first.starts_with(sj("\"2025年\",\"01月\",\"12日\",\"東京\",\"01回\",\"01日\",\"01R\",\"R\",\"R\",\"3歳未勝利\",\"G3\","
                                     "\"芝\",\"1600\",\"SD\",\"晴良\",\"３連単\",\"k4\",\"1-2-3\",\"20000\"\r\n\"2025年\"")));
}

// The empty grid is 5000 rows by 20 columns with one fixed row and column; columns 8, 9, 16 and 19
// have width 0.
TEST(HitList, TheGridHasItsHeaderWidthsAndFixedCells) {
    const GridModel g = emptyHitListGrid();
    EXPECT_EQ(g.name, "tekichuFG");
    EXPECT_EQ(g.rows, 5000);
    EXPECT_EQ(g.cols, 20);
    EXPECT_EQ(g.fixedRows, 1);
    EXPECT_EQ(g.fixedCols, 1);
    EXPECT_EQ(rowOf(g, 0), (Items{"年  本数", "月", "日", "場所", "回次", "日次", "R", "レース名", "券種", "配当(円)",
                                  "的中状況", "当たり目", "馬齢条件", "収得条件", "G", "芝ダ", "距離(m)", "SD", "天場", "本数"}));
    EXPECT_EQ(g.colWidths, (std::vector<int>{1700, 600, 600, 600, 600, 600, 600, 2200, 0, 0, 1700, 1700, 1700, 1700, 600,
                                             600, 0, 600, 600, 0}));
}

// Records the order of status texts and yields.
class YieldRecordingHost : public RecordingStageHost {
public:
    // Calls the base first, so statuses() still sees each text, then records it in order.
    void status(std::string_view control, std::string_view text) override {
        RecordingStageHost::status(control, text);
        steps.push_back(std::string(text));
    }
    // Records without calling the base, keeping texts and yields in one ordered list.
    void yield() override { steps.emplace_back("yield"); }
    std::vector<std::string> steps;
};

// With 2026 passed as the year, the walk runs from 2028年12月31日 back to 2024年01月01日: five years of
// 12 months by 31 days, 5 × 12 × 31 = 1860 dates, each a status then a yield.
TEST(HitList, AnEmptyFolderGivesTheHeaderAloneAndAnEmptyFileAfterAStatusTextAndYieldPerDate) {
    TempDir app;
    fs::create_directories(app / "TEKICHU");
    // A list left by an earlier load must be replaced by an empty one.
    test::writeBytes(app / "TEKICHU\\ATARILIST.txt", "an earlier load's list\r\n");
    YieldRecordingHost host;
    const HitList list = LoadHitList(app.path(), host, 2026);
    EXPECT_EQ(formatGridModel(list.tekichuFG), formatGridModel(emptyHitListGrid()));
    EXPECT_EQ(readBytes(app / "TEKICHU\\ATARILIST.txt"), "");
    EXPECT_EQ(hitListReport(list), "");

    // Two steps per date: the status text, then the yield.
    ASSERT_EQ(host.steps.size(), 2u * 1860u);
    for (std::size_t i = 0; i < host.steps.size(); i += 2) EXPECT_EQ(host.steps[i + 1], "yield") << i;
    EXPECT_EQ(host.steps.front(), "2028年12月31日検索中");
    EXPECT_EQ(host.steps[host.steps.size() - 2], "2024年01月01日検索中");
    // Every date's status goes to Text6.
    EXPECT_EQ(host.statuses("Text6").size(), 1860u);
}

// 5003 hits of 20000 each overflow the grid: row 0 is the header, so rows 1 to 4999 take the first
// 4999 hits while the list file keeps all 5003.
TEST(HitList, TheGridStopsAtRow4999AndTheFileHasEveryHit) {
    TempDir app;
    std::string file = rc(1, "R");
    constexpr int kHits = 5003;
    // The combination is the hit's number, so row 4999 shows " 4999" and the last file line ends
    // with 5003.
    for (int i = 1; i <= kHits; ++i) file += at(i, "7", "h", std::to_string(i).c_str(), "20000");
    const HitList list = load(app, {{"20250105060101", file}});
    EXPECT_EQ(list.tekichuFG.rows, 5000);
    EXPECT_EQ(list.tekichuFG.text(4999, 19), "4999");
    EXPECT_EQ(list.tekichuFG.text(4999, 11), " 4999");
    const std::string bytes = readBytes(app / "TEKICHU\\ATARILIST.txt");
    const auto lines = splitLines(bytes);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kHits));
    EXPECT_TRUE(lines.back().ends_with("\"5003\",\"20000\""));
}

TEST(HitList, AListThatCannotBeWrittenIsNamedAndTheLastOneStays) {
    TempDir app;
    test::writeBytes(app / "TEKICHU\\ATARILIST.txt", "last\r\n");
    // The injector makes AtomicFile fail for ATARILIST.txt alone; it is reset right after the load
    // so later tests write normally.
    AtomicFile::failureInjector() = [](const fs::path& target) { return target.filename() == "ATARILIST.txt"; };
    const HitList list = load(app, {{"20250105060101", rc(1, "R") + at(1, "7", "t", "1-2-3", "20000")}});
    AtomicFile::failureInjector() = nullptr;
    // A failed write leaves the previous list as it was, while the grid is still filled.
    EXPECT_EQ(readBytes(app / "TEKICHU\\ATARILIST.txt"), "last\r\n");
    EXPECT_EQ(list.tekichuFG.text(1, 19), "1");
    EXPECT_EQ(hitListReport(list), "書き込めなかったファイル: TEKICHU\\ATARILIST.txt");
    // endTextWithReport puts the report on the line under the end text.
    EXPECT_EQ(endTextWithReport("過去の的中リスト終了", hitListReport(list)),
              "過去の的中リスト終了\n書き込めなかったファイル: TEKICHU\\ATARILIST.txt");
}

TEST(HitList, ACodeTableThatCannotBeReadGivesEmptyNamesAndIsNamed) {
    TempDir app;
    // A folder at the code table's path makes it unreadable; the load still runs, giving empty
    // racecourse names.
    fs::create_directories(app / "JRACODE\\CodeTable.csv");  // a folder in its place
    test::writeBytes(app / "TEKICHU\\20250105060101lupRCM.txt", rc(1, "R") + at(1, "7", "t", "1-2-3", "20000"));
    RecordingStageHost host;
    const HitList list = LoadHitList(app.path(), host);
    EXPECT_EQ(list.tekichuFG.text(1, 3), "");
    EXPECT_EQ(list.tekichuFG.text(1, 19), "1");
    EXPECT_EQ(hitListReport(list), "読み込めなかったファイル: JRACODE\\CodeTable.csv");
}

} // namespace
} // namespace tq
