/*
 * Tests ShowBuyListsWithOdds, which fills the four bet-list grids of a race from its sort files,
 * its odds tables and a payout record. The fixture writes these files into a temporary application
 * folder and builds the payout with the stored HR layout. It reuses one state and one set of grids
 * across show() calls, so a test can check what a second call leaves behind. The cases cover
 * listing and labels, the colours that mark winning combinations, odds lookup by runner numbers,
 * and missing or overlong files.
 */
#include "views/bet_lists.h"

#include <gtest/gtest.h>

#include "common/text_files.h"
#include "jvlink/jv_records.h"
#include "support/test_support.h"

namespace tq {
namespace {

// payoutOf splits this by position: four characters of year, four of monthday, two of course and
// two of race number.
constexpr const char* kKey = "202501050511";

// One winning combination: the payout group, the entry within that group, and the runner numbers
// as two digits each.
struct Won {
    const char* group;
    std::size_t entry;
    const char* combination;
};

// A stored payout record of race `key` with the given winning combinations.
std::string payoutOf(const std::string& key, const std::vector<Won>& won) {
    const RecordLayout& hr = storedLayout(JvKind::HR);
    RecordBuilder b(hr);
    b.set("record_kind", "HR").set("year", key.substr(0, 4)).set("monthday", key.substr(4, 4));
    b.set("course", key.substr(8, 2)).set("race_number", key.substr(10, 2));
    for (const Won& w : won) {
        b.set(hr.element(w.group, w.entry, "combination"), w.combination);
        // Every entry pays the same fixed amount; the tests look only at which combinations won.
        b.num(hr.element(w.group, w.entry, "payout"), 1000);
    }
    return b.bytes();
}

class BetLists : public ::testing::Test {
protected:
    test::TempDir dir;
    PredictionFormState state;
    BetListGrids grids;

    void sortFile(const std::string& suffix, const std::vector<std::string>& combinations) {
        std::string bytes;
        for (const auto& c : combinations) bytes += ItemLine().text(kKey).text("kind").text(c).single(1.5f).str();
        test::writeBytes(dir / ("KAIME\\" + std::string(kKey) + suffix), bytes);
    }
    // An odds table file with the given cells set (index = line - 1).
    void oddsFile(const std::string& suffix, std::size_t lines, const std::vector<std::pair<std::size_t, std::string>>& cells) {
        std::vector<std::string> values(lines, "0");
        // Unset lines hold 0, and each line ends in CR LF.
        for (const auto& [i, v] : cells) values[i] = v;
        std::string bytes;
        for (const auto& v : values) bytes += v + "\r\n";
        test::writeBytes(dir / ("KAIME\\" + std::string(kKey) + suffix), bytes);
    }
    // Odds lines are indexed by runner numbers in base 19: pair(9, 5) is 19*9+5 = 176, so a pair
    // table has 361 lines and a trio table 6859; trio(7, 1, 3) is 2527+19+3 = 2549.
    static std::size_t pair(int i, int j) { return static_cast<std::size_t>(19 * i + j); }
    static std::size_t trio(int i, int j, int k) { return static_cast<std::size_t>(361 * i + 19 * j + k); }

