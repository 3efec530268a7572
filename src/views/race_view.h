#pragma once
// The race view of the prediction-and-results window: a click on an item of List1
// rebuilds, for the chosen race, the heading Text1, the runner grids RACEDETAILGrid1
// and RACEDETAILGrid2, the four bet-list grids, the payout grid HAITOGrid1 and the
// odds chart YNjunMSChart, as models the window (or `torqave-stage show race`) shows.
//
// Files (relative to the application folder): reads RATHISWEEKNNEW.dat,
// HRRIALTIME.dat (race-card mode) or HRTHISWEEKN.dat (results mode),
// KAIME\<RaceKey>SORT.dat, RACE\<RaceKey>.dat and the sort and odds files of the bet
// lists; rewrites RACETHISWEEKN.dat (the race-card races of the week) on every click.
// The view is in race-card mode while some race of the week still waits for its
// result: it has a race card (data kind "1" or "2") and no result ("7"), calling-off
// ("9") or deletion ("0") record. RACETHISWEEKN.dat lists those races, once each.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/grid_model.h"
#include "predict/prediction_state.h"
#include "views/bet_lists.h"
#include "views/payout_grid.h"

namespace tq {

// What the window shows, kept from click to click (a click rewrites what the view
// writes and leaves the rest as it was).
struct RaceViewModels {
    GridModel Text1{"Text1", 1, 1};  // the heading; its back colour is the text box's
    GridModel RACEDETAILGrid1{"RACEDETAILGrid1", 19, 25, 1, 1};
    GridModel RACEDETAILGrid2{"RACEDETAILGrid2", 19, 80, 1, 1};
    BetListGrids bets;
    GridModel HAITOGrid1 = haitoGridModel();
    // One row per category c = 1..n: c, the 予想順 value, the 人気順 value and the
    // three category labels; a value never set is empty.
    GridModel YNjunMSChart{"YNjunMSChart", 0, 6};

    // The models in the order `show race` prints them.
    std::vector<const GridModel*> inPrintOrder() const;
};

// Chart columns of YNjunMSChart.
constexpr int kChartCategory = 0, kChartPredicted = 1, kChartPopularity = 2, kChartLabel1 = 3;

// What a click called, for the tests, and what it could not do.
struct RaceClickCalls {
    int buyLists = 0;    // ShowBuyListsWithOdds
    int payoutGrid = 0;  // ShowPayoutGrid
    // "<application folder>RACETHISWEEKN.dat を書き込めませんでした。" when the click could
    // not rewrite the race key list (it shows the race all the same); empty otherwise.
    std::string failure;
};

// The click on List1 item `position` (counted from 0) whose text is `itemText`
// (UTF-8; its last 12 characters are the race's RaceKey). Sets RunnerCount,
// CurrentRaceDetail, CurrentPayout, CurrentRunner, PredRank, Reliability,
// RaceCardCount and BetRunnerCount of `state` as the view leaves them. When no
// payout record or race-card record of the race led to the bet lists, they are
// rebuilt once at the end for the race file's runners with no payout marked, so no
// earlier race's lists stay under the new heading.
RaceClickCalls List1_Click(PredictionFormState& state, const fs::path& appDir, std::string_view itemText,
                           std::size_t position, RaceViewModels& models);

// A speed in km/h as the runner grids show it: cut to a multiple of 0.001, at most
// seven significant digits (57.1238 gives 57.123, -1.2341 gives -1.235).
std::string gridSpeedText(float speed);

} // namespace tq
