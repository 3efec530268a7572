#pragma once
// The PC hit-check export: per day and racecourse TEKICHU\<DayCourseKey>lupPC.txt
// (prediction mode) or lupRCMPC.txt (results mode) with every race, its runners in
// predicted order and its fifteen formation and box bet lines; in results mode also
// the day hit table TEKICHU\<DayCourseKey>tekichuPC.txt, three rows a judged race
// (points, hits, payouts of the eleven bet kinds), which the past-results window
// shows.
#include <string>
#include <string_view>

#include "predict/code_table.h"
#include "predict/prediction_state.h"
#include "predict/race_step.h"

namespace tq {

// Writer slot "formation-bet hit check". Per race: DY and PL when the day's files are
// new (and the day table's heading and column header), RC (race-card form), RR, HS in
// predicted order, the bet lines; in results mode, when CurrentPayout is the race's
// own payout record, JudgePcBetHits and the race's three day-table rows. Sets
// LastKeyPcHitCheck.
void WritePcHitCheckExport(WeeklyRun& run);

// The RR line: 14 items in results mode, 11 in prediction mode.
void WritePcRunnerHeadings(std::string& out, bool resultsMode);

// The HS line of horse h at predicted position k: 14 items in results mode, 11 in
// prediction mode. Throws WriterError for a horse beyond the per-horse tables.
void WritePcRunnerLine(std::string& out, const PredictionFormState& state, std::int64_t k, std::int64_t h);

// The head of the day hit table: the DayHeadingLine and the column header.
void WritePcDayHitTableHead(std::string& out, std::string_view raceId, const CodeTable& codes);

// The points, hits and payouts rows of a judged race, 12 items each, the kinds in
// kPcBetPrintOrder.
void WritePcDayHitRows(std::string& out, const PredictionFormState& state, std::string_view raceId);

} // namespace tq
