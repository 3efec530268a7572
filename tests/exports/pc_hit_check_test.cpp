/*
 * Checks the PC hit-check export end to end. It writes per-day files under TEKICHU, named by the
 * first fourteen characters of the race id: a lupPC race file in prediction mode, and in results
 * mode a lupRCMPC race file plus a tekichuPC table of counts, hits and payouts. Each test builds a
 * Writer, whose race() loads one race into PredictionFormState, then runs the export or the third
 * race-writer step and compares file contents. Head lines are written once per day file and later
 * races are appended, so calls on one Writer must go race by race.
 */
#include "exports/pc_hit_check.h"

#include <gtest/gtest.h>

#include "common/cp932.h"
#include "common/stage_host.h"
#include "common/text_files.h"
#include "export_race.h"
#include "jvlink/jv_records.h"
#include "predict/combination_text.h"
#include "predict/race_writers.h"
#include "support/race_state.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::linesOf;
using test::sj;

// A line of quoted UTF-8 texts, as CP932 with CR LF.
std::string q(std::initializer_list<std::string_view> items) {
    std::string line;
    // The first item gets a bare opening quote and each later one a comma before its quote, so
    // {"A","B"} becomes "A","B" before conversion and the CR LF.
    for (std::string_view item : items) line += (line.empty() ? "\"" : ",\"") + std::string(item) + "\"";
    return sj(line) + "\r\n";
}

// The members are declared before run because members are built in declaration order, and run is
// built from dir, host and state.
struct Writer {
    test::TempDir dir;
    PredictionFormState state;
    RecordingStageHost host;
    WeeklyRun run{dir.path(), host, state, Settings{}, test::kStageThreads};
    // Course names are loaded before any race; the course-99 test relies on that code being absent
    // from them.
    Writer() { test::loadCourseNames(dir, state); }

    // Race `raceId` with `n` runners: horse h predicted (n + 1 - h)-th, so pick k is
    // horse n + 1 - k; horse 1 has a long name and is ten years old.
    void race(const std::string& raceId, int n, const char* registered, const char* spread) {
        // Each call overwrites the current race in place, so calling race() again on the same
        // Writer moves on to the next race while written files and last keys persist.
        state.CurrentRaceId = raceId;
        state.CurrentRace = 1;
        state.RaceInfo.assign(2, {});
        // Column 3 is the race number, taken from offset 14 of the id (its last two characters),
        // and column 10 is the spread, which the failure test sets to "**" so it is not a number.
        const char* columns[] = {"", "11", "1540", raceId.c_str() + 14, "Name", "Kind", "Cond", "G", "T", "1600", spread, "Fine"};
        for (std::size_t k = 0; k < 12; ++k) state.RaceInfo[1][k] = columns[k];
        std::vector<test::RunnerRow> rows;
        for (int h = 1; h <= n; ++h) {
            test::RunnerRow r(rightAlign2(n + 1 - h), 60.0f, rightAlign2(h), rightAlign2(h + 1));
            if (h == 1) {
                r.horseName = "ジェネラルエンペラーズ";
                r.age = "10";
            }
            rows.push_back(r);
        }
        test::fillRunners(state, rows);
        state.RankedHorses.assign(static_cast<std::size_t>(n) + 1, std::nullopt);
        // Index k holds pick k and index 0 stays empty; with n = 8, pick 1 is "08" and pick 3 is
        // "06", the horses the results test places first to third.
        for (int k = 1; k <= n; ++k) state.RankedHorses[static_cast<std::size_t>(k)] = twoDigits(n + 1 - k);
        // Each race starts with no horse placed, so placings set for one race never carry into the
        // next.
        state.PlacingTop5.fill("**");
        state.CurrentRunner.setEntry(RaceRunnerRecord::EntryField::Registered, 0, registered);
        // The payout record is built for this race id, so it belongs to the race unless a test
        // replaces it, as the other-race test does.
        state.CurrentPayout = test::payoutRecord(raceId);
    }
    void pay(const char* group, std::size_t entry, const char* field, std::string_view value) {
        // entry is 1-based here, hence entry - 1 for the layout element, and the field's pos is
        // 1-based, hence pos - 1 as the offset; the value is fitted to the field width so the
        // record keeps its length.
        const Field& f = storedLayout(JvKind::HR).element(group, entry - 1, field);
        state.CurrentPayout.replace(f.pos - 1, f.width, cp932::fitField(value, f.width));
    }
    std::string content(const std::string& name) const {
        const std::string* c = run.files.content("TEKICHU\\" + name);
        return c ? *c : "<none>";
    }
};