    void show(int runners, const std::string& payout = {}) {
        // Every call passes the same state and grids, so a later call in one test sees whatever
        // the earlier one left.
        state.BetRunnerCount = runners;
        ShowBuyListsWithOdds(state, dir.path(), kKey, payout, grids);
    }
};

std::vector<std::string> allPairs(int n) {
    std::vector<std::string> out;
    // Each number is zero-padded to two digits by cutting the leading 1 off 100+n: 7 gives "107"
    // and then "07". Pairs come out in ascending order, with 0102 first.
    for (int a = 1; a <= n; ++a)
        for (int b = a + 1; b <= n; ++b) out.push_back(std::to_string(100 + a).substr(1) + std::to_string(100 + b).substr(1));
    return out;
}
std::vector<std::string> allTrios(int n) {
    std::vector<std::string> out;
    for (int a = 1; a <= n; ++a)
        for (int b = a + 1; b <= n; ++b)
            for (int c = b + 1; c <= n; ++c)
                out.push_back(std::to_string(100 + a).substr(1) + std::to_string(100 + b).substr(1) +
                              std::to_string(100 + c).substr(1));
    return out;
}

TEST_F(BetLists, ListEveryCombinationWithLabelsAndNoteFor18And3Runners) {
    struct Case { int n; int pairs; int trios; };
    // The counts are n choose 2 and n choose 3: 18 runners give 153 pairs and 816 trios, and 3
    // runners give 3 and 1.
    for (const Case& c : {Case{18, 153, 816}, Case{3, 3, 1}}) {
        SCOPED_TRACE(c.n);
        for (const char* s : {"UMARENSORT.dat", "UMATANSORT.dat"}) sortFile(s, allPairs(c.n));
        for (const char* s : {"SANRENSORT.dat", "SANRENTANSORT.dat"}) sortFile(s, allTrios(c.n));
        show(c.n);
        for (GridModel* g : {&grids.UMARENGrid1, &grids.UMATANGrid2}) {
            // Row 0 holds the headings, so the last combination sits in row c.pairs, and the row
            // after it stays empty where the grid has one.
            EXPECT_NE(g->text(c.pairs, 1), "");
            if (c.pairs + 1 < g->rows) {
                EXPECT_EQ(g->text(c.pairs + 1, 1), "");
            }
            EXPECT_EQ(g->text(1, 0), "本線　1 点目");
            EXPECT_EQ(g->text(7, 0), "準本線 1 点目");
            EXPECT_EQ(g->text(18, 0), "伏兵　6 点目");
            EXPECT_EQ(g->text(19, 0), "買い目として");
            EXPECT_EQ(g->text(21, 0), "るには本線の");
            EXPECT_EQ(g->text(22, 0), "みです。");
            EXPECT_EQ(g->text(23, 0), "");
        }
        for (GridModel* g : {&grids.SANRENGrid3, &grids.SANTANGrid4}) {
            EXPECT_NE(g->text(c.trios, 1), "");
            if (c.trios + 1 < g->rows) {
                EXPECT_EQ(g->text(c.trios + 1, 1), "");
            }
            EXPECT_EQ(g->text(21, 0), "伏兵　7 点目");
            EXPECT_EQ(g->text(24, 0), "るのは本線の");
            EXPECT_EQ(g->text(26, 0), "");
        }
        EXPECT_EQ(grids.UMARENGrid1.text(1, 1), "01-02");
        EXPECT_EQ(grids.UMATANGrid2.text(1, 1), "01→02");
        EXPECT_EQ(grids.SANRENGrid3.text(1, 1), "01-02-03");
        EXPECT_EQ(grids.SANTANGrid4.text(1, 1), "01→02→03");
        EXPECT_EQ(grids.SANTANGrid4.text(0, 7), "第6順Odds");
        EXPECT_EQ(grids.UMATANGrid2.colWidths[1], 1500);
        // The lists are emptied after use; the last trifecta slot stays in TrioA..C.
        EXPECT_EQ(state.PairList[1], std::optional<std::string>(""));
        EXPECT_EQ(state.TrioListText[1], "");
        EXPECT_EQ(state.TrioC, std::to_string(100 + c.n).substr(1));
    }
}

TEST_F(BetLists, ExactaMarksTheListedAndTheReverseOrder) {
    sortFile("UMATANSORT.dat", {"0905"});
    oddsFile("UMATANODDS.dat", 361, {{pair(9, 5), "12.3"}, {pair(5, 9), "1234"}});
    struct Case { const char* won; const char* label; int marked; const char* colour; };
    // Column 2 holds the listed order's odds and column 3 the reverse order's; 5 - marked picks
    // the other of the two, which stays white.
    for (const Case& c : {Case{"0905", "　　正順　　09→05", 2, "lightgreen"}, Case{"0509", "　　逆順　　09→05", 3, "lightmagenta"}}) {
        SCOPED_TRACE(c.won);
        show(18, payoutOf(kKey, {{"exacta", 2, c.won}}));
        const GridModel& g = grids.UMATANGrid2;
        EXPECT_EQ(g.text(1, 1), c.label);
        EXPECT_EQ(g.text(1, 2), "12.3");
        EXPECT_EQ(g.text(1, 3), "1234");
        EXPECT_EQ(g.at(1, 1).back, c.colour);
        EXPECT_EQ(g.at(1, c.marked).back, c.colour);
        EXPECT_EQ(g.at(1, 5 - c.marked).back, "white");
    }
}

TEST_F(BetLists, AWideOnlyPairIsYellowAndAQuinellaThatAlsoWonWideIsGreen) {
    sortFile("UMARENSORT.dat", {"0102", "0103", "0203"});
    // 0102 won both quinella and wide, 0103 won neither, and 0203 won wide only.
    show(3, payoutOf(kKey, {{"quinella", 0, "0102"}, {"wide", 0, "0102"}, {"wide", 1, "0203"}}));
    const GridModel& g = grids.UMARENGrid1;
    EXPECT_EQ(g.at(1, 1).back, "lightgreen");
    EXPECT_EQ(g.at(1, 2).back, "lightgreen");
    EXPECT_EQ(g.at(2, 1).back, "white");
    EXPECT_EQ(g.at(3, 1).back, "yellow");
    EXPECT_EQ(g.at(3, 2).back, "yellow");
    EXPECT_EQ(g.text(3, 2), "0");  // no odds file: every odds cell shows 0
}

TEST_F(BetLists, TrifectaMarksTheOrderThatWonAndKeepsTheListedSlot) {
    sortFile("SANRENTANSORT.dat", {"030701"});
    oddsFile("SANRENTANODDS.dat", 6859, {{trio(7, 1, 3), "56.7"}, {trio(3, 7, 1), "8"}});
    show(18, payoutOf(kKey, {{"trifecta", 0, "070103"}}));
    const GridModel& g = grids.SANTANGrid4;
    // Listed 03→07→01 but won 07→01→03: the label names that order, column 5 holds its odds, and
    // the listed order's odds stay in column 2.
    EXPECT_EQ(g.text(1, 1), " 第4順03→07→01");
    EXPECT_EQ(g.text(1, 2), "8");
    EXPECT_EQ(g.text(1, 5), "56.7");
    for (int c = 1; c <= 7; ++c) EXPECT_EQ(g.at(1, c).back, c == 1 || c == 5 ? "lightmagenta" : "white") << c;

    // A dead heat that matches orders 2 and 5: both marked, the order-5 label shown.
    show(18, payoutOf(kKey, {{"trifecta", 0, "030107"}, {"trifecta", 1, "010307"}}));
    EXPECT_EQ(g.text(1, 1), " 第5順03→07→01");
    for (int c = 1; c <= 7; ++c) EXPECT_EQ(g.at(1, c).back, c == 1 || c == 3 || c == 6 ? "lightmagenta" : "white") << c;
}

TEST_F(BetLists, MarksOnlyForTheRacesOwnPayoutAndNoneLeftForTheNextRace) {
    sortFile("SANRENSORT.dat", {"010203", "010219"});
    oddsFile("SANRENODDS.dat", 6859, {{trio(1, 2, 3), "0"}});
    show(3, payoutOf(kKey, {{"trio", 0, "010203"}}));
    EXPECT_EQ(grids.SANRENGrid3.at(1, 2).back, "lightgreen");
    EXPECT_EQ(grids.SANRENGrid3.text(1, 2), "0");
    EXPECT_EQ(grids.SANRENGrid3.text(2, 2), "");  // horse 19: no odds cell
    // A payout under the next race's key: the earlier call's marks must be cleared even though the
    // combination matches.
    show(3, payoutOf("202501050512", {{"trio", 0, "010203"}}));
    EXPECT_EQ(grids.SANRENGrid3.at(1, 2).back, "white");
    EXPECT_EQ(grids.SANRENGrid3.at(1, 1).back, "white");
}

TEST_F(BetLists, AMissingExactaOddsFileShowsZeroNotTheQuinellaOdds) {
    sortFile("UMARENSORT.dat", {"0102"});
    sortFile("UMATANSORT.dat", {"0201"});
    // Both pair orders in the quinella table hold 4.5, so exacta cells that took quinella odds
    // would show 4.5 in either column.
    oddsFile("UMARENODDS.dat", 361, {{pair(1, 2), "4.5"}, {pair(2, 1), "4.5"}});
    show(2);
    EXPECT_EQ(grids.UMARENGrid1.text(1, 2), "4.5");
    EXPECT_EQ(grids.UMATANGrid2.text(1, 2), "0");
    EXPECT_EQ(grids.UMATANGrid2.text(1, 3), "0");
}

TEST_F(BetLists, ASortFileLongerThanTheRunnersIsReadToItsEnd) {
    sortFile("UMARENSORT.dat", allPairs(4));
    show(3);  // capacity 3, six lines
    // Row 6, the last of the four runners' pairs, is filled even though only 3 runners are set.
    EXPECT_EQ(grids.UMARENGrid1.text(6, 1), "03-04");
}

} // namespace
} // namespace tq
