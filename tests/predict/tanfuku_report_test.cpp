/*
 * Tests the win and place (単勝・複勝) report writers, WriteTanFukuRank1Report and
 * WriteTanFukuRank2Report, through a WeeklyRun set up over a temporary folder. Fixture builds the
 * run on a prediction form state, loads the payout records and the race information rows, and
 * fills race 1. Each test then calls the writers and reads back the files they leave in run.files.
 * The tests check whole CSV files, which payout goes into which column, the per-day rank-2 files
 * with their last keys, and that a failing step throws and leaves no file behind.
 */
#include "predict/tanfuku_report.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/cp932.h"
#include "common/text_files.h"
#include "jvlink/jv_records.h"
#include "support/race_state.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::sj;
using test::TempDir;

// The real payout record of 2023-08-26, racecourse 01, meeting 02, day 05, race 01:
// 単勝 horse 6 560 yen; 複勝 horse 6 120, horse 4 100, horse 3 460.
constexpr const char* kRaceId = "2023082601020501";

// Field positions are one-based, hence pos - 1. A value of another length than f.width would shift
// every later field of the record.
std::string withField(std::string record, const std::string& name, std::string_view value) {
    const Field& f = storedLayout(JvKind::HR).field(name);
    record.replace(f.pos - 1, f.width, value);
    return record;
}

struct Fixture {
    TempDir dir;
    PredictionFormState state;
    RecordingStageHost host;
    // Members are built in the order they are declared, so run must come after dir, host and
    // state, which it is built from.
    WeeklyRun run{dir.path(), host, state, Settings{}, test::kStageThreads};

    explicit Fixture(std::int16_t resultsMode, std::string payouts = test::fixtureRecord("HR.jvd")) {
        test::loadCourseNames(dir, state);
        state.ResultsMode = resultsMode;
        // Records of kLenHR bytes each. A string holding two records, as one case of
        // PayoutsByFinish passes, gives two records of the same race.
        run.payouts = RecordSet(std::move(payouts), kLenHR);
        // Row 0 is left empty and rows 1 and 2 describe races 1 and 2. A CurrentRace beyond row 2
        // has no row, which AFailedStepAddsNothing relies on.
        state.RaceInfo.assign(3, {});
        for (std::size_t r = 1; r <= 2; ++r)
            state.RaceInfo[r] = {"", "", "1010", "0" + std::to_string(r), "", sj("３歳以上"), sj("未勝利"), "",
                                 sj("芝"), "1200", "12", sj("晴良")};
        race(1, kRaceId, " 1");
    }

    // Race r of the list with its identity; horse 6 is the top pick and arrives
    // `arrival`, horse 4 is ranked second and arrives 2nd.
    void race(std::int32_t r, const std::string& raceId, const std::string& arrival) {
        state.CurrentRace = r;
        state.CurrentRaceId = raceId;
        // The sixth entry is horse 6, the top pick, with the given arrival; the expected rows show
        // its popularity as " 2".
        test::fillRunners(state, {{" 3", 0, " 3"}, {" 5", 0, " 5"}, {" 4", 0, " 6"}, {" 2", 0, " 2", " 1"},
                                  {" 6", 0, " 4"}, {" 1", 0, arrival, " 2"}});
        auto& s = state;
        s.BracketNo[6] = "6";
        // The name is stored padded to 36 bytes, but the expected rows show only its first nine
        // characters.
        s.HorseName[6] = cp932::fitField(sj("アイウエオカキクケコ"), 36);
        s.JockeyName[6] = sj("横山武史");
        s.TrainerName[6] = sj("矢作芳人");
    }

    const std::string& file(const std::string& name) {
        // Static, so the returned reference stays valid. A missing file then compares as readable
        // text instead of a null.
        static const std::string none = "(no file)";
        const std::string* c = run.files.content(name);
        return c ? *c : none;
    }
};

TEST(TanFukuReport, ResultsModeFileOfTheTopPick) {
    Fixture f(1);
    WriteTanFukuRank1Report(f.run);
    // The file key is the first 14 characters of the race id: "2023082601020501" gives
    // "20230826010205", with the race number dropped. In results mode the header adds the 人気 and
    // 入線 columns.
    EXPECT_EQ(f.file("TANFUKU\\20230826010205tnfkRCM.csv"),
              sj("\"単勝・複勝 数量化1位 2023年08月26日 第2回 札幌 第5日\"\r\n"
                 "\"発走時刻\",\"R番号\",\"枠番\",\"馬番\",\"人気\",\"入線\",\"馬名\",\"単勝配当\",\"複勝配当\",\"騎手名\","
                 "\"調教師名\"\r\n"
                 "\"1010\",\"第01R\",\"6\",\" 6\",\" 2\",\" 1\",\"アイウエオカキクケ\",\"000000560\",\"000000120\","
                 "\"横山武史\",\"矢作芳人\",\"牡\",\" 3歳\",\"\",\"３歳以上\",\"未勝利\",\"\",\"芝\",\"1200ｍ\"\r\n"));
    EXPECT_EQ(f.state.LastKeyTanFuku, "20230826010205");
}

