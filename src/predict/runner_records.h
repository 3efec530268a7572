#pragma once
// Pass 1 of the weekly run: every listed race's runner records filled from the
// runners' expanded past-run records (UMAGOTOEXTHISWEEKN\<horse id>EX.dat).
#include <optional>
#include <string>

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

} // namespace tq
