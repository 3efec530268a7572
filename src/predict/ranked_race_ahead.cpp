#include "predict/ranked_race_ahead.h"

#include <algorithm>
#include <exception>

#include "common/keys.h"
#include "predict/pair_trio_ranking.h"
#include "predict/race_step.h"
#include "predict/scoring.h"

namespace tq {

std::unique_ptr<RankedRaceAhead> RankRaceAhead(const WeeklyRun& run, std::size_t race, std::string_view runners,
                                               std::unique_ptr<RankedRaceAhead> reuse) {
    try {
        const std::string& key = run.state.RaceKeys.at(race);
        if (!isRaceKey(key)) return nullptr;
        // The steps set every table they read before reading it (the fixed per-horse
        // tables for this race's horses), so what an earlier race left does not matter.
        std::unique_ptr<RankedRaceAhead> ahead = reuse ? std::move(reuse) : std::make_unique<RankedRaceAhead>();
        ahead->race = static_cast<std::int32_t>(race);
        ahead->scoreFiles.clear();
        ahead->pairAndTrioFiles.clear();
        PredictionFormState& t = ahead->tables;
        ScoreRace(t, run.codes(), key, runners, ahead->spread, [&](std::string name, std::string bytes) {
            ahead->scoreFiles.emplace_back(std::move(name), std::move(bytes));
        });
        ahead->scoreLines = RankPairsAndTrios(
            t, key, run.venueForFileName(key.substr(8, 2)),
            [&](std::string name, std::string bytes) {
                ahead->pairAndTrioFiles.emplace_back(std::move(name), std::move(bytes));
            },
            [&] {
                ahead->pairListAtProgress.assign(t.PairList.begin(), t.PairList.end());
                ahead->trioListAtProgress.assign(t.TrioList.begin(), t.TrioList.end());
                ahead->trioListTextAtProgress.assign(t.TrioListText.begin(), t.TrioListText.end());
                ahead->trioScoreAtProgress.assign(t.TrioScore.begin(), t.TrioScore.end());
                ahead->trioBaseSumAtProgress.assign(t.TrioBaseSum.begin(), t.TrioBaseSum.end());
                ahead->trioBonusSumAtProgress.assign(t.TrioBonusSum.begin(), t.TrioBonusSum.end());
            });
        return ahead;
    } catch (...) {
        return nullptr;
    }
}

namespace {
RankedRaceAhead* rankedAheadOfCurrentRace(WeeklyRun& run) {
    RankedRaceAhead* ahead = run.rankedAhead.get();
    return ahead && ahead->race == run.state.CurrentRace ? ahead : nullptr;
}
} // namespace

bool TakeScoresRankedAhead(WeeklyRun& run) {
    RankedRaceAhead* ahead = rankedAheadOfCurrentRace(run);
    if (!ahead) return false;
    PredictionFormState& s = run.state;
    PredictionFormState& t = ahead->tables;
    s.RunnerCount = t.RunnerCount;
    // Swapped rather than moved: the tables the state let go are freed with `ahead`.
    s.BracketNo.swap(t.BracketNo);
    s.HorseName.swap(t.HorseName);
    s.WeightCarried.swap(t.WeightCarried);
    s.JockeyName.swap(t.JockeyName);
    s.TrainerName.swap(t.TrainerName);
    s.SexMark.swap(t.SexMark);
    s.Age.swap(t.Age);
    s.EstTime.swap(t.EstTime);
    s.EstLast3F.swap(t.EstLast3F);
    s.ActualTime.swap(t.ActualTime);
    s.ActualLast3F.swap(t.ActualLast3F);
    s.BaseScore.swap(t.BaseScore);
    s.Bonus.swap(t.Bonus);
    s.Score.swap(t.Score);
    s.ActualSpeed.swap(t.ActualSpeed);
    s.Reliability.swap(t.Reliability);
    s.SortScores.swap(t.SortScores);
    s.RankedHorses.swap(t.RankedHorses);
    const auto n = static_cast<std::size_t>(std::max<std::int32_t>(t.RunnerCount, 0));
    if (n > 0) s.CurrentRunner = std::move(t.CurrentRunner);
    // The fixed per-horse tables take this race's horses only; the entries above them
    // keep what earlier races left.
    for (std::size_t h = 1; h <= std::min(n, kMaxHorseNumber); ++h) {
        s.PredRank[h] = std::move(t.PredRank[h]);
        s.ArrivalOrder[h] = std::move(t.ArrivalOrder[h]);
        s.WinPopularity[h] = std::move(t.WinPopularity[h]);
        s.PlacingTop5[h] = std::move(t.PlacingTop5[h]);
    }
    const auto i = static_cast<std::size_t>(s.CurrentRace);
    if (i < s.RaceInfo.size()) s.RaceInfo[i][10] = std::move(ahead->spread);
    // The pair and trio tables are the next step's to give: nothing reads them before.
    s.PairCount = 0;
    s.TrioCount = 0;
    for (auto& [name, bytes] : ahead->scoreFiles) run.writeOutput("scores", name, std::move(bytes));
    return true;
}

bool TakePairsAndTriosRankedAhead(WeeklyRun& run, std::string& scoreLines) {
    RankedRaceAhead* ahead = rankedAheadOfCurrentRace(run);
    if (!ahead) return false;
    ahead->race = 0;
    PredictionFormState& s = run.state;
    PredictionFormState& t = ahead->tables;
    auto write = [&](std::pair<std::string, std::string>& file) {
        run.writeOutput("pairs and trios", file.first, std::move(file.second));
    };
    // What the state holds when the progress text is shown: the ranked pairs, and the
    // trio tables as the scoring step leaves them.
    s.PairList.swap(ahead->pairListAtProgress);
    s.PairListText.swap(t.PairListText);
    s.PairScore.swap(t.PairScore);
    s.PairBaseSum.swap(t.PairBaseSum);
    s.PairBonusSum.swap(t.PairBonusSum);
    s.PairCount = t.PairCount;
    s.TrioList.swap(ahead->trioListAtProgress);
    s.TrioListText.swap(ahead->trioListTextAtProgress);
    s.TrioScore.swap(ahead->trioScoreAtProgress);
    s.TrioBaseSum.swap(ahead->trioBaseSumAtProgress);
    s.TrioBonusSum.swap(ahead->trioBonusSumAtProgress);
    auto& files = ahead->pairAndTrioFiles;
    if (!files.empty()) write(files.front());
    ShowRaceProgress(run);
    s.PairList.swap(t.PairList);
    s.TrioList.swap(t.TrioList);
    s.TrioListText.swap(t.TrioListText);
    s.TrioScore.swap(t.TrioScore);
    s.TrioBaseSum.swap(t.TrioBaseSum);
    s.TrioBonusSum.swap(t.TrioBonusSum);
    s.TrioCount = t.TrioCount;
    // A race without trios leaves the last trio put in order as it was.
    if (t.TrioCount > 0) {
        s.TrioA = std::move(t.TrioA);
        s.TrioB = std::move(t.TrioB);
        s.TrioC = std::move(t.TrioC);
    }
    for (std::size_t k = 1; k < files.size(); ++k) write(files[k]);
    scoreLines = std::move(ahead->scoreLines);
    return true;
}

} // namespace tq