TEST(TanFukuReport, PayoutsByFinish) {
    const std::string real = test::fixtureRecord("HR.jvd");
    // A dead heat for first: the pick is listed second among the 単勝 entries.
    std::string deadHeat = withField(real, "win[0].horse", "03");
    deadHeat = withField(deadHeat, "win[0].payout", "000000280");
    deadHeat = withField(deadHeat, "win[1].horse", "06");
    deadHeat = withField(deadHeat, "win[1].payout", "000000300");
    // An earlier record of the same race comes first in the file: the last one wins.
    const std::string stale = withField(real, "win[0].payout", "000009990");
    struct Case {
        const char* name;
        const char* arrival;
        std::string payouts;
        const char* win;
        const char* place;
    };
    // A place payout is taken from the entry listed at the arrival position. Second gives 100
    // (horse 4's entry) and third gives 460, while fourth and below get none.
    const Case cases[] = {
        {"won", " 1", real, "000000560", "000000120"},
        {"second", " 2", real, "", "000000100"},
        {"third", " 3", real, "", "000000460"},
        {"fourth", " 4", real, "", ""},
        {"twelfth", "12", real, "", ""},
        {"dead heat", " 1", deadHeat, "000000280", "000000120"},
        {"two records of the race", " 1", stale + real, "000000560", "000000120"},
        {"no record of the race", " 1", test::payoutRecord("2023082601020502"), "", ""},
    };
    for (const Case& c : cases) {
        Fixture f(1, c.payouts);
        f.race(1, kRaceId, c.arrival);
        WriteTanFukuRank1Report(f.run);
        const auto lines = splitLines(f.file("TANFUKU\\20230826010205tnfkRCM.csv"));
        // Expects exactly three lines: the title, the column header and one row.
        ASSERT_EQ(lines.size(), 3u) << c.name;
        ItemReader items{std::string(lines[2])};
        std::vector<std::string> v;
        while (auto item = items.next()) v.push_back(*item);
        ASSERT_EQ(v.size(), 19u) << c.name;
        // Columns 5, 7 and 8 are 入線, 単勝配当 and 複勝配当 in the results-mode header.
        EXPECT_EQ(v[5], c.arrival) << c.name;
        EXPECT_EQ(v[7], c.win) << c.name;
        EXPECT_EQ(v[8], c.place) << c.name;
    }
}

TEST(TanFukuReport, PredictionModeAndTheRankTwoTwinAcrossDays) {
    // Mode 0 leaves out the popularity and arrival columns and leaves both payout columns empty.
    Fixture f(0);
    const std::string otherDay = "2023082705020601";
    WriteTanFukuRank1Report(f.run);
    WriteTanFukuRank2Report(f.run);
    f.race(1, otherDay, " 0");
    WriteTanFukuRank2Report(f.run);
    // The first day's second race comes after the other day's: its file keeps race 1.
    f.race(2, "2023082601020502", " 0");
    WriteTanFukuRank2Report(f.run);

    EXPECT_EQ(f.file("TANFUKU\\20230826010205tnfk.csv"),
              sj("\"単勝・複勝 数量化1位 2023年08月26日 第2回 札幌 第5日\"\r\n"
                 "\"発走時刻\",\"R番号\",\"枠番\",\"馬番\",\"馬名\",\"単勝配当\",\"複勝配当\",\"騎手名\",\"調教師名\"\r\n"
                 "\"1010\",\"第01R\",\"6\",\" 6\",\"アイウエオカキクケ\",\"\",\"\",\"横山武史\",\"矢作芳\",\"牡\",\" 3歳\","
                 "\"\",\"３歳以上\",\"未勝利\",\"\",\"芝\",\"1200ｍ\"\r\n"));
    // Names are cut from their blank-padded fields, blanks included.
    const std::string rank2Line1 = "\"1010\",\"第01R\",\"1\",\" 4\",\"テストホース   \",\"\",\"\",\"騎手  \",\"調教師\",\"牡\","
                                   "\" 3歳\",\"\",\"３歳以上\",\"未勝利\",\"\",\"芝\",\"1200ｍ\"\r\n";
    const std::string rank2Line2 = "\"1010\",\"第02R\",\"1\",\" 4\",\"テストホース   \",\"\",\"\",\"騎手  \",\"調教師\",\"牡\","
                                   "\" 3歳\",\"\",\"３歳以上\",\"未勝利\",\"\",\"芝\",\"1200ｍ\"\r\n";
    const std::string header =
        "\"発走時刻\",\"R番号\",\"枠番\",\"馬番\",\"馬名\",\"単勝配当\",\"複勝配当\",\"騎手名\",\"調教師名\"\r\n";
    EXPECT_EQ(f.file("TANFUKU2\\20230826010205tnfk2.csv"),
              sj("\"単勝・複勝 数量化2位 2023年08月26日 第2回 札幌 第5日\"\r\n" + header + rank2Line1 + rank2Line2));
    EXPECT_EQ(f.file("TANFUKU2\\20230827050206tnfk2.csv"),
              sj("\"単勝・複勝 数量化2位 2023年08月27日 第2回 東京 第6日\"\r\n" + header + rank2Line1));
    // After the last call this key is the first day's again.
    EXPECT_EQ(f.state.LastKeyTanFuku2, "20230826010205");
}

TEST(TanFukuReport, AFailedStepAddsNothing) {
    struct Case {
        const char* name;
        std::function<void(PredictionFormState&)> spoil;
    };
    const Case cases[] = {
        {"a predicted rank that is not a number", [](auto& s) { s.PredRank[3] = "  "; }},
        {"an arrival that is not a number", [](auto& s) { s.ArrivalOrder[6] = "**"; }},
        {"no race identity", [](auto& s) { s.CurrentRaceId.clear(); }},
        {"no race information row", [](auto& s) { s.CurrentRace = 7; }},
    };
    for (const Case& c : cases) {
        Fixture f(1);
        c.spoil(f.state);
        EXPECT_THROW(WriteTanFukuRank1Report(f.run), std::exception) << c.name;
        // A null pointer shows that no partial file was recorded.
        EXPECT_EQ(f.run.files.content("TANFUKU\\20230826010205tnfkRCM.csv"), nullptr) << c.name;
    }
}

} // namespace
} // namespace tq
