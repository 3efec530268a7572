#pragma once
// Pass 1 of the weekly run: every listed race's runner records filled from the
// runners' expanded past-run records (UMAGOTOEXTHISWEEKN\<horse id>EX.dat).
#include <cstdint>
#include <optional>
#include <string>

#include "predict/race_runner_record.h"
#include "predict/race_step.h"

namespace tq {

// Race i of the list (state.CurrentRace = i): each record r of its runner file
// RACE\<RaceKey>.dat, built from the runner the set-up seeded with horse number r
// (run.runnerFiles), gets, from the runner's expanded records walked newest first,
// entry 0 (this race) and up to 64 earlier runs: their result texts and their
// closing-weight, pace-weight and speed-result blocks; from the newest record also
// the runner's single values and age. The walk stops at the 66th newest record or
// at a record whose date is not a whole number of at least 201101. The adjustment
// is set to 0.0. RaceInfo(i, 11) becomes the weather and going names of the race's
// highest horse number.
//
// Only a 10-digit horse id names an expanded file, which is read once; a missing file
// is a runner with no past runs and nothing is created. Returns the bytes of the
// filled runner file, which the run writes (WeeklyRun::writeRunnerFile); nullopt for a
// race whose file the run does not hold. A race that fails part-way (an expanded file
// that cannot be read) is noted as a failure of "runner records" and keeps its seeded
// records.
std::optional<std::string> FillRunnerRecords(WeeklyRun& run, std::size_t race);

// FillRunnerRecords in two halves, so that races can be filled ahead on another thread
// while the run handles the race before. FillRunnerFile does the filling without
// changing the run: it reads only what the set-up left (the folder, the code table, the
// seeded runners) and notes what the run's state and counters take from the race.
// TakeFilledRunnerFile, called on the run's thread in list order, gives the state and
// counters what FillRunnerRecords would have given them and returns its bytes.
struct FilledRunnerFile {
    bool held = false;               // the run holds a runner file for the race
    std::int32_t runnerCount = 0;    // state.RunnerCount
    std::string bytes;               // the filled records (the seeded ones after a failure)
    std::size_t runners = 0;         // counters.runners to add
    std::size_t runnersWithoutPastRuns = 0;
    bool predicted = false;          // a runner's entry 0 was filled
    std::optional<std::string> weatherAndGoing;      // RaceInfo(i, 11), when set
    std::optional<RaceRunnerRecord> lastRunner;      // state.CurrentRunner, when set
    std::optional<std::string> lastExpandedRun;      // state.CurrentExpandedRun, when set
    std::optional<std::string> failure;              // what made the filling fail
};
FilledRunnerFile FillRunnerFile(const WeeklyRun& run, std::size_t race);
// Builds, once per process, the record layouts and field tables every filling looks
// up, so that a thread can do it while the run sets up.
void PrepareRunnerFilling();
std::optional<std::string> TakeFilledRunnerFile(WeeklyRun& run, std::size_t race, FilledRunnerFile filled);

} // namespace tq
