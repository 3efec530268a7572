/*
 * Tests the group-bet judging. Each case fills thirty ranked pair and trio positions, with filler
 * entries elsewhere, and builds a payout record for kRace. It then runs JudgeGroupBetHits and
 * checks three results: the "AT" lines written to the output string, every hit-summary slot, and a
 * six-by-seven table of counters. Slots a case does not name must come back reset. The other tests
 * show that counters add up over repeated calls, that a payout which is not a number throws after
 * earlier kinds are written and counted, and how WalkGroupBetMatches reports a single match.
 */
#include "exports/group_bet_hits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/cp932.h"
#include "export_race.h"
#include "jvlink/jv_records.h"
#include "predict/race_writers.h"
#include "support/race_state.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::sj;

// Race id of every payout record this file builds through payoutWith.
constexpr const char* kRace = "2025010405010108";

using test::Paid;

std::string payoutWith(const std::vector<Paid>& paid) { return test::payoutWith(kRace, paid); }

using Counters = std::array<std::array<std::int64_t, 7>, 6>;  // rows 馬連, ワイド, 馬単正, 馬単逆, 3連複, 3連単: hits×3, matched, payout×3

// Copies the first six HitStatistics rows into one fixed table, so a whole case's counters compare
// in a single EXPECT_EQ. Columns are Hits[0..2], Matched, Payout[0..2]. So {0, 1, 0, 1, 0, 1230,
// 0} is one second-group hit that paid 1230.
Counters countersOf(const PredictionFormState& s) {
    Counters c{};
    for (std::size_t k = 0; k < 6; ++k) {
        const HitStatisticsRow& r = s.HitStatistics[k];
        c[k] = {r.Hits[0], r.Hits[1], r.Hits[2], r.Matched, r.Payout[0], r.Payout[1], r.Payout[2]};
    }
    return c;
}

// Expected contents of one HitSummary slot. Hit and combination pass through sj before comparing
// and payout is compared as written. Point is the PointPopularity text, a point number then the
// popularity, as in "8 4".
struct Slot {
    std::string hit, combination, payout, point;  // UTF-8
};
const Slot kReset{"          ", "", "", ""};

// One judging scenario. pairs and trios map a ranked position to its four- or six-digit entry,
// paid lists the payout entries, atLines gives the expected output lines in order, and slots holds
// only the slots expected to differ from kReset.
struct Case {
    const char* name;
    std::map<std::size_t, std::string> pairs, trios;
    std::vector<Paid> paid;
    std::vector<std::string> atLines;         // UTF-8, without CR LF
    std::map<std::size_t, Slot> slots;        // slots that are not reset
    Counters counters;
};

