/*
 * Checks ScoreAndRankRunners over a RaceFixture that writes one race's runner records. The tests
 * compare the per-horse tables in PredictionFormState (indexed by horse number from 1), the
 * prediction ranks and ranked-horse list, the spread in the race row, and the comma-separated
 * SORT.dat and LUPSORT.dat files under KAIME. Further cases cover estimated times, a horse number
 * with no record, tied scores, a race with no runner file and a sort file that cannot be written.
 */
#include "predict/scoring.h"

#include <gtest/gtest.h>

#include "predict/race_fixture.h"

namespace tq {
namespace {

using test::RaceFixture;
using test::RunnerValues;
using test::sj;
using test::withScore;

TEST(ScoreAndRankRunners, FillsTheRunnerTablesAndWritesBothSortFiles) {
    RaceFixture f;
    RunnerValues first = withScore(60.0f);
    // In the sort files a full-width name is cut to nine characters and a shorter ASCII name is
    // padded to nine ("Horse    ").
    first.name = sj("アイウエオカキクケコサ");  // 11 characters; the sort files keep 9
    first.jockey = sj("ルメール");
    first.trainer = sj("国枝栄");
    RunnerValues second = withScore(61.0f);
    second.sex = "2";
    second.age = "12";
    second.jockey = "Moreira";
    second.trainer = "Yahagi";
    second.order = "12";
    second.placing = "06";
    second.popularity = "10";
    second.time = "0000";
    f.writeRunners({first, second});

    ScoreAndRankRunners(f.run);
    const PredictionFormState& s = f.state;
    EXPECT_TRUE(f.run.counters.failures.empty());
    ASSERT_EQ(s.RunnerCount, 2);
    EXPECT_EQ(s.Score[1], 60.0f);
    EXPECT_EQ(s.BaseScore[2], 61.0f);
    EXPECT_EQ(s.Bonus[2], 0.0f);
    EXPECT_EQ(s.ActualSpeed[1], 59.0f);
    EXPECT_EQ(s.ActualTime[1], "1.34.5 ");
    EXPECT_EQ(s.ActualTime[2], "    ");
    EXPECT_EQ(s.ActualLast3F[1], "34.5 ");
    EXPECT_EQ(s.WeightCarried[1], "57.0");
    EXPECT_EQ(s.SexMark[1], sj("牡"));
    EXPECT_EQ(s.SexMark[2], sj("牝"));
    EXPECT_EQ(s.ArrivalOrder[1], " 1");
    EXPECT_EQ(s.ArrivalOrder[2], "12");
    EXPECT_EQ(s.WinPopularity[2], "10");
    EXPECT_EQ(s.PlacingTop5[1], "01");
    EXPECT_EQ(s.PlacingTop5[2], "**");
    // The higher score ranks first: horse 2, with 61, gets " 1", heads RankedHorses, and its score
    // is SortScores[1].
    EXPECT_EQ(s.PredRank[1], " 2");
    EXPECT_EQ(s.PredRank[2], " 1");
    EXPECT_EQ(s.RankedHorses[1], "02");
    EXPECT_EQ(s.SortScores[1], 61.0f);
    // 30 samples: band 21 to the top for most items, 6 to 50 for the trainer on the flat.
    EXPECT_EQ(s.Reliability[1], (std::array<std::string, 5>{"B", "D", "B", "B", "B"}));
    // CurrentRunner is left with the highest horse number.
    EXPECT_EQ(s.CurrentRunner.entry(RaceRunnerRecord::EntryField::HorseNumber, 0), "02");

    const auto sort = f.lines(f.kaime("SORT.dat"));
    ASSERT_EQ(sort.size(), 2u);
    // Each line starts with the unquoted horse number followed by quoted fields; it includes the
    // first four of the five reliability grades ("B", "D", "B", "B").
    EXPECT_EQ(sort[0], sj("1,\"1\",\" 1\",\" 2\",\"牡\",\" 4\",\"アイウエオカキクケ\",\"57.0\",\"B\",\"D\",\"B\",\"B\","
                          "\"ルメール\",\"1.35.99\",\" 999\""));
    EXPECT_EQ(sort[1].rfind(sj("2,\"1\",\" 2\",\" 1\",\"牝\",\"12\",\"Horse    \",\"57.0\","), 0), 0u) << sort[1];
    const auto lup = f.lines(f.kaime("LUPSORT.dat"));
    ASSERT_EQ(lup.size(), 2u);
    EXPECT_EQ(lup[0], sj("1,\"1\",\" 1\",\" 2\",\"牡\",\" 4\",\"アイウエオカキクケ\",\"57.0\",\"ルメール\",\"国枝栄 \","
                         "\"1.35.99\",\"37.04\""));
    // LUPSORT keeps the jockey and trainer at four characters, cutting "Moreira" to "More" and
    // padding "国枝栄" with one space.
    const std::string tail = "\"57.0\",\"More\",\"Yaha\",\"" + FormatEstimatedTime("1600", 61.0f) + "\",\"37.04\"";
    EXPECT_EQ(lup[1].substr(lup[1].size() - tail.size()), tail);
}

// Traces line by line: the mile gives 1.35.99; the sprint at 60.5 gives 1.11.40; the jump's last
// 200 m is 72000 / 60, giving "12.00"; and a runner with zero speeds gets an empty time and "0.".
TEST(ScoreAndRankRunners, EstimatedTimesOfFlatJumpAndMissingSpeeds) {
    RaceFixture f;
    RunnerValues mile = withScore(60.0f);           // 1600 m at 60 km/h, closing 58.3 on the flat
    RunnerValues sprint = withScore(60.5f);
    sprint.distance = "1200";
    RunnerValues jump = withScore(60.0f);
    jump.track = "51";
    jump.closingSpeed = 60.0f;                    // last 200 m
    RunnerValues noSpeeds = withScore(0.0f);
    noSpeeds.closingSpeed = 0.0f;
    f.writeRunners({mile, sprint, jump, noSpeeds});

    ScoreAndRankRunners(f.run);
    const PredictionFormState& s = f.state;
    EXPECT_EQ(s.EstTime[1], "1.35.99");
    EXPECT_EQ(s.EstTime[2], "1.11.40");
    EXPECT_EQ(s.EstLast3F[1], "37.04");
    EXPECT_EQ(s.EstLast3F[3], "12.00");
    EXPECT_EQ(s.EstTime[4], "");
    EXPECT_EQ(s.EstLast3F[4], "0.");
    EXPECT_EQ(f.lines(f.kaime("SORT.dat")).size(), 4u);
}

// Horse 2 has no record between horses 1 and 3, so values left over from an earlier race must be
// overwritten with zero-based text. Its score 0 ranks it last, giving " 3".
TEST(ScoreAndRankRunners, RunnerNeverFilledGetsZeroNumbersAndItsLine) {
    RaceFixture f;
    // An earlier race left values at horse number 2.
    f.state.ArrivalOrder[2] = " 9";
    f.state.WinPopularity[2] = " 3";
    f.state.PlacingTop5[2] = "02";
    f.state.PredRank[2] = " 1";
    f.writeRunners({withScore(60.0f), std::nullopt, withScore(61.0f)});

    ScoreAndRankRunners(f.run);
    const PredictionFormState& s = f.state;
    EXPECT_EQ(s.ArrivalOrder[2], " 0");
    EXPECT_EQ(s.WinPopularity[2], " 0");
    EXPECT_EQ(s.PlacingTop5[2], "**");
    EXPECT_EQ(s.PredRank[2], " 3");
    EXPECT_EQ(s.Score[2], 0.0f);
    EXPECT_EQ(s.EstTime[2], "");
    EXPECT_EQ(s.EstLast3F[2], "0.");
    EXPECT_EQ(s.ActualTime[2], "    ");
    EXPECT_EQ(s.Reliability[2], (std::array<std::string, 5>{"F", "F", "F", "F", "F"}));

    // Line k belongs to horse k, and nothing unfilled reaches the files as zero bytes.
    for (const char* suffix : {"SORT.dat", "LUPSORT.dat"}) {
        const auto lines = f.lines(f.kaime(suffix));
        ASSERT_EQ(lines.size(), 3u) << suffix;
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(lines[k].substr(0, 2), std::to_string(k + 1) + ",") << suffix;
        EXPECT_EQ(lines[1].find('\0'), std::string::npos) << suffix;
        EXPECT_EQ(lines[1].rfind("2,\"1\",\" 2\",\" 3\",\"\",\" 0\",\"Seeded   \",\"  . \",", 0), 0u) << lines[1];
    }
}

// Scores 60.1, 60.1, 59.0 and 61.2 rank as 04, 02, 01, 03: the tie between horses 1 and 2 falls in
// the order the sort leaves, not by horse number.
TEST(ScoreAndRankRunners, EqualScoresTakeTheRanksTheQuicksortLeaves) {
    RaceFixture f;
    f.writeScores({60.1f, 60.1f, 59.0f, 61.2f});
    ScoreAndRankRunners(f.run);
    const PredictionFormState& s = f.state;
    const std::vector<std::string> ranked{"04", "02", "01", "03"};
    for (std::size_t k = 1; k <= 4; ++k) EXPECT_EQ(s.RankedHorses[k], ranked[k - 1]) << k;
    EXPECT_EQ(s.PredRank[4], " 1");
    EXPECT_EQ(s.PredRank[2], " 2");  // not horse 1, although it has the same score
    EXPECT_EQ(s.PredRank[1], " 3");
    EXPECT_EQ(s.PredRank[3], " 4");
}

// The spread lands in race 1's row, column 10. 62.8 against 60 gives 23; 60.9 gives 7; equal
// scores give " 0".
TEST(ScoreAndRankRunners, SpreadGoesIntoTheRaceRow) {
    RaceFixture f;
    f.writeScores({60.0f, 62.8f});  // 1.4 km/h: 23 m/min
    ScoreAndRankRunners(f.run);
    EXPECT_EQ(f.state.RaceInfo[1][10], "23");

    f.writeScores({60.0f, 60.9f});
    ScoreAndRankRunners(f.run);
    EXPECT_EQ(f.state.RaceInfo[1][10], " 7");

    f.writeScores({55.01f, 55.01f});  // a variance just below zero
    ScoreAndRankRunners(f.run);
    EXPECT_EQ(f.state.RaceInfo[1][10], " 0");

    // A race without a row of its own in the race table keeps no spread.
    f.state.RaceInfo.assign(1, {});
    ScoreAndRankRunners(f.run);
    EXPECT_EQ(f.state.RaceInfo.size(), 1u);
}

// With no runner file, RunnerCount and PairCount reset to 0, the spread becomes " 0", both sort
// files are created empty, and no race file is created.
TEST(ScoreAndRankRunners, EmptyRaceFileCreatesEmptySortFiles) {
    RaceFixture f;
    f.state.PairCount = 9;
    ScoreAndRankRunners(f.run);  // no runner file at all
    EXPECT_EQ(f.state.RunnerCount, 0);
    EXPECT_EQ(f.state.PairCount, 0);
    EXPECT_EQ(f.state.RaceInfo[1][10], " 0");
    EXPECT_EQ(test::readBytes(f.kaime("SORT.dat")), "");
    EXPECT_EQ(test::readBytes(f.kaime("LUPSORT.dat")), "");
    EXPECT_FALSE(fileExists(f.dir / ("RACE\\" + f.raceKey + ".dat")));
}

// Removing KAIME makes both sort writes fail, giving two recorded failures, the first naming
// SORT.dat; the ranks still stand.
TEST(ScoreAndRankRunners, SortFileThatCannotBeWrittenIsReportedAndTheRankingStands) {
    RaceFixture f;
    f.writeScores({60.0f, 61.0f});
    fs::remove_all(f.dir / "KAIME");
    ScoreAndRankRunners(f.run);
    EXPECT_EQ(f.state.PredRank[2], " 1");
    ASSERT_EQ(f.run.counters.failures.size(), 2u);
    EXPECT_EQ(f.run.counters.failures[0], "得点: KAIME\\" + f.raceKey + "SORT.dat を書き込めませんでした");
}

} // namespace
} // namespace tq
