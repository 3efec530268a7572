/*
 * Fills the four bet-list grids of one race. ShowBuyListsWithOdds builds one BuyListSource, which
 * decides whether the payout belongs to the race and sizes the pair and trio lists from
 * state.BetRunnerCount. It then calls the four show functions in turn. Each one prepares its grid
 * from a GridKind, reads its sort file into a 1-based list held in the state (slot 0 is never
 * filled) and loads the matching odds table. It then writes one row per entry with its odds,
 * colours winning combinations and finally blanks the list slots it used.
 */
#include "views/bet_lists.h"

#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include "common/app_files.h"
#include "common/cp932.h"
#include "common/keys.h"
#include "common/text_files.h"
#include "jvlink/jv_records.h"

namespace tq {

namespace {

template <std::size_t N>
void loadCells(std::array<float, N>& cells, const fs::path& file) {
    const auto data = readFile(file);
    if (!data) return;
    std::size_t i = 0;
    for (std::string_view line : splitLines(*data)) {
        if (i >= N) break;
        const auto value = parseNumber(line);
        cells[i++] = value ? static_cast<float>(*value) : 0.0f;
    }
}

// The horse number of a two-character part, when it is 0 to 18.
std::optional<int> horseOf(std::string_view part) {
    // Only a part of exactly two characters that passes isDigits is read, so "07" gives 7 while
    // "7" gives nothing.
    if (part.size() != 2 || !isDigits(part, 2)) return std::nullopt;
    const int h = (part[0] - '0') * 10 + (part[1] - '0');
    // Numbers above 18 are refused, which keeps i * 19 + j inside the odds tables of 19 entries
    // per index.
    if (h > 18) return std::nullopt;
    return h;
}

std::string oddsText(float value) { return formatSingle(value); }

// The kind of one grid: sizes, texts and files.
struct GridKind {
    std::string_view sortSuffix;
    std::string_view oddsSuffix;
    int groupSize;         // labels per group
    int noteRow;           // first row of the note
    // resetRows and resetCols give the block from row 1 and column 1 that prepareGrid clears and
    // paints white; column 0 keeps its labels.
    int resetRows;
    int resetCols;
    // These are the row 0 texts from column 0 on; headers beyond the grid's columns are skipped.
    std::vector<const char*> headers;
    const char* note3;     // third piece of the note
    bool wideFirstColumn;  // column 1 1500 twips
};

// Groups of 6 fill label rows 1 to 18, with the note in rows 19 to 22; 153 rows are the pairs of
// 18 runners.
const GridKind kQuinella{kQuinellaSortSuffix, kQuinellaOddsSuffix, 6, 19, 153, 2, {"馬連", "買い目", "実オッズ"}, "るには本線の", false};
const GridKind kExacta{kExactaSortSuffix, kExactaOddsSuffix, 6, 19, 153, 3,
                       {"馬単", "買い目", "正順オッズ", "逆順オッズ"}, "るには本線の", true};
// Groups of 7 fill rows 1 to 21, with the note in rows 22 to 25; 816 rows are the trios of 18
// runners.
const GridKind kTrio{kTrioSortSuffix, kTrioOddsSuffix, 7, 22, 816, 2, {"３連複", "買い目", "実オッズ"}, "るのは本線の", false};
const GridKind kTrifecta{kTrifectaSortSuffix, kTrifectaOddsSuffix, 7, 22, 816, 7,
                         {"３連単", "買い目", "第1順Odds", "第2順Odds", "第3順Odds", "第4順Odds", "第5順Odds", "第6順Odds"},
                         "るのは本線の", true};

// Steps 2, 3 and 5 of a grid: headers, widths, labels, note, reset area.
void prepareGrid(GridModel& grid, const GridKind& kind) {
    for (std::size_t c = 0; c < kind.headers.size() && static_cast<int>(c) < grid.cols; ++c)
        grid.setText(0, static_cast<int>(c), kind.headers[c]);
    // Column 0 holds the group labels.
    grid.colWidths[0] = 1200;
    if (kind.wideFirstColumn) grid.colWidths[1] = 1500;
    const int g = kind.groupSize;
    // The three groups stack: with g = 6 they take rows 1-6, 7-12 and 13-18.
    for (int k = 1; k <= g; ++k) {
        const std::string n = std::to_string(k);
        grid.setText(k, 0, "本線　" + n + " 点目");
        grid.setText(g + k, 0, "準本線 " + n + " 点目");
        grid.setText(2 * g + k, 0, "伏兵　" + n + " 点目");
    }
    // The note takes four rows from noteRow; only its third piece differs by kind.
    const char* note[] = {"買い目として", "強く推奨でき", kind.note3, "みです。"};
    for (int i = 0; i < 4; ++i) grid.setText(kind.noteRow + i, 0, note[i]);
    // Both bounds are clamped to the grid, so a 154-row grid clears rows 1 to 153 and a 517-row
    // grid also clears only rows 1 to 153.
    for (int r = 1; r <= kind.resetRows && r < grid.rows; ++r)
        for (int c = 1; c <= kind.resetCols && c < grid.cols; ++c) {
            GridCell& cell = grid.at(r, c);
            cell.text.clear();
            cell.back = "white";
        }
}

// Step 4: the third item of every line of the sort file, read to its end.
template <typename Entry>
std::size_t loadList(std::vector<Entry>& list, std::size_t capacity, const fs::path& file) {
    // The list is rebuilt with capacity + 1 empty slots, so entry i is the file's line i; a
    // missing file leaves it that way and returns 0.
    list.assign(capacity + 1, Entry{});
    std::size_t count = 0;
    const auto data = readFile(file);
    if (!data) return 0;
    for (std::string_view line : splitLines(*data)) {
        ItemReader items{std::string(line)};
        items.next();
        items.next();
        // A line with fewer than three items stores an empty text.
        auto combination = items.next();
        ++count;
        // A file longer than the capacity grows the list one slot per extra line.
        if (count >= list.size()) list.resize(count + 1);
        list[count] = combination.value_or(std::string());
    }
    return count;
}

template <typename Entry>
std::string entryText(const std::vector<Entry>& list, std::size_t i) {
    // Lists of plain strings are returned as they are; optional entries give an empty text when
    // unset.
    if constexpr (std::is_same_v<Entry, std::string>) return list[i];
    else return list[i].value_or(std::string());
}

template <typename Entry>
void emptyList(std::vector<Entry>& list, std::size_t count) {
    // For optional lists this leaves engaged empty strings, not unset entries.
    for (std::size_t i = 1; i <= count && i < list.size(); ++i) list[i] = std::string();
}

// Part p is characters 2p and 2p + 1: for "0307", part 0 is "03", part 1 is "07" and part 2 is
// empty.
std::string part(std::string_view entry, std::size_t p) {
    return p * 2 < entry.size() ? std::string(entry.substr(p * 2, 2)) : std::string();
}

// Colours the combination cell and one odds cell of a row.
void mark(GridModel& grid, int row, int oddsCol, const char* colour) {
    grid.at(row, 1).back = colour;
    grid.at(row, oddsCol).back = colour;
}

} // namespace

// Both tables share loadCells: 361 cells for pairs and 6859 for trios.
void PairOddsTable::load(const fs::path& file) { loadCells(cells_, file); }
void TrioOddsTable::load(const fs::path& file) { loadCells(cells_, file); }

namespace {

// What the four bet lists of one race read: the race's sort lists and odds, and the
// winning combinations of its payout (none when the payout is of another race).
struct BuyListSource {
    // The source holds references and views only, so the path, key and payout must outlive it.
    const fs::path& appDir;
    std::string_view raceKey;
    std::string_view payout;
    bool matches;         // the payout is this race's
    bool validKey;        // the race key is one
    std::size_t pairCapacity;
    std::size_t trioCapacity;