TEST(GroupBetHits, CasesOfTheJudging) {
    // The expected point numbers fit (position − 1) × orders + order. A pair gives its position
    // alone, so a quinella at 8 gives 8. An exacta at position 2, reversed, gives 1 × 2 + 2 = 4,
    // and one at 20 gives 39 or 40. A trifecta at position 9 in order 4 gives 8 × 6 + 4 = 52. A
    // match outside the groups raises only Matched and writes no AT line, yet still takes a line
    // number.
    const std::vector<Case> cases = {
        {"quinella in the second group and an exacta won by the lower-scored horse",
         {{8, "0305"}, {2, "0706"}},
         {},
         {{"quinella", 1, "0305", "000001230", "004"}, {"exacta", 1, "0607", "000002500", "009"}},
         {R"("AT","1","1","準本線2点目 的中"," 3- 5","1230")", R"("AT","2","5","本線2逆順 的中"," 6→ 7","2500")"},
         {{0, {"準本2点目", " 3- 5", "1230", "8 4"}}, {4, {"本線2点目裏", " 6→ 7", "2500", "4 9"}}},
         {{{0, 1, 0, 1, 0, 1230, 0}, {}, {}, {1, 0, 0, 1, 2500, 0, 0}, {}, {}}}},
        {"every kind paid once, wide three times: each number equals its kind code",
         {{1, "0102"}, {2, "0301"}, {3, "0203"}},
         {{1, "010203"}},
         {{"quinella", 1, "0102", "000000500", "001"},
          {"wide", 1, "0102", "000000200", "001"},
          {"wide", 2, "0103", "000000300", "003"},
          {"wide", 3, "0203", "000000400", "005"},
          {"exacta", 1, "0102", "000000900", "002"},
          {"trio", 1, "010203", "000001500", "004"},
          {"trifecta", 1, "010203", "000006000", "0012"}},
         {R"("AT","1","1","本線1点目 的中"," 1- 2","500")", R"("AT","2","2","本線1点目 的中"," 1- 2","200")",
          R"("AT","3","3","本線2点目 的中"," 1- 3","300")", R"("AT","4","4","本線3点目 的中"," 2- 3","400")",
          R"("AT","5","5","本線1正順 的中"," 1→ 2","900")", R"("AT","6","6","本線1点目 的中"," 1- 2- 3","1500")",
          R"("AT","7","7","本線1第1順 的中"," 1→ 2→ 3","6000")"},
         {{0, {"本線1点目", " 1- 2", "500", "1 1"}},
          {1, {"本線1点目", " 1- 2", "200", "1 1"}},
          {2, {"本線2点目", " 1- 3", "300", "2 3"}},
          {3, {"本線3点目", " 2- 3", "400", "3 5"}},
          {4, {"本線1点目表", " 1→ 2", "900", "1 2"}},
          {5, {"本線1点目", " 1- 2- 3", "1500", "1 4"}},
          {6, {"本線1第1順目", " 1→ 2→ 3", "6000", "1 12"}}},
         {{{1, 0, 0, 1, 500, 0, 0},
           {3, 0, 0, 3, 900, 0, 0},
           {1, 0, 0, 1, 900, 0, 0},
           {},
           {1, 0, 0, 1, 1500, 0, 0},
           {1, 0, 0, 1, 6000, 0, 0}}}},
        {"a dead-heat quinella at positions 3 and 10: the later one fills the slot",
         {{3, "0407"}, {10, "0805"}},
         {},
         {{"quinella", 1, "0407", "000000800", "002"}, {"quinella", 2, "0508", "000000810", "003"}},
         {R"("AT","1","1","本線3点目 的中"," 4- 7","800")", R"("AT","2","1","準本線4点目 的中"," 5- 8","810")"},
         {{0, {"準本4点目", " 5- 8", "810", "10 3"}}},
         {{{1, 1, 0, 2, 800, 810, 0}, {}, {}, {}, {}, {}}}},
        {"a trifecta hit in order 4 at position 9 and at position 2",
         {},
         {{9, "050103"}, {2, "080607"}},
         {{"trifecta", 1, "010305", "000012000", "0040"}, {"trifecta", 2, "060708", "000099000", "0200"}},
         // position 2 comes first: B C A of 08 06 07 is 06 07 08
         {R"("AT","1","7","本線2第4順的中 "," 6→ 7→ 8","99000")",
          R"("AT","2","7","準本線2第4順 的中"," 1→ 3→ 5","12000")"},
         {{6, {"準本2第4順目", " 1→ 3→ 5", "12000", "52 40"}}},
         {{{}, {}, {}, {}, {}, {1, 1, 0, 2, 99000, 12000, 0}}}},
        {"an exacta beyond the groups, as paid: eleven blanks and point 39",
         {{20, "0912"}, {2, "0102"}},
         {},
         {{"exacta", 1, "0912", "000004000", "011"}, {"quinella", 1, "0102", "000000300", "001"}},
         {R"("AT","1","1","本線2点目 的中"," 1- 2","300")"},
         {{0, {"本線2点目", " 1- 2", "300", "2 1"}}, {4, {"           ", " 9→12", "4000", "39 11"}}},
         {{{1, 0, 0, 1, 300, 0, 0}, {}, {0, 0, 0, 1, 0, 0, 0}, {}, {}, {}}}},
        {"an exacta beyond the groups, reversed: ten blanks and point 40; the next number skips one",
         {{20, "1209"}, {21, "0102"}},
         {{3, "010203"}},
         {{"exacta", 1, "0912", "000004000", "011"}, {"trio", 1, "010203", "000000700", "002"}},
         {R"("AT","2","6","本線3点目 的中"," 1- 2- 3","700")"},
         {{4, {"          ", " 9→12", "4000", "40 11"}}, {5, {"本線3点目", " 1- 2- 3", "700", "3 2"}}},
         {{{}, {}, {}, {0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 1, 700, 0, 0}, {}}}},
        {"four wide hits in the groups: the fourth writes and counts nothing",
         {{1, "0102"}, {5, "0103"}, {9, "0203"}, {14, "0104"}, {25, "0204"}},
         {},
         {{"wide", 1, "0102", "000000110", "001"}, {"wide", 2, "0103", "000000120", "002"},
          {"wide", 3, "0203", "000000130", "003"}, {"wide", 4, "0104", "000000140", "004"},
          {"wide", 5, "0204", "000000150", "005"}, {"quinella", 1, "0305", "000000990", "001"}},
         {R"("AT","1","2","本線1点目 的中"," 1- 2","110")", R"("AT","2","3","本線5点目 的中"," 1- 3","120")",
          R"("AT","3","4","準本線3点目 的中"," 2- 3","130")"},
         {{1, {"本線1点目", " 1- 2", "110", "1 1"}},
          {2, {"本線5点目", " 1- 3", "120", "5 2"}},
          {3, {"準本3点目", " 2- 3", "130", "9 3"}}},
         // the fifth, beyond the groups, is matched but has no slot
         {{{}, {2, 1, 0, 4, 230, 130, 0}, {}, {}, {}, {}}}},
        {"nothing paid that the lists hold", {{1, "0102"}}, {{1, "010203"}}, {{"quinella", 1, "0304", "000000500", "001"}},
         {}, {}, {}},
    };
    // Each case builds a fresh state, so counters and slots carry nothing between cases. Slot 0's
    // hit text is set beforehand so the checks prove that judging resets slots it does not fill.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PredictionFormState s;
        test::setRankedLists(s, c.pairs, c.trios);
        s.CurrentPayout = payoutWith(c.paid);
        s.HitSummary[0].HitText = "left over";
        std::string out;
        JudgeGroupBetHits(out, s);
        std::string expected;
        // Expected lines get CR LF after sj, and both sides pass through cp932::decode before they
        // are compared.
        for (const std::string& line : c.atLines) expected += sj(line) + "\r\n";
        EXPECT_EQ(cp932::decode(out), cp932::decode(expected));
        // Every slot up to kHitSummarySlots is checked, not only the ones the case names; each
        // unnamed slot must equal kReset.
        for (std::size_t k = 0; k < kHitSummarySlots; ++k) {
            const Slot want = c.slots.count(k) ? c.slots.at(k) : kReset;
            const HitSummarySlot& got = s.HitSummary[k];
            EXPECT_EQ(got.HitText, sj(want.hit)) << "slot " << k;
            EXPECT_EQ(got.Combination, sj(want.combination)) << "slot " << k;
            EXPECT_EQ(got.PayoutText, want.payout) << "slot " << k;
            EXPECT_EQ(got.PointPopularity.value_or("<none>"), want.point) << "slot " << k;
        }
        EXPECT_EQ(countersOf(s), c.counters);
    }
}

