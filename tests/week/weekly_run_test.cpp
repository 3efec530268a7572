#include "week/weekly_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "app/stages.h"
#include "common/cp932.h"
#include "common/text_files.h"
#include "predict/race_runner_record.h"
#include "predict/race_writers.h"
#include "common/interrupted_work.h"
#include "support/stage_show.h"
#include "support/test_support.h"
#include "week/week_fixture.h"

namespace tq {
namespace {

using test::concat;
using test::payoutRecord;
using test::raceDetail;
using test::TestRace;
using test::readBytes;
using test::runnerEntry;
using test::sj;
using test::writeBytes;
using test::Week;
using test::race;

std::string lines(const std::vector<std::string>& texts, bool quoted) {
    std::string out;
    for (const auto& t : texts) out += (quoted ? "\"" + t + "\"" : t) + "\r\n";
    return out;
}

// Three runners (numbers 01 to 03) of a race, horse `horsePrefix` + "1" to "3", each
// with one earlier run on turf at 1,600 m; their entries go to `entries`.
void threeRunners(Week& w, const std::string& raceId, const std::string& horsePrefix, std::vector<std::string>& entries) {
    for (const char* h : {"1", "2", "3"}) {
        const std::string number = std::string("0") + h;
        const std::string horse = horsePrefix + h;
        entries.push_back(runnerEntry(raceId, number, horse, "Horse"));
        ExpandedRunRecord run = test::expandedRun(raceId);
        run.set("horse_number", number);
        run.set("horse_id", horse);
        run.set("track", "10");
        run.set("distance", "1600");
        w.expanded(horse, {run});
    }
}

TEST(WeeklyRunMode, OnlyTheLastRaceRecordDecides) {
    struct Case { std::vector<std::string> kinds; std::int16_t mode; };
    const Case cases[] = {
        {{"7", "2"}, 0}, {{"2", "7"}, 1}, {{"2", "9", "7"}, 1}, {{"7", "7", "9"}, 0}, {{}, 0},
    };
    for (const Case& c : cases) {
        Week w;
        std::vector<TestRace> cards;
        for (std::size_t k = 0; k < c.kinds.size(); ++k)
            cards.push_back(race("20250105060102" + std::string(1, '0') + std::to_string(k + 1), c.kinds[k]));
        if (!cards.empty()) w.races(cards);
        w.payouts({"2025010506010201"});
        w.go();
        EXPECT_EQ(w.state.ResultsMode, c.mode) << ::testing::PrintToString(c.kinds);
        // Results mode lists the payout records, prediction mode the race records.
        if (c.mode == 1) {
            EXPECT_EQ(w.keys(), std::vector<std::string>{"202501050601"});
        }
    }
}

TEST(WeeklyRunRaceList, PredictionModeListsDataKinds2To6InFileOrder) {
    Week w;
    const std::vector<std::string> kinds = {"1", "2", "7", "3", "9", "4", "0", "5", "6"};
    std::vector<TestRace> cards;
    for (std::size_t k = 0; k < kinds.size(); ++k)
        cards.push_back(race("202501050601020" + std::to_string(k + 1), kinds[k]));
    w.races(cards);
    WeeklyRun& run = w.go();

    const std::vector<std::string> keys = {"202501050602", "202501050604", "202501050606", "202501050608",
                                           "202501050609"};
    EXPECT_EQ(w.state.ResultsMode, 0);
    EXPECT_EQ(w.state.RaceCount, 5);
    EXPECT_EQ(w.keys(), keys);
    EXPECT_EQ(readBytes(w / "RACETHISWEEKN.dat"), lines(keys, true));
    EXPECT_EQ(readBytes(w / "SOKUDO\\RACEID.txt"),
              lines({"2025010506010202", "2025010506010204", "2025010506010206", "2025010506010208",
                     "2025010506010209"},
                    false));
    ASSERT_EQ(run.raceListItems.size(), 5u);
    EXPECT_EQ(run.raceListItems[0], "2025年01月05日06中山01回02日02R         202501050602");
    for (std::size_t i = 1; i <= keys.size(); ++i) {
        EXPECT_EQ(w.state.RaceInfo[i][0], keys[i - 1]);
        EXPECT_TRUE(fileExists(w / ("RACE\\" + keys[i - 1] + ".dat"))) << keys[i - 1];
        // The race view takes the last 12 characters of an item as the RaceKey.
        const std::string& item = run.raceListItems[i - 1];
        EXPECT_EQ(item.substr(item.size() - 12), keys[i - 1]);
    }
}

TEST(WeeklyRunRaceList, ResultsModeFollowsPayoutsAndMatchesRaceInformationByKey) {
    Week w;
    TestRace card = race("2025010506010201", "2");
    card.name = "朝の特別";
    TestRace result = race("2025010506010201", "7");
    result.name = "夕の特別";
    TestRace second = race("2025010506010202", "7");
    second.name = "第二レース";
    TestRace third = race("2025010506010203", "7");
    third.name = "第三レース";
    // Race 01 is held in two data kinds; race 04 has a payout but no race record.
    w.races({card, result, third, second});
    w.payouts({"2025010506010202", "2025010506010204", "2025010506010201", "2025010506010203"});
    WeeklyRun& run = w.go();

    ASSERT_EQ(w.state.ResultsMode, 1);
    const std::vector<std::string> keys = {"202501050602", "202501050604", "202501050601", "202501050603"};
    EXPECT_EQ(w.keys(), keys);
    EXPECT_EQ(readBytes(w / "RACETHISWEEKN.dat"), lines(keys, true));
    EXPECT_EQ(run.raceListItems[1], "2025年01月05日06中山01回02日04R          202501050604");

    // Row i describes race i, whatever the order of the race records.
    const auto name = [&](std::size_t i) { return cp932::decode(cp932::trimRight(w.state.RaceInfo[i][4])); };
    ASSERT_EQ(w.state.RaceInfo.size(), 5u);
    EXPECT_EQ(w.state.RaceInfo[1][0], "202501050602");
    EXPECT_EQ(name(1), "第二レース");
    EXPECT_EQ(w.state.RaceInfo[2][0], "202501050604");
    EXPECT_EQ(name(2), "");
    EXPECT_EQ(w.state.RaceInfo[2][3], "04");
    EXPECT_EQ(w.state.RaceInfo[2][10], " 0");  // "SD" as read back, then the spread of a race without runners
    EXPECT_EQ(w.state.RaceInfo[3][0], "202501050601");
    EXPECT_EQ(name(3), "夕の特別");  // the later data kind
    EXPECT_EQ(w.state.RaceInfo[4][0], "202501050603");
    EXPECT_EQ(name(4), "第三レース");
    // The race-id list has a line for every listed race that has a race record, in list order.
    EXPECT_EQ(readBytes(w / "SOKUDO\\RACEID.txt"),
              lines({"2025010506010202", "2025010506010201", "2025010506010203"}, false));
}

TEST(WeeklyRunRaceList, RaceInfoFileItems) {
    const std::string blanks12 = "　　　　　　　　　　　　";
    struct Case {
        const char* what;
        std::string name, track, turf, dirt, grade;
        std::string raceName, trackInitial, weatherAndGoing, gradeName;
    };
    const Case cases[] = {
        {"twelve full-width blanks", blanks12 + "杯", "10", "1", "3", "A", "", "芝", "晴良", "Ｇ１レー"},
        {"one visible character", "有" + blanks12, "10", "1", "3", "A", "有" + blanks12.substr(0, 33), "芝",
         "晴良", "Ｇ１レー"},
        {"long name", "第９０回東京優駿（日本ダービー）", "10", "1", "3", "A", "第９０回東京優駿（日本ダ", "芝",
         "晴良", "Ｇ１レー"},
        {"dirt track 23", "", "23", "1", "3", "B", "", "ダ", "晴重", ""},
        {"dirt track 29", "", "29", "1", "3", "A", "", "", "晴重", "Ｇ１レー"},
        {"track 30", "", "30", "1", "3", "A", "", "", "晴良", "Ｇ１レー"},
        {"jump track 51", "", "51", "1", "3", "A", "", "障", "晴良", "Ｇ１レー"},
    };
    for (const Case& c : cases) {
        Week w;
        TestRace r = race("2025010506010201");
        r.name = c.name;
        r.track = c.track;
        r.turfGoing = c.turf;
        r.dirtGoing = c.dirt;
        r.grade = c.grade;
        w.races({r});
        w.go();
        ASSERT_EQ(w.state.RaceCount, 1) << c.what;
        const auto& row = w.state.RaceInfo[1];
        // A name shorter than its 60 bytes is padded with half-width blanks in the record.
        std::string name = cp932::decode(row[4]);
        EXPECT_EQ(name, c.name.empty() ? std::string(12, ' ') : c.raceName) << c.what;
        EXPECT_EQ(cp932::decode(row[8]), c.trackInitial) << c.what;
        EXPECT_EQ(cp932::decode(row[11]), c.weatherAndGoing) << c.what;
        EXPECT_EQ(cp932::decode(row[7]), c.gradeName) << c.what;
    }

    // One whole line, byte for byte.
    Week w;
    TestRace r = race("2025010506010201");
    r.name = blanks12;
    r.track = "23";
    w.races({r});
    w.go();
    EXPECT_EQ(readBytes(w / "RACETHISWEEKNSYOSAI.dat"),
              sj("\"202501050601\",\"1\",\"1540\",\"01\",\"\",\"３歳以上\",\"未勝利\",\"Ｇ１レー\",\"ダ\",\"2000\","
                 "\"SD\",\"晴重\"\r\n"));
}

TEST(WeeklyRunRunnerFiles, SeededFromTheWeeksRunnerRecords) {
    Week w;
    w.races({race("2025010506010201"), race("2025010506010202")});
    w.runners({
        runnerEntry("2025010506010201", "01", "2019100001", "アルファ", "1"),
        runnerEntry("2025010506010201", "02", "2019100002", "ベータ", "2"),
        runnerEntry("2025010506010201", "04", "2019100004", "デルタ", "3"),
        runnerEntry("2025010506010201", "02", "2019100022", "ベータツー", "2"),  // overwrites
        runnerEntry("2025010506010201", "00", "2019100000"),                    // invalid numbers
        runnerEntry("2025010506010201", "19", "2019100019"),
        runnerEntry("2025010506010201", "A1", "2019100099"),
        runnerEntry("2025010506010299", "01", "2019100050"),  // not a listed race
    });
    // A runner with an expanded past run, so the run does not refuse; its record is one
    // of the skipped ones, so it seeds nothing.
    w.expanded("2019100019", {test::expandedRun("2024122806010101")});
    WeeklyRun& run = w.go();

    EXPECT_EQ(run.counters.skippedRecords, 3u);
    const std::string file = readBytes(w / "RACE\\202501050601.dat");
    ASSERT_EQ(file.size(), 4 * RaceRunnerRecord::kLength);
    // A record holds the four seeded fields and CR LF; every other byte is zero.
    const auto seeded = [](const std::string& bracket, const std::string& number, const std::string& id,
                           const std::string& name) {
        std::string r(RaceRunnerRecord::kLength, '\0');
        r.replace(1041 - 1, 1, bracket);
        r.replace(1106 - 1, 2, number);
        r.replace(1236 - 1, 10, id);
        r.replace(1886 - 1, 36, cp932::fitField(sj(name), 36));
        r.replace(24020, 2, "\r\n");
        return r;
    };
    EXPECT_EQ(file.substr(0, RaceRunnerRecord::kLength), seeded("1", "01", "2019100001", "アルファ"));
    EXPECT_EQ(file.substr(RaceRunnerRecord::kLength, RaceRunnerRecord::kLength),
              seeded("2", "02", "2019100022", "ベータツー"));
    EXPECT_EQ(file.substr(2 * RaceRunnerRecord::kLength, RaceRunnerRecord::kLength),
              std::string(RaceRunnerRecord::kLength, '\0'));
    EXPECT_EQ(file.substr(3 * RaceRunnerRecord::kLength), seeded("3", "04", "2019100004", "デルタ"));
    // A race without runner records keeps an empty runner file.
    EXPECT_EQ(readBytes(w / "RACE\\202501050602.dat"), "");
    EXPECT_FALSE(fileExists(w / "RACE\\202501050699.dat"));
}

// Run before the stages that make its inputs, the run refuses, names the stage to run
// first and writes nothing.
TEST(WeeklyRunInputs, RefusesWithoutRacesOrWithoutAnyExpandedRunnerAndCreatesNothing) {
    struct Case {
        const char* name;
        bool races, runners, expanded;
        const char* refusal;
    };
    const Case cases[] = {
        {"no input", false, false, false, "予想できません。今週のレースがありません。先に②　構造・中止処理を行って下さい。"},
        {"runners, none expanded", true, true, false,
         "予想できません。出走馬の拡大構造体がありません。先に③ 拡大構造体展開の⑤　計算を行って下さい。"},
        {"races without runners", true, false, false, ""},
        {"one runner expanded", true, true, true, ""},
    };
    for (const Case& c : cases) {
        Week w;
        if (c.races) w.races({race("2025010506010201")});
        if (c.runners)
            w.runners({runnerEntry("2025010506010201", "01", "2019100001"),
                       runnerEntry("2025010506010201", "02", "2019100002")});
        if (c.expanded) w.expanded("2019100002", {test::expandedRun("2024122806010101")});
        WeeklyRun& run = w.go();
        EXPECT_EQ(run.refusal, c.refusal) << c.name;
        EXPECT_TRUE(test::failuresBesidesFormationBets(run.counters.failures).empty()) << c.name;
        if (*c.refusal) {
            EXPECT_TRUE(run.raceListItems.empty()) << c.name;
            for (const char* list : {"RACETHISWEEKN.dat", "RACETHISWEEKNSYOSAI.dat", "SOKUDO\\RACEID.txt"})
                EXPECT_FALSE(fileExists(w / list)) << c.name << " " << list;
            EXPECT_TRUE(fs::is_empty(w / "RACE")) << c.name;
            EXPECT_TRUE(w.host.statuses("Text5").empty()) << c.name;
        } else {
            EXPECT_EQ(run.raceListItems.size(), 1u) << c.name;
            EXPECT_TRUE(fileExists(w / "RACETHISWEEKN.dat")) << c.name;
        }
    }
}

// Every listed runner's expanded file must be readable before the run writes anything
// or lists a race;
// the one named is the first in the order of the runners' records, however the files
// were shared out to be looked at.
TEST(WeeklyRunInputs, AnUnreadableExpandedFileStopsTheRunBeforeItWritesAnything) {
    Week w;
    w.races({race("2025010506010201"), race("2025010506010202"), race("2025010506010203")});
    std::vector<std::string> runners;
    for (int n = 1; n <= 42; ++n) {
        const std::string race = "20250105060102" + std::string(n <= 14 ? "01" : n <= 28 ? "02" : "03");
        const std::string number = (((n - 1) % 14) + 1 < 10 ? "0" : "") + std::to_string(((n - 1) % 14) + 1);
        const std::string horse = "20191000" + std::string(n < 10 ? "0" : "") + std::to_string(n);
        runners.push_back(runnerEntry(race, number, horse));
        // A folder where the file should be cannot be read as one.
        if (n == 23 || n == 37) fs::create_directory(w / ("UMAGOTOEXTHISWEEKN\\" + horse + "EX.dat"));
        else w.expanded(horse, {test::expandedRun("2024122806010101")});
    }
    w.runners(runners);
    WeeklyRun& run = w.go();
    ASSERT_EQ(run.counters.failures.size(), 1u);
    // The file is named as the program names it, relative to the application folder.
    EXPECT_EQ(run.counters.failures[0], "準備: UMAGOTOEXTHISWEEKN\\2019100023EX.dat を読み込めませんでした。");
    // Nothing was predicted, so no race is listed to click.
    EXPECT_TRUE(run.raceListItems.empty());
    for (const char* list : {"RACETHISWEEKN.dat", "RACETHISWEEKNSYOSAI.dat", "SOKUDO\\RACEID.txt"})
        EXPECT_FALSE(fileExists(w / list)) << list;
    EXPECT_TRUE(fs::is_empty(w / "RACE"));
}

TEST(WeeklyRunInputs, RecordsWithBadKeysNameNoFile) {
    Week w;
    // Not digits, and digits whose date is not a day of the calendar.
    w.races({race("2025010506010201"), race("20 5010506010202"), race("20250105..010203"),
             race("2025023006010204")});
    w.go();
    EXPECT_EQ(w.keys(), std::vector<std::string>{"202501050601"});
    EXPECT_EQ(w.run->counters.skippedRecords, 3u);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(w / "RACE")) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(WeeklyRunWeek, AWeekOf108Races) {
    Week w;
    std::vector<TestRace> cards;
    for (const char* day : {"0103", "0104", "0105"})
        for (const char* course : {"05", "06", "09"})
            for (int n = 1; n <= 12; ++n) {
                const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
                cards.push_back(race(std::string("2025") + day + course + "0102" + number));
            }
    w.races(cards);
    WeeklyRun& run = w.go();
    ASSERT_EQ(w.state.RaceCount, 108);
    ASSERT_EQ(w.state.RaceInfo.size(), 109u);
    EXPECT_EQ(w.state.RaceInfo[97][0], "202501050901");
    EXPECT_EQ(w.state.RaceInfo[108][0], "202501050912");
    EXPECT_EQ(cp932::decode(w.state.RaceInfo[108][11]), "晴良");
    EXPECT_EQ(run.raceListItems.size(), 108u);
    EXPECT_EQ(w.host.statuses("Text5").size(), 108u);
    EXPECT_EQ(w.host.statuses("Text5").back(), "20250105阪/神12R予想中");
}

TEST(WeeklyRunPass2, ProgressTextOncePerRaceAndScoreFilesEmptied) {
    Week w;
    w.races({race("2025010506010201"), race("2025010505010211")});
    writeBytes(w / "KAIME\\202501050601.dat", "old lines\r\n");
    writeBytes(w / "KAIME\\202412280601.dat", "last week\r\n");
    w.go();
    EXPECT_EQ(w.host.statuses("Text5"),
              (std::vector<std::string>{"20250105中山01R予想中", "20250105東京11R予想中"}));
    EXPECT_EQ(readBytes(w / "KAIME\\202501050601.dat"), "");
    EXPECT_EQ(readBytes(w / "KAIME\\202501050511.dat"), "");
    EXPECT_EQ(readBytes(w / "KAIME\\202412280601.dat"), "last week\r\n");
}

TEST(WeeklyRunPass2, PayoutOfARaceIsTheRecordItWasListedFrom) {
    Week w;
    w.races({race("2025010506010201", "7"), race("2025010506010202", "7")});
    const std::string bad = payoutRecord("2025010506010201").replace(11, 4, "20x5");
    writeBytes(w / "HRTHISWEEKN.dat", payoutRecord("2025010506010201") + bad + payoutRecord("2025010506010202"));
    WeeklyRun& run = w.go();
    ASSERT_EQ(w.keys(), (std::vector<std::string>{"202501050601", "202501050602"}));
    for (std::int32_t i : {1, 2}) {
        w.state.CurrentRace = i;
        ReadRacePayout(run);
        EXPECT_EQ(w.state.CurrentPayout.substr(11, 16), i == 1 ? "2025010506010201" : "2025010506010202");
    }
}

TEST(WeeklyRunEndStatus, SaysHowManyRacesWerePredicted) {
    Week w;
    w.races({race("2025010506010201"), race("2025010506010202")});
    w.runners({runnerEntry("2025010506010201", "01", "2019100001"), runnerEntry("2025010506010201", "02", "2019100002"),
               runnerEntry("2025010506010202", "01", "2019100003")});
    w.expanded("2019100003", {test::expandedRun("2024122806010101"), test::expandedRun("2025010506010202")});
    WeeklyRun& run = w.go();
    EXPECT_EQ(run.counters.racesPredicted, 1u);
    EXPECT_EQ(run.counters.runners, 3u);
    EXPECT_EQ(run.counters.runnersWithoutPastRuns, 2u);
    // Race 1 has no runner whose entry in this race was filled: no race id, no per-race files.
    EXPECT_EQ(run.counters.racesWithoutRaceId, 1u);
    WeeklyRunCounters counters = run.counters;
    counters.failures = test::failuresBesidesFormationBets(counters.failures);
    EXPECT_EQ(weeklyRunEndText(counters, 2),
              "予想･結果終了\n予想したレース 1/2、過去走が使えない馬 2/3頭、出力を省いたレース 1");

    // A step that failed: the end text is not the success text.
    WeeklyRunCounters failed = counters;
    failed.failures.push_back("出走馬ファイル: RACE\\202501050601.dat を書き込めませんでした");
    const std::string text = weeklyRunEndText(failed, 2);
    EXPECT_EQ(text.find("予想･結果終了"), std::string::npos);
    EXPECT_NE(text.find("RACE\\202501050601.dat"), std::string::npos);
}

// Every step of the run, and every name a step hands its files over under, has a name of
// its own in the failure texts.
TEST(WeeklyRunEndStatus, EveryStepHasAJapaneseName) {
    std::vector<std::string> steps = {"set-up", "runner records", "runner files", "race list"};
    for (const RaceStepSlot& slot : raceStepTable()) steps.emplace_back(slot.name);
    for (const RaceStepSlot& slot : raceWriterTable()) steps.emplace_back(slot.name);
    std::set<std::string> names;
    for (const std::string& step : steps) {
        const std::string name = weeklyRunStepName(step);
        EXPECT_NE(name, step);
        EXPECT_TRUE(names.insert(name).second) << name << " names two steps";
    }
}

TEST(WeeklyRunEndStatus, SeveralFailuresAreCountedAndTheirKindsNamed) {
    WeeklyRunCounters c;
    c.racesPredicted = 24;
    c.runners = 300;
    const std::string counts = "\n予想したレース 24/24、過去走が使えない馬 0/300頭";
    struct Case {
        std::vector<std::string> failures;
        std::string expected;
    };
    const Case cases[] = {
        {{"フォーメーション的中: 2025010506010201: 予想 9 位の馬がいません（順位の付いた馬 8 頭）"},
         "予想･結果は一部の処理に失敗しました（1件: フォーメーション的中: 2025010506010201: 予想 9 位の馬がいません"
         "（順位の付いた馬 8 頭））"},
        {{"フォーメーション的中: 2025010506010201: 予想 9 位の馬がいません（順位の付いた馬 8 頭）",
          "フォーメーション的中: 2025010506010202: 予想 9 位の馬がいません（順位の付いた馬 8 頭）",
          "出馬表: 2025010506010203: \"00000*130\" は組番でも払戻金でもありません",
          "フォーメーション的中: 2025010506010204: 予想 9 位の馬がいません（順位の付いた馬 8 頭）",
          "速度指数: 2025010506010205: \"x\" は数字ではありません", "出馬表: 2025010506010206: 原因不明の失敗"},
         "予想･結果は一部の処理に失敗しました（6件: フォーメーション的中: 2025010506010201: 予想 9 位の馬がいません"
         "（順位の付いた馬 8 頭）、ほか5件の失敗: フォーメーション的中, 出馬表, 速度指数）"},
        {{"出走馬ファイル: RACE\\202501050601.dat を書き込めませんでした", "a step of its own: what"},
         "予想･結果は一部の処理に失敗しました（2件: 出走馬ファイル: RACE\\202501050601.dat を書き込めませんでした、ほか1件の"
         "失敗: a step of its own）"},
    };
    for (const Case& k : cases) {
        c.failures = k.failures;
        EXPECT_EQ(weeklyRunEndText(c, 24), k.expected + counts);
    }
}

// A runner whose newest expanded record is of another race (a stale expanded file)
// gives the race no identity: it is counted, and nothing is filed under that race's date.
TEST(WeeklyRunEndStatus, AStaleEntryIsCountedAndNamesNoFile) {
    Week w;
    w.races({race("2025010506010201")});
    w.runners({runnerEntry("2025010506010201", "01", "2019100003")});
    w.expanded("2019100003", {test::expandedRun("2024122806010101")});
    WeeklyRun& run = w.go();
    EXPECT_EQ(run.counters.staleRaceIds, 1u);
    EXPECT_EQ(run.counters.racesWithoutRaceId, 1u);
    EXPECT_NE(weeklyRunEndText(run.counters, 1).find("他のレースを指す出走馬 1頭"), std::string::npos);
    for (const auto& e : fs::recursive_directory_iterator(w.dir.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find("20241228"), std::string::npos) << name;
        EXPECT_EQ(name.find("241228"), std::string::npos) << name;
    }
}

TEST(WeeklyRunEndStatus, AFileThatCannotBeWrittenIsAFailure) {
    Week w;
    fs::remove_all(w / "RACE");
    w.races({race("2025010506010201")});
    WeeklyRun& run = w.go();
    ASSERT_FALSE(run.counters.failures.empty());
    EXPECT_NE(run.counters.failures.front().find("RACE\\202501050601.dat"), std::string::npos);
    // The rest of the run went on; the race itself, without its runner file, is not
    // scored from nothing: no progress text, no score file made empty.
    EXPECT_EQ(readBytes(w / "RACETHISWEEKN.dat"), "\"202501050601\"\r\n");
    EXPECT_EQ(w.host.statuses("Text5").size(), 0u);
    EXPECT_FALSE(fs::exists(w / "KAIME" / "202501050601SORT.dat"));
}

// The run's files are written behind its back, some kept back and handed over with the
// next race, the end's files apart from the others; what could not be written is still
// told in the order of the run's parts, whatever order the writers took the files in.
TEST(WeeklyRunEndStatus, WriteFailuresAreToldInTheOrderOfTheRunsParts) {
    Week w;
    w.races({race("2025010506010201"), race("2025010506010202")});
    const std::set<fs::path> failing = {w / "RACETHISWEEKN.dat", w / "RACE" / "202501050602.dat",
                                        w / "KAIME" / "202501050601SORT.dat", w / "KAIME" / "202501050601.dat"};
    AtomicFile::failureInjector() = [&](const fs::path& p) { return failing.count(p) > 0; };
    WeeklyRun& run = w.go();
    AtomicFile::failureInjector() = nullptr;
    EXPECT_EQ(run.counters.failures, (std::vector<std::string>{
                                         "レース一覧: RACETHISWEEKN.dat を書き込めませんでした",
                                         "出走馬ファイル: RACE\\202501050602.dat を書き込めませんでした",
                                         "得点: KAIME\\202501050601SORT.dat を書き込めませんでした",
                                         "出力ファイル: KAIME\\202501050601.dat を書き込めませんでした",
                                     }));
    // Everything else was written: the second race list, the first race's runner file.
    EXPECT_TRUE(fs::exists(w / "RACETHISWEEKNSYOSAI.dat"));
    EXPECT_TRUE(fs::exists(w / "RACE" / "202501050601.dat"));
    EXPECT_TRUE(fs::exists(w / "KAIME" / "202501050601LUPSORT.dat"));
}

// A day file holds a piece of every race of its day at a racecourse, or of its date. A
// race whose runner file cannot be written (a full disk) is not handled: the files of
// its day and of its date would miss it, so none of them is replaced, each keeps its
// last content and is named among the failures; the other racecourse's day and the
// other date get their files whole. A day file that cannot be written itself keeps
// its last content too, and is named. In both modes.
TEST(WeeklyRunEndStatus, ADayFileIsReplacedWholeOrNotAtAll) {
    const std::vector<std::string> raceIds = {"2025010506010211", "2025010506010212", "2025010505010211",
                                              "2025010606010311"};
    auto layOut = [&](Week& w, bool results) {
        std::vector<TestRace> cards;
        std::vector<std::string> entries;
        for (const std::string& raceId : raceIds) {
            cards.push_back(race(raceId, results ? "7" : "2"));
            threeRunners(w, raceId, raceId.substr(8, 2) + raceId.substr(14, 2) + raceId.substr(6, 2) + "000", entries);
        }
        w.races(cards);
        w.runners(entries);
        w.payouts(raceIds);
    };
    // The day files of the run: those of its per-day folders.
    auto dayFiles = [](const fs::path& app) {
        std::map<std::string, std::string> out;
        for (const auto& [name, bytes] : test::filesBesidesStore(app))
            for (const char* folder : {"SHUTSUBAHYO/", "TEKICHU/", "TANFUKU/", "TANFUKU2/", "SOKUDO/HR", "plover_notes_wp/"})
                if (name.rfind(folder, 0) == 0) out[name] = bytes;
        return out;
    };
    // Nakayama's day of the 5th (DayCourseKey 20250105060102) in every folder but the
    // WordPress one, which names it by date and venue, and the 5th's speed index.
    auto ofTheDay = [](const std::string& name) {
        return name.find("20250105060102") != std::string::npos || name.find("20250105-nakayama") != std::string::npos ||
               name.find("20250105_nakayama") != std::string::npos || name == "SOKUDO/HR20250105.csv";
    };
    const std::string lostRace = "RACE/202501050612.dat";
    const std::string failingDayFile = "SOKUDO/HR20250106.csv";
    for (bool results : {false, true}) {
        SCOPED_TRACE(results ? "results" : "prediction");
        Week clean;
        layOut(clean, results);
        ASSERT_EQ(test::failuresBesidesFormationBets(clean.go().counters.failures), std::vector<std::string>{});
        const auto whole = dayFiles(clean.dir.path());
        std::size_t ofDay = 0;
        for (const auto& [name, bytes] : whole) ofDay += ofTheDay(name);
        ASSERT_GE(ofDay, 8u);
        ASSERT_EQ(whole.count(failingDayFile), 1u);

        Week w;
        layOut(w, results);
        // Each day file of an earlier run.
        for (const auto& [name, bytes] : whole) writeBytes(w / name, "an earlier run's " + name);
        AtomicFile::failureInjector() = [&](const fs::path& target) {
            return target == w / lostRace || target == w / failingDayFile;
        };
        struct Restore {
            ~Restore() { AtomicFile::failureInjector() = nullptr; }
        } restore;
        WeeklyRun& run = w.go();
        AtomicFile::failureInjector() = nullptr;

        std::vector<std::string> expected = {"出走馬ファイル: RACE\\202501050612.dat を書き込めませんでした"};
        for (const auto& [name, bytes] : whole) {
            std::string shown = name;
            std::replace(shown.begin(), shown.end(), '/', '\\');
            if (ofTheDay(name)) expected.push_back("日別ファイル: " + shown + " は扱えなかったレースがあるため書き換えていません");
            else if (name == failingDayFile) expected.push_back("出力ファイル: " + shown + " を書き込めませんでした");
        }
        std::sort(expected.begin() + 1, expected.end(), [](const std::string& a, const std::string& b) {
            return a.substr(a.find(": ")) < b.substr(b.find(": "));  // the end's files in name order
        });
        EXPECT_EQ(test::failuresBesidesFormationBets(run.counters.failures), expected);
        for (const auto& [name, bytes] : dayFiles(w.dir.path())) {
            if (ofTheDay(name) || name == failingDayFile)
                EXPECT_EQ(bytes, "an earlier run's " + name);
            else
                EXPECT_TRUE(bytes == whole.at(name)) << name;
        }
        EXPECT_NE(weeklyRunEndText(run.counters, raceIds.size()).find("日別ファイル"), std::string::npos);
    }
}

// The run hands a date's files to its writers once it is past the date's last race: a
// file that the races of several racecourses add to, or that of a date whose races are
// split in the list, is still written once, whole.
TEST(WeeklyRun, EachFileIsWrittenOnceWhateverOrderTheDatesAndRacecoursesComeIn) {
    Week w;
    const std::vector<std::string> raceIds = {"2025010506010211", "2025010509010211", "2025010606010311",
                                              "2025010509010212"};
    std::vector<TestRace> cards;
    std::vector<std::string> entries;
    for (const std::string& raceId : raceIds) {
        cards.push_back(race(raceId));
        threeRunners(w, raceId, raceId.substr(8, 2) + raceId.substr(14, 2) + raceId.substr(6, 2) + "000", entries);
    }
    w.races(cards);
    w.runners(entries);
    std::mutex mutex;  // the writers call it from their threads
    std::map<fs::path, int> writes;
    AtomicFile::failureInjector() = [&](const fs::path& target) {
        std::lock_guard lock(mutex);
        ++writes[target];
        return false;
    };
    struct Restore {
        ~Restore() { AtomicFile::failureInjector() = nullptr; }
    } restore;
    WeeklyRun& run = w.go();
    EXPECT_EQ(run.counters.racesWithoutRaceId, 0u);
    for (const auto& [file, times] : writes) EXPECT_EQ(times, 1) << file;
    // The date's speed index has the lines of both racecourses' races, in list order.
    const std::string speedIndex = readBytes(w / "SOKUDO\\HR20250105.csv");
    const std::vector<std::string_view> lines = splitLines(speedIndex);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].starts_with("2025010506010211,")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("2025010509010211,")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("2025010509010212,")) << lines[2];
    EXPECT_EQ(splitLines(readBytes(w / "SOKUDO\\HR20250106.csv")).size(), 1u);
}

