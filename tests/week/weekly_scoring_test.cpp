// The scoring, ranking and bet-file steps as the whole weekly run calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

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

// With several threads the races are scored and ranked ahead, side by side, while the
// run handles the races before them; the files, the texts and the failures are those of
// the run on one thread, which handles every race itself in list order.
TEST(WeeklyRunScoring, RacesRankedAheadOnSeveralThreadsGiveWhatOneThreadGives) {
    // Races of two dates and two racecourses, one listed twice, of 1 to 8 runners, one
    // runner without past runs.
    const std::vector<std::pair<std::string, int>> raceRunners = {
        {"2025010506010201", 5}, {"2025010506010202", 1}, {"2025010505010211", 8}, {"2025010506010202", 1},
        {"2025010506010203", 3}, {"2025010606010301", 6}, {"2025010605010301", 2}, {"2025010606010302", 7}};
    auto layOut = [&](Week& w) {
        std::vector<test::TestRace> cards;
        std::vector<std::string> entries;
        for (std::size_t r = 0; r < raceRunners.size(); ++r) {
            const auto& [raceId, runners] = raceRunners[r];
            cards.push_back(test::race(raceId));
            if (r == 3) continue;  // the race listed again
            for (int h = 1; h <= runners; ++h) {
                const std::string number = (h < 10 ? "0" : "") + std::to_string(h);
                const std::string horse = "20" + std::to_string(10 + r) + "1000" + number;
                entries.push_back(test::runnerEntry(raceId, number, horse, "Horse"));
                if (r == 2 && h == 4) continue;  // no expanded file
                ExpandedRunRecord run = test::expandedRun(raceId);
                run.set("horse_number", number);
                run.set("horse_id", horse);
                run.set("track", "10");
                run.set("distance", "1600");
                run.setValue(99, 55.0f + static_cast<float>((h * 7 + static_cast<int>(r)) % 9));
                w.expanded(horse, {run});
            }
        }
        w.races(cards);
        w.runners(entries);
    };
    // Files of the scoring and of the pairs and trios that cannot be written.
    const std::set<std::string> failing = {"KAIME\\202501050511SORT.dat", "WIDE\\250106中山01R.csv",
                                           "KAIME\\202501060602SANRENSORT.dat"};
    AtomicFile::failureInjector() = [&](const fs::path& p) {
        return failing.count(p.parent_path().filename().string() + "\\" + p.filename().string()) > 0;
    };
    struct Restore {
        ~Restore() { AtomicFile::failureInjector() = nullptr; }
    } restore;

    Week one;
    layOut(one);
    one.run = std::make_unique<WeeklyRun>(one.dir.path(), one.host, one.state, Settings{}, 1);
    RunWeeklyPrediction(*one.run);
    Week several;
    layOut(several);
    WeeklyRun& run = several.go();

    ASSERT_EQ(one.state.RaceCount, 8);
    EXPECT_EQ(run.counters.failures, one.run->counters.failures);
    for (const std::string& name : failing)
        EXPECT_EQ(std::count_if(run.counters.failures.begin(), run.counters.failures.end(),
                                [&](const std::string& f) { return f.find(name) != std::string::npos; }),
                  1)
            << name;
    EXPECT_EQ(test::filesBesidesStore(several.dir.path()), test::filesBesidesStore(one.dir.path()));
    EXPECT_EQ(several.host.statuses("Text5"), one.host.statuses("Text5"));
    EXPECT_EQ(weeklyRunEndText(run.counters, 8), weeklyRunEndText(one.run->counters, 8));
    EXPECT_EQ(several.state.PairList, one.state.PairList);
    EXPECT_EQ(several.state.TrioList, one.state.TrioList);
    EXPECT_EQ(several.state.PredRank, one.state.PredRank);
    EXPECT_EQ(several.state.RaceInfo, one.state.RaceInfo);
    EXPECT_EQ(several.state.CurrentRunner.bytes(), one.state.CurrentRunner.bytes());
}

} // namespace
} // namespace tq
