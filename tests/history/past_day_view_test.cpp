#include "history/past_day_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_files.h"
#include "predict/day_statistics.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::TempDir;

// The key starts every file name, and kEntry, the list line handed to BuildDayView, ends with it
// after the heading text and eighteen blanks.
const std::string kKey = "20250105060101";
const std::string kEntry = "2025年01月05日1回中山1日目" + std::string(18, ' ') + kKey;

// Each string becomes one field through ItemLine::textUtf8, and str() gives the whole line as the
// reader sees it.
std::string itemLine(const std::vector<std::string>& items) {
    ItemLine line;
    for (const auto& item : items) line.textUtf8(item);
    return line.str();
}

// A race number as two digits.
std::string two(std::size_t n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); }

// The six heading items that every table file starts with; they are the same texts as the start of
// kEntry.
const std::string kHeading = itemLine({"2025年", "01月", "05日", "1回", "中山", "1日目"});

// A day hit table: per race the point texts of the seven kinds (empty: no hit).
std::string dayHitTable(const std::vector<std::vector<std::string>>& points) {
    // The heading line comes first, then the column heading line, so races start at grid row 2.
    std::string out = kHeading + itemLine({"R番号", "馬連", "馬単", "3連複", "3連単", "ワイド1", "ワイド2", "ワイド3"});
    for (std::size_t k = 0; k < points.size(); ++k) {
        // Four lines per race in this order: hit, combination, payout and point. Race k therefore
        // takes rows 2+4(k-1) to 5+4(k-1); race 2 takes rows 6 to 9.
        std::vector<std::string> hits{two(k + 1) + "R 的中"}, combos{"    当目"}, pays{"    配当"}, pts{"    予人"};
        for (const auto& p : points[k]) {
            // An empty point means no hit: ten blanks in the hit line and empty combination and
            // payout, while a point gets fixed hit texts.
            hits.push_back(p.empty() ? std::string(10, ' ') : "本線1点目 的中");
            combos.push_back(p.empty() ? "" : " 1- 2");
            pays.push_back(p.empty() ? "" : "560");
            // The point text goes into the file exactly as given, so the grid's point row shows it
            // unchanged.
            pts.push_back(p);
        }
        out += itemLine(hits) + itemLine(combos) + itemLine(pays) + itemLine(pts);
    }
    return out;
}

// A PC day hit table: per race the payouts of the eleven kinds.
std::string pcDayHitTable(const std::vector<std::vector<std::string>>& payouts) {
    // Eleven kinds follow the race column; the leading blanks in some headings are kept and come
    // back in the grid text.
    std::string out = kHeading + itemLine({" R番号", "単勝1", "複勝1", "単勝2", "複勝2", "馬連F", "馬連B", "馬単F", "  3連複B",
                                           "  3連単12", "  3連単23", "  3連単13"});
    for (std::size_t k = 0; k < payouts.size(); ++k) {
        // Three lines per race (points, hit, payout), so race k takes rows 2+3(k-1) to 4+3(k-1),
        // and race 12's payout row is 37.
        std::vector<std::string> points{two(k + 1) + "R点数  "}, hits{"  的中目"}, pays{"  配当"};
        for (const auto& p : payouts[k]) {
            points.push_back("6");
            // A payout of "0" counts as no hit just as an empty one does: its hit text stays
            // empty.
            hits.push_back(p.empty() || p == "0" ? "" : " 3");
            pays.push_back(p);
        }
        out += itemLine(points) + itemLine(hits) + itemLine(pays);
    }
    return out;
}

