// The per-race writers and day statistics as the whole weekly run calls them.
#include <gtest/gtest.h>

#include "common/text_files.h"
#include "support/test_support.h"
#include "week/week_fixture.h"
#include "week/weekly_run.h"

namespace tq {
namespace {

using test::readBytes;
using test::sj;
using test::Week;

// A results-mode week whose payout records, and so its race list, interleave two days:
// Saturday race 1, Sunday race 1, Saturday race 2.
TEST(WeeklyRunWriters, ResultsModeWeekWithInterleavedDays) {
    Week w;
    const std::vector<std::string> ids = {"2025010406010101", "2025010506010201", "2025010406010102"};
    std::vector<test::TestRace> cards;
    std::vector<std::string> entries;
    int horse = 0;
    for (const std::string& id : ids) {
        cards.push_back(test::race(id, "7"));
        for (int h = 1; h <= 2; ++h) {
            const std::string number = "0" + std::to_string(h);
            const std::string horseId = "20211000" + std::to_string(10 + ++horse);
            entries.push_back(test::runnerEntry(id, number, horseId));
            ExpandedRunRecord run = test::expandedRun(id);
            run.set("bracket", "1");
            run.set("horse_number", number);
            run.set("horse_id", horseId);
            run.set("track", "10");
            run.set("distance", "2000");
            run.setValue(99, h == 1 ? 60.5f : 61.25f);
            w.expanded(horseId, {run});
        }
    }
    w.races(cards);
    w.runners(entries);
    w.payouts(ids);
    WeeklyRun& run = w.go();
    ASSERT_EQ(w.state.ResultsMode, 1);
    const auto failures = test::failuresBesidesFormationBets(run.counters.failures);
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(run.counters.racesWithoutRaceId, 0u);

    // Saturday's report keeps its first race although Sunday's came in between.
    const std::string report = readBytes(w / "TANFUKU\\20250104060101tnfkRCM.csv");
    const auto saturday = splitLines(report);
    ASSERT_EQ(saturday.size(), 4u);
    EXPECT_EQ(std::string(saturday[0]), sj("\"単勝・複勝 数量化1位 2025年01月04日 第1回 中山 第1日\""));
    // The top pick of both races is horse 2.
    const std::string race1 = sj("\"1540\",\"第01R\",\"1\",\" 2\","), race2 = sj("\"1540\",\"第02R\",\"1\",\" 2\",");
    EXPECT_EQ(saturday[2].substr(0, race1.size()), race1);
    EXPECT_EQ(saturday[3].substr(0, race2.size()), race2);
    EXPECT_EQ(splitLines(readBytes(w / "TANFUKU2\\20250105060102tnfkRCM2.csv")).size(), 3u);

    EXPECT_EQ(readBytes(w / "SOKUDO\\HR20250104.csv"),
              "2025010406010101,60500,02,61250,01\r\n2025010406010102,60500,02,61250,01\r\n");
    EXPECT_EQ(readBytes(w / "SOKUDO\\HR20250105.csv"), "2025010506010201,60500,02,61250,01\r\n");

    // Both days' tables, Saturday's as its race 2 left them.
    const std::string tableText = readBytes(w / "TEKICHU\\20250104060101kaitekiPC.txt");
    const auto table = splitLines(tableText);
    ASSERT_EQ(table.size(), 8u);
    EXPECT_EQ(std::string(table[0]), sj("\"2025年\",\"01月\",\"04日\",\"1回\",\"中山\",\"1日目\""));
    EXPECT_EQ(std::string(table[2]), sj("\"予想R数\",2,2,2,2,2,2,2,2,2,2,2"));
    EXPECT_EQ(splitLines(readBytes(w / "TEKICHU\\20250105060102kaiteki.txt")).size(), 9u);
}

// A payout that no writer can read fails the race card first: the end text tells it in
// Japanese, the value quoted as the record holds it.
TEST(WeeklyRunWriters, AFailingRaceCardIsToldInJapanese) {
    Week w;
    const std::string id = "2025010406010101";
    std::vector<std::string> entries;
    for (int h = 1; h <= 2; ++h) {
        const std::string number = "0" + std::to_string(h), horseId = "202110001" + std::to_string(h);
        entries.push_back(test::runnerEntry(id, number, horseId));
        ExpandedRunRecord run = test::expandedRun(id);
        run.set("horse_number", number);
        run.set("horse_id", horseId);
        w.expanded(horseId, {run});
    }
    w.races({test::race(id, "7")});
    w.runners(entries);
    RecordBuilder payout(storedLayout(JvKind::HR));
    payout.set("record_kind", "HR").set("data_kind", "2");
    test::setRaceId(payout, id);
    payout.set("win[0].horse", "01").set("win[0].payout", "*");
    test::writeBytes(w / "HRTHISWEEKN.dat", payout.bytes());
    WeeklyRun& run = w.go();
    ASSERT_FALSE(run.counters.failures.empty());
    const std::string end = weeklyRunEndText(run.counters, 1);
    const std::string first = "予想･結果は一部の処理に失敗しました（" + std::to_string(run.counters.failures.size()) + "件: 出馬表: " +
                              id + ": \"*        \" は組番でも払戻金でもありません";
    EXPECT_EQ(end.substr(0, first.size()), first) << end;
}

} // namespace
} // namespace tq