TEST(WeeklyRun, VenueNamesInFileNamesAreMadeSafe) {
    Week w;
    w.go();
    EXPECT_EQ(w.run->venueForFileName("09"), "阪_神");
    EXPECT_EQ(w.run->venueForFileName("06"), "中山");
    EXPECT_EQ(w.run->venueForFileName("99"), "");
}

TEST(PredictStage, ShowsStartProgressListAndEndTexts) {
    Week w;
    w.races({race("2025010506010201")});
    const StageEntry* stage = findStage("predict");
    ASSERT_NE(stage, nullptr);
    RecordingStageHost host;
    StageContext ctx{w.dir.path(), Settings{}, host};
    EXPECT_TRUE(stage->run(ctx));
    EXPECT_EQ(host.statuses("Text5"),
              (std::vector<std::string>{weeklyRunStartText(), "20250105中山01R予想中",
                                        "予想･結果終了\n予想したレース 0/1、過去走が使えない馬 0/0頭、出力を省いたレース 1"}));
    EXPECT_EQ(host.statuses("List1"),
              std::vector<std::string>{"2025年01月05日06中山01回02日01R         202501050601"});
    EXPECT_TRUE(host.statuses("Failures").empty());
}

TEST(PredictStage, TellsEveryFailureInFull) {
    Week w;
    fs::remove_all(w / "RACE");
    fs::remove_all(w / "KAIME");
    w.races({race("2025010506010201"), race("2025010506010202")});
    RecordingStageHost host;
    StageContext ctx{w.dir.path(), Settings{}, host};
    EXPECT_FALSE(findStage("predict")->run(ctx));
    const std::vector<std::string> failures = host.statuses("Failures");
    ASSERT_GE(failures.size(), 2u);
    EXPECT_EQ(failures[0], "失敗: 出走馬ファイル: RACE\\202501050601.dat を書き込めませんでした");
    EXPECT_EQ(failures[1], "失敗: 出走馬ファイル: RACE\\202501050602.dat を書き込めませんでした");
    for (const std::string& f : failures) EXPECT_EQ(f.rfind("失敗: ", 0), 0u) << f;
    const std::string end = host.statuses("Text5").back();
    EXPECT_EQ(end.rfind("予想･結果は一部の処理に失敗しました（" + std::to_string(failures.size()) +
                            "件: 出走馬ファイル: RACE\\202501050601.dat を書き込めませんでした、ほか" +
                            std::to_string(failures.size() - 1) + "件の失敗: 出走馬ファイル",
                        0),
              0u)
        << end;
}

