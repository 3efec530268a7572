#pragma once
// The time-sheet export: per day and racecourse TEKICHU\<DayCourseKey>twi.txt
// (prediction mode) or twiRCM.txt (results mode), every race with its runners'
// estimated times in predicted order and, with results in, the measured times, the
// hits of the ranked bet groups and the payouts. Nothing in the program reads it
// back. Its DY, PL, RC, HS, KK and KS lines are those of the hit-check export.
#include <string>

#include "predict/prediction_state.h"
#include "predict/race_step.h"

namespace tq {

// Writer slot "time sheet". Per race: DY and PL when the file is new, RC (hit-check
// form), RR, HS in predicted order; in results mode with the race's own payout record
// the AT lines of WriteTimeSheetHitLines and the payout lines (KS "3" only when the
// trifecta was sold). A race's lines are added as one chunk; a failure keeps the whole
// lines built before it. Sets LastKeyTimeSheet.
void WriteTimeSheetExport(WeeklyRun& run);

// The RR line: 17 heads in results mode, 13 in prediction mode; the closing-time heads
// read 1F when the track code of CurrentRunner's entry 0 is above "49" or below "00"
// as text (jump races, blanks), 3F otherwise.
void WriteTimeSheetRunnerHeadings(std::string& out, const PredictionFormState& state);

// One AT line per match inside a bet group of state.CurrentPayout against the race's
// ranked lists: "AT", hit number, kind name (馬連, ワイド, 馬単, 3連複, 3連単), hit text,
// combination, payout. Matches beyond the groups raise the hit number and write
// nothing. A payout that is neither blanks nor digits throws WriterError at its match;
// the lines before it stay in `out`.
void WriteTimeSheetHitLines(std::string& out, const PredictionFormState& state);

} // namespace tq
