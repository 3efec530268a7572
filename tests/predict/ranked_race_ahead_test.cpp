/*
 * Checks that ranking a race ahead with RankRaceAhead and letting ScoreAndRankRunners and
 * RankPairsAndTrios take that ranking leaves the same result as computing the race in those steps.
 * Each case builds two HandledRace objects, one per way, and compares the state's tables, the
 * files written, the failures, the progress texts and the pair and trio state seen when the
 * progress text came. An earlier 18-runner race runs first, so leftover tables from it would show
 * as differences. The last test checks that a ranking is taken only by the race it was made for.
 */
#include "predict/ranked_race_ahead.h"

#include <gtest/gtest.h>

#include <functional>

#include "predict/pair_trio_ranking.h"
#include "predict/race_fixture.h"
#include "predict/scoring.h"

namespace tq {
namespace {

using test::RaceFixture;
using test::RunnerValues;
using Runners = std::vector<std::optional<RunnerValues>>;

// A host that notes what the state holds when the progress text arrives.
struct WatchingHost : RecordingStageHost {
    std::function<void()> onStatus;
    void status(std::string_view control, std::string_view text) override {
        RecordingStageHost::status(control, text);
        if (onStatus) onStatus();
    }
};

// The tables a race's scoring and ranking leave in the state, side by side.
std::vector<std::string> tablesOf(const PredictionFormState& s) {
    // The counts, the concatenated trio strings, the current runner's bytes and RaceInfo[1][10]
    // come first, then each table after a "--" divider.
    std::vector<std::string> out = {std::to_string(s.RunnerCount), std::to_string(s.PairCount),
                                    std::to_string(s.TrioCount), s.TrioA + s.TrioB + s.TrioC,
                                    s.CurrentRunner.bytes(), s.RaceInfo[1][10]};
    // The tables differ in element type, so if constexpr picks how each element becomes a string;
    // any other type is taken as five strings and joined.
    auto add = [&](const auto& table) {
        out.push_back("--");
        for (const auto& v : table) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>) out.push_back(v);
            else if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::optional<std::string>>)
                out.push_back(v.value_or("(none)"));
            else if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::optional<float>>)
                out.push_back(v ? std::to_string(*v) : "(none)");
            else out.push_back(v[0] + v[1] + v[2] + v[3] + v[4]);
        }
    };
    add(s.BracketNo);
    add(s.HorseName);
    add(s.WeightCarried);
    add(s.JockeyName);
    add(s.TrainerName);
    add(s.SexMark);
    add(s.Age);
    add(s.EstTime);
    add(s.EstLast3F);
    add(s.ActualTime);
    add(s.ActualLast3F);
    add(s.BaseScore);
    add(s.Bonus);
    add(s.Score);
    add(s.ActualSpeed);
    add(s.Reliability);
    add(s.SortScores);
    add(s.RankedHorses);
    add(s.PredRank);
    add(s.ArrivalOrder);
    add(s.WinPopularity);
    add(s.PlacingTop5);
    add(s.PairList);
    add(s.PairListText);
    add(s.PairScore);
    add(s.PairBaseSum);
    add(s.PairBonusSum);
    add(s.TrioList);
    add(s.TrioListText);
    add(s.TrioScore);
    add(s.TrioBaseSum);
    add(s.TrioBonusSum);
    return out;
}

// One race handled by the scoring and the pair and trio steps, the ranking made ahead
// or not, after an earlier race of 18 runners left its tables in the state.
struct HandledRace {
    RaceFixture f;
    WatchingHost host;
    WeeklyRun run{f.dir.path(), host, f.state, Settings{}, test::kStageThreads};
    std::vector<std::string> atProgress;  // the pair list and the trio count then

