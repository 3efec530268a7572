#pragma once
// A race's scores and its pair and trio rankings made ahead of its pass 2, on another
// thread, while the run handles the races before it. They depend on nothing but the
// race's runner file, its RaceKey and the code table, so they can be made as soon as
// the race's runner file is filled; everything that races share (the day counters,
// the day's and date's files, the progress text) stays with the run's thread. The
// scoring and the pair and trio steps take what was made for the race they handle in
// place of computing it: they give the window's state the same tables and hand the
// writers the same files, in the same order, with the progress text at the same point.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "predict/prediction_state.h"

namespace tq {

struct WeeklyRun;

struct RankedRaceAhead {
    std::int32_t race = 0;  // 0 once the steps took it
    // The tables the two steps leave, made in a state of their own.
    PredictionFormState tables;
    std::string spread;  // RaceInfo column 10
    // The files of each step, in the order the step writes them (relative name, bytes).
    std::vector<std::pair<std::string, std::string>> scoreFiles;
    std::vector<std::pair<std::string, std::string>> pairAndTrioFiles;
    // The ranked pair list and the (empty) trio tables as they stand when the progress
    // text is shown, after the first of the pair and trio files.
    std::vector<std::optional<std::string>> pairListAtProgress;
    std::vector<std::optional<std::string>> trioListAtProgress;
    std::vector<std::string> trioListTextAtProgress;
    std::vector<std::optional<float>> trioScoreAtProgress;
    std::vector<std::optional<float>> trioBaseSumAtProgress;
    std::vector<std::optional<float>> trioBonusSumAtProgress;
    // The lines the race adds to its score file.
    std::string scoreLines;
};

// Race `race` of the list ranked from `runners`, the bytes the run will hold as its
// runner file. Reads only what the run's set-up left (the race keys, the code table),
// so it may run on any thread once the set-up is done. nullptr when the race's key is
// not one of 12 digits or anything fails: the steps then compute the race themselves,
// failures included, as without it. `reuse`, when given, is one taken before, whose
// room is used again rather than allocated anew.
std::unique_ptr<RankedRaceAhead> RankRaceAhead(const WeeklyRun& run, std::size_t race, std::string_view runners,
                                               std::unique_ptr<RankedRaceAhead> reuse = nullptr);

// What ScoreAndRankRunners does, from run.rankedAhead, when it holds the race being
// handled (state.CurrentRace); false, doing nothing, otherwise.
bool TakeScoresRankedAhead(WeeklyRun& run);

// What RankPairsAndTrios does but add to the score file, from run.rankedAhead, when it
// holds the race being handled; `scoreLines` gets the lines to add. False, doing
// nothing, otherwise.
bool TakePairsAndTriosRankedAhead(WeeklyRun& run, std::string& scoreLines);

} // namespace tq
