/*
 * Checks how the day's hit counters are reset and turned into the two per-day recovery tables in
 * the TEKICHU folder. Each test builds a PredictionFormState and a WeeklyRun over a temporary
 * folder and sets counters as the race writers would have filled them. It then calls
 * ResetDayCounters or UpdateDayStatistics and reads the computed rates or the written files. Rates
 * are cut, not rounded, to one decimal, and they are absent when their divisor is zero. Tables
 * reach disk only when the run flushes its files, and a failed write is recorded in the run's
 * failures instead of stopping it.
 */
#include "predict/day_statistics.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "common/text_files.h"
#include "support/race_state.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::sj;
using test::TempDir;

// These helpers index the state's tables by the enum value cast to a position, so a test can name
// a row by its bet kind and group.
HitStatisticsRow& row(PredictionFormState& s, GroupBetKind k) { return s.HitStatistics[static_cast<std::size_t>(k)]; }
PcBetStat& pc(PredictionFormState& s, PcBetKind k) { return s.PcBetStats[static_cast<std::size_t>(k)]; }
HitRate& rates(PredictionFormState& s, GroupBetKind k, BetGroup g) {
    return s.HitRates[static_cast<std::size_t>(k)][static_cast<std::size_t>(g)];
}

// A rate as the tables print it; "(none)" when it holds no value.
std::string printed(const std::optional<double>& v) { return v ? formatDouble(*v) : "(none)"; }

// Every day counter set to a non-zero value.
void fillCounters(PredictionFormState& s) {
    // A row's fields are the hits per group, the match count, then the payouts per group, in the
    // same order that countersCleared reads them.
    for (auto& r : s.HitStatistics) r = HitStatisticsRow{{1, 2, 3}, 4, {500, 600, 700}};
    for (auto& p : s.PcBetStats) {
        p.Hits = 2;
        p.PayoutSum = 900;
        p.CumulativePoints = 30;
        p.Points = 6;
        p.HitText = "hit";
        p.HitPct = 12.5;
    }
}

// Checks only the counters that ResetDayCounters clears; the test checks Points, HitText and the
// rates separately.
bool countersCleared(const PredictionFormState& s) {
    for (const auto& r : s.HitStatistics) {
        if (r.Matched != 0) return false;
        for (std::size_t g = 0; g < kBetGroups; ++g)
            if (r.Hits[g] != 0 || r.Payout[g] != 0) return false;
    }
    for (const auto& p : s.PcBetStats)
        if (p.Hits != 0 || p.PayoutSum != 0 || p.CumulativePoints != 0) return false;
    return true;
}

