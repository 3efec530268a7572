/*
 * Checks the speed index CSV. speedIndexLine builds one line per race from the current race id and
 * each horse's score and prediction rank, and WriteSpeedIndexCsv puts it into SOKUDO\HR<date>.csv.
 * The local Week wraps a WeeklyRun over a temp folder, and each race() call fills the runners,
 * writes the line, counts a thrown exception as a failure and flushes the run's files.
 */
#include "predict/speed_index.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/race_state.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::readBytes;
using test::TempDir;

// One run of the week over an application folder.
struct Week {
    const TempDir& dir;
    PredictionFormState state;
    RecordingStageHost host;
    WeeklyRun run{dir.path(), host, state, Settings{}, test::kStageThreads};

    explicit Week(const TempDir& dir) : dir(dir) { EXPECT_TRUE(ensureFolder(dir / "SOKUDO")); }

    // Writes one race's line: horse h gets rank ranks[h-1] and score 60 + h.
    void race(const std::string& raceId, const std::vector<std::string>& ranks) {
        state.CurrentRaceId = raceId;
        std::vector<test::RunnerRow> rows;
        // Horse h gets score 60 + h, so the lines show 61000, 62000 and so on.
        for (std::size_t h = 1; h <= ranks.size(); ++h) rows.emplace_back(ranks[h - 1], 60.0f + static_cast<float>(h));
        test::fillRunners(state, rows);
        try {
            WriteSpeedIndexCsv(run);
        } catch (const std::exception&) {
            ++failures;
        }
        EXPECT_TRUE(run.files.flush().empty());
    }
    int failures = 0;
};

TEST(SpeedIndex, LineOfARace) {
    TempDir dir;
    Week w(dir);
    w.state.CurrentRaceId = "2023082601020501";
    test::fillRunners(w.state, {{" 2", 60.1234f}, {" 1", 61.5f}, {" 3", 58.0f}});
    // The score is multiplied by 1000 and cut (60.1234 gives 60123), and rank " 2" becomes "02";
    // the pairs follow horse-number order.
    EXPECT_EQ(speedIndexLine(w.state), "2023082601020501,60123,02,61500,01,58000,03\r\n");

    std::vector<test::RunnerRow> ten;
    for (int h = 1; h <= 10; ++h) ten.emplace_back(" " + std::to_string(11 - h), 59.9999f);
    ten[0].predRank = "10";
    test::fillRunners(w.state, ten);
    const std::string line = *speedIndexLine(w.state);
    // 59.9999 is cut to 59999, not rounded up to 60000, and rank "10" stays as written.
    EXPECT_EQ(line.substr(0, 29), "2023082601020501,59999,10,599");
    // Ten horses give 21 fields: the id plus a score and a rank for each horse.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 20);  // 2n + 1 fields
}

// A new run replaces Saturday's file instead of appending to it, but within one run, returning to
// Saturday after Sunday appends. A race with no runners writes nothing, and one with a blank rank
// throws without leaving a partial line. LastKeySpeedIndex ends at the date of the last file
// written.
TEST(SpeedIndex, OneFilePerDateReplacedByTheNextRunAndNoBrokenLines) {
    const std::string sat = "20230826", sun = "20230827";
    TempDir dir;
    {
        Week first(dir);
        first.race(sat + "01020501", {" 3", " 2", " 1"});
        first.race(sat + "01020506", {" 2", " 1"});
        ASSERT_EQ(readBytes(dir / ("SOKUDO\\HR" + sat + ".csv")),
                  "2023082601020501,61000,03,62000,02,63000,01\r\n2023082601020506,61000,02,62000,01\r\n");
    }
    Week w(dir);
    w.race(sat + "01020501", {" 1", " 2"});
    w.race(sun + "05020601", {" 2", " 1", " 3"});
    // Saturday again after Sunday: its first line stays.
    w.race(sat + "01020502", {" 2", " 1"});
    // A race without runners and a race whose step fails leave no part of a line.
    w.race(sat + "01020503", {});
    w.race(sat + "01020504", {" 1", "  ", " 3"});
    w.race(sat + "01020505", {" 1"});
    EXPECT_EQ(w.failures, 1);

    EXPECT_EQ(readBytes(w.dir / ("SOKUDO\\HR" + sat + ".csv")),
              "2023082601020501,61000,01,62000,02\r\n"
              "2023082601020502,61000,02,62000,01\r\n"
              "2023082601020505,61000,01\r\n");
    EXPECT_EQ(readBytes(w.dir / ("SOKUDO\\HR" + sun + ".csv")), "2023082705020601,61000,02,62000,01,63000,03\r\n");
    EXPECT_EQ(w.state.LastKeySpeedIndex, sat);
}

} // namespace
} // namespace tq
