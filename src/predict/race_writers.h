#pragma once
// The per-race writers of the weekly run and the helpers they share.
//
// Every race is handed to the eleven writers of raceWriterTable() (week/weekly_run.h),
// always in the same order. Before the first of them runs, RunRaceWriters settles the
// race's identity, state.CurrentRaceId; every writer names its files from it. A writer
// reads PredictionFormState (and, where it needs payouts, run.payoutIndex), builds a
// race's lines whole and adds them to run.files. It fails by throwing: the failure
// ends that writer only, for that race, and is noted for the run's end status.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/files.h"
#include "predict/prediction_state.h"
#include "predict/race_step.h"
#include "predict/runner_texts.h"

namespace tq {

// Whether a RaceId names the race of a RaceKey: the same date, racecourse and race number.
bool raceIdMatchesRaceKey(std::string_view raceId, std::string_view raceKey);

// The RaceId of race state.CurrentRace: entry 0 of the highest-numbered record of its
// runner file RACE\<RaceKey>.dat that holds a 16-digit RaceId of this race (its date,
// racecourse and race number those of the RaceKey). Empty when the race key is not 12
// digits, the file is missing or empty, or no record holds one. Records whose RaceId
// names another race (a stale expanded file) are passed over and counted in `stale`.
std::string ResolveCurrentRaceId(const fs::path& appDir, const PredictionFormState& state,
                                 std::size_t* stale = nullptr);
// The same from the runner file as the weekly run holds it (from the folder when the
// run holds none).
std::string ResolveCurrentRaceId(WeeklyRun& run, std::size_t* stale = nullptr);

// Pass-2 step "race writers": sets state.CurrentRaceId; when the race has no identity,
// its writers are skipped and the race is counted in run.counters.racesWithoutRaceId
// (UpdateDayStatistics then skips it too). Otherwise calls the writers of `writers` in order, each in its own error
// boundary (an empty slot is passed over). What they add to run.files is written once
// the run is past the race's date, or at its end (WeeklyRun::flushFiles).
void RunRaceWriters(WeeklyRun& run, const std::array<RaceStepSlot, 11>& writers);

// Thrown by a writer whose step failed; the message says which step.
struct WriterError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// state.CurrentRaceId, checked to be 16 digits; throws WriterError otherwise.
const std::string& currentRaceId(const PredictionFormState& state);

// The parts of a 16-digit RaceId as the reports print them.
struct RaceIdParts {
    std::string year;        // 4 digits
    std::string month;       // 2 digits, leading zero kept
    std::string day;         // 2 digits, leading zero kept
    std::string course;      // racecourse code, 2 digits
    std::string meeting;     // meeting number without leading zeros ("03" gives "3")
    std::string dayNumber;   // day of the meeting without leading zeros
    std::string raceNumber;  // 2 digits
};
// Throws WriterError when `raceId` is not 16 digits.
RaceIdParts raceIdParts(std::string_view raceId);

// A text of digits without its leading zeros; all zeros leave one "0" ("03" gives
// "3", "00" gives "0").
std::string withoutLeadingZeros(std::string_view digits);

// The two digits of a rank or finish: the numeric value of `text` plus 100, written
// without blanks, of which the last two characters are taken (" 1" gives "01", "12"
// gives "12"). Throws WriterError when `text` does not read as a number.
std::string twoDigitsPlus100(std::string_view text);

// A horse's value in a fixed per-horse table (0..18); throws WriterError for a horse
// number beyond the table.
const std::string& fixedHorseValue(const std::array<std::string, kMaxHorseNumber + 1>& table, std::int64_t h);

} // namespace tq
