/*
 * Tests the PC bet functions over a made-up race in which pick k is horse 13 − k. PcPickCase
 * chooses a case from the registered count and the spread, and WritePcBetLines writes fifteen
 * tagged lines of picks. PcBetPlanOf gives the points and last pick of each combination kind,
 * JudgePcBetHits judges the stats against PlacingTop5 and the payout record, and ResetDayCounters
 * clears cumulative points when a new day starts. raceOf builds each state and pay, payAll and
 * finish adjust it; lineTexts and compact turn the written lines back into pick ranges so whole
 * cases compare as one string.
 */
#include "exports/pc_bets.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "common/cp932.h"
#include "common/stage_host.h"
#include "common/text_files.h"
#include "jvlink/jv_records.h"
#include "predict/combination_text.h"
#include "predict/day_statistics.h"
#include "predict/race_writers.h"
#include "support/race_state.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::sj;

// Race id for the payout records. The cumulative-points test keeps its first 14 digits and swaps
// in race numbers 01 to 03.
constexpr const char* kRace = "2025010405010108";

// Pick k is horse 13 - k, so that picks and horse numbers never coincide by chance.
int horseOf(int pick) { return 13 - pick; }

// A race of `runners` ranked runners (at most 12) with a registered-runner count and a
// spread text; every runner finished outside the first five, and nothing is paid.
PredictionFormState raceOf(std::string_view registered, std::string_view spread, int runners = 12) {
    // RankedHorses is indexed from 1 and slot 0 stays empty: pick 1 is horse 12 and pick 12 is
    // horse 1. PlacingTop5 is indexed by horse number, and "**" marks a horse outside the first
    // five.
    PredictionFormState s;
    s.RunnerCount = runners;
    s.RankedHorses.assign(static_cast<std::size_t>(runners) + 1, std::nullopt);
    for (int k = 1; k <= runners; ++k) s.RankedHorses[static_cast<std::size_t>(k)] = twoDigits(horseOf(k));
    s.CurrentRunner.setEntry(RaceRunnerRecord::EntryField::Registered, 0, registered);
    s.CurrentRace = 1;
    s.RaceInfo.assign(2, {});
    // Row 1, column 10 of RaceInfo holds the spread text that the writer and the judging read
    // back.
    s.RaceInfo[1][10] = std::string(spread);
    s.PlacingTop5.fill("**");
    s.CurrentPayout = test::payoutRecord(kRace);
    return s;
}

// Sets a field of paid entry `entry` (from 1) of a payout group ("win", "quinella", ...).
void pay(PredictionFormState& s, const char* group, std::size_t entry, const char* field, std::string_view value) {
    // Finds the field of entry `entry` in the stored HR layout, with entry and pos both counted
    // from 1 (hence the − 1s), and overwrites it in place. fitField sizes the value to the field's
    // width.
    const Field& f = storedLayout(JvKind::HR).element(group, entry - 1, field);
    s.CurrentPayout.replace(f.pos - 1, f.width, cp932::fitField(value, f.width));
}

// Pays every first combination entry, so that a hit of any kind has its texts.
void payAll(PredictionFormState& s) {
    // In pick terms, quinella 05-12 is picks 8 and 1 and trifecta 12-05-09 is picks 1, 8 and 4.
    // The tests hit on other picks and the hit text still comes from these paid entries: a
    // QuinellaF hit on picks 1 and 2 shows " 5-12".
    pay(s, "quinella", 1, "combination", "0512");
    pay(s, "quinella", 1, "payout", "000001230");
    pay(s, "exacta", 1, "combination", "1205");
    pay(s, "exacta", 1, "payout", "000002450");
    pay(s, "trio", 1, "combination", "050912");
    pay(s, "trio", 1, "payout", "000004560");
    pay(s, "trifecta", 1, "combination", "120509");
    pay(s, "trifecta", 1, "payout", "000023400");
}

