#pragma once
// The hit-check export: per day and racecourse TEKICHU\<DayCourseKey>lup.txt
// (prediction mode) or lupRCM.txt (results mode) with every race in predicted order,
// its rank groups, bet slots and, with results in, its hits and payouts; in results
// mode also the day hit table TEKICHU\<DayCourseKey>tekichu.txt, four rows a race,
// which the past-results window lists the stored days by.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exports/tagged_lines.h"
#include "predict/prediction_state.h"
#include "predict/race_step.h"

namespace tq {

// Writer slot "hit check". Per race: RC (hit-check form), RR, HS in predicted order,
// the rank-group and bet-slot lines; in results mode with the race's own payout
// record the AT lines of JudgeGroupBetHits and the payout lines; in results mode the
// four day-table rows (the reset hit summary when the payout record is not the
// race's). Sets LastKeyHitCheck.
void WriteHitCheckExport(WeeklyRun& run);

// The RR line: the headings of the HS lines, 17 items in results mode and 13 in
// prediction mode; the closing-time headings read 平1F for a jump race (track code of
// CurrentRunner's entry 0 not "00" to "49") and 上3F otherwise.
void WriteHitCheckRunnerHeadings(std::string& out, const PredictionFormState& state);

// The RR line of the hit-check and time-sheet forms, whose headings differ only in
// the first four (`numberHeads`) and, in results mode, the popularity and arrival
// headings after them (`resultHeads`); the rest as WriteHitCheckRunnerHeadings.
void WriteRunnerHeadings(std::string& out, const PredictionFormState& state, const std::array<const char*, 4>& numberHeads,
                         const std::array<const char*, 2>& resultHeads);

// The items the HS lines of the hit-check forms start with, up to the jockey: rank k,
// bracket, horse number h, PredRank, in results mode WinPopularity and ArrivalOrder,
// sex, age, horse name cut to 9 characters, weight carried, jockey cut to 4. Throws
// WriterError for a horse beyond the per-horse tables.
std::vector<LineItem> RunnerLineHead(const PredictionFormState& state, std::int64_t rank, std::int64_t h);

// The HS line of horse h at predicted rank k: 17 items in results mode, 13 in
// prediction mode; trainer cut to 4 characters in results mode, 3 in prediction
// mode; an EstLast3F without value is an absent item. Throws WriterError for a horse
// beyond the per-horse tables.
void WriteHitCheckRunnerLine(std::string& out, const PredictionFormState& state, std::int64_t rank, std::int64_t h);

// The runners in predicted order as (rank k, horse number h) pairs: for k =
// 1..RunnerCount, the horses whose PredRank reads as k, in horse-number order.
std::vector<std::pair<std::int64_t, std::int64_t>> RunnersInPredictedOrder(const PredictionFormState& state);

// The HS lines of every runner in predicted order (RunnersInPredictedOrder).
void WriteHitCheckRunnerLines(std::string& out, const PredictionFormState& state);

// KK "1" to "5" (win 1-2, place 1-4, bracket quinella 1-2, quinella 1-2, wide 1-5)
// and KS "1" (exacta 1-6, with "→"), "2" (trio 1-3) and, when the trifecta was sold,
// "3" (trifecta 1-6): pairs of combination and payout of a payout record. A blank
// entry gives two empty texts; a field that is neither blank nor digits throws
// WriterError.
void WritePayoutLines(std::string& out, std::string_view payout);

// The head of the day hit table: the DayHeadingLine and the column line.
void WriteDayHitTableHead(std::string& out, std::string_view raceId, const CodeTable& codes);

// The four rows of a race in the day hit table from state.HitSummary: hit texts,
// combinations, payouts, points and popularities, in the columns 馬連, 馬単, 3連複,
// 3連単, ワイド1, ワイド2, ワイド3.
void WriteDayHitRows(std::string& out, const PredictionFormState& state, std::string_view raceId);

} // namespace tq