// The results file's lines of one race.
std::string rcLine(const std::string& race) {
    // The second item is the race number without its leading zero ("05" gives 5), and the fourth
    // keeps the two-digit text; A to E, 1600 and SD make up the Text2 heading "ABCD1600m  SD=SD
    // E".
    return itemLine({"RC", std::to_string(std::stoi(race)), "10:05", race, "", "A", "B", "C", "D", "1600", "SD", "E"});
}
std::string hsLine(const std::vector<std::string>& items) {
    // Every runner line starts with the HS tag, followed by the given items in order.
    std::vector<std::string> line{"HS"};
    line.insert(line.end(), items.begin(), items.end());
    return itemLine(line);
}
std::string runner(int position, const std::string& horse, const std::string& rank) {
    // Only the position, horse and rank vary; the fields after them are fixed texts that the race
    // grid shows back, such as "57.0" and "1.35.42".
    return hsLine({std::to_string(position), "3", horse, rank, " 6", " 2", "牡", "4", "テストホース", "57.0", "騎手",
                   "調教師", "1.35.42", "1.35.80", "34.5", "34.9"});
}
std::string raceLines(const std::string& race, const std::string& runners, const std::string& hits) {
    // One race's block in the order the reader takes it: RC, RR, the runner lines, Q1, the AT hit
    // lines, then KK.
    return rcLine(race) + itemLine({"RR", "n", "w"}) + runners + itemLine({"Q1", "1"}) + hits +
           itemLine({"KK", "1", "3", "560", "", ""});
}
std::string atLine(const std::string& number, const std::string& kind, const std::string& payout) {
    // The kind picks the TKFG row that shows the hit; the hit text, combination and payout fill
    // columns 1 to 3.
    return itemLine({"AT", number, kind, "本線1点目 的中", " 1- 3", payout});
}
std::string resultsFile(int races) {
    // The DY and PL lines come before the first race, as a results file starts.
    std::string out = itemLine({"DY", "2025"}) + itemLine({"PL", "x"});
    for (int k = 1; k <= races; ++k) {
        // Race k pays k*100 on a kind 1 hit, so the payout in a tab's TKFG row 1 tells which race
        // landed in that tab.
        out += raceLines(two(static_cast<std::size_t>(k)), runner(1, " 5", " 1") + runner(2, " 7", " 2"), atLine("1", "1", std::to_string(k * 100)));
    }
    return out;
}

// The name joins "TEKICHU\\", the key and the suffix, the same form that unreadableFiles reports.
void writeDayFile(const TempDir& app, const std::string& suffix, const std::string& content) {
    test::writeBytes(app / ("TEKICHU\\" + kKey + suffix), content);
}

// The two recovery tables as the weekly run writes them, with a few rates.
PredictionFormState ratesState() {
    // Each HitRates pair gives hit then recovery, as the test below reads them. The values sit on
    // both sides of the limits: 30 against 30.1 and 100 against 100.1.
    PredictionFormState s;
    auto& quinella = s.HitRates[static_cast<std::size_t>(GroupBetKind::Quinella)];
    quinella[0] = {30.0, 100.0};
    quinella[1] = {30.1, 100.1};
    // A kind with no values shows empty texts.
    quinella[2] = {std::nullopt, std::nullopt};
    // Win1 has its hit just above the limit and its recovery at it; Place1 has the reverse, so
    // each PC column shows one coloured and one black cell.
    auto& win1 = s.PcBetStats[static_cast<std::size_t>(PcBetKind::Win1)];
    win1.HitPct = 30.1;
    win1.RecoveryPct = 100;
    auto& place1 = s.PcBetStats[static_cast<std::size_t>(PcBetKind::Place1)];
    place1.HitPct = 30;
    place1.RecoveryPct = 100.1;
    return s;
}

// Two hit races (kind 1 "3 5" in race 1, kind 7 "13 2" in race 2), one PC race paying 150 on the
// first kind and 12000 on the last, and two results races.
void writeWholeDay(const TempDir& app) {
    writeDayFile(app, "tekichu.txt", dayHitTable({{"3 5", "", "", "", "", "", ""}, {"", "", "", "", "", "", "13 2"}}));
    const PredictionFormState s = ratesState();
    writeDayFile(app, "kaiteki.txt", dayRecoveryTable(s, kKey + "02"));
    writeDayFile(app, "tekichuPC.txt", pcDayHitTable({{"150", "", "", "", "", "", "", "", "", "", "12000"}}));
    writeDayFile(app, "kaitekiPC.txt", pcDayRecoveryTable(s, kKey + "02", 2));
    writeDayFile(app, "lupRCM.txt", resultsFile(2));
}