    BuyListSource(const PredictionFormState& state, const fs::path& dir, std::string_view key, std::string_view pay)
        : appDir(dir), raceKey(key), payout(pay) {
        // The payout's race key is read with the HR layout; a hit needs it to be 12 characters
        // long and equal to raceKey.
        const std::string payoutKey = recordRaceKey(storedLayout(JvKind::HR), payout);
        matches = payoutKey.size() == 12 && payoutKey == raceKey;
        // A negative runner count counts as none.
        const std::size_t n = state.BetRunnerCount > 0 ? static_cast<std::size_t>(state.BetRunnerCount) : 0;
        // This is n choose 2 (18 runners give 153), with guards so that n = 0 gives 0.
        pairCapacity = n * (n > 0 ? n - 1 : 0) / 2;
        // This is n choose 3 (18 runners give 816); n = 1 or 2 gives 0 through the n - 2 guard.
        trioCapacity = n * (n > 0 ? n - 1 : 0) * (n > 1 ? n - 2 : 0) / 6;
        validKey = isRaceKey(raceKey);
    }

    std::vector<std::string_view> combos(const char* group) const {
        const RecordLayout& hr = storedLayout(JvKind::HR);
        std::vector<std::string_view> out;
        // When the payout belongs to another race, no combination is returned, so nothing is
        // marked.
        if (!matches) return out;
        for (std::size_t k = 0; k < hr.groupCount(group); ++k)
            out.push_back(RecordLayout::cut(payout, hr.element(group, k, "combination")));
        return out;
    }

