/*
 * Tests ShowPayoutGrid, which writes the entries of a payout record into a payout grid captioned
 * by setPayoutGridCaptions. Rows 1 to 8 are the bet types captioned in column 0. Entry k of a row
 * fills columns 1 + 3k to 3 + 3k with its combination, payout and popularity. One test reads a
 * stored record; the other builds one field by field through the stored HR layout and checks that
 * later calls replace earlier entries.
 */
#include "views/payout_grid.h"

#include <gtest/gtest.h>

#include "jvlink/jv_records.h"
#include "support/race_state.h"
#include "support/test_support.h"

namespace tq {
namespace {

// A fresh grid from haitoGridModel with the payout captions already set.
GridModel captionedGrid() {
    GridModel grid = haitoGridModel();
    setPayoutGridCaptions(grid);
    return grid;
}

TEST(ShowPayoutGrid, ShowsTheRealPayoutRecordRowByRow) {
    GridModel grid = captionedGrid();
    ShowPayoutGrid(test::fixtureRecord("HR.jvd"), grid);
    struct Row { int row; const char* combination; const char* payout; const char* popularity; };
    // Combinations show two-digit numbers joined by "-" for unordered bets or "→" for ordered
    // ones. The bracket row shows single digits.
    for (const Row& r : std::vector<Row>{{1, "06", "560", "2"},
                                         {3, "4-6", "150", "1"},
                                         {4, "04-06", "230", "1"},
                                         {6, "06→04", "1030", "4"},
                                         {7, "03-04-06", "2460", "9"},
                                         {8, "06→04→03", "12980", "38"}}) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(grid.text(r.row, 0), std::vector<std::string>({"", "単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"})[static_cast<std::size_t>(r.row)]);
        EXPECT_EQ(grid.text(r.row, 1), r.combination);
        EXPECT_EQ(grid.text(r.row, 2), r.payout);
        EXPECT_EQ(grid.text(r.row, 3), r.popularity);
    }
    EXPECT_EQ(grid.text(0, 0), "券種");
    // Columns 13 to 15 are the fifth entry's three columns, since 13 = 1 + 3 * 4.
    EXPECT_EQ(grid.text(0, 13), "当り目");
    EXPECT_EQ(grid.text(0, 14), "配当(円)");
    EXPECT_EQ(grid.text(0, 15), "人気");
    EXPECT_EQ(grid.text(0, 16), "");
    EXPECT_EQ(grid.colWidths[1], 1200);
}

TEST(ShowPayoutGrid, TestsTheHorseForWinAndPlaceAndThePayoutElsewhereKeepingGaps) {
    const RecordLayout& hr = storedLayout(JvKind::HR);
    RecordBuilder b(hr);
    b.set("record_kind", "HR");
    b.set(hr.element("win", 1, "horse"), "07");                 // blank payout: shown as 0
    b.set(hr.element("wide", 1, "combination"), "0312");         // entry 0 blank: a gap
    b.num(hr.element("wide", 1, "payout"), 4560).num(hr.element("wide", 1, "popularity"), 12);
    b.set(hr.element("wide", 6, "combination"), "0105");         // the seventh entry, columns 19 to 21
    b.num(hr.element("wide", 6, "payout"), 100).num(hr.element("wide", 6, "popularity"), 1);
    b.set(hr.element("trio", 0, "combination"), "010203");       // payout 0: not shown
    GridModel grid = captionedGrid();
    ShowPayoutGrid(b.bytes(), grid);
    EXPECT_EQ(grid.text(1, 1), "");
    EXPECT_EQ(grid.text(1, 4), "07");
    // A win entry shows once its horse is set, with the blank payout and popularity shown as 0.
    // Entry 0 stays empty because nothing was set there.
    EXPECT_EQ(grid.text(1, 5), "0");
    EXPECT_EQ(grid.text(1, 6), "0");
    EXPECT_EQ(grid.text(5, 1), "");
    EXPECT_EQ(grid.text(5, 4), "03-12");
    EXPECT_EQ(grid.text(5, 5), "4560");
    EXPECT_EQ(grid.text(5, 6), "12");
    EXPECT_EQ(grid.text(5, 19), "01-05");
    EXPECT_EQ(grid.text(5, 21), "1");
    EXPECT_EQ(grid.text(7, 1), "");

    // A second call with another record leaves exactly that record's entries.
    ShowPayoutGrid(test::fixtureRecord("HR.jvd"), grid);
    // The earlier record's entries are cleared rather than left in place.
    EXPECT_EQ(grid.text(1, 4), "");
    EXPECT_EQ(grid.text(5, 19), "");
    EXPECT_EQ(grid.text(1, 1), "06");
    // An empty record empties every entry cell.
    ShowPayoutGrid(test::payoutRecord("2023082601020501"), grid);
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 21; ++c) EXPECT_EQ(grid.text(r, c), "") << r << "," << c;
}

} // namespace
} // namespace tq
