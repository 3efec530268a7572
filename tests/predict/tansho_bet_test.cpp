#include "predict/tansho_bet.h"

#include <gtest/gtest.h>

#include "predict/combination_text.h"
#include "predict/race_fixture.h"
#include "predict/race_writers.h"

namespace tq {
namespace {

using test::RaceFixture;
using Strings = std::vector<std::string>;

// The RaceId the run settles for a RaceKey (meeting 1, day 2).
std::string raceIdOf(const std::string& key) { return key.substr(0, 10) + "0102" + key.substr(10, 2); }

// The race's state after scoring, its identity settled: `ranked` lists the horse
// numbers from rank 1 down; the last runner handled is one of race `runnerKey`.
void rankedRace(RaceFixture& f, const std::string& key, const std::vector<std::size_t>& ranked,
                std::string runnerKey = {}) {
    f.state.CurrentRaceId = raceIdOf(key);
    f.state.CurrentRunner =
        test::runnerRecord(runnerKey.empty() ? key : runnerKey, ranked.size(), test::RunnerValues{});
    f.state.RunnerCount = static_cast<std::int32_t>(ranked.size());
    for (std::size_t k = 1; k <= ranked.size(); ++k) f.state.PredRank[ranked[k - 1]] = rightAlign2(static_cast<long long>(k));
}

TEST(WriteTanshoBetCsv, RankOneThenRankTwo) {
    RaceFixture f;
    rankedRace(f, f.raceKey, {7, 3, 1, 2, 4, 5, 6, 8});
    WriteTanshoBetCsv(f.run);
    EXPECT_EQ(f.lines(f.betFile("TANSHO")), (Strings{"20250105,05,11,01,07,100", "20250105,05,11,01,03,100"}));
    EXPECT_EQ(f.state.LastKeyTansho, f.raceKey);
    EXPECT_TRUE(f.run.counters.failures.empty());
}

TEST(WriteTanshoBetCsv, SameRaceTwiceWritesOnce) {
    RaceFixture f;
    rankedRace(f, f.raceKey, {1, 2});
    WriteTanshoBetCsv(f.run);
    ASSERT_TRUE(fileExists(f.betFile("TANSHO")));
    fs::remove(f.betFile("TANSHO"));
    // The same race handed over again writes nothing.
    WriteTanshoBetCsv(f.run);
    EXPECT_FALSE(fileExists(f.betFile("TANSHO")));

    f.setRace("202501050512");
    rankedRace(f, f.raceKey, {1});  // a race of one runner
    WriteTanshoBetCsv(f.run);
    EXPECT_EQ(f.lines(f.betFile("TANSHO")), (Strings{"20250105,05,12,01,01,100"}));
}

// The file is named from the race the run settled, whatever race the last runner
// handled was filed under (a runner with an empty or stale entry).
TEST(WriteTanshoBetCsv, FollowsTheSettledRaceNotTheLastRunner) {
    for (const std::string runnerKey : {"202412280601", "000000000000"}) {
        SCOPED_TRACE(runnerKey);
        RaceFixture f;
        rankedRace(f, f.raceKey, {2, 1}, runnerKey);
        WriteTanshoBetCsv(f.run);
        EXPECT_EQ(f.lines(f.betFile("TANSHO")), (Strings{"20250105,05,11,01,02,100", "20250105,05,11,01,01,100"}));
        EXPECT_EQ(f.state.LastKeyTansho, f.raceKey);
    }
    RaceFixture f;  // no settled identity: the writer fails rather than guess
    rankedRace(f, f.raceKey, {1});
    f.state.CurrentRaceId.clear();
    EXPECT_THROW(WriteTanshoBetCsv(f.run), WriterError);
}

} // namespace
} // namespace tq