TEST(PastDayView, HitCellsTakeTheColourOfTheirBetGroup) {
    struct Case {
        int column;
        const char* point;
        const char* colour;
    };
    // The colour comes from the number before the first blank, read within the first ten
    // characters, against ranges set per column. In column 1, 1-6 is yellow, 7-12 lightcyan, 13-18
    // lightred, and 0, anything above 18 or no number is white; "12" with no blank reads as 12.
    const Case cases[] = {
        {1, "1 3", "yellow"},    {1, "6 3", "yellow"},     {1, "7 3", "lightcyan"}, {1, "12 3", "lightcyan"},
        {1, "13 3", "lightred"}, {1, "18 3", "lightred"},  {1, "19 3", "white"},    {1, "0 3", "white"},
        {1, "", "white"},        {2, "12 1", "yellow"},    {2, "24 1", "lightcyan"}, {2, "25 1", "lightred"},
        {2, "36 1", "lightred"}, {2, "37 1", "white"},     {3, "7 1", "yellow"},    {3, "8 1", "lightcyan"},
        {3, "15 1", "lightred"}, {3, "22 1", "white"},     {4, "42 9", "yellow"},   {4, "43 9", "lightcyan"},
        {4, "85 9", "lightred"}, {4, "126 9", "lightred"}, {4, "127 9", "white"},   {5, "6 2", "yellow"},
        {6, "7 2", "lightcyan"}, {7, "18 2", "lightred"},  {7, "19 2", "white"},
        {1, "12", "lightcyan"},         // no blank: the whole text's number
        {1, "1234567890 3", "white"},   // no blank in the first ten characters: 1234567890
        {1, " 3 5", "white"},           // the blank comes first: nothing before it
        {1, "x", "white"},
    };
    for (const Case& c : cases) {
        TempDir app;
        std::vector<std::string> points(7);
        // Race 1 stays empty and only the chosen column of race 2 gets the point.
        points[static_cast<std::size_t>(c.column - 1)] = c.point;
        writeDayFile(app, "tekichu.txt", dayHitTable({std::vector<std::string>(7), points}));  // race 2
        const PastDayView v = BuildDayView(app.path(), kEntry);
        // Race 2's hit row is 6 and its point row 9: the colour lands on the hit row, while the
        // text stays on the point row. Race 1's hit row 2 stays white.
        EXPECT_EQ(v.KakoSeiFG.at(6, c.column).back, c.colour) << c.column << " \"" << c.point << "\"";
        EXPECT_EQ(v.KakoSeiFG.text(9, c.column), c.point);
        EXPECT_EQ(v.KakoSeiFG.at(2, c.column).back, "white");
    }
}

TEST(PastDayView, TheHitTableShowsTheFileAsItStandsUpToTwelveRaces) {
    TempDir app;
    // Thirteen races are written, but the grid's 50 rows are 2 + 12 * 4, so race 13's "2 2" has no
    // row.
    std::vector<std::vector<std::string>> races(13, std::vector<std::string>(7));
    races[11][0] = "1 2";
    races[12][0] = "2 2";
    writeDayFile(app, "tekichu.txt", dayHitTable(races));
    const PastDayView v = BuildDayView(app.path(), kEntry);
    const GridModel& g = v.KakoSeiFG;
    EXPECT_EQ(g.rows, 50);
    EXPECT_EQ(g.fixedRows, 2);
    EXPECT_EQ(g.text(0, 4), "中山");
    // The heading has six items, so columns 6 and 7 of row 0 are empty.
    EXPECT_EQ(g.text(0, 6), "");
    EXPECT_EQ(g.text(1, 7), "ワイド3");
    EXPECT_EQ(g.text(2, 0), "01R 的中");
    EXPECT_EQ(g.text(3, 0), "    当目");
    EXPECT_EQ(g.text(46, 0), "12R 的中");
    EXPECT_EQ(g.text(49, 1), "1 2");
    // Race 12's point "1 2" at row 49 colours its hit row 46.
    EXPECT_EQ(g.at(46, 1).back, "yellow");
    EXPECT_EQ(g.colWidths[2], 1100);
    EXPECT_EQ(g.colWidths[4], 1200);
}