// The lines of a prediction-mode race of five runners after its head lines.
std::string predictionRaceLines(const char* raceNumber) {
    const std::string age = " 3", name = "テストホース   ", jockey = "騎手  ";
    auto hs = [&](const char* k, const char* h, const char* rank) {
        // Horse 1 is the ten-year-old of race(); its expected name is shorter than the one set
        // there, so the line holds the name cut to its column.
        const bool first = std::string(h) == " 1";
        return q({"HS", k, "1", h, rank, "牡", first ? "10" : age, first ? "ジェネラルエンペラ" : name, "57.0", jockey,
                  "1.35.00"});
    };
    // In prediction mode the RC line has no trailing empty item, unlike the results-mode line
    // checked in the next test.
    return q({"RC", "11", "1540", raceNumber, "Name", "Kind", "Cond", "G", "T", "1600", "12", "Fine"}) +
           q({"RR", "n", "w", "馬", "予", "性", "齢", "馬名　　　　　　　", "負担", "騎手名　", "推定タイム"}) +
           hs("1", " 5", " 1") + hs("2", " 4", " 2") + hs("3", " 3", " 3") + hs("4", " 2", " 4") + hs("5", " 1", " 5") +
           q({"TF1", " 5"}) + q({"TF2", " 4"}) + q({"UF1", " 5", " 4", " 3"}) + q({"UF2", " 5", " 4", " 3", " 2", " 1"}) +
           q({"UBX", " 5", " 4", " 3", " 2", " 1"}) + q({"S11", " 5"}) + q({"S12", " 4"}) + q({"S1A", " 3", " 2", " 1"}) +
           q({"S21", " 4"}) + q({"S22", " 3"}) + q({"S2A", " 2", " 1"}) + q({"S31", " 5"}) + q({"S32", " 3"}) +
           q({"S3A", " 2", " 1"}) + q({"SBX", " 5", " 4", " 3", " 2", " 1"});
}

TEST(PcHitCheckExport, PredictionModeStartsTheDayFileAndAppendsTheNextRace) {
    Writer w;
    w.race("2025010405010101", 5, "05", "12");
    WritePcHitCheckExport(w.run);
    // The key is the part of the race id shared by every race of one day.
    EXPECT_EQ(w.state.LastKeyPcHitCheck, "20250104050101");
    const std::string head = q({"DY", "1", "20250104"}) + q({"PL", "1", "1", "東京", "1", "11"});
    EXPECT_EQ(w.content("20250104050101lupPC.txt"), head + predictionRaceLines("01"));

    // Same day, race 02: the file is appended without a second DY or PL line.
    w.race("2025010405010102", 5, "05", "12");
    WritePcHitCheckExport(w.run);
    EXPECT_EQ(w.content("20250104050101lupPC.txt"), head + predictionRaceLines("01") + predictionRaceLines("02"));
    for (const char* other : {"20250104050101lupRCMPC.txt", "20250104050101tekichuPC.txt"})
        EXPECT_EQ(w.content(other), "<none>") << other;
}

TEST(PcHitCheckExport, ResultsModeJudgesTheRaceAndAddsItsThreeTableRows) {
    Writer w;
    w.state.ResultsMode = 1;
    // Race 11 of eight runners with a wide spread; picks 1, 2, 3 (horses 8, 7, 6) finish first to third.
    w.race("2025010405010111", 8, "08", "31");
    w.state.PlacingTop5[8] = "01";
    w.state.PlacingTop5[7] = "02";
    w.state.PlacingTop5[6] = "03";
    // Amounts go in as nine-digit fields; the table shows them without leading zeros, so 000000350
    // appears as 350.
    w.pay("win", 1, "horse", "08");
    w.pay("win", 1, "payout", "000000350");
    w.pay("place", 1, "horse", "08");
    w.pay("place", 1, "payout", "000000120");
    w.pay("place", 2, "horse", "07");
    w.pay("place", 2, "payout", "000000150");
    w.pay("quinella", 1, "combination", "0708");
    w.pay("quinella", 1, "payout", "000000980");
    w.pay("exacta", 1, "combination", "0807");
    w.pay("exacta", 1, "payout", "000001650");
    w.pay("trio", 1, "combination", "060708");
    w.pay("trio", 1, "payout", "000002100");
    w.pay("trifecta", 1, "combination", "080706");
    w.pay("trifecta", 1, "payout", "000008760");
    WritePcHitCheckExport(w.run);

    const std::string table = w.content("20250104050101tekichuPC.txt");
    // Rows: the date heading, the column heads, then for the race its counts row, hit row and
    // payout row; cells with no hit stay empty, as 単勝2 and the last two trifecta columns do here.
    EXPECT_EQ(table,
              q({"2025年", "01月", "04日", "1回", "東京", "1日目"}) +
                  q({" R番号", "単勝1", "複勝1", "単勝2", "複勝2", "馬連F", "馬連B", "馬単F", "  3連複B", "  3連単12",
                     "  3連単23", "  3連単13"}) +
                  sj("\"11R点数  \",\"1\",\"1\",\"1\",\"1\",12,10,15,10,36,30,30\r\n") +
                  q({"  的中目", "08", "08", "", "07", " 7- 8", " 7- 8", " 8→ 7", " 6- 7- 8", " 8→ 7→ 6", "", ""}) +
                  q({"  配当", "350", "120", "", "150", "980", "980", "1650", "2100", "8760", "", ""}));

    // The export's RC line ends with an empty text, RR and HS carry the results columns.
    const auto lines = linesOf(w.content("20250104050101lupRCMPC.txt"));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2] + "\r\n", q({"RC", "11", "1540", "11", "Name", "Kind", "Cond", "G", "T", "1600", "31", "Fine", ""}));
    EXPECT_EQ(lines[3] + "\r\n", q({"RR", "n", "w", "馬", "予", "人", "入", "性", "齢", "馬名　　　　　　　", "負担",
                                    "騎手名　", "推定タイム", "実タイム"}));
    EXPECT_EQ(lines[4] + "\r\n", q({"HS", "1", "1", " 8", " 1", " 9", " 8", "牡", " 3", "テストホース   ", "57.0",
                                    "騎手  ", "1.35.00", "1.35.2 "}));
    // Two head lines, RC and RR, one HS line per runner, then fifteen more lines.
    EXPECT_EQ(lines.size(), 2u + 2u + 8u + 15u);
}

