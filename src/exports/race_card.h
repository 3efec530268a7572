#pragma once
// The race-card export: per day and racecourse SHUTSUBAHYO\<DayCourseKey>mmk.txt
// (prediction mode) or mmkRCM.txt (results mode), every race with its pair bet
// groups, runners in horse-number order and trio bet groups; with results in also
// its payouts, the hits of its bet groups and the trifecta comments. Nothing in the
// program reads it back; the web page writers take the race's trio picks from
// state.TrioGroup, which it fills.
#include <string>

#include "predict/prediction_state.h"
#include "predict/race_step.h"

namespace tq {

// Writer slot "race card": DY and PL when the file is new, RC (race-card form), the K
// lines, in results mode with the race's own payout record the KK and KS lines, the
// AT lines and the CM lines, then the HS lines and the S lines. Sets LastKeyRaceCard
// and TrioGroup; TrioGroup first, emptied and then filled from this race's trios, so a
// race whose lines fail part-way leaves no earlier race's trios for the web pages.
void WriteRaceCardExport(WeeklyRun& run);

// K1, K2, K3: "1" and the pairs of slots 1-6, 7-12, 13-18 (PairList, higher-scored
// horse first, joined by "-"); a slot beyond the race's pair slots or without a list
// entry reads "  -  ".
void WritePairGroupLines(std::string& out, const PredictionFormState& state);

// KK "1" with 15 pairs of combination and payout (win 1-2, place 1-4, bracket
// quinella 1-2, quinella 1-2, wide 1-5) and KS "1" with 9 (exacta 1-6 joined by "-",
// trio 1-3).
void WriteRaceCardPayoutLines(std::string& out, std::string_view payout);

// The AT lines of the 馬連, ワイド, 馬単 and 3連複 matches inside the groups, with the
// race card's hit texts ("準本2 的中", "本線逆順的中"). A fourth or later ワイド match
// writes no line; hit numbers still count every match.
void JudgeRaceCardHits(std::string& out, const PredictionFormState& state);

// The CM lines: one for every trifecta order of a trio slot 1-21 that was paid;
// without any match in the whole trio list, one line with the first paid trifecta.
// Nothing when the trifecta was not sold ("000000" or blanks).
void WriteTrifectaHitComments(std::string& out, const PredictionFormState& state);

// One HS line per horse number 1..RunnerCount: 18 items in results mode, 15 in
// prediction mode.
void WriteRaceCardRunnerLines(std::string& out, const PredictionFormState& state);

// S1, S2, S3: "1" and the trios of slots 1-7, 8-14, 15-21 (TrioListText in results
// mode, TrioList in prediction mode) joined by "-". Every S line that holds slots
// first copies its trios into TrioGroup 1..7; a slot beyond the race's trio slots or
// without a list entry reads "  -  -  " and leaves six blanks in TrioGroup.
void WriteTrioGroupLines(std::string& out, PredictionFormState& state);

} // namespace tq