TEST(PastDayView, RatesAboveTheirLimitsStandOut) {
    TempDir app;
    writeWholeDay(app);
    const PastDayView v = BuildDayView(app.path(), kEntry);
    const GridModel& g = v.TekiKaiFG;
    EXPECT_EQ(g.text(0, 0), "2025年");
    EXPECT_EQ(g.text(0, 5), "1日目");
    EXPECT_EQ(g.text(1, 1), "回収率");
    EXPECT_EQ(g.text(3, 0), "馬連");
    // 馬連: recovery 100, 100.1, none; hit 30, 30.1, none.
    const char* texts[7] = {"馬連", "100", "100.1", "", "30", "30.1", ""};
    // The label column has no fore colour. A recovery above 100 is lightred and a hit above 30 is
    // blue; values at the limit and missing ones are black.
    const char* fores[7] = {"", "black", "lightred", "black", "black", "blue", "black"};
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(g.text(3, c), texts[c]) << c;
        EXPECT_EQ(g.at(3, c).fore, fores[c]) << c;
    }
    // A kind with no rates written still gets black.
    EXPECT_EQ(g.at(8, 6).fore, "black");
    EXPECT_EQ(v.Text1, kDayViewRatesExplanation);

    const GridModel& pc = v.TFTekiKaiFG;
    // Row 0 of the PC grid is the kind heading line, not the date heading.
    EXPECT_EQ(pc.text(0, 0), "券種");  // the heading items are not shown
    EXPECT_EQ(pc.text(0, 8), "  3連複B");
    EXPECT_EQ(pc.text(3, 0), "的中率");
    // Column 1 単勝1: hit 30.1, recovery 100; column 2 複勝1: hit 30, recovery 100.1.
    EXPECT_EQ(pc.at(3, 1).fore, "blue");
    EXPECT_EQ(pc.at(6, 1).fore, "black");
    EXPECT_EQ(pc.at(3, 2).fore, "black");
    EXPECT_EQ(pc.at(6, 2).fore, "lightred");
    EXPECT_EQ(pc.colWidths[9], 950);
}

TEST(PastDayView, WinPlaceCellsAreYellowWhenTheKindPaidAndBlackWhenNot) {
    TempDir app;
    // Column 1 pays "0" and column 2 nothing; column 3 pays 10000 and column 4 10010, on each side
    // of the payout limit.
    writeDayFile(app, "tekichuPC.txt", pcDayHitTable({{"0", "", "10000", "10010", "560", "", "", "", "", "", ""}}));
    const GridModel g = BuildDayView(app.path(), kEntry).TanFukuFG;
    EXPECT_EQ(g.text(1, 8), "  3連複B");
    EXPECT_EQ(g.text(2, 0), "01R点数  ");
    struct Case {
        int column;
        const char* back;
        const char* payoutFore;
    };
    // A paid kind's three rows are yellow and an unpaid one's black; only a paid payout row gets a
    // fore colour, lightred above 10000.
    const Case cases[] = {{1, "black", ""}, {2, "black", ""}, {3, "yellow", "black"}, {4, "yellow", "lightred"}};
    for (const Case& c : cases)
        for (int row = 2; row <= 4; ++row) {
            EXPECT_EQ(g.at(row, c.column).back, c.back) << c.column << " " << row;
            EXPECT_EQ(g.at(row, c.column).fore, row == 4 ? c.payoutFore : "") << c.column << " " << row;
        }
    // Races the file does not have: black.
    EXPECT_EQ(g.at(37, 11).back, "black");
    EXPECT_EQ(g.colWidths[1], 600);
    // A zero width hides column 8.
    EXPECT_EQ(g.colWidths[8], 0);
}