// Judging the same payout twice doubles the quinella counters, to 2 hits and 1000 paid, so
// HitStatistics is added to on each call rather than set.
TEST(GroupBetHits, CountersRunOverTheDayAndAPayoutThatIsNotANumberStopsAtItsMatch) {
    PredictionFormState s;
    test::setRankedLists(s, {{1, "0102"}, {2, "0103"}}, {});
    s.CurrentPayout = payoutWith({{"quinella", 1, "0102", "000000500", "001"}});
    std::string out;
    JudgeGroupBetHits(out, s);
    JudgeGroupBetHits(out, s);
    EXPECT_EQ(s.HitStatistics[0].Hits[0], 2);
    EXPECT_EQ(s.HitStatistics[0].Payout[0], 1000);

    // A wide payout with a non-digit makes the call throw. The quinella, judged first, has already
    // written its line and raised Hits[0] to 3, while the wide row's Matched stays 0, so the
    // failure comes before that match is counted.
    s.CurrentPayout = payoutWith({{"quinella", 1, "0102", "000000500", "001"}, {"wide", 1, "0103", "00000x200", "001"}});
    out.clear();
    EXPECT_THROW(JudgeGroupBetHits(out, s), WriterError);
    EXPECT_EQ(out, sj(R"("AT","1","1","本線1点目 的中"," 1- 2","500")") + "\r\n");
    EXPECT_EQ(s.HitStatistics[0].Hits[0], 3);
    EXPECT_EQ(s.HitStatistics[1].Matched, 0);
}

// A first trifecta entry with a zero combination and zero payout ends the walk for that kind. The
// paid 010203 in entry 2 is never reached, so no match is reported.
TEST(GroupBetHits, TheWalkStopsAPositionsTrifectaEntriesAtTheFirstUnpaidOne) {
    PredictionFormState s;
    test::setRankedLists(s, {}, {{4, "030201"}});
    const std::string payout = payoutWith({{"trifecta", 1, "000000", "000000000", "0000"},
                                           {"trifecta", 2, "010203", "000001000", "0001"}});
    std::vector<GroupBetMatch> matches;
    WalkGroupBetMatches(s, payout, [&](const GroupBetMatch& m) { matches.push_back(m); });
    EXPECT_TRUE(matches.empty());

    const std::string paid = payoutWith({{"trifecta", 1, "010203", "000001000", "0001"}});
    // With 010203 as entry 1, the list's 03 02 01 at position 4 matches in order 6. Its point
    // number is (4 − 1) × 6 + 6 = 24.
    WalkGroupBetMatches(s, paid, [&](const GroupBetMatch& m) { matches.push_back(m); });
    ASSERT_EQ(matches.size(), 1u);
    const GroupBetMatch& m = matches[0];
    EXPECT_EQ(m.kind, HitKind::Trifecta);
    EXPECT_EQ(m.position, 4u);
    EXPECT_EQ(m.entry, 1u);
    EXPECT_EQ(m.order, 6);  // C B A
    EXPECT_EQ(m.hitNumber, 1);
    EXPECT_EQ(m.group, BetGroup::Main);
    EXPECT_EQ(m.slot, 4u);
    EXPECT_EQ(GroupBetPointNumber(m), 24);
    EXPECT_EQ(GroupBetHitText(m), sj("本線4第6順的中 "));
}

} // namespace
} // namespace tq
