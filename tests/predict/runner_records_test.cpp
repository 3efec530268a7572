/*
 * Checks that filling a race's runner file copies each runner's expanded past runs into
 * fixed-width runner records. Each test seeds a Week fixture with a race, its runners and expanded
 * run files, runs it with go(), and reads RACE\<key>.dat back one record at a time. Text fields
 * are compared at 1-based positions and values are read as little-endian floats. The tests cover
 * the newest-first order of entries, fields taken only from the newest run, where the walk back
 * through runs stops, the race's weather and going text, which horse ids open an expanded file,
 * and FillRunnerRecords handing the filled bytes to the run to write.
 */
#include "predict/runner_records.h"

#include <gtest/gtest.h>

#include "common/binary_fields.h"
#include "common/cp932.h"
#include "predict/race_runner_record.h"
#include "support/test_support.h"
#include "week/week_fixture.h"

namespace tq {
namespace {

using test::expandedRun;
using test::race;
using test::readBytes;
using test::runnerEntry;
using test::sj;
using test::Week;
using test::writeBytes;

// pastRun builds its run id from the date plus "06010211", so pastRun(0, "20250105") yields
// exactly this race's id.
constexpr const char* kRaceId = "2025010506010211";
constexpr const char* kRaceKey = "202501050611";
constexpr const char* kHorse = "2021100001";

// The race's runner file after the run, record by record.
std::vector<std::string> runnerRecords(const Week& w, const std::string& raceKey = kRaceKey) {
    // The loop drops any trailing bytes shorter than kLength, so only whole records are returned.
    const std::string bytes = readBytes(w / ("RACE\\" + raceKey + ".dat"));
    std::vector<std::string> out;
    for (std::size_t p = 0; p + RaceRunnerRecord::kLength <= bytes.size(); p += RaceRunnerRecord::kLength)
        out.push_back(bytes.substr(p, RaceRunnerRecord::kLength));
    return out;
}

// Converts the 1-based positions used throughout these tests to substr's 0-based offset; at(rec,
// 1, 8) is the first 8 bytes.
std::string at(const std::string& record, std::size_t pos, std::size_t width) { return record.substr(pos - 1, width); }

// A run `back` runs before this race (0 = this race), dated `date` (8 characters).
ExpandedRunRecord pastRun(std::size_t back, const std::string& date) {
    ExpandedRunRecord r = expandedRun(date + "06010211");
    r.set("horse_id", kHorse);
    // Writes `back` as the two-digit horse number (for example back 2 gives "02"), so each entry
    // shows which run it came from.
    r.set("horse_number", back < 10 ? "0" + std::to_string(back) : std::to_string(back % 100));
    return r;
}

// A one-race week whose runner 01 has the expanded runs `runs` (oldest first).
Week& oneRunnerWeek(Week& w, const std::vector<ExpandedRunRecord>& runs, const std::string& track = "10") {
    // The race keeps track "10" by default; the weather test changes only the expanded run's
    // track, not this one.
    test::TestRace r = race(kRaceId);
    r.track = track;
    w.races({r});
    w.runners({runnerEntry(kRaceId, "01", kHorse, "テストホース")});
    w.expanded(kHorse, runs);
    return w;
}

// Three runs are given oldest first. The newest one (e = 0) must land in entry 0, and every text
// field of run e is filled with the letter 'a' + e, so each entry's slice shows its source run.
TEST(RunnerRecords, EachRunFillsItsEntryNewestFirst) {
    // Text fields of an entry: the expanded record's field and the runner record's
    // 1-based start and width (entry e at start + e * width).
    struct Copy { const char* source; std::size_t start; std::size_t width; };
    const Copy copies[] = {
        {"bracket", 1041, 1},       {"horse_number", 1106, 2}, {"jockey_name", 1922, 8},
        {"distance", 2442, 4},      {"track", 2702, 2},         {"registered", 2832, 2},
        {"order", 2962, 2},         {"placing", 3092, 2},       {"time", 3222, 4},
        {"win_popularity", 3482, 2}, {"win_odds", 3612, 4},     {"last3f", 3872, 3},
        {"trainer_name", 4067, 8},
    };
    const std::vector<std::string> dates = {"20230102", "20240506", "20250105"};
    std::vector<ExpandedRunRecord> runs;
    for (std::size_t k = 0; k < dates.size(); ++k) {
        // e counts back from the newest run: k = 0 (20230102) gets e = 2, and k = 2 (20250105)
        // gets e = 0.
        const std::size_t e = dates.size() - 1 - k;
        ExpandedRunRecord r = pastRun(e, dates[k]);
        for (const Copy& c : copies)
            if (std::string(c.source) != "horse_number") r.set(c.source, std::string(c.width, char('a' + e)));
        r.set("weather", std::to_string(e + 1));
        r.set("turf_going", std::to_string(e + 4));
        r.set("dirt_going", std::to_string(e + 7));
        // Value i of run e is 1000 * e + i, so a float read back names both its run and its source
        // index; for example entry 1, value 31 reads 1031.
        for (std::size_t i = 0; i < ExpandedRunRecord::kValueCount; ++i) r.setValue(i, float(1000 * e + i));
        runs.push_back(r);
    }
    Week w;
    oneRunnerWeek(w, runs).go();
    const auto records = runnerRecords(w);
    ASSERT_EQ(records.size(), 1u);
    const std::string& rec = records[0];

    for (std::size_t e = 0; e < 3; ++e) {
        const std::string date = dates[2 - e];
        EXPECT_EQ(at(rec, 1 + 16 * e, 16), date + "06010211") << e;
        EXPECT_EQ(at(rec, 1236 + 10 * e, 10), kHorse) << e;
        for (const Copy& c : copies) {
            const std::string expected = std::string(c.source) == "horse_number"
                                             ? "0" + std::to_string(e)
                                             : std::string(c.width, char('a' + e));
            EXPECT_EQ(at(rec, c.start + c.width * e, c.width), expected) << c.source << " entry " << e;
        }
        // Entry e keeps weather, turf going and dirt going side by side; e = 1 gives "258".
        EXPECT_EQ(at(rec, 4736 + 3 * e, 3), std::to_string(e + 1) + std::to_string(e + 4) + std::to_string(e + 7));
        for (std::size_t j = 0; j < 24; ++j) {
            EXPECT_EQ(readFloat32LE(rec, 4976 + 96 * e + 4 * j), float(1000 * e + j)) << e << "/" << j;
            EXPECT_EQ(readFloat32LE(rec, 11696 + 96 * e + 4 * j), float(1000 * e + 31 + j)) << e << "/" << j;
        }
        // A third block of 20 floats (80 bytes per entry) holds values 93 to 112.
        for (std::size_t j = 0; j < 20; ++j)
            EXPECT_EQ(readFloat32LE(rec, 18416 + 80 * e + 4 * j), float(1000 * e + 93 + j)) << e << "/" << j;
    }
    // Entry 3 on: nothing copied.
    EXPECT_EQ(at(rec, 1 + 16 * 3, 16), std::string(16, '\0'));
    EXPECT_EQ(at(rec, 3222 + 4 * 3, 4), std::string(4, '\0'));
    EXPECT_EQ(readFloat32LE(rec, 18416 + 80 * 3 + 4 * 6), 0.0f);
    EXPECT_EQ(readFloat32LE(rec, 24016), 0.0f);
    // The horse name stays the one seeded from the runner record.
    EXPECT_EQ(cp932::decode(cp932::trimRight(at(rec, 1886, 36))), "テストホース");
}

// The older run fills every single field with 'o', while the newest run uses 'A', 'B', … in table
// order. A matching mark therefore proves the value came from the newest run.
TEST(RunnerRecords, SingleValuesComeFromTheNewestRunOnly) {
    struct Single { const char* source; std::size_t pos; std::size_t width; };
    const Single singles[] = {
        {"pedigree[1].name", 4587, 36}, {"sex", 4731, 1},           {"start_time", 4732, 4},
        {"weight_carried", 4931, 3},    {"body_weight", 4934, 3},   {"body_weight_sign", 4937, 1},
        {"body_weight_change", 4938, 3}, {"abnormality", 4941, 1},
        {"speed[7]", 4942, 7},  // jockey samples
        {"speed[9]", 4949, 7},  // trainer samples
        {"speed[10]", 4956, 7}, // sire samples
        {"speed[11]", 4963, 7}, // dam-sire samples
        {"speed[8]", 4970, 7},  // breeder samples
    };
    // 36 half-width letters and 18 full-width characters: 72 bytes, of which 70 are kept.
    const std::string breeder = std::string(36, 'B') + sj("ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲ");
    ASSERT_EQ(breeder.size(), 72u);
    ExpandedRunRecord older = pastRun(1, "20240506");
    ExpandedRunRecord newest = pastRun(0, "20250105");
    char mark = 'A';
    for (const Single& s : singles) {
        older.set(s.source, std::string(s.width, 'o'));
        newest.set(s.source, std::string(s.width, mark++));
    }
    older.set("breeder_name", std::string(72, 'o'));
    newest.set("breeder_name", breeder);
    older.set("birth_year", "2019");
    newest.set("birth_year", "2021");

    Week w;
    oneRunnerWeek(w, {older, newest}).go();
    const std::string rec = runnerRecords(w).at(0);
    mark = 'A';
    for (const Single& s : singles) EXPECT_EQ(at(rec, s.pos, s.width), std::string(s.width, mark++)) << s.source;
    EXPECT_EQ(at(rec, 4623, 70), breeder.substr(0, 70));
    // Only the newest birth year counts; the older run's 2019 would give "06".
    EXPECT_EQ(at(rec, 4729, 2), "04");  // 2025 - 2021
    EXPECT_EQ(at(rec, 4693, 36), std::string(36, '\0'));  // no dam-sire name is carried
}

// Dates are oldest first. The fill walks back from the newest run and stops at the entry limit (65
// of 80 runs) or at the first run whose date is blank, all zeros or not all digits.
TEST(RunnerRecords, TheWalkStopsAtTheOldestCarriedOrAtABadDate) {
    struct Case {
        const char* what;
        std::vector<std::string> dates;  // oldest first
        std::size_t filled;              // entries filled from entry 0
    };
    std::vector<std::string> eighty;
    // 80 dates, ten per year from 2015 to 2022, all on 0101.
    for (int k = 0; k < 80; ++k) eighty.push_back(std::to_string(2015 + k / 10) + "0101");
    const Case cases[] = {
        {"80 runs: the 65 newest", eighty, 65},
        {"newest blank", {"20240506", "        "}, 0},
        {"blank in the middle", {"20220101", "20230101", "        ", "20240506", "20250105"}, 2},
        {"dated 00000000", {"20240506", "00000000", "20250105"}, 1},
        {"a real eight-digit date passes", {"20101231", "20250105"}, 2},
        {"not a number", {"2024O506", "20250105"}, 1},
    };
    for (const Case& c : cases) {
        std::vector<ExpandedRunRecord> runs;
        // The last date gets back 0, making it the newest run.
        for (std::size_t k = 0; k < c.dates.size(); ++k) runs.push_back(pastRun(c.dates.size() - 1 - k, c.dates[k]));
        Week w;
        WeeklyRun& run = oneRunnerWeek(w, runs).go();
        const std::string rec = runnerRecords(w).at(0);
        std::size_t filled = 0;
        while (filled < RaceRunnerRecord::kEntries && at(rec, 1 + 16 * filled, 4) != std::string(4, '\0')) ++filled;
        EXPECT_EQ(filled, c.filled) << c.what;
        if (c.filled > 0) {
            // Entry e holds the run e records before the newest.
            const std::size_t e = c.filled - 1;
            // Traced cases: "blank in the middle" fills 20250105 and 20240506 and then stops (2);
            // "dated 00000000" and "not a number" both stop after 20250105 (1).
            EXPECT_EQ(at(rec, 1, 8), c.dates.back()) << c.what;
            EXPECT_EQ(at(rec, 1 + 16 * e, 8), c.dates[c.dates.size() - 1 - e]) << c.what;
        } else {
            // Nothing copied, not even the single values.
            EXPECT_EQ(at(rec, 4729, 2), std::string(2, '\0')) << c.what;
        }
        // The runner counts as having no past runs only when no entry was filled, and the race
        // counts as predicted only when at least one was.
        EXPECT_EQ(run.counters.runnersWithoutPastRuns, c.filled == 0 ? 1u : 0u) << c.what;
        EXPECT_EQ(run.counters.racesPredicted, c.filled == 0 ? 0u : 1u) << c.what;
    }
}

// Cases "23" and "49" show the dirt going after the weather, while "22", "51" and "50" show the
// turf going; RaceInfo[1][11] is race 1's row, column 11.
TEST(RunnerRecords, WeatherAndGoingOfTheRaceFromItsHighestHorseNumber) {
    struct Case { std::string track; const char* expected; };
    // Weather 2 (曇), turf going 1 (良), dirt going 3 (重).
    const Case cases[] = {{"23", "曇重"}, {"49", "曇重"}, {"22", "曇良"}, {"51", "曇良"}, {"50", "曇良"}};
    for (const Case& c : cases) {
        ExpandedRunRecord run = pastRun(0, "20250105");
        run.set("track", c.track);
        run.set("weather", "2");
        run.set("turf_going", "1");
        run.set("dirt_going", "3");
        Week w;
        oneRunnerWeek(w, {run}).go();
        EXPECT_EQ(cp932::decode(w.state.RaceInfo[1][11]), c.expected) << c.track;
    }
    // The highest horse number without past runs leaves the text empty.
    ExpandedRunRecord run = pastRun(0, "20250105");
    run.set("weather", "2");
    Week w;
    oneRunnerWeek(w, {run});
    // This second runners() call adds runner 02, which has no expanded file, and makes it the
    // highest horse number in the race.
    w.runners({runnerEntry(kRaceId, "01", kHorse), runnerEntry(kRaceId, "02", "2021100002")});
    w.go();
    EXPECT_EQ(cp932::decode(w.state.RaceInfo[1][11]), "");
}

// Runner 01 has a ten-digit id but no file. Runner 02's id contains a letter. Runner 04 is valid
// and has a file.
TEST(RunnerRecords, OnlyATenDigitHorseIdOpensAnExpandedFileAndNothingIsCreated) {
    Week w;
    w.races({race(kRaceId)});
    // Runner 01 has no expanded file; runner 02's id is not ten digits although a file
    // of that name exists; runner 04 leaves a gap at 03.
    w.runners({runnerEntry(kRaceId, "01", "2021100001"), runnerEntry(kRaceId, "02", "202110000A"),
               runnerEntry(kRaceId, "04", "2021100004")});
    w.expanded("202110000A", {pastRun(0, "20250105")});
    w.expanded("2021100004", {pastRun(0, "20250105")});
    WeeklyRun& run = w.go();

    const auto records = runnerRecords(w);
    // There is one record per horse number up to the highest (04), including the unlisted 03,
    // while counters.runners counts only the three listed runners.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(at(records[0], 1, 8), std::string(8, '\0'));
    EXPECT_EQ(at(records[1], 1, 8), std::string(8, '\0'));
    EXPECT_EQ(records[2], std::string(RaceRunnerRecord::kLength, '\0'));  // the gap stays zero
    EXPECT_EQ(at(records[3], 1, 8), "20250105");
    // Runner 01's missing expanded file is not created by the run.
    EXPECT_FALSE(fileExists(w / "UMAGOTOEXTHISWEEKN\\2021100001EX.dat"));
    EXPECT_EQ(run.counters.runners, 3u);
    EXPECT_EQ(run.counters.runnersWithoutPastRuns, 2u);
    EXPECT_EQ(run.counters.racesPredicted, 1u);
}

// Builds a WeeklyRun by hand instead of using Week, so FillRunnerRecords can be called for one
// race index at a time; RaceKeys index 0 is left empty and races are numbered from 1.
TEST(RunnerRecords, FillingGivesTheFileToWriteAndLeavesAMissingRaceFileMissing) {
    test::TempDir dir;
    ASSERT_TRUE(ensureFolder(dir / "RACE"));
    writeBytes(dir / ("UMAGOTOEXTHISWEEKN\\" + std::string(kHorse) + "EX.dat"), pastRun(0, "20250105").bytes());

    RecordingStageHost host;
    PredictionFormState state;
    state.RaceKeys = {"", kRaceKey, "202501050612"};
    state.RaceCount = 2;
    state.RaceInfo.resize(3);
    WeeklyRun run(dir.path(), host, state, Settings{}, test::kStageThreads);
    // The run holds race 1's seeded file, with runner 02 and no runner 01; race 2 has none.
    run.runnerFiles = {{"RACE\\202501050611.dat", {std::nullopt, RunnerSeed{"2", "02", kHorse, "x"}}}};
    // runnerFileOfRace maps a race index to its position in runnerFiles; races 0 and 2 have
    // kNoRunnerFile, and race 1 uses file 0.
    run.runnerFileOfRace = {WeeklyRun::kNoRunnerFile, 0, WeeklyRun::kNoRunnerFile};

    const auto filled = FillRunnerRecords(run, 1);
    ASSERT_TRUE(filled.has_value());
    EXPECT_TRUE(fs::is_empty(dir / "RACE"));  // filled in memory, written by the run
    EXPECT_EQ(state.RunnerCount, 2);
    // Two records follow from the highest horse number 02; the unseeded horse 01 stays all zero
    // bytes.
    ASSERT_EQ(filled->size(), 2 * RaceRunnerRecord::kLength);
    EXPECT_EQ(filled->substr(0, RaceRunnerRecord::kLength), std::string(RaceRunnerRecord::kLength, '\0'));
    const std::string rec = filled->substr(RaceRunnerRecord::kLength);
    EXPECT_EQ(at(rec, 1, 8), "20250105");
    // The seeded name is padded with spaces, so its first two bytes are "x ".
    EXPECT_EQ(at(rec, 1886, 2), "x ");  // the seeded horse name
    EXPECT_EQ(readFloat32LE(rec, 24016), 0.0f);
    // Every record ends with CR LF.
    EXPECT_EQ(rec.substr(24020), "\r\n");

    // Written, the run keeps the bytes for pass 2.
    run.writeRunnerFile(1, *filled);
    EXPECT_TRUE(readBytes(dir / "RACE\\202501050611.dat") == *filled);
    // After the write, the run keeps a copy equal to the written bytes and marks race 1 as
    // written.
    ASSERT_NE(run.heldRunnerFile("RACE\\202501050611.dat"), nullptr);
    EXPECT_TRUE(*run.heldRunnerFile("RACE\\202501050611.dat") == *filled);
    EXPECT_TRUE(run.runnerFileWritten(1));

    // Race 2 has no runner file: the fill returns nullopt, creates no file, resets RunnerCount to
    // 0 and records no failure.
    EXPECT_FALSE(FillRunnerRecords(run, 2).has_value());
    EXPECT_FALSE(fileExists(dir / "RACE\\202501050612.dat"));
    EXPECT_EQ(state.RunnerCount, 0);
    EXPECT_TRUE(run.counters.failures.empty());
}

} // namespace
} // namespace tq