TEST(PastDayView, RaceTabsShowHeadingRunnersAndHits) {
    TempDir app;
    const std::string runners = runner(1, " 5", " 1") + hsLine({"2", "3", " 5", " 1", "6", "", "牝", "5", "ウマ", "55.0",
                                                                "騎手二", "調教師二", "", "1.36.00", "35.0", "35.1"}) +
                                runner(0, " 8", " 3") + runner(19, " 9", " 4") + runner(18, "10", "12");
    const std::string hits = atLine("1", "1", "560") + atLine("2", "6", "1230") + atLine("3", "0", "99") +
                             atLine("4", "8", "99") + atLine("5", "", "99");
    writeDayFile(app, "lupRCM.txt", itemLine({"DY", "2025"}) + raceLines("05", runners, hits));
    const PastDayView v = BuildDayView(app.path(), kEntry);
    // The race numbered 05 is the file's first race, so it fills tab 0. A tab with no race keeps
    // only the heading followed by two blanks.
    EXPECT_EQ(v.Text2[0], "2025年01月05日1回中山1日目  05R ABCD1600m  SD=SD E");
    EXPECT_EQ(v.Text2[1], "2025年01月05日1回中山1日目  ");
    const GridModel& g = v.RACEFG[0];
    EXPECT_EQ(g.text(0, 13), "実上3F");
    EXPECT_EQ(g.rowHeights[0], 500);
    EXPECT_EQ(g.colWidths[6], 1700);
    EXPECT_EQ(g.colWidths[7], 500);
    EXPECT_EQ(g.colWidths[13], 1000);
    const std::vector<std::string> row1 = {"3  05", "01", "06", "02", "牡", "4", "テストホース", "57.0", "騎手",
                                           "調教師", "1.35.42", "1.35.80", "34.5", "34.9"};
    const std::vector<std::string> backs1 = {"white", "yellow", "white", "lightcyan"};
    for (int c = 0; c < 14; ++c) EXPECT_EQ(g.text(1, c), row1[static_cast<std::size_t>(c)]) << c;
    for (int c = 0; c < 4; ++c) EXPECT_EQ(g.at(1, c).back, backs1[static_cast<std::size_t>(c)]) << c;
    // An empty finish is not a number: its cell stays empty and white.
    EXPECT_EQ(g.text(2, 1), "01");
    EXPECT_EQ(g.text(2, 2), "06");
    EXPECT_EQ(g.text(2, 3), "");
    EXPECT_EQ(g.at(2, 3).back, "white");
    EXPECT_EQ(g.text(2, 10), "");
    // Rows 0 and 19 are not shown; row 18 is.
    EXPECT_EQ(g.text(0, 0), "枠・馬番");
    // The runner's position picks its grid row: position 18 lands in row 18, while 0 and 19 have
    // no row.
    EXPECT_EQ(g.text(18, 0), "3  10");
    EXPECT_EQ(g.text(18, 1), "12");
    EXPECT_EQ(g.at(18, 1).back, "white");

    const GridModel& t = v.TKFG[0];
    // Row labels are fixed, and the AT kind picks the row: kind 1 goes to row 1 and kind 6 to row
    // 6, the ３連複 row.
    const std::vector<std::string> labels = {"券種", "馬連", "ワイド1", "ワイド2", "ワイド3", "馬単", "３連複", "３連単"};
    for (int row = 0; row < 8; ++row) EXPECT_EQ(t.text(row, 0), labels[static_cast<std::size_t>(row)]);
    EXPECT_EQ(t.text(1, 1), "本線1点目 的中");
    EXPECT_EQ(t.text(1, 2), " 1- 3");
    EXPECT_EQ(t.text(1, 3), "560");
    EXPECT_EQ(t.text(6, 3), "1230");
    for (int row : {2, 3, 4, 5, 7}) EXPECT_EQ(t.text(row, 3), "") << row;  // kinds 0, 8 and empty are not shown
    EXPECT_EQ(t.colWidths[1], 1700);
}

TEST(PastDayView, AnEightRaceDayLeavesTheLastTabsEmptyAndAThirteenthRaceIsNotShown) {
    for (int races : {8, 13}) {
        TempDir app;
        writeDayFile(app, "lupRCM.txt", resultsFile(races));
        const PastDayView v = BuildDayView(app.path(), kEntry);
        // Tabs past the day's races keep only the heading text and empty grids, and a race past
        // kDayViewRaces has no tab.
        const int shown = std::min(races, kDayViewRaces);
        for (int r = 0; r < kDayViewRaces; ++r) {
            const bool has = r < shown;
            EXPECT_EQ(v.Text2[static_cast<std::size_t>(r)].size() > std::string("2025年01月05日1回中山1日目  ").size(), has)
                << races << " " << r;
            EXPECT_EQ(v.RACEFG[static_cast<std::size_t>(r)].text(1, 0), has ? "3  05" : "") << races << " " << r;
            EXPECT_EQ(v.TKFG[static_cast<std::size_t>(r)].text(1, 3), has ? std::to_string((r + 1) * 100) : "")
                << races << " " << r;
        }
    }
}

