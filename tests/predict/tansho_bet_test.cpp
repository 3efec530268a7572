#include "predict/tansho_bet.h"

#include <gtest/gtest.h>

#include "predict/combination_text.h"
#include "predict/race_fixture.h"

namespace tq {
namespace {

using test::RaceFixture;
using Strings = std::vector<std::string>;

// The race's state after scoring: `ranked` lists the horse numbers from rank 1 down.
void rankedRace(RaceFixture& f, const std::string& key, const std::vector<std::size_t>& ranked) {
    f.state.CurrentRunner = test::runnerRecord(key, ranked.size(), test::RunnerValues{});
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
    // The next race could not be read: CurrentRunner still holds the race written last.
    WriteTanshoBetCsv(f.run);
    EXPECT_FALSE(fileExists(f.betFile("TANSHO")));

    f.setRace("202501050512");
    rankedRace(f, f.raceKey, {1});  // a race of one runner
    WriteTanshoBetCsv(f.run);
    EXPECT_EQ(f.lines(f.betFile("TANSHO")), (Strings{"20250105,05,12,01,01,100"}));
}

TEST(WriteTanshoBetCsv, RunnerWithoutARaceNamesNoFile) {
    RaceFixture f;
    f.state.RunnerCount = 1;
    f.state.PredRank[1] = " 1";
    // CurrentRunner as first made: its race fields are zero bytes.
    WriteTanshoBetCsv(f.run);
    EXPECT_TRUE(fs::is_empty(f.dir / "TANSHO"));
    EXPECT_TRUE(f.run.counters.failures.empty());
}

} // namespace
} // namespace tq