    HandledRace(const Runners& runners, bool ahead, bool withoutWideFolder) {
        Runners earlier;
        // Scores 50 + h % 7 give 51 to 56 and 50 in turn, so the earlier race has ties and fills
        // every table.
        for (int h = 1; h <= 18; ++h) earlier.emplace_back(test::withScore(50.0f + static_cast<float>(h % 7)));
        // The snapshot is cleared at each status, so only the one taken at the last progress text
        // is kept.
        host.onStatus = [&] {
            atProgress.clear();
            for (const auto& pair : f.state.PairList) atProgress.push_back(pair.value_or("(none)"));
            atProgress.push_back(std::to_string(f.state.TrioCount) + "/" + std::to_string(f.state.TrioList.size()));
        };
        f.writeRunners(earlier);
        if (ahead) run.rankedAhead = RankRaceAhead(run, 1, test::readBytes(f.dir / ("RACE\\" + f.raceKey + ".dat")));
        ScoreAndRankRunners(run);
        RankPairsAndTrios(run);
        // Its room, holding the tables the state let go, serves the next race.
        std::unique_ptr<RankedRaceAhead> used = std::move(run.rankedAhead);

        f.setRace("202501050512");
        f.writeRunners(runners);
        if (withoutWideFolder) fs::remove_all(f.dir / "WIDE");
        if (ahead) {
            // The room taken from the earlier race is handed back so its tables are reused for
            // this one.
            run.rankedAhead = RankRaceAhead(run, 1, test::readBytes(f.dir / ("RACE\\" + f.raceKey + ".dat")),
                                            std::move(used));
            EXPECT_NE(run.rankedAhead, nullptr);
        }
        ScoreAndRankRunners(run);
        RankPairsAndTrios(run);
        if (ahead && run.rankedAhead) {
            // A race of 0 shows that the steps took the ranking rather than computing it again.
            EXPECT_EQ(run.rankedAhead->race, 0) << "the steps took the ranking";
        }
        EXPECT_TRUE(run.files.flush().empty());
    }
};

TEST(RankedRaceAhead, TheStepsTakingItLeaveWhatComputingTheRaceLeaves) {
    auto scores = [](std::initializer_list<float> values) {
        Runners out;
        for (float v : values) out.emplace_back(test::withScore(v));
        return out;
    };
    Runners mixed;
    for (int h = 1; h <= 18; ++h) {
        // Horses 5, 10 and 15 are left unfilled; the others score 55 + (h × 7) % 11, e.g. 62 for
        // horse 1 and 58 for horse 2, with 1.5 added for every third horse.
        if (h % 5 == 0) {
            mixed.emplace_back(std::nullopt);  // never filled
            continue;
        }
        RunnerValues v = test::withScore(55.0f + static_cast<float>((h * 7) % 11));
        v.adjustment = h % 3 == 0 ? 1.5f : 0.0f;
        v.order = std::to_string(10 + h);
        mixed.emplace_back(v);
    }
    struct Case {
        const char* what;
        Runners runners;
        bool withoutWideFolder;
    };
    // Removing WIDE makes the wide bet file impossible to write, so both ways must record the same
    // failure.
    const Case cases[] = {
        {"no runner", {}, false},
        {"one runner", scores({60.0f}), false},
        {"ties", scores({60.0f, 62.5f, 61.0f, 59.5f, 62.5f}), false},
        {"eighteen, some never filled", mixed, false},
        {"a bet file that cannot be written", scores({60.0f, 61.0f, 62.0f, 58.0f}), true},
    };
    for (const Case& c : cases) {
        HandledRace computed(c.runners, false, c.withoutWideFolder);
        HandledRace ahead(c.runners, true, c.withoutWideFolder);
        EXPECT_EQ(tablesOf(ahead.f.state), tablesOf(computed.f.state)) << c.what;
        EXPECT_EQ(test::filesBesidesStore(ahead.f.dir.path()), test::filesBesidesStore(computed.f.dir.path()))
            << c.what;
        EXPECT_EQ(ahead.run.counters.failures, computed.run.counters.failures) << c.what;
        EXPECT_EQ(ahead.host.statuses("Text5"), computed.host.statuses("Text5")) << c.what;
        EXPECT_EQ(ahead.atProgress, computed.atProgress) << c.what;
    }
}

TEST(RankedRaceAhead, IsTakenOnlyByTheRaceItWasMadeFor) {
    RaceFixture f;
    f.writeScores({60.0f, 62.0f, 61.0f});
    const std::string runners = test::readBytes(f.dir / ("RACE\\" + f.raceKey + ".dat"));
    f.run.rankedAhead = RankRaceAhead(f.run, 1, runners);
    ASSERT_NE(f.run.rankedAhead, nullptr);
    f.state.CurrentRace = 2;
    // The ranking was made for race 1, so with race 2 current neither step takes it and it stays
    // marked for race 1.
    EXPECT_FALSE(TakeScoresRankedAhead(f.run));
    std::string scoreLines;
    EXPECT_FALSE(TakePairsAndTriosRankedAhead(f.run, scoreLines));
    EXPECT_EQ(f.run.rankedAhead->race, 1);

    // A race whose key is not one of 12 digits is left to the steps, which tell why.
    f.setRace("2025010505xx");
    // A key ending in "xx" is not 12 digits, so no ranking is made and the steps handle that race
    // themselves.
    EXPECT_EQ(RankRaceAhead(f.run, 1, runners), nullptr);
}

} // namespace
} // namespace tq