// A run that cannot start predicts no race: its end text says that it failed, with the
// cause, and how many races the week has, as far as it listed them; it lists no race.
TEST(PredictStage, ARunThatCouldNotStartSaysItPredictedNoRace) {
    struct Case {
        const char* what;
        std::string unreadable;  // a folder put in this file's place
        std::string end;
    };
    const Case cases[] = {
        {"a runner's expanded file", "UMAGOTOEXTHISWEEKN\\2019100004EX.dat",
         "予想･結果に失敗しました。予想したレースはありません（準備: UMAGOTOEXTHISWEEKN\\2019100004EX.dat "
         "を読み込めませんでした。）\n予想したレース 0/2"},
        {"the payouts, read before the races are listed", "HRTHISWEEKN.dat",
         "予想･結果に失敗しました。予想したレースはありません（準備: HRTHISWEEKN.dat を読み込めませんでした。）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Week w;
        w.races({race("2025010506010201"), race("2025010506010202")});
        w.runners({runnerEntry("2025010506010202", "01", "2019100003"),
                   runnerEntry("2025010506010202", "02", "2019100004")});
        for (const char* horse : {"2019100003", "2019100004"})
            w.expanded(horse, {test::expandedRun("2025010506010202")});
        fs::remove(w / c.unreadable);
        fs::create_directories(w / c.unreadable);
        RecordingStageHost host;
        StageContext ctx{w.dir.path(), Settings{}, host};
        EXPECT_FALSE(findStage("predict")->run(ctx));
        EXPECT_EQ(host.statuses("Text5").back(), c.end);
        EXPECT_TRUE(host.statuses("List1").empty());
        EXPECT_EQ(host.statuses("Failures").size(), 1u);
    }
}

// The run writes its web pages with the site texts of the settings its stage started
// with, not with what settings.ini holds by the time it runs.
TEST(PredictStage, WritesThePagesWithTheSettingsOfItsStage) {
    Week w;
    const std::string raceId = "2025010506010211";
    w.races({race(raceId)});
    std::vector<std::string> entries;
    threeRunners(w, raceId, "202110000", entries);
    w.runners(entries);
    Settings file;
    file.SiteName = "FileSite";
    ASSERT_TRUE(file.save(w.dir.path()));
    Settings stage;
    stage.SiteName = "StageSite";
    RecordingStageHost host;
    StageContext ctx{w.dir.path(), stage, host};
    findStage("predict")->run(ctx);

    const std::string page = readBytes(w / "plover_notes_yosou\\20250105_nakayama_r11.txt");
    EXPECT_NE(page.find("StageSite"), std::string::npos);
    EXPECT_EQ(page.find("FileSite"), std::string::npos);
}

// Of the ways a step of ⑥ fails, only a failure on the week's data (a value the race lacks)
// is one on the data alone, after which ⑥'s files are what a run to its end leaves; a file
// it could not read, or anything else, is not, and keeps ⑥'s mark.
TEST(WeeklyRunStep, OnlyAFailureOnTheWeeksDataIsOneOnTheDataAlone) {
    struct Case {
        const char* what;
        RaceStep step;
        bool onTheData;
    };
    const Case cases[] = {
        {"a value the race lacks", [](WeeklyRun&) { throw WriterError("予想 5 位の馬がいません"); }, true},
        {"a file it could not read",
         [](WeeklyRun& run) { throw FileReadError(run.file("KAIME\\202501050601SORT.dat")); }, false},
        {"any other failure", [](WeeklyRun&) { throw std::runtime_error("disk full"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Week w;
        WeeklyRun run(w.dir.path(), w.host, w.state, Settings{}, 1);
        runStep(run, {"race writers", c.step});
        ASSERT_EQ(run.counters.failures.size(), 1u);
        EXPECT_EQ(run.counters.onlyDataFailures(), c.onTheData) << run.counters.failures.front();
    }
}

// ⑥ whose only failures are steps that fail on the week's data (a race of two runners
// has no third pick for its bets) has run to its end: every run on these files fails them
// alike, so its mark goes and the hit list, which reads its hit tables, runs. A runner
// file it could not write leaves the week half done: the mark stays and the hit list is
// refused.
TEST(WeeklyRunStage, FailuresOnTheDataAloneLeaveNoMarkAndAFileNotWrittenDoes) {
    for (bool fileNotWritten : {false, true}) {
        SCOPED_TRACE(fileNotWritten ? "a runner file not written" : "failures on the data alone");
        Week w;
        w.races({race("2025010506010201")});
        w.runners({runnerEntry("2025010506010201", "01", "2021100001"), runnerEntry("2025010506010201", "02", "2021100002")});
        for (const char* id : {"2021100001", "2021100002"}) {
            ExpandedRunRecord r = test::expandedRun("2025010506010201");
            r.set("horse_id", id);
            w.expanded(id, {r});
        }
        if (fileNotWritten) writeBytes(w / "RACE" / "202501050601.dat" / "in the way", "x");
        const test::ShowRun predict = test::runStage(w.dir.path(), "predict");
        EXPECT_EQ(predict.exitCode, 1);
        EXPECT_NE(predict.out.find(fileNotWritten ? "RACE\\202501050601.dat" : "位の馬がいません"), std::string::npos)
            << predict.out;
        EXPECT_EQ(fs::exists(w / markFileName(Mark::Predict)), fileNotWritten);
        const test::ShowRun hits = test::runStage(w.dir.path(), "show hitlist");
        EXPECT_EQ(hits.err.find(markText(Mark::Predict)) != std::string::npos, fileNotWritten) << hits.err.substr(0, 300);
    }
}

} // namespace
} // namespace tq