TEST(DayStatistics, CountersResetAtRaceOneAndOnAnotherDayAndCourse) {
    struct Case {
        const char* name;
        const char* countersKey;  // the day and course the counters were kept for
        const char* payoutRaceId;
        bool cleared;
    };
    // The first 14 characters of a race ID form the day-and-course key, and the last two are the
    // race number. Counters clear at race 01, when the key differs from DayCountersKey, or when no
    // key is held yet.
    const Case cases[] = {
        {"race 01 of the same day", "20240525050308", "2024052505030801", true},
        {"race 05 of the same day", "20240525050308", "2024052505030805", false},
        {"race 05 of the next day", "20240525050308", "2024052605030905", true},
        {"race 02 at another racecourse", "20240525050308", "2024052501020302", true},
        {"the run's first race, not 01", "", "2024052505030803", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        PredictionFormState s;
        RecordingStageHost host;
        WeeklyRun run(dir.path(), host, s, Settings{}, test::kStageThreads);
        fillCounters(s);
        s.DayCountersKey = c.countersKey;
        s.CurrentPayout = test::payoutRecord(c.payoutRaceId);
        ResetDayCounters(run);
        EXPECT_EQ(countersCleared(s), c.cleared) << c.name;
        // In every case the key is taken from the payout record, whether or not the counters were
        // cleared.
        EXPECT_EQ(s.DayCountersKey, std::string(c.payoutRaceId).substr(0, 14)) << c.name;
        // Rates, texts and the race's points are not day counters.
        EXPECT_EQ(pc(s, PcBetKind::TrioB).Points, 6) << c.name;
        EXPECT_EQ(pc(s, PcBetKind::TrioB).HitText, "hit") << c.name;
        EXPECT_EQ(pc(s, PcBetKind::TrioB).HitPct, 12.5) << c.name;
    }
}

TEST(DayStatistics, RatesCutToOneDecimal) {
    using Get = std::function<std::optional<double>(PredictionFormState&)>;
    struct Case {
        const char* name;
        const char* raceNumber;
        std::function<void(PredictionFormState&)> counters;
        Get rate;
        std::string expected;  // as printed; "(none)" = absent
    };
    const auto Q = GroupBetKind::Quinella;
    const auto main = BetGroup::Main;
    // Worked numbers: 馬連 本線 with 2 hits by race 05 gives 2/5 = 40. The payout of 1250 yen gives
    // 41.6, which matches 1250 / (5 × 600) × 100 cut to one decimal. Three hits by race 07 give
    // 42.857, printed as 42.8.
    const Case cases[] = {
        {"馬連 本線 hits at race 05", "05", [&](auto& s) { row(s, Q).Hits[0] = 2; row(s, Q).Payout[0] = 1250; },
         [&](auto& s) { return rates(s, Q, main).HitPct; }, "40"},
        {"馬連 本線 recovery at race 05", "05", [&](auto& s) { row(s, Q).Hits[0] = 2; row(s, Q).Payout[0] = 1250; },
         [&](auto& s) { return rates(s, Q, main).RecoveryPct; }, "41.6"},
        {"428 x 0.1 prints as 42.8", "07", [&](auto& s) { row(s, Q).Hits[0] = 3; },
         [&](auto& s) { return rates(s, Q, main).HitPct; }, "42.8"},
        {"３連単 伏兵 over four judged races", "09",
         [](auto& s) {
             // 伏兵 is group index 2. Trifecta divides by its match count, not by the race number:
             // 52340 yen over 4 judged races gives 311.5.
             row(s, GroupBetKind::Trifecta).Matched = 4;
             row(s, GroupBetKind::Trifecta).Payout[2] = 52340;
         },
         [](auto& s) { return rates(s, GroupBetKind::Trifecta, BetGroup::DarkHorse).RecoveryPct; }, "311.5"},
        {"３連複 after a dead heat divides by its own matches", "04",
         [](auto& s) {
             // Trio also divides by its own match count: 1 hit in 5 matches gives 20, although
             // this is race 04.
             row(s, GroupBetKind::Trio).Matched = 5;
             row(s, GroupBetKind::Trio).Hits[0] = 1;
         },
         [](auto& s) { return rates(s, GroupBetKind::Trio, BetGroup::Main).HitPct; }, "20"},
        {"a missing race 05: race 06 still divides by 6", "06", [&](auto& s) { row(s, Q).Hits[1] = 3; },
         [&](auto& s) { return rates(s, Q, BetGroup::Second).HitPct; }, "50"},
        {"two ワイド hits in one race", "01", [](auto& s) { row(s, GroupBetKind::Wide).Hits[0] = 2; },
         [](auto& s) { return rates(s, GroupBetKind::Wide, BetGroup::Main).HitPct; }, "200"},
        {"単勝1 hit rate", "10", [](auto& s) { pc(s, PcBetKind::Win1).Hits = 3; pc(s, PcBetKind::Win1).PayoutSum = 1860; },
         [](auto& s) { return pc(s, PcBetKind::Win1).HitPct; }, "30"},
        {"単勝1 recovery", "10", [](auto& s) { pc(s, PcBetKind::Win1).Hits = 3; pc(s, PcBetKind::Win1).PayoutSum = 1860; },
         [](auto& s) { return pc(s, PcBetKind::Win1).RecoveryPct; }, "186"},
        {"a combination kind divides by its points", "03",
         [](auto& s) {
             // A PC combination kind divides its payout by its points at 100 yen each: 2230 / 1800
             // × 100 = 123.88, cut to 123.8.
             pc(s, PcBetKind::QuinellaF).PayoutSum = 2230;
             pc(s, PcBetKind::QuinellaF).CumulativePoints = 18;
         },
         [](auto& s) { return pc(s, PcBetKind::QuinellaF).RecoveryPct; }, "123.8"},
        // Sums beyond 32 bits.
        {"単勝1 payouts of 300,000,000 yen", "10", [](auto& s) { pc(s, PcBetKind::Win1).PayoutSum = 300000000; },
         [](auto& s) { return pc(s, PcBetKind::Win1).RecoveryPct; }, "30000000"},
        {"3連単13 payouts of 250,000,000 yen", "10",
         [](auto& s) {
             // 250,000,000 / (4200 × 100) × 100 = 59523.8.
             pc(s, PcBetKind::Trifecta13).PayoutSum = 250000000;
             pc(s, PcBetKind::Trifecta13).CumulativePoints = 4200;
         },
         [](auto& s) { return pc(s, PcBetKind::Trifecta13).RecoveryPct; }, "59523.8"},
        {"馬連 本線 payouts of 3,000,000 yen in race 01", "01", [&](auto& s) { row(s, Q).Payout[0] = 3000000; },
         [&](auto& s) { return rates(s, Q, main).RecoveryPct; }, "500000"},
        // Divisors of 0 give absent rates, also where an earlier race left a value.
        {"３連複 without a match", "05",
         [](auto& s) { rates(s, GroupBetKind::Trio, BetGroup::Main).RecoveryPct = 33.3; },
         [](auto& s) { return rates(s, GroupBetKind::Trio, BetGroup::Main).RecoveryPct; }, "(none)"},
        {"馬単F without points", "05", [](auto& s) { pc(s, PcBetKind::ExactaF).RecoveryPct = 80.0; },
         [](auto& s) { return pc(s, PcBetKind::ExactaF).RecoveryPct; }, "(none)"},
        {"馬単F hit rate is computed all the same", "05", [](auto&) {},
         [](auto& s) { return pc(s, PcBetKind::ExactaF).HitPct; }, "0"},
        {"race number 00", "00", [&](auto& s) { row(s, Q).Hits[0] = 1; },
         [&](auto& s) { return rates(s, Q, main).HitPct; }, "(none)"},
        {"race number 00, 単勝2", "00", [](auto&) {}, [](auto& s) { return pc(s, PcBetKind::Win2).RecoveryPct; },
         "(none)"},
    };
    // Each case gets a fresh run and state, so no counter or rate carries over between cases.
    // Results mode is set because prediction mode computes no rates.
    for (const Case& c : cases) {
        TempDir dir;
        PredictionFormState s;
        RecordingStageHost host;
        WeeklyRun run(dir.path(), host, s, Settings{}, test::kStageThreads);
        s.ResultsMode = 1;
        // The race number, which divides the per-race rates, is taken from the last two characters
        // of the ID.
        s.CurrentRaceId = std::string("20240525050308") + c.raceNumber;
        c.counters(s);
        UpdateDayStatistics(run);
        EXPECT_EQ(printed(c.rate(s)), c.expected) << c.name;
    }
}

// The counters of a results-mode day after race 11 (R = 11).
void dayAfterRace11(PredictionFormState& s) {
    // Each row gives the hits for 本線, 準本線 and 伏兵, then the match count, then the payouts for the
    // same three groups.
    auto group = [&](GroupBetKind k, HitStatisticsRow r) { row(s, k) = r; };
    group(GroupBetKind::Quinella, {{2, 1, 0}, 9, {1250, 3400, 0}});
    group(GroupBetKind::ExactaForward, {{1, 0, 0}, 3, {2860, 0, 0}});
    group(GroupBetKind::Trio, {{1, 0, 1}, 10, {1520, 0, 8830}});
    group(GroupBetKind::Trifecta, {{0, 0, 0}, 0, {0, 0, 0}});
    group(GroupBetKind::Wide, {{3, 2, 0}, 33, {780, 1100, 0}});
    struct Pc {
        PcBetKind kind;
        std::int64_t hits, payout, points;
    };
    // The win and place kinds keep 0 points; their table shows the race count, 11, in the points
    // row instead.
    for (const Pc& p : {Pc{PcBetKind::Win1, 3, 1860, 0}, Pc{PcBetKind::Place1, 6, 1450, 0},
                        Pc{PcBetKind::Win2, 1, 350, 0}, Pc{PcBetKind::Place2, 4, 620, 0},
                        Pc{PcBetKind::QuinellaF, 1, 2230, 66}, Pc{PcBetKind::QuinellaB, 0, 0, 110},
                        Pc{PcBetKind::ExactaF, 0, 0, 0}, Pc{PcBetKind::TrioB, 1, 5300, 220},
                        Pc{PcBetKind::Trifecta12, 0, 0, 132}, Pc{PcBetKind::Trifecta23, 0, 0, 132},
                        Pc{PcBetKind::Trifecta13, 1, 45600, 132}}) {
        pc(s, p.kind).Hits = p.hits;
        pc(s, p.kind).PayoutSum = p.payout;
        pc(s, p.kind).CumulativePoints = p.points;
    }
}

TEST(DayStatistics, TheTwoDayTablesLineByLine) {
    TempDir dir;
    ASSERT_TRUE(ensureFolder(dir / "TEKICHU"));
    // A stale table on disk shows that UpdateDayStatistics does not write until the run flushes.
    test::writeBytes(dir / "TEKICHU\\20240525050308kaiteki.txt", "an earlier run's table\r\n");
    PredictionFormState s;
    RecordingStageHost host;
    WeeklyRun run(dir.path(), host, s, Settings{}, test::kStageThreads);
    test::loadCourseNames(dir, s);
    s.ResultsMode = 1;
    // Race 11 under key 20240525050308: course 05, meeting 03, day 08, which the heading line
    // prints as 3回, 東京 and 8日目.
    s.CurrentRaceId = "2024052505030811";
    dayAfterRace11(s);
    UpdateDayStatistics(run);
    // The tables are written with the run's other files, at its end.
    EXPECT_EQ(test::readBytes(dir / "TEKICHU\\20240525050308kaiteki.txt"), "an earlier run's table\r\n");
    run.flushFiles();

    // 馬連 本線 recovery is 1250 / 6600 × 100 = 18.9, and its hit rate is 2/11 = 18.1. ワイド divides by
    // the 11 races, not by its 33 matches (3/11 = 27.2). ３連複 divides by its 10 matches (1/10 =
    // 10). ３連単 has no matches, so each of its rates is absent and prints empty.
    EXPECT_EQ(test::readBytes(dir / "TEKICHU\\20240525050308kaiteki.txt"),
              sj("\"2024年\",\"05月\",\"25日\",\"3回\",\"東京\",\"8日目\"\r\n"
                 "\"　　\",\"回収率\",\"％\",\"　　\",\"的中率\",\"％\",\"　　\"\r\n"
                 "\"券種\",\"本線\",\"準本線\",\"伏兵\",\"本線\",\"準本線\",\"伏兵\"\r\n"
                 "\"馬連\",18.9,51.5,0,18.1,9,0\r\n"
                 "\"馬単表\",43.3,0,0,9,0,0\r\n"
                 "\"馬単裏\",0,0,0,0,0,0\r\n"
                 "\"３連複\",21.7,0,126.1,10,0,10\r\n"
                 "\"３連単\",,,,,,\r\n"
                 "\"ワイド\",11.8,16.6,0,27.2,18.1,0\r\n"));
    // The hit rate is hits over the 11 races (3/11 = 27.2). Points are 11 for the win and place
    // kinds and the cumulative points for the others. Recovery is the payout over points at 100
    // yen each: 1860 / 1100 gives 169 and 45600 / 13200 gives 345.4. 馬単F has 0 points, so its
    // recovery prints empty.
    EXPECT_EQ(test::readBytes(dir / "TEKICHU\\20240525050308kaitekiPC.txt"),
              sj("\"2024年\",\"05月\",\"25日\",\"3回\",\"東京\",\"8日目\"\r\n"
                 "\"券種\",\"単勝1\",\"複勝1\",\"単勝2\",\"複勝2\",\"馬連F\",\"馬連B\",\"馬単F\",\"  3連複B\",\"  3連単12\","
                 "\"  3連単23\",\"  3連単13\"\r\n"
                 "\"予想R数\",11,11,11,11,11,11,11,11,11,11,11\r\n"
                 "\"的中R数\",3,6,1,4,1,0,0,1,0,0,1\r\n"
                 "\"的中率\",27.2,54.5,9,36.3,9,0,0,9,0,0,9\r\n"
                 "\"購入点数\",11,11,11,11,66,110,0,220,132,132,132\r\n"
                 "\"回収金額\",1860,1450,350,620,2230,0,0,5300,0,0,45600\r\n"
                 "\"回収率\",169,131.8,31.8,56.3,33.7,0,,24,0,0,345.4\r\n"));
    // The race count serves as 馬連's match count.
    EXPECT_EQ(row(s, GroupBetKind::Quinella).Matched, 11);
    EXPECT_TRUE(run.counters.failures.empty());

    // The next race rewrites both tables whole.
    s.CurrentRaceId = "2024052505030812";
    UpdateDayStatistics(run);
    run.flushFiles();
    const std::string table = test::readBytes(dir / "TEKICHU\\20240525050308kaitekiPC.txt");
    const auto lines = splitLines(table);
    // Eight lines: the heading plus seven rows, with nothing left over from race 11's table.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(std::string(lines[2]), sj("\"予想R数\",12,12,12,12,12,12,12,12,12,12,12"));
}

// The day's two tables after a results run over `raceIds` in that order, each race
// adding hits of its own to the counters as the writers do.
std::map<std::string, std::string> dayTablesOfRun(const std::vector<std::string>& raceIds) {
    TempDir dir;
    PredictionFormState s;
    RecordingStageHost host;
    WeeklyRun run(dir.path(), host, s, Settings{}, test::kStageThreads);
    test::loadCourseNames(dir, s);
    s.ResultsMode = 1;
    for (const std::string& id : raceIds) {
        s.CurrentPayout = test::payoutRecord(id);
        s.CurrentRaceId = id;
        ResetDayCounters(run);
        // n is the race number, plus 100 at course 05. Tokyo races therefore add 101 to 112 and
        // Sapporo races 1 to 12, so any counts mixed between the two courses would show in the
        // tables.
        const int n = std::stoi(id.substr(14, 2)) + (id.substr(8, 2) == "05" ? 100 : 0);
        // An odd n gives a 馬連 本線 hit paying 10 × n yen.
        row(s, GroupBetKind::Quinella).Hits[0] += n % 2;
        row(s, GroupBetKind::Quinella).Payout[0] += n % 2 * 10 * n;
        row(s, GroupBetKind::Trio).Matched += 1;
        pc(s, PcBetKind::Win1).Hits += 1;
        pc(s, PcBetKind::Win1).PayoutSum += 100 + n;
        pc(s, PcBetKind::QuinellaF).CumulativePoints += 6;
        UpdateDayStatistics(run);
    }
    std::map<std::string, std::string> tables;
    for (const char* name : {"TEKICHU\\20240525050308kaiteki.txt", "TEKICHU\\20240525050308kaitekiPC.txt",
                             "TEKICHU\\20240525010208kaiteki.txt", "TEKICHU\\20240525010208kaitekiPC.txt"})
        if (const std::string* bytes = run.files.content(name)) tables[name] = *bytes;
    return tables;
}

TEST(DayStatistics, ADayWhoseRacesComeApartCountsAllOfThem) {
    std::vector<std::string> tokyo, sapporo;
    for (int r = 1; r <= 12; ++r) {
        const std::string number = (r < 10 ? "0" : "") + std::to_string(r);
        tokyo.push_back("20240525050308" + number);
        sapporo.push_back("20240525010208" + number);
    }
    std::vector<std::string> ordered = tokyo;
    ordered.insert(ordered.end(), sapporo.begin(), sapporo.end());
    // Tokyo 1-6, Sapporo 1-12, Tokyo 7-12.
    std::vector<std::string> split(tokyo.begin(), tokyo.begin() + 6);
    split.insert(split.end(), sapporo.begin(), sapporo.end());
    split.insert(split.end(), tokyo.begin() + 6, tokyo.end());

    // Both courses get both tables, which makes four entries.
    const auto expected = dayTablesOfRun(ordered);
    ASSERT_EQ(expected.size(), 4u);
    // In the split order the course key moves away from Tokyo and back again at Tokyo race 7, yet
    // the tables must match those of the ordered run.
    EXPECT_EQ(dayTablesOfRun(split), expected);
    // Every Tokyo race counted: 12 win hits paying 100 + 101 ... 100 + 112 yen.
    const auto lines = splitLines(expected.at("TEKICHU\\20240525050308kaitekiPC.txt"));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(std::string(lines[3]), sj("\"的中R数\",12,0,0,0,0,0,0,0,0,0,0"));
    // 12 × 100 + (101 + … + 112) = 1200 + 1278 = 2478.
    EXPECT_EQ(std::string(lines[6]), sj("\"回収金額\",2478,0,0,0,0,0,0,0,0,0,0"));
}

TEST(DayStatistics, DayHeadingLineWithoutACourseName) {
    const CodeTable none;
    // Course 01 is not in the empty table, so its field is left empty. Meeting 02 and day 05 lose
    // their leading zero, while the month and day keep theirs.
    EXPECT_EQ(DayHeadingLine("2023082601020501", none), sj("\"2023年\",\"08月\",\"26日\",\"2回\",,\"5日目\"\r\n"));
}

// The end of a run names a write failure by the step whose file it was: the two
// recovery tables are the day statistics', every other hit-folder file the race writers'.
TEST(DayStatistics, RecoveryTableNames) {
    EXPECT_EQ(dayRecoveryTableName("20240525050308"), "TEKICHU\\20240525050308kaiteki.txt");
    EXPECT_EQ(pcDayRecoveryTableName("20240525050308"), "TEKICHU\\20240525050308kaitekiPC.txt");
    const struct {
        const char* name;
        bool recoveryTable;
    } cases[] = {
        {"TEKICHU\\20240525050308kaiteki.txt", true},
        {"TEKICHU\\20240525050308kaitekiPC.txt", true},
        {"TEKICHU\\20240525050308tekichu.txt", false},
        {"TEKICHU\\20240525050308tekichuPC.txt", false},
        {"TEKICHU\\20240525050308lupRCM.txt", false},
        {"TEKICHU2\\20240525050308kaiteki.txt", false},
        {"SOKUDO\\20240525050308kaiteki.txt", false},
        {"TEKICHU", false},
    };
    // Only the two table names directly inside TEKICHU match; another folder, another file kind or
    // the bare folder name do not.
    for (const auto& c : cases) EXPECT_EQ(isDayRecoveryTableName(c.name), c.recoveryTable) << c.name;
}

TEST(DayStatistics, PredictionModeWritesNoTables) {
    TempDir dir;
    ASSERT_TRUE(ensureFolder(dir / "TEKICHU"));
    PredictionFormState s;
    RecordingStageHost host;
    WeeklyRun run(dir.path(), host, s, Settings{}, test::kStageThreads);
    // The counters are set as in results mode, yet prediction mode writes no table and computes no
    // rate.
    s.ResultsMode = 0;
    s.CurrentRaceId = "2024052505030811";
    dayAfterRace11(s);
    UpdateDayStatistics(run);
    EXPECT_TRUE(fs::is_empty(dir / "TEKICHU"));
    EXPECT_FALSE(pc(s, PcBetKind::Win1).HitPct.has_value());
    EXPECT_FALSE(rates(s, GroupBetKind::Quinella, BetGroup::Main).HitPct.has_value());
}

TEST(DayStatistics, AMissingFolderIsNotedAndTheRunGoesOn) {
    TempDir dir;
    PredictionFormState s;
    RecordingStageHost host;
    WeeklyRun run(dir.path(), host, s, Settings{}, test::kStageThreads);
    s.ResultsMode = 1;
    s.CurrentRaceId = "2024052505030801";
    // This run's directory has no TEKICHU folder, so both table writes fail when the run flushes.
    UpdateDayStatistics(run);
    run.flushFiles();
    UpdateDayStatistics(run);
    run.flushFiles();
    // Each table once, as a failure of this step.
    EXPECT_EQ(run.counters.failures,
              (std::vector<std::string>{"回収率表: TEKICHU\\20240525050308kaiteki.txt を書き込めませんでした",
                                        "回収率表: TEKICHU\\20240525050308kaitekiPC.txt を書き込めませんでした"}));
    // The rates are computed even though the files cannot be written.
    EXPECT_TRUE(pc(s, PcBetKind::Win1).HitPct.has_value());
}

} // namespace
} // namespace tq
