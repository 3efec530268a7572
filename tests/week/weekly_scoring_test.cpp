// The scoring, ranking and bet-file steps as the whole weekly run calls them.
#include <gtest/gtest.h>

#include "common/text_files.h"
#include "support/test_support.h"
#include "week/week_fixture.h"
#include "week/weekly_run.h"

namespace tq {
namespace {

using test::readBytes;
using test::Week;

TEST(WeeklyRunScoring, EachRaceIsRankedAndItsFilesWritten) {
    Week w;
    const std::string raceId = "2025010506010211";
    const std::string key = "202501050611";
    test::TestRace raceCard = test::race(raceId);
    w.races({raceCard});
    const std::vector<float> scores{60.0f, 62.0f, 61.0f};
    std::vector<std::string> entries;
    for (std::size_t h = 1; h <= scores.size(); ++h) {
        const std::string number = "0" + std::to_string(h);
        const std::string horse = "202110000" + std::to_string(h);
        entries.push_back(test::runnerEntry(raceId, number, horse, "Horse"));
        ExpandedRunRecord run = test::expandedRun(raceId);
        run.set("horse_number", number);
        run.set("horse_id", horse);
        run.set("track", "10");
        run.set("distance", "1600");
        run.setValue(99, scores[h - 1]);  // the composite overall speed
        w.expanded(horse, {run});
    }
    w.runners(entries);
    WeeklyRun& run = w.go();

    const auto failures = test::failuresBesidesFormationBets(run.counters.failures);
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(w.state.PredRank[2], " 1");
    EXPECT_EQ(w.host.statuses("Text5"), (std::vector<std::string>{"20250105中山11R予想中"}));
    EXPECT_EQ(readRawLines(w / ("KAIME\\" + key + "SORT.dat")).size(), 3u);
    EXPECT_EQ(readRawLines(w / ("KAIME\\" + key + ".dat")).size(), 3u + 3u + 1u);
    EXPECT_EQ(readRawLines(w / ("KAIME\\" + key + "SANRENTANSORT.dat")),
              (std::vector<std::string>{"\"" + key + "\",\"sanrentan\",\"020301\",183"}));
    EXPECT_EQ(readRawLines(w / "UMAREN\\250105中山11R.csv")[0], "20250105,06,11,04,02-03,100");
    EXPECT_EQ(readBytes(w / "TANSHO\\250105中山11R.csv"), "20250105,06,11,01,02,100\r\n20250105,06,11,01,03,100\r\n");
}

} // namespace
} // namespace tq
