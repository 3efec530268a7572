/*
 * Drives RunRaceWriters with eleven recording writers and with its default writers. The recording
 * writers note their slot and the state's CurrentRaceId through the global calls pointer, which
 * shows their order, that the race id comes from the race's runner file, and that a throwing
 * writer adds one failure while the rest still run. Races whose runner file yields no id run no
 * writer and are counted instead. The last tests check the files the standard writers leave after
 * the run flushes, and the helpers that format horse numbers and split race ids.
 */
#include "predict/race_writers.h"

#include <gtest/gtest.h>

#include "common/keys.h"
#include "predict/day_statistics.h"
#include "predict/race_runner_record.h"
#include "support/race_state.h"
#include "support/test_support.h"
#include "week/weekly_run.h"

namespace tq {
namespace {

using test::TempDir;

constexpr const char* kRaceA = "2024052505030801";
constexpr const char* kRaceB = "2024052505030802";

// Writes a race's runner file from records given as RaceIds ("" = a record whose
// entry 0 was never filled).
void writeRunnerFile(const TempDir& dir, const std::string& raceKey, const std::vector<std::string>& ids) {
    std::string bytes;
    // An empty id gives a record never filled, all zero bytes but its line end.
    for (const auto& id : ids) bytes += id.empty() ? RaceRunnerRecord().bytes() : test::runnerRecordOf(id);
    test::writeBytes(dir / *raceRunnerFileName(raceKey), bytes);
}

struct Call {
    std::size_t slot;
    std::string raceId;
};
// The slots hold functions that take only the run, so the recorders reach the test's list through
// this pointer, set before the calls and cleared after.
std::vector<Call>* calls = nullptr;

template <std::size_t N>
void record(WeeklyRun& run) {
    calls->push_back({N, run.state.CurrentRaceId});
}
template <std::size_t N>
void recordAndThrow(WeeklyRun& run) {
    // Recording before throwing lets slot 3 show up in the order even though it fails.
    record<N>(run);
    throw std::runtime_error("disk full");
}

TEST(RaceWriters, WritersRunInOrderWithTheRaceIdentityAndAThrowingWriterEndsOnlyItself) {
    TempDir dir;
    PredictionFormState state;
    RecordingStageHost host;
    WeeklyRun run(dir.path(), host, state, Settings{}, test::kStageThreads);
    // RaceKeys is 1-based; index 0 is never used, and the third key has no runner file.
    state.RaceKeys = {"", raceKeyOfRaceId(kRaceA), raceKeyOfRaceId(kRaceB), "202405250599"};
    state.RaceCount = 3;
    // Race A: its highest-numbered runner was never filled; runner 2 holds the id.
    writeRunnerFile(dir, state.RaceKeys[1], {"", kRaceA, ""});
    // Race B: a runner file without records.
    writeRunnerFile(dir, state.RaceKeys[2], {});
    // Race 3 has no runner file at all.

    const std::array<RaceStepSlot, 11> writers = {{
        {"w1", record<1>}, {"w2", record<2>}, {"w3", recordAndThrow<3>}, {"w4", record<4>}, {"w5", record<5>},
        {"w6", record<6>}, {"w7", record<7>}, {"w8", record<8>}, {"w9", record<9>}, {"w10", record<10>},
        {"w11", record<11>},
    }};
    std::vector<Call> seen;
    calls = &seen;

    state.CurrentRace = 1;
    RunRaceWriters(run, writers);
    std::vector<std::size_t> order;
    for (const Call& c : seen) {
        order.push_back(c.slot);
        EXPECT_EQ(c.raceId, kRaceA);
    }
    EXPECT_EQ(order, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    ASSERT_EQ(run.counters.failures.size(), 1u);
    // A failure reads "<slot name>: <race id>: <message>".
    EXPECT_EQ(run.counters.failures[0], std::string("w3: ") + kRaceA + ": disk full");

    // Races without identity: no writer runs, the earlier race's id is not kept, and
    // each race is counted.
    for (std::int32_t race : {2, 3}) {
        seen.clear();
        state.CurrentRace = race;
        RunRaceWriters(run, writers);
        EXPECT_TRUE(seen.empty());
        // CurrentRaceId is cleared for such a race, so race A's id does not carry over.
        EXPECT_EQ(state.CurrentRaceId, "");
    }
    EXPECT_EQ(run.counters.racesWithoutRaceId, 2u);
    EXPECT_EQ(run.counters.failures.size(), 1u);
    calls = nullptr;

    // The day statistics skip such a race too.
    ASSERT_TRUE(ensureFolder(dir / "TEKICHU"));
    // With results mode on, the day statistics would write into TEKICHU; the folder stays empty
    // and no failure is added.
    state.ResultsMode = 1;
    UpdateDayStatistics(run);
    EXPECT_TRUE(fs::is_empty(dir / "TEKICHU"));
    EXPECT_EQ(run.counters.failures.size(), 1u);
}

TEST(RaceWriters, TheStandardTableAddsTheReportsAndSpeedIndexToTheRunsFiles) {
    TempDir dir;
    for (const char* folder :
         {"TANFUKU", "TANFUKU2", "TANSHO", "SOKUDO", "SHUTSUBAHYO", "TEKICHU", "plover_notes_yosou", "plover_notes_wp"})
        ASSERT_TRUE(ensureFolder(dir / folder));
    PredictionFormState state;
    RecordingStageHost host;
    WeeklyRun run(dir.path(), host, state, Settings{}, test::kStageThreads);
    test::loadCourseNames(dir, state);
    state.RaceKeys = {"", raceKeyOfRaceId(kRaceA)};
    state.RaceCount = 1;
    state.CurrentRace = 1;
    state.RaceInfo.assign(2, {});
    writeRunnerFile(dir, state.RaceKeys[1], {kRaceA, kRaceA});
    // Horse " 2" scores 58.0 and horse " 1" scores 61.5.
    test::fillRunners(state, {{" 2", 58.0f}, {" 1", 61.5f}});

    RunRaceWriters(run);
    // Held by the run until its end.
    EXPECT_FALSE(fileExists(dir / "TANFUKU\\20240525050308tnfk.csv"));
    EXPECT_FALSE(fileExists(dir / "SOKUDO\\HR20240525.csv"));
    run.flushFiles();
    const auto failures = test::failuresBesidesFormationBets(run.counters.failures);
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_TRUE(fileExists(dir / "TANFUKU\\20240525050308tnfk.csv"));
    EXPECT_TRUE(fileExists(dir / "TANFUKU2\\20240525050308tnfk2.csv"));
    EXPECT_TRUE(fileExists(dir / "SHUTSUBAHYO\\20240525050308mmk.txt"));
    EXPECT_TRUE(fileExists(dir / "TEKICHU\\20240525050308lup.txt"));
    // Each score is written times 1000 as a whole number, each followed by its horse number in two
    // digits: 58.0 with " 2" gives "58000,02".
    EXPECT_EQ(test::readBytes(dir / "SOKUDO\\HR20240525.csv"), std::string(kRaceA) + ",58000,02,61500,01\r\n");
}

TEST(RaceWriters, NumberHelpers) {
    struct Case {
        const char* text;
        std::optional<std::string> twoDigits;  // nullopt: not a number, the writer fails
    };
    const Case cases[] = {
        {" 1", "01"}, {"1", "01"}, {"12", "12"}, {"10", "10"}, {" 0", "00"}, {"", std::nullopt},
        {"  ", std::nullopt}, {"**", std::nullopt}, {"1a", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.twoDigits) {
            // Leading spaces count as blank digits, so " 1" and "1" both give "01", and "10" stays
            // "10".
            EXPECT_EQ(twoDigitsPlus100(c.text), *c.twoDigits) << c.text;
        } else {
            EXPECT_THROW(twoDigitsPlus100(c.text), WriterError) << c.text;
        }
    }
    // The id splits as year 2024, date 0525, course 05, meeting 03, day 08, race 11; meeting and
    // day lose their leading zero.
    const RaceIdParts p = raceIdParts("2024052505030811");
    EXPECT_EQ(p.month, "05");
    EXPECT_EQ(p.meeting, "3");
    EXPECT_EQ(p.dayNumber, "8");
    EXPECT_EQ(p.raceNumber, "11");
    EXPECT_EQ(raceIdParts("2024052505101211").meeting, "10");
    EXPECT_THROW(raceIdParts("20240525050308"), WriterError);
    // A 14-character id and an id with a letter among its digits both throw.
    EXPECT_THROW(raceIdParts("2024052505030a11"), WriterError);
}

} // namespace
} // namespace tq