TEST(PcHitCheckExport, APayoutOfAnotherRaceAddsNoRowsAndTheNextRaceIsAppended) {
    Writer w;
    w.state.ResultsMode = 1;
    w.race("2025010405010101", 8, "08", "31");
    // A payout record for race 02 leaves race 01 without result rows in the table.
    w.state.CurrentPayout = test::payoutRecord("2025010405010102");
    WritePcHitCheckExport(w.run);
    const std::string head = w.content("20250104050101tekichuPC.txt");
    // Only the date heading and the column heads are written.
    EXPECT_EQ(linesOf(head).size(), 2u);

    w.race("2025010405010102", 12, "12", " 9");
    WritePcHitCheckExport(w.run);
    const std::string table = w.content("20250104050101tekichuPC.txt");
    // The second race appends; the earlier content is kept byte for byte.
    ASSERT_EQ(table.substr(0, head.size()), head);
    const auto rows = linesOf(table.substr(head.size()));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], sj("\"02R点数  \",\"1\",\"1\",\"1\",\"1\",15,15,18,20,42,36,36"));
    // Every line after the heading has the twelve items the past-results window reads.
    const auto lines = linesOf(table);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        ItemReader items(lines[i]);
        std::size_t n = 0;
        while (items.next()) ++n;
        EXPECT_EQ(n, 12u) << i;
    }
    // Both races are in the export, the head lines once.
    std::size_t rc = 0, dy = 0;
    for (const std::string& line : linesOf(w.content("20250104050101lupRCMPC.txt"))) {
        rc += line.rfind("\"RC\"", 0) == 0;
        dy += line.rfind("\"DY\"", 0) == 0;
    }
    EXPECT_EQ(rc, 2u);
    EXPECT_EQ(dy, 1u);
}

TEST(PcHitCheckExport, ACourseMissingFromTheCodeTableLeavesItsItemsAbsent) {
    Writer w;
    w.state.ResultsMode = 1;
    w.race("2025010499020301", 8, "08", "31");
    WritePcHitCheckExport(w.run);
    // The unknown course leaves an empty, unquoted item; the expected PL line is plain ASCII, so
    // it needs no conversion.
    EXPECT_EQ(linesOf(w.content("20250104990203lupRCMPC.txt"))[1], R"("PL","1","2",,"3","11")");
    EXPECT_EQ(linesOf(w.content("20250104990203tekichuPC.txt"))[0], sj(R"("2025年","01月","04日","2回",,"3日目")"));
}

TEST(PcHitCheckExport, AFailureKeepsTheRacesCompleteLinesAndIsNoted) {
    struct Case {
        const char* name;
        int runners;
        const char* registered;
        const char* spread;
        std::size_t betLines;
    };
    const Case cases[] = {
        {"three runners", 3, "03", "12", 3},
        {"a spread that is not a number", 8, "08", "**", 0},
    };
    for (const Case& c : cases) {
        Writer w;
        w.race("2025010405010101", c.runners, c.registered, c.spread);
        // The third race-writer step notes its failure in counters instead of throwing out of the
        // test, so the file can be inspected afterwards.
        runStep(w.run, raceWriterTable()[2]);
        ASSERT_EQ(w.run.counters.failures.size(), 1u) << c.name;
        EXPECT_EQ(w.run.counters.failures[0].rfind("フォーメーション的中: ", 0), 0u) << c.name;
        const auto lines = linesOf(w.content("20250104050101lupPC.txt"));
        // Two head lines, RC, RR, one HS line per runner and the bet lines finished before the
        // failure: three runners stop after UF1, a non-numeric spread before any bet line.
        ASSERT_EQ(lines.size(), 2u + 2u + static_cast<std::size_t>(c.runners) + c.betLines) << c.name;
        EXPECT_EQ(lines[2].substr(0, 5), "\"RC\",") << c.name;
        EXPECT_EQ(lines.back().substr(0, 5), c.betLines ? "\"UF1\"" : "\"HS\",") << c.name;
    }
}

} // namespace
} // namespace tq