// Pick k finishes `position` ("01".."05").
void finish(PredictionFormState& s, int pick, const char* position) {
    // The pick is turned into its horse first, because PlacingTop5 is indexed by horse: pick 3
    // writes index 10.
    s.PlacingTop5[static_cast<std::size_t>(horseOf(pick))] = position;
}

const PcBetStat& stat(const PredictionFormState& s, PcBetKind k) { return s.PcBetStats[static_cast<std::size_t>(k)]; }

// The bet lines as "TAG a b c" texts, picks given back as pick numbers ("1-3" style
// ranges are checked by the caller's table).
std::vector<std::string> lineTexts(const std::string& out) {
    // Every line is expected to end in CR LF; the text before each terminator becomes one entry.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find("\r\n", start);
        lines.push_back(out.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// A bet line in the compact form of the table below: the tag and its picks as a range
// ("UF2 1-6") or a single pick ("TF1 1").
std::string compact(const std::string& line) {
    // Splits on commas and drops each item's first and last character, its quotes. Items after the
    // tag are horse numbers, turned back into picks by 13 − n. "UF1","12","11","10" gives picks 1,
    // 2, 3 and so "UF1 1-3". A gap or a descending step appends " (not consecutive)", which no
    // table entry matches.
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(',', start);
        if (end == std::string::npos) end = line.size();
        items.push_back(line.substr(start + 1, end - start - 2));  // without the quotes
        start = end + 1;
    }
    std::vector<int> picks;
    // std::stoi skips the leading blank of a right-aligned number, so " 9" gives pick 4.
    for (std::size_t i = 1; i < items.size(); ++i) picks.push_back(13 - std::stoi(items[i]));
    std::string out = items[0] + " " + std::to_string(picks.front());
    if (picks.size() > 1) out += "-" + std::to_string(picks.back());
    for (std::size_t i = 1; i < picks.size(); ++i)
        if (picks[i] != picks[i - 1] + 1) return out + " (not consecutive)";
    return out;
}

TEST(PcBets, CaseOfTheRegisteredCountAndTheSpread) {
    struct Case {
        const char* registered;
        const char* spread;
        int expected;
    };
    // Counts up to 4 give case 1, and 5, 6 and 7 give 2, 3 and 4; none of these reads the spread,
    // so "xx" passes. For 8 the spread decides: 30 or less gives 6 and 31 gives 5. For 12, 18,
    // blanks and "00", 30 or less gives 8 and 31 or more gives 7. " 5" reads as 5.
    const Case cases[] = {
        {"04", "xx", 1}, {"01", "", 1},    {"05", "xx", 2},  {"06", "xx", 3},  {"07", "", 4},
        {"08", " 9", 6}, {"08", "30", 6},  {"08", "31", 5},  {"12", "30", 8},  {"12", "45", 7},
        {"  ", " 9", 8}, {"  ", "31", 7},  {"00", "30", 8},  {"00", "31", 7},
        {"18", " 9", 8}, {" 5", "xx", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(PcPickCase(c.registered, c.spread), c.expected) << c.registered << "/" << c.spread;
    // Two NUL bytes are read the way a blank count is, so spread 31 gives case 7.
    EXPECT_EQ(PcPickCase(std::string("\0\0", 2), "31"), 7);
    // An unreadable or empty spread throws only where the count makes it be read: 08, 12 and 00
    // here.
    EXPECT_THROW(PcPickCase("08", "xx"), WriterError);
    EXPECT_THROW(PcPickCase("12", ""), WriterError);
    EXPECT_THROW(PcPickCase("00", "SD"), WriterError);
}

TEST(PcBets, EachCaseTakesThePicksOfItsColumn) {
    // The fifteen lines of each case: registered count, spread, lines TF1..SBX.
    struct Case {
        const char* registered;
        const char* spread;
        const char* lines;
    };
    // Last picks follow PcBetPlanOf. UF2 ends at QuinellaF's last pick, UBX at QuinellaB's, and
    // S1A, S2A and S3A at the trifecta one. Compare 08 with 31 (6, 5, 8) and 08 with " 9" (7, 6,
    // 8). Below 8, S1A runs to the registered count itself.
    const Case cases[] = {
        {"04", "", "TF1 1|TF2 2|UF1 1-3|UF2 1-4|UBX 1-4|S11 1|S12 2|S1A 3-4|S21 2|S22 3|S2A 4|S31 1|S32 3|S3A 4|SBX 1-4"},
        {"05", "", "TF1 1|TF2 2|UF1 1-3|UF2 1-5|UBX 1-5|S11 1|S12 2|S1A 3-5|S21 2|S22 3|S2A 4-5|S31 1|S32 3|S3A 4-5|SBX 1-5"},
        {"06", "", "TF1 1|TF2 2|UF1 1-3|UF2 1-6|UBX 1-5|S11 1|S12 2|S1A 3-6|S21 2|S22 3|S2A 4-6|S31 1|S32 3|S3A 4-6|SBX 1-5"},
        {"07", "", "TF1 1|TF2 2|UF1 1-3|UF2 1-6|UBX 1-5|S11 1|S12 2|S1A 3-7|S21 2|S22 3|S2A 4-7|S31 1|S32 3|S3A 4-7|SBX 1-5"},
        {"08", "31", "TF1 1|TF2 2|UF1 1-3|UF2 1-6|UBX 1-5|S11 1|S12 2|S1A 3-8|S21 2|S22 3|S2A 4-8|S31 1|S32 3|S3A 4-8|SBX 1-5"},
        {"08", " 9", "TF1 1|TF2 2|UF1 1-3|UF2 1-7|UBX 1-6|S11 1|S12 2|S1A 3-8|S21 2|S22 3|S2A 4-8|S31 1|S32 3|S3A 4-8|SBX 1-6"},
        {"12", "45", "TF1 1|TF2 2|UF1 1-3|UF2 1-6|UBX 1-5|S11 1|S12 2|S1A 3-8|S21 2|S22 3|S2A 4-8|S31 1|S32 3|S3A 4-8|SBX 1-5"},
        {"12", "30", "TF1 1|TF2 2|UF1 1-3|UF2 1-7|UBX 1-6|S11 1|S12 2|S1A 3-9|S21 2|S22 3|S2A 4-9|S31 1|S32 3|S3A 4-9|SBX 1-6"},
    };
    for (const Case& c : cases) {
        const PredictionFormState s = raceOf(c.registered, c.spread);
        std::string out;
        WritePcBetLines(out, s);
        std::string got;
        // Lines are joined with "|" in written order, so each row also fixes the order TF1 to SBX.
        for (const std::string& line : lineTexts(out)) got += (got.empty() ? "" : "|") + compact(line);
        EXPECT_EQ(got, c.lines) << c.registered << "/" << c.spread;
    }
}

TEST(PcBets, PickTextsAreTheHorseNumbersRightAlignedInTwo) {
    // Only picks 1 to 3 are replaced. TF1 carries pick 1 and UF1 picks 1 to 3, so the expected "
    // 3" and " 7" show single digits right-aligned with a blank.
    PredictionFormState s = raceOf("05", "");
    s.RankedHorses[1] = "03";
    s.RankedHorses[2] = "12";
    s.RankedHorses[3] = "07";
    std::string out;
    WritePcBetLines(out, s);
    const auto lines = lineTexts(out);
    EXPECT_EQ(lines[0], R"("TF1"," 3")");
    EXPECT_EQ(lines[2], R"("UF1"," 3","12"," 7")");
}

TEST(PcBets, ASpreadThatIsNotANumberFailsOnlyWhereItIsRead) {
    // With count 06 the case is chosen without the spread, so "**" still yields all fifteen lines.
    PredictionFormState s = raceOf("06", "**");
    std::string out;
    WritePcBetLines(out, s);
    EXPECT_EQ(lineTexts(out).size(), 15u);

    // With count 08 the spread is read before any line is written, so the throw leaves out empty.
    s = raceOf("08", "**");
    out.clear();
    EXPECT_THROW(WritePcBetLines(out, s), WriterError);
    EXPECT_EQ(out, "");
}

TEST(PcBets, APickBeyondTheRunnersFailsAtItsLineAndKeepsTheLinesBefore) {
    // With three runners, TF1, TF2 and UF1 (picks 1 to 3) are written. UF2 is the first line to
    // reach pick 4, so the throw comes there and the three earlier lines stay in out.
    const PredictionFormState s = raceOf("03", "", 3);
    std::string out;
    EXPECT_THROW(WritePcBetLines(out, s), WriterError);
    const auto lines = lineTexts(out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(compact(lines[2]), "UF1 1-3");

    // A count that reads 0 on a small field reaches past it too.
    out.clear();
    // A blank count with spread 20 is case 8, whose UF2 runs to pick 7 against six runners.
    EXPECT_THROW(WritePcBetLines(out, raceOf("  ", "20", 6)), WriterError);
    EXPECT_EQ(lineTexts(out).size(), 3u);
}

TEST(PcBets, PointsAndLastPicksOfTheCombinationKinds) {
    using K = PcBetKind;
    const K kinds[] = {K::QuinellaF, K::QuinellaB, K::ExactaF, K::TrioB, K::Trifecta12, K::Trifecta23, K::Trifecta13};
    struct Case {
        long long registered;
        int spread;
        const char* plans;  // points/last pick of the seven kinds
    };
    // The expected numbers fit formulas over the last pick L. QuinellaF is C(L,2) − C(L−3,2), the
    // pairs touching picks 1 to 3 (L 7: 21 − 6 = 15), and QuinellaB is C(L,2). ExactaF is 3 × (L −
    // 1) and TrioB is C(L,3). Trifecta12 is 6 × (L − 2): picks 1 and 2 plus one from 3 to L, in
    // any order (L 8: 36). Trifecta23 and Trifecta13 are 6 × (L − 3), the extra pick coming from 4
    // to L.
    const Case cases[] = {
        {5, 25, "9/5 10/5 12/5 10/5 18/5 12/5 12/5"},
        {8, 25, "15/7 15/6 18/7 20/6 36/8 30/8 30/8"},
        {8, 31, "12/6 10/5 15/6 10/5 36/8 30/8 30/8"},
        {12, 30, "15/7 15/6 18/7 20/6 42/9 36/9 36/9"},
        {12, 31, "12/6 10/5 15/6 10/5 36/8 30/8 30/8"},
        {0, 25, "15/7 15/6 18/7 20/6 42/9 36/9 36/9"},
        {3, 40, "6/4 6/4 9/4 4/4 12/4 6/4 6/4"},
        {6, 25, "12/6 10/5 12/5 10/5 24/6 18/6 18/6"},
        {7, 40, "12/6 10/5 12/5 10/5 30/7 24/7 24/7"},
    };
    for (const Case& c : cases) {
        std::ostringstream got;
        for (K k : kinds) {
            const PcBetPlan p = PcBetPlanOf(k, c.registered, c.spread);
            got << (got.tellp() > 0 ? " " : "") << p.points << "/" << p.lastPick;
        }
        EXPECT_EQ(got.str(), c.plans) << "R " << c.registered << ", SD " << c.spread;
    }
}

TEST(PcBets, TheRulesOfTheCombinationKinds) {
    using K = PcBetKind;
    struct Case {
        const char* name;
        const char* registered;
        const char* spread;
        std::map<int, const char*> finishes;  // pick: position
        K kind;
        bool hit;
    };
    // Finishes are set per pick over raceOf's "**". The table expects the following. QuinellaF
    // needs both placed picks within its last pick and one of them among picks 1 to 3, so 4 and 5
    // miss. ExactaF needs a winner among picks 1 to 3. Trifecta23 and Trifecta13 need their two
    // picks plus one from pick 4 onward, so pick 1 or 2 as the third misses.
    const Case cases[] = {
        {"馬連F, picks 2 and 5", "08", "25", {{2, "01"}, {5, "02"}}, K::QuinellaF, true},
        {"馬連F, picks 4 and 5", "08", "25", {{4, "01"}, {5, "02"}}, K::QuinellaF, false},
        {"馬連F, pick 1 and pick 8 beyond its last", "08", "25", {{1, "01"}, {8, "02"}}, K::QuinellaF, false},
        {"馬連F, a dead heat of three picks", "08", "25", {{1, "01"}, {2, "02"}, {3, "02"}}, K::QuinellaF, false},
        {"馬連B, picks 5 and 6", "08", "25", {{5, "02"}, {6, "01"}}, K::QuinellaB, true},
        {"馬連B, pick 7 beyond its last", "08", "25", {{5, "02"}, {7, "01"}}, K::QuinellaB, false},
        {"馬単F, 3 then 1", "08", "25", {{3, "01"}, {1, "02"}}, K::ExactaF, true},
        {"馬単F, 4 then 1", "08", "25", {{4, "01"}, {1, "02"}}, K::ExactaF, false},
        {"馬単F at R 6, 1 then 6", "06", "25", {{1, "01"}, {6, "02"}}, K::ExactaF, false},
        {"馬単F at R 6, 1 then 5", "06", "25", {{1, "01"}, {5, "02"}}, K::ExactaF, true},
        {"馬単F, a dead heat of picks 1 and 2", "08", "25", {{1, "01"}, {2, "01"}}, K::ExactaF, true},
        {"3連複B, picks 4, 5, 6", "08", "25", {{4, "03"}, {5, "01"}, {6, "02"}}, K::TrioB, true},
        {"3連複B, pick 7 beyond its last", "08", "25", {{4, "03"}, {5, "01"}, {7, "02"}}, K::TrioB, false},
        {"3連単12, 7, 1, 2", "08", "25", {{7, "01"}, {1, "02"}, {2, "03"}}, K::Trifecta12, true},
        {"3連単12, 9, 1, 2", "08", "25", {{9, "01"}, {1, "02"}, {2, "03"}}, K::Trifecta12, false},
        {"3連単12, picks 1 and 2 both first", "08", "25", {{1, "01"}, {2, "01"}, {3, "03"}}, K::Trifecta12, false},
        {"3連単23 at R 6: 3, 6, 2", "06", "25", {{3, "01"}, {6, "02"}, {2, "03"}}, K::Trifecta23, true},
        {"3連単23 at R 6: pick 1 is no third pick", "06", "25", {{3, "01"}, {1, "02"}, {2, "03"}}, K::Trifecta23, false},
        {"3連単13: 1, 3, 8", "08", "25", {{1, "01"}, {3, "02"}, {8, "03"}}, K::Trifecta13, true},
        {"3連単13: pick 2 is no third pick", "08", "25", {{1, "01"}, {3, "02"}, {2, "03"}}, K::Trifecta13, false},
    };
    for (const Case& c : cases) {
        PredictionFormState s = raceOf(c.registered, c.spread);
        payAll(s);
        for (const auto& [pick, position] : c.finishes) finish(s, pick, position);
        // Whether a kind hits follows the finishes; payAll only keeps the paid entries filled, so
        // Hits is 1 only for the kind the row names.
        JudgePcBetHits(s);
        const PcBetStat& p = stat(s, c.kind);
        EXPECT_EQ(p.Hits, c.hit ? 1 : 0) << c.name;
        EXPECT_EQ(!p.HitText.empty(), c.hit) << c.name;
    }
}

TEST(PcBets, HitTextsAndPayoutsOfTheSingleAndCombinationKinds) {
    PredictionFormState s = raceOf("08", "25");
    payAll(s);
    // After RankedHorses[1] becomes 07, picks 1 and 2 finish first and second. With count 08 and
    // spread 25, QuinellaF costs 15 points, and its hit text is the paid 05-12 rather than the
    // picks' 07 and 11.
    s.RankedHorses[1] = "07";
    s.PlacingTop5[7] = "01";
    s.PlacingTop5[static_cast<std::size_t>(horseOf(2))] = "02";  // picks 1 and 2: 馬連F, 馬連B hit
    pay(s, "win", 1, "horse", "07");
    pay(s, "win", 1, "payout", "000000350");
    pay(s, "place", 1, "horse", "07");
    pay(s, "place", 1, "payout", "000000120");
    pay(s, "place", 2, "horse", "03");  // not pick 2: 複勝2 does not hit
    pay(s, "place", 2, "payout", "000000150");
    JudgePcBetHits(s);
    // The payout text drops the leading zeros of the paid field: 000000350 gives "350".
    EXPECT_EQ(stat(s, PcBetKind::Win1).HitText, "07");
    EXPECT_EQ(stat(s, PcBetKind::Win1).PayoutText, "350");
    EXPECT_EQ(stat(s, PcBetKind::Win1).PayoutSum, 350);
    EXPECT_EQ(stat(s, PcBetKind::Place1).PayoutText, "120");
    EXPECT_EQ(stat(s, PcBetKind::Place2).HitText, "");
    EXPECT_EQ(stat(s, PcBetKind::Place2).PayoutText, "");
    EXPECT_EQ(stat(s, PcBetKind::QuinellaF).HitText, " 5-12");
    EXPECT_EQ(stat(s, PcBetKind::QuinellaF).PayoutText, "1230");
    EXPECT_EQ(stat(s, PcBetKind::QuinellaF).Points, 15);
    EXPECT_EQ(stat(s, PcBetKind::ExactaF).HitText, sj("12→ 5"));
    EXPECT_EQ(stat(s, PcBetKind::ExactaF).PayoutSum, 2450);

    // The next race hits nothing: every text is cleared, the counters stay.
    s.PlacingTop5.fill("**");
    s.CurrentPayout = test::payoutRecord(kRace);
    payAll(s);
    JudgePcBetHits(s);
    for (const PcBetStat& p : s.PcBetStats) {
        EXPECT_EQ(p.HitText, "");
        EXPECT_EQ(p.PayoutText, "");
    }
    EXPECT_EQ(stat(s, PcBetKind::Win1).Hits, 1);
    EXPECT_EQ(stat(s, PcBetKind::QuinellaF).PayoutSum, 1230);
    EXPECT_EQ(stat(s, PcBetKind::QuinellaF).CumulativePoints, 30);
}

TEST(PcBets, AHitWhosePaidEntryIsBlankNotDigitsOrNotSoldIsNoHit) {
    using K = PcBetKind;
    struct Pay {
        const char* group;
        const char* field;
        std::string value;
    };
    struct Case {
        const char* name;
        std::vector<Pay> pays;  // over payAll, each of entry 1
        std::vector<K> noHit;
        K counted;  // its points still add up
        int cumulativePoints;
        std::vector<std::pair<K, const char*>> stillJudged;  // kinds after them: payout text
    };
    const std::vector<K> trifectas = {K::Trifecta12, K::Trifecta23, K::Trifecta13};
    // Each case spoils entry 1 of one or two kinds: a blank payout for a kind not sold, a
    // non-digit payout, or a combination of zeros or blanks. Those kinds score no hit and no
    // payout, yet their points still add to CumulativePoints (QuinellaF 15, Trifecta12 36 at count
    // 08, spread 25). Kinds judged after them keep their payout texts, and a zero combination
    // misses even when it has a payout.
    const Case cases[] = {
        {"馬連 not sold, 単勝 payout not digits",
         {{"quinella", "payout", "         "}, {"win", "horse", twoDigits(horseOf(1))}, {"win", "payout", "00000*350"}},
         {K::Win1, K::QuinellaF, K::QuinellaB}, K::QuinellaF, 15,
         {{K::ExactaF, "2450"}, {K::TrioB, "4560"}, {K::Trifecta12, "23400"}}},
        {"3連単 of zeros paid nothing", {{"trifecta", "combination", "000000"}, {"trifecta", "payout", "000000000"}},
         trifectas, K::Trifecta12, 36, {{K::TrioB, "4560"}}},
        {"3連単 of zeros with a payout", {{"trifecta", "combination", "000000"}, {"trifecta", "payout", "000023400"}},
         trifectas, K::Trifecta12, 36, {{K::TrioB, "4560"}}},
        {"3連単 blank, paid nothing", {{"trifecta", "combination", "      "}, {"trifecta", "payout", "000000000"}},
         trifectas, K::Trifecta12, 36, {{K::TrioB, "4560"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PredictionFormState s = raceOf("08", "25");
        payAll(s);
        for (const Pay& p : c.pays) pay(s, p.group, 1, p.field, p.value);
        // Picks 1, 2 and 3 finish in that order: every kind over them would hit.
        finish(s, 1, "01");
        finish(s, 2, "02");
        finish(s, 3, "03");
        JudgePcBetHits(s);
        for (K k : c.noHit) {
            const PcBetStat& p = stat(s, k);
            EXPECT_EQ(p.HitText, "");
            EXPECT_EQ(p.PayoutText, "");
            EXPECT_EQ(p.Hits, 0);
            EXPECT_EQ(p.PayoutSum, 0);
        }
        EXPECT_EQ(stat(s, c.counted).CumulativePoints, c.cumulativePoints);
        for (const auto& [k, payout] : c.stillJudged) EXPECT_EQ(stat(s, k).PayoutText, payout);
    }
}

TEST(PcBets, JudgingFailsAtASpreadThatIsNotANumberAfterTheSingleKinds) {
    // The single kinds come first. Win1 is judged and the stale Trifecta13 text is already cleared
    // when the unreadable spread throws, and no combination points have been added by then.
    PredictionFormState s = raceOf("06", "**");
    pay(s, "win", 1, "horse", twoDigits(horseOf(1)));
    pay(s, "win", 1, "payout", "000000350");
    s.PcBetStats[static_cast<std::size_t>(PcBetKind::Trifecta13)].HitText = "old";
    EXPECT_THROW(JudgePcBetHits(s), WriterError);
    EXPECT_EQ(stat(s, PcBetKind::Win1).PayoutText, "350");
    EXPECT_EQ(stat(s, PcBetKind::Trifecta13).HitText, "");
    EXPECT_EQ(stat(s, PcBetKind::QuinellaF).CumulativePoints, 0);
}

TEST(PcBets, CumulativePointsRunOverTheDayUntilTheNextDaysRaceOne) {
    PredictionFormState s;
    test::TempDir dir;
    RecordingStageHost host;
    // s is assigned in place for each race below, so it stays the object run was constructed with.
    WeeklyRun run(dir.path(), host, s, Settings{}, test::kStageThreads);
    int raceNumber = 0;
    for (const char* spread : {"25", "31", "25"}) {
        const std::string id = std::string(kRace).substr(0, 14) + twoDigits(static_cast<std::size_t>(++raceNumber));
        PredictionFormState race = raceOf("  ", spread);
        // The stats and the day key are carried into each new race state; with them, the running
        // totals survive ResetDayCounters within one day.
        race.PcBetStats = s.PcBetStats;
        race.DayCountersKey = s.DayCountersKey;
        race.CurrentPayout = test::payoutRecord(id);
        s = race;
        ResetDayCounters(run);
        JudgePcBetHits(s);
    }
    // A blank count reads as 0. Spread 25 gives QuinellaF 15 and Trifecta12 42, and spread 31
    // gives 12 and 36, matching the plan table.
    EXPECT_EQ(stat(s, PcBetKind::QuinellaF).CumulativePoints, 15 + 12 + 15);
    EXPECT_EQ(stat(s, PcBetKind::Trifecta12).CumulativePoints, 42 + 36 + 42);
    // A payout record with a different race id makes ResetDayCounters zero CumulativePoints while
    // Points keeps the last race's plan.
    s.CurrentPayout = test::payoutRecord("2025010505010201");
    ResetDayCounters(run);
    EXPECT_EQ(stat(s, PcBetKind::QuinellaF).CumulativePoints, 0);
    EXPECT_EQ(stat(s, PcBetKind::QuinellaF).Points, 15);  // left for the next judging
}

} // namespace
} // namespace tq
