#pragma once
// The four bet-list grids of the race view: every pair and trio of the race in the
// preference order the weekly run stored (KAIME\<RaceKey>...SORT.dat), with the odds
// of the race's odds tables (KAIME\<RaceKey>...ODDS.dat) and, when the payout record
// belongs to the race, the winning combinations marked by colour and label.
#include <array>
#include <string_view>

#include "common/files.h"
#include "common/grid_model.h"
#include "predict/prediction_state.h"

namespace tq {

// Odds by horse numbers 0 to 18: cell (i, j) of a pair, (i, j, k) of a trio. Loaded
// from an odds table file, one number per line, the first index outermost.
class PairOddsTable {
public:
    float at(int i, int j) const { return cells_[static_cast<std::size_t>(i * 19 + j)]; }
    // Reads the file's lines into the cells in order; cells it does not supply stay
    // as they are (0 in a new table). A line that is not a number gives 0.
    void load(const fs::path& file);

private:
    std::array<float, 19 * 19> cells_{};
};

class TrioOddsTable {
public:
    float at(int i, int j, int k) const { return cells_[static_cast<std::size_t>((i * 19 + j) * 19 + k)]; }
    void load(const fs::path& file);

private:
    std::array<float, 19 * 19 * 19> cells_{};
};

// The four grids at the sizes the race view opens them with, row 0 and column 0 fixed.
struct BetListGrids {
    GridModel UMARENGrid1{"UMARENGrid1", 154, 3, 1, 1};
    GridModel UMATANGrid2{"UMATANGrid2", 517, 4, 1, 1};
    GridModel SANRENGrid3{"SANRENGrid3", 817, 3, 1, 1};
    GridModel SANTANGrid4{"SANTANGrid4", 817, 8, 1, 1};
};

// Rebuilds the four grids for the race `raceKey` (the last 12 characters of the
// selected List1 item). The lists PairListText, PairList, TrioListText and TrioList
// are re-created for state.BetRunnerCount runners and loaded from the sort files;
// a file longer than that is read to its end, and rows beyond a grid's last row are
// not shown. Hits are marked only when the race key of `payout` (the caller passes
// state.CurrentPayout) equals `raceKey`. On return the lists hold empty texts and
// TrioA, TrioB, TrioC the horses of the last trifecta slot. Writes no file.
void ShowBuyListsWithOdds(PredictionFormState& state, const fs::path& appDir, std::string_view raceKey,
                          std::string_view payout, BetListGrids& grids);

} // namespace tq
