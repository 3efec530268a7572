#pragma once
// Day counters and day statistics of the weekly run. The hit-check and
// formation-bet writers advance the day counters of PredictionFormState while they
// judge a race; here they are cleared at the first race of a day and course, turned
// into hit and recovery rates after every race of results mode, and written as the
// day's two recovery tables, TEKICHU\<DayCourseKey>kaiteki.txt (the 本線, 準本線 and
// 伏兵 group bets) and kaitekiPC.txt (the formation and box bets), which the
// past-results window reads back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "predict/code_table.h"
#include "predict/prediction_state.h"
#include "predict/race_step.h"
#include "predict/race_writers.h"

namespace tq {

// Called once per race right after the race's payout record is read into
// CurrentPayout, before anything of the race is scored. The day counters (every
// HitStatistics value, the Hits and PayoutSum of every PcBetStats record and their
// CumulativePoints) are kept per day and course: a payout of another day and course
// than the one they were kept for puts them aside and takes up that day and course's
// own (cleared when it was not met before), so a day whose races come apart in
// HRTHISWEEKN.dat counts all of them, and a day whose race 1 is missing does not carry
// another day's hits. A payout of race "01" clears them. Rates, texts and Points are
// left alone.
void ResetDayCounters(WeeklyRun& run);

// Called once per race right after RunRaceWriters; does nothing unless ResultsMode
// is 1 or when the race has no identity (CurrentRaceId empty). Computes the rates
// from the day counters, with the race count R = the race number of CurrentRaceId,
// and replaces the day's two tables in run.files (written at the end of the run). A
// rate whose divisor is 0 holds no value and is written as an absent item.
void UpdateDayStatistics(WeeklyRun& run);

// ⌊numerator / denominator⌋ × 0.1, the form of every rate (numerator already scaled
// by 1000 or 10); nullopt when the denominator is 0.
std::optional<double> cutRate(std::int64_t numerator, std::int64_t denominator);

// The first line of the per-day tables, with its CR LF: six text items, year "年",
// month "月", day "日", meeting "回", the racecourse name (column 4 of code table
// "2001"; an absent item when the table has none), day number "日目". Throws
// WriterError when `raceId` is not 16 digits.
std::string DayHeadingLine(std::string_view raceId, const CodeTable& codes);

// The two tables of a day and course, relative to the application folder.
std::string dayRecoveryTableName(std::string_view dayCourseKey);
std::string pcDayRecoveryTableName(std::string_view dayCourseKey);
// Whether a relative name is one of those tables (of any day and course).
bool isDayRecoveryTableName(std::string_view name);

// The tables' contents from the state's rates and counters (for race count R).
std::string dayRecoveryTable(const PredictionFormState& state, std::string_view raceId);
std::string pcDayRecoveryTable(const PredictionFormState& state, std::string_view raceId, std::int64_t raceCount);

} // namespace tq
