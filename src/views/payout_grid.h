#pragma once
// The payout grid HAITOGrid1 of the race view: one row per bet kind, three cells per
// payout entry (combination, payout in yen, popularity).
#include <string_view>

#include "common/grid_model.h"

namespace tq {

// HAITOGrid1 as the race view opens it: 10 rows x 22 columns, row 0 and
// column 0 fixed, every cell empty.
GridModel haitoGridModel();

// Writes the captions of HAITOGrid1 (column 0 of rows 1 to 8, row 0), sets the width
// of column 1 and empties rows 1 to 8, columns 1 to 21: what the race view does on
// every click before it looks for the race's payouts.
void setPayoutGridCaptions(GridModel& grid);

// Fills HAITOGrid1 from one stored PayoutRecord: every entry cell of rows 1 to 8 is
// emptied, then each entry that passes its row's test (win and place: horse number
// not 0; the others: payout not 0) shows its combination, payout and popularity.
// The record's race is not checked; a short record shows what it holds.
void ShowPayoutGrid(std::string_view payout, GridModel& grid);

} // namespace tq
