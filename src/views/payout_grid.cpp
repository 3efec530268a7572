/*
 * Lays out and fills the payout grid from one stored payout record. A fixed table of eight bet
 * kinds gives, for each grid row, the record group to read, how many entries that group holds,
 * which test decides whether an entry is shown, and how its combination is cut and joined.
 * setPayoutGridCaptions writes the captions and blanks the body. ShowPayoutGrid then cuts the
 * combination, payout and popularity fields of each entry out of the record through the stored HR
 * layout. It writes them as three cells per entry, at columns 3k+1 to 3k+3.
 */
#include "views/payout_grid.h"

#include <array>
#include <string>

#include "common/cp932.h"
#include "jvlink/jv_records.h"
#include "predict/runner_texts.h"

namespace tq {

namespace {

// One bet kind per grid row; the table's order maps its kinds in turn onto grid rows 1 to 8.
struct PayoutRow {
    const char* caption;
    const char* group;       // group of the stored HR layout
    const char* combination; // sub-field holding the combination
    // Number of entries the record group holds for this kind. Entry k fills columns 3k+1 to 3k+3,
    // so the 7 wide entries reach column 21, the grid's last.
    int entries;
    bool testHorse;          // true: shown when the horse number is not 0; false: when the payout is not 0
    int parts;               // two-character parts of the combination (1: shown as stored)
    const char* separator;
    bool digitParts;         // bracket quinella: two one-digit parts
};

// Built once, on the first call, as a function-local static and shared by both functions below;
// grid row r reads rows[r - 1].
const std::array<PayoutRow, 8>& payoutRows() {
    static const std::array<PayoutRow, 8> rows{{
        {"単勝", "win", "horse", 3, true, 1, "", false},
        {"複勝", "place", "horse", 5, true, 1, "", false},
        {"枠連", "bracket_quinella", "combination", 3, false, 2, "-", true},
        {"馬連", "quinella", "combination", 3, false, 2, "-", false},
        {"ワイド", "wide", "combination", 7, false, 2, "-", false},
        {"馬単", "exacta", "combination", 6, false, 2, "→", false},
        {"３連複", "trio", "combination", 3, false, 3, "-", false},
        {"３連単", "trifecta", "combination", 6, false, 3, "→", false},
    }};
    return rows;
}

// Cuts parts of width 2 (width 1 for bracket quinella) and joins the decoded parts with the row's
// separator. Example: trio field "010512" gives "01-05-12", and bracket quinella "36" gives "3-6".
// A field shorter than parts x width drops the missing parts but still writes their separators.
std::string combinationText(const PayoutRow& row, std::string_view field) {
    if (row.parts == 1) return cp932::decode(field);
    const std::size_t width = row.digitParts ? 1 : 2;
    std::string out;
    for (int p = 0; p < row.parts; ++p) {
        if (p) out += row.separator;
        const std::size_t at = static_cast<std::size_t>(p) * width;
        if (at < field.size()) out += cp932::decode(field.substr(at, width));
    }
    return out;
}

} // namespace

// 22 columns are column 0 plus seven entries of three cells each, the most any kind (wide) uses.
GridModel haitoGridModel() { return GridModel("HAITOGrid1", 10, 22, 1, 1); }

void setPayoutGridCaptions(GridModel& grid) {
    const auto& rows = payoutRows();
    for (int r = 1; r <= 8; ++r) grid.setText(r, 0, rows[static_cast<std::size_t>(r - 1)].caption);
    grid.colWidths[1] = 1200;
    grid.setText(0, 0, "券種");
    // Five heading groups cover columns 1 to 15. Columns 16 to 21, reached only by entries beyond
    // the fifth of wide, exacta and trifecta, get no heading.
    for (int k = 0; k <= 4; ++k) {
        grid.setText(0, 3 * k + 1, "当り目");
        grid.setText(0, 3 * k + 2, "配当(円)");
        grid.setText(0, 3 * k + 3, "人気");
    }
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 21; ++c) grid.setText(r, c, "");
}

void ShowPayoutGrid(std::string_view payout, GridModel& grid) {
    const RecordLayout& hr = storedLayout(JvKind::HR);
    const auto& rows = payoutRows();
    // Only the columns of each row's own entries are emptied here, so an entry that fails its test
    // shows blank cells rather than a previous race's values.
    for (int r = 1; r <= 8; ++r)
        for (int k = 0; k < rows[static_cast<std::size_t>(r - 1)].entries; ++k)
            for (int c = 1; c <= 3; ++c) grid.setText(r, 3 * k + c, "");
    for (int r = 1; r <= 8; ++r) {
        const PayoutRow& row = rows[static_cast<std::size_t>(r - 1)];
        for (int k = 0; k < row.entries; ++k) {
            const auto i = static_cast<std::size_t>(k);
            const std::string_view combination = RecordLayout::cut(payout, hr.element(row.group, i, row.combination));
            const long long amount = runner_text::leadingDigitsValue(RecordLayout::cut(payout, hr.element(row.group, i, "payout")));
            const long long popularity =
                runner_text::leadingDigitsValue(RecordLayout::cut(payout, hr.element(row.group, i, "popularity")));
            // Win and place test the horse number held in the combination field; the other kinds
            // test the payout, so an entry with payout 0 is skipped even if a combination is
            // stored.
            const bool shown = row.testHorse ? runner_text::leadingDigitsValue(combination) != 0 : amount != 0;
            if (!shown) continue;
            grid.setText(r, 3 * k + 1, combinationText(row, combination));
            // Amount and popularity are written as the integers leadingDigitsValue returned,
            // through std::to_string, not as the stored text.
            grid.setText(r, 3 * k + 2, std::to_string(amount));
            grid.setText(r, 3 * k + 3, std::to_string(popularity));
        }
    }
}

} // namespace tq