    // Steps 2 to 5 of a grid: prepared, its sort list read (emptied without a race key),
    // then its odds; returns the number of entries read.
    template <class List, class Odds>
    std::size_t load(GridModel& grid, const GridKind& kind, List& list, std::size_t capacity, Odds& odds) const {
        // The grid is prepared even without a valid key, so headers, labels and the cleared area
        // always show.
        prepareGrid(grid, kind);
        if (!validKey) {
            // Without a race key no file is read and the odds stay zero, but with a count of 0 no
            // row is written.
            list.assign(capacity + 1, std::string());
            return std::size_t{0};
        }
        const std::size_t count =
            loadList(list, capacity, appFile(appDir, keyedFileName(kBetFolder, raceKey, kind.sortSuffix)));
        odds.load(appFile(appDir, keyedFileName(kBetFolder, raceKey, kind.oddsSuffix)));
        return count;
    }
};

// 馬連: pairs lower number first; wide hits yellow, quinella hits green.
void showQuinellaGrid(PredictionFormState& state, const BuyListSource& src, GridModel& grid) {
    PairOddsTable odds;
    const std::size_t count = src.load(grid, kQuinella, state.PairListText, src.pairCapacity, odds);
    const auto wide = src.combos("wide");
    const auto quinella = src.combos("quinella");
    // Rows stop at the entry count or at the grid's last row, whichever comes first.
    for (std::size_t i = 1; i <= count && static_cast<int>(i) < grid.rows; ++i) {
        const int row = static_cast<int>(i);
        const std::string entry = state.PairListText[i];
        const std::string a = part(entry, 0), b = part(entry, 1);
        grid.setText(row, 1, cp932::decode(a + "-" + b));
        const auto A = horseOf(a), B = horseOf(b);
        // Odds appear only when both parts are horse numbers 0 to 18.
        if (A && B) grid.setText(row, 2, oddsText(odds.at(*A, *B)));
        // Winners are compared with the stored text a + b. The quinella pass runs after the wide
        // one, so a row hitting both ends up light green.
        for (std::string_view c : wide)
            if (c == a + b) mark(grid, row, 2, "yellow");
        for (std::string_view c : quinella)
            if (c == a + b) mark(grid, row, 2, "lightgreen");
    }
    // The list slots are blanked after display, as the header promises.
    emptyList(state.PairListText, count);
}

// 馬単: pairs higher-scored horse first, odds of both orders.
void showExactaGrid(PredictionFormState& state, const BuyListSource& src, GridModel& grid) {
    PairOddsTable odds;
    // PairList entries may be optional, so they are read through entryText.
    const std::size_t count = src.load(grid, kExacta, state.PairList, src.pairCapacity, odds);
    const auto exacta = src.combos("exacta");
    for (std::size_t i = 1; i <= count && static_cast<int>(i) < grid.rows; ++i) {
        const int row = static_cast<int>(i);
        const std::string entry = entryText(state.PairList, i);
        const std::string a = part(entry, 0), b = part(entry, 1);
        const std::string shown = cp932::decode(a) + "→" + cp932::decode(b);
        grid.setText(row, 1, shown);
        const auto A = horseOf(a), B = horseOf(b);
        if (A && B) {
            // Column 2 shows the odds in the listed order and column 3 the reverse order.
            grid.setText(row, 2, oddsText(odds.at(*A, *B)));
            grid.setText(row, 3, oddsText(odds.at(*B, *A)));
        }
        for (std::string_view c : exacta) {
            // A straight hit marks column 2 and a reverse hit marks column 3; each one rewrites
            // column 1 with its label, so a later match replaces an earlier label.
            if (c == a + b) {
                mark(grid, row, 2, "lightgreen");
                grid.setText(row, 1, "　　正順　　" + shown);
            }
            if (c == b + a) {
                mark(grid, row, 3, "lightmagenta");
                grid.setText(row, 1, "　　逆順　　" + shown);
            }
        }
    }
    emptyList(state.PairList, count);
}

// ３連複: trios ascending.
void showTrioGrid(PredictionFormState& state, const BuyListSource& src, GridModel& grid) {
    TrioOddsTable odds;
    const std::size_t count = src.load(grid, kTrio, state.TrioListText, src.trioCapacity, odds);
    const auto trio = src.combos("trio");
    for (std::size_t i = 1; i <= count && static_cast<int>(i) < grid.rows; ++i) {
        const int row = static_cast<int>(i);
        const std::string entry = state.TrioListText[i];
        const std::string a = part(entry, 0), b = part(entry, 1), c = part(entry, 2);
        grid.setText(row, 1, cp932::decode(a + "-" + b + "-" + c));
        const auto A = horseOf(a), B = horseOf(b), C = horseOf(c);
        // The odds come from the trio table at (A, B, C) in the listed order.
        if (A && B && C) grid.setText(row, 2, oddsText(odds.at(*A, *B, *C)));
        // The winner must equal a + b + c exactly, character for character.
        for (std::string_view won : trio)
            if (won == a + b + c) mark(grid, row, 2, "lightgreen");
    }
    emptyList(state.TrioListText, count);
}

// ３連単: trios in score order A, B, C with the odds of their six orders.
void showTrifectaGrid(PredictionFormState& state, const BuyListSource& src, GridModel& grid) {
    TrioOddsTable odds;
    const std::size_t count = src.load(grid, kTrifecta, state.TrioList, src.trioCapacity, odds);
    const auto trifecta = src.combos("trifecta");
    static const char* labels[] = {" 第1順", " 第2順", " 第3順", " 第4順", " 第5順", " 第6順"};
    for (std::size_t i = 1; i <= count && static_cast<int>(i) < grid.rows; ++i) {
        const int row = static_cast<int>(i);
        const std::string entry = entryText(state.TrioList, i);
        const std::string a = part(entry, 0), b = part(entry, 1), c = part(entry, 2);
        // These are overwritten on each row, so afterwards they hold the last shown row's parts.
        state.TrioA = a;
        state.TrioB = b;
        state.TrioC = c;
        const std::string shown = cp932::decode(a) + "→" + cp932::decode(b) + "→" + cp932::decode(c);
        grid.setText(row, 1, shown);
        // Order k goes to column k + 2. For the entry "010203", k = 1 is a, c, b, so the odds at
        // (1, 3, 2) go to column 3.
        const std::array<std::array<const std::string*, 3>, 6> orders{{
            {&a, &b, &c}, {&a, &c, &b}, {&b, &a, &c}, {&b, &c, &a}, {&c, &a, &b}, {&c, &b, &a}}};
        for (int k = 0; k < 6; ++k) {
            const auto& o = orders[static_cast<std::size_t>(k)];
            const auto X = horseOf(*o[0]), Y = horseOf(*o[1]), Z = horseOf(*o[2]);
            if (X && Y && Z) grid.setText(row, k + 2, oddsText(odds.at(*X, *Y, *Z)));
        }
        for (int k = 0; k < 6; ++k) {
            const auto& o = orders[static_cast<std::size_t>(k)];
            const std::string text = *o[0] + *o[1] + *o[2];
            // A hit in the listed order (k = 0) is light green; any other order is light magenta.
            const char* colour = k == 0 ? "lightgreen" : "lightmagenta";
            for (std::string_view won : trifecta)
                if (won == text) {
                    mark(grid, row, k + 2, colour);
                    // The label of the winning order is put before the combination text.
                    grid.setText(row, 1, labels[k] + shown);
                }
        }
    }
    emptyList(state.TrioList, count);
}

} // namespace

void ShowBuyListsWithOdds(PredictionFormState& state, const fs::path& appDir, std::string_view raceKey,
                          std::string_view payout, BetListGrids& grids) {
    // One source serves all four grids; each grid reads only its own files and list.
    const BuyListSource src(state, appDir, raceKey, payout);
    showQuinellaGrid(state, src, grids.UMARENGrid1);
    showExactaGrid(state, src, grids.UMATANGrid2);
    showTrioGrid(state, src, grids.SANRENGrid3);
    showTrifectaGrid(state, src, grids.SANTANGrid4);
}

} // namespace tq
