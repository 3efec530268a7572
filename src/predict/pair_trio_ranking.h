#pragma once
// Pair and trio rankings of one race of the weekly run. Every unordered pair and
// trio of the race's horse numbers gets the sum of its horses' scores; the lists are
// ranked from the highest sum down with the paired quicksort (equal sums end where
// it leaves them), and position k of a ranked list is bet slot k.
//
// Each list is kept twice in the window's state: the text copy (PairListText,
// TrioListText) with ascending horse numbers, and the list proper (PairList,
// TrioList) rewritten so that the horses stand in order of score.
//
// Files of the race, each written once per race:
//   KAIME\<RaceKey>.dat                the runner lines of the scoring step, then one
//                                      line per pair and per trio in generation order
//                                      (added to what the file holds);
//   KAIME\<RaceKey>UMARENSORT.dat      ranked pairs, ascending numbers;
//   KAIME\<RaceKey>UMATANSORT.dat      ranked pairs, higher-scored horse first;
//   KAIME\<RaceKey>SANRENSORT.dat      ranked trios, ascending numbers;
//   KAIME\<RaceKey>SANRENTANSORT.dat   ranked trios, horses in score order;
//   bet tickets (bet_ticket_csv.h) from the top slots:
//     UMAREN\ quinella "04", slots 1-7     WIDE\ wide "05", slots 1-3
//     UMATAN\ exacta "06", slots 1-7, each pair then reversed
//     SANRENPUKU\ trio "07", slots 1-10
//     SANRENTAN\ trifecta "08", slots 1-10, each trio in its six orders.
// A race with fewer combinations than a bet file's slots writes only the slots that
// exist.
#include <cstddef>
#include <functional>
#include <string>

#include "predict/prediction_state.h"

namespace tq {

struct WeeklyRun;

// The step of the weekly run for race run.state.CurrentRace, after the scoring step.
// Shows the race's progress text (ShowRaceProgress) once the ranked pair list is
// written, before the first bet file.
void RankPairsAndTrios(WeeklyRun& run);

// What the step does for race `key` at racecourse `venue` (as file names give it) on
// `s`, the scoring step's tables in it: hands the race's files but its score file, in
// order, to `write` (relative name, bytes), calls `progress` where the step shows its
// progress text, and returns the lines it adds to the score file.
std::string RankPairsAndTrios(PredictionFormState& s, const std::string& key, const std::string& venue,
                              const std::function<void(std::string, std::string)>& write,
                              const std::function<void()>& progress);

// Sets TrioA, TrioB and TrioC to the horse numbers of TrioList(position), highest
// score first; equal scores keep the order they had. Throws std::out_of_range when
// the position holds no trio.
void OrderTrioByScore(PredictionFormState& state, std::size_t position);

} // namespace tq