// A file that is there but cannot be read (a folder in its place) shows as a missing
// one does, and the view names it; the other files are shown.
TEST(PastDayView, AMissingOrUnreadableFileLeavesOnlyItsOwnCellsEmpty) {
    TempDir whole;
    writeWholeDay(whole);
    // The view of all five files, which each case below compares with.
    const PastDayView full = BuildDayView(whole.path(), kEntry);
    EXPECT_EQ(full.KakoSeiFG.at(2, 1).back, "yellow");
    EXPECT_EQ(full.KakoSeiFG.at(6, 7).back, "lightred");
    EXPECT_EQ(full.TanFukuFG.at(4, 11).fore, "lightred");
    EXPECT_EQ(full.TanFukuFG.at(4, 1).fore, "black");

    const char* suffixes[] = {"tekichu.txt", "kaiteki.txt", "tekichuPC.txt", "kaitekiPC.txt", "lupRCM.txt"};
    for (bool unreadable : {false, true}) {
        for (const char* missing : suffixes) {
            TempDir app;
            writeWholeDay(app);
            const std::string name = "TEKICHU\\" + kKey + missing;
            // Each file in turn is removed, or in the second pass replaced by a folder of its
            // name, which cannot be read as a file.
            fs::remove(app / name);
            if (unreadable) fs::create_directories(app / name);
            const PastDayView v = BuildDayView(app.path(), kEntry);
            EXPECT_EQ(v.unreadableFiles, unreadable ? std::vector<std::string>{name} : std::vector<std::string>{}) << name;
            // A folder that does not exist, so every file is missing; these grids are what a
            // missing file's grids must equal.
            const PastDayView none = BuildDayView(app.path() / "nowhere", kEntry);  // every file missing
            const std::string m = missing;
            // formatGridModel compares the whole grid (texts, colours and sizes), so a file's loss
            // must not touch grids built from other files.
            auto same = [&](const GridModel& got, const GridModel& fromFull, const GridModel& empty, bool isMissing) {
                EXPECT_EQ(formatGridModel(got), formatGridModel(isMissing ? empty : fromFull)) << m << " " << got.name;
            };
            same(v.KakoSeiFG, full.KakoSeiFG, none.KakoSeiFG, m == "tekichu.txt");
            same(v.TekiKaiFG, full.TekiKaiFG, none.TekiKaiFG, m == "kaiteki.txt");
            same(v.TanFukuFG, full.TanFukuFG, none.TanFukuFG, m == "tekichuPC.txt");
            same(v.TFTekiKaiFG, full.TFTekiKaiFG, none.TFTekiKaiFG, m == "kaitekiPC.txt");
            for (std::size_t r = 0; r < 12; ++r) {
                same(v.RACEFG[r], full.RACEFG[r], none.RACEFG[r], m == "lupRCM.txt");
                same(v.TKFG[r], full.TKFG[r], none.TKFG[r], m == "lupRCM.txt");
                EXPECT_EQ(v.Text2[r], m == "lupRCM.txt" ? none.Text2[r] : full.Text2[r]);
            }
            EXPECT_EQ(v.Text1, kDayViewRatesExplanation);
        }
    }
    // With nothing to show, the colour rules still run.
    const PastDayView none = BuildDayView(whole.path() / "nowhere", kEntry);
    // With no files, the colour rules still give hit rows white, point rows nothing, rates black
    // and PC cells black.
    EXPECT_EQ(none.KakoSeiFG.at(2, 1).back, "white");
    EXPECT_EQ(none.KakoSeiFG.at(3, 1).back, "");
    EXPECT_EQ(none.TekiKaiFG.at(3, 1).fore, "black");
    EXPECT_EQ(none.TanFukuFG.at(2, 1).back, "black");
    EXPECT_EQ(none.TFTekiKaiFG.at(6, 11).fore, "black");
    EXPECT_EQ(none.Text2[11], "2025年01月05日1回中山1日目  ");
    EXPECT_EQ(none.RACEFG[11].at(18, 13).back, "white");
}

TEST(PastDayView, CellValues) {
    struct Case {
        const char* text;
        double value;
    };
    // leadingValue reads the number at the start after blanks and ignores what follows; a text
    // that starts with anything else gives 0, as "x5" and "-" do.
    const Case cases[] = {{"", 0}, {"  30.1", 30.1}, {"100", 100}, {"12000円", 12000}, {"x5", 0}, {".5", 0.5}, {"-", 0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(leadingValue(c.text), c.value) << c.text;
}

} // namespace
} // namespace tq
