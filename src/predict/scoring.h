#pragma once
// Scoring and ranking of one race of the weekly run. Every runner's record of the
// race is read once: its score (the composite overall speed of its entry in this
// race plus the record's adjustment) and the display values of that entry go into
// the per-runner tables of the window's state, the runners are ranked by score, and
// the race's two runner sort files are written:
//   KAIME\<RaceKey>SORT.dat     one 15-item line per horse number, in order;
//   KAIME\<RaceKey>LUPSORT.dat  one 12-item line per horse number, in order.
// The per-horse lines of the race's score file KAIME\<RaceKey>.dat come from the
// score tables this step leaves; the pair and trio step writes them, with its own
// lines after them, in one write per race (pair_trio_ranking.h).
//
// Every horse number 1..RunnerCount gets its values and its line, also a runner
// whose entry in this race was never filled: its unreadable numbers read as 0, its
// empty text fields as blanks, and it has no estimated time.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "predict/prediction_state.h"
#include "predict/race_runner_record.h"
#include "predict/runner_texts.h"

namespace tq {

struct WeeklyRun;

// The step of the weekly run for race run.state.CurrentRace: reads the race's runner
// file, fills the per-runner and ranking tables, sets the race's spread (RaceInfo
// column 10) and writes the two sort files. The per-race tables and the pair and
// trio tables are allocated anew, the pair and trio counts set to 0.
// CurrentRunner is left holding the race's highest-numbered runner.
void ScoreAndRankRunners(WeeklyRun& run);

// What the step does for race `key` whose runner file holds `runners` (whole records),
// on `s` with `codes`: the race's spread goes into `spread`, its two sort files, in
// order, to `write` (relative name, bytes).
void ScoreRace(PredictionFormState& s, const CodeTable& codes, std::string_view key, std::string_view runners,
               std::string& spread, const std::function<void(std::string, std::string)>& write);

// Sets Reliability(h, 0..4) from the track code and the five sample counts of entry
// 0 of `record`. Reliability must have an element h.
void GradeReliability(PredictionFormState& state, const RaceRunnerRecord& record, std::size_t h);

// The per-horse lines of the race's score file: for h = 1..RunnerCount the RaceKey,
// h, Score(h), BaseScore(h) and Bonus(h).
std::string raceScoreRunnerLines(const PredictionFormState& state, std::string_view raceKey);

} // namespace tq
