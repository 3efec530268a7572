// The line builders of the race-card and hit-check exports, case by case.
#include <gtest/gtest.h>

#include "common/text_files.h"
#include "export_race.h"
#include "exports/bet_slot_lines.h"
#include "exports/race_card.h"

namespace tq {
namespace {

using test::ExportFrame;
using test::sj;

// The last two digits are the race number; the first fourteen make up the day key.
constexpr const char* kRace = "2025010405010103";

// Each line as "TAG:items" with its item count, e.g. "Q1:5".
std::string tagsAndCounts(const std::string& lines) {
    // Empty input gives an empty string. With one line "\"Q1\",\" 2\",\" 1\",\"\",\"\"" the result
    // is "Q1:4", because the tag is not counted.
    std::string out;
    for (std::string_view line : splitLines(lines)) {
        ItemReader items{std::string(line)};
        std::vector<std::string> all;
        while (auto item = items.next()) all.push_back(*item);
        if (!out.empty()) out += " ";
        // at(0) throws std::out_of_range on a line with no items, so a blank line fails the test
        // instead of being skipped.
        out += all.at(0) + ":" + std::to_string(all.size() - 1);
    }
    return out;
}

// Horses 1 to n in number order; n = 0 gives an empty list. Passed to setRace, this order is also
// the rank order.
std::vector<std::size_t> horses(std::size_t n) {
    std::vector<std::size_t> h;
    for (std::size_t k = 1; k <= n; ++k) h.push_back(k);
    return h;
}

// The rank lines carry at most five ranks per Q line, and the AT-prefixed copies appear only in
// results mode. An R of "00", blank or "19" writes nothing, even though runners exist.
TEST(RankGroupLines, LinesByRegisteredRunners) {
    struct Case {
        std::string registered;
        std::size_t runners;
        bool results;
        std::string lines;
    };
    const Case cases[] = {
        {"04", 4, false, "Q1:4"},
        {"05", 5, true, "Q1:5 ATQ1:5"},
        {"06", 6, false, "Q1:5 Q2:1"},
        {"11", 11, true, "Q1:5 Q2:5 Q3:1 ATQ1:5 ATQ2:5 ATQ3:1"},
        {"18", 18, false, "Q1:5 Q2:5 Q3:5 Q4:3"},
        {"00", 5, true, ""},
        {"  ", 5, true, ""},
        {"19", 18, true, ""},
        {"02", 2, true, "Q1:4 ATQ1:4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registered);
        // true selects results mode; false selects prediction mode.
        ExportFrame f(c.results);
        f.setRace({kRace, c.registered, horses(c.runners)});
        std::string out;
        WriteRankGroupLines(out, f.state);
        EXPECT_EQ(tagsAndCounts(out), c.lines);
    }
}

// Horse numbers are padded to two characters with a leading space. Ranks beyond the ranked list
// become empty items, so a line always has at least four of them.
TEST(RankGroupLines, HorseNumbersAndFinishesOfTheRanks) {
    ExportFrame f(true);
    f.setRace({kRace, "02", {2, 1}});
    std::string out;
    WriteRankGroupLines(out, f.state);
    // ranks 3 and 4 are not in the ranked list: empty texts
    EXPECT_EQ(out, "\"Q1\",\" 2\",\" 1\",\"\",\"\"\r\n\"ATQ1\",\"01\",\"02\",\"\",\"\"\r\n");

    // The finishes printed for ranks 3 to 5 (horses 1, 2 and 3) are "03", "04" and "05", the same
    // as their ranks. Only horses 7 and 12 are given other finishes here. "**" is copied through
    // unchanged.
    f.setRace({kRace, "12", {7, 12, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11}});
    f.state.PlacingTop5[7] = "03";
    f.state.PlacingTop5[12] = "**";
    out.clear();
    WriteRankGroupLines(out, f.state);
    EXPECT_EQ(out.substr(0, out.find("\r\n")), "\"Q1\",\" 7\",\"12\",\" 1\",\" 2\",\" 3\"");
    EXPECT_NE(out.find("\"ATQ1\",\"03\",\"**\",\"03\",\"04\",\"05\"\r\n"), std::string::npos);
}

// Lists whose picks are not in number order: pair position 1 is 5 over 3, trio
// position 8 is 10, 1, 7 in score order, and trio position 15, a dark-horse trio, is
// 9, 2, 4 in score order; every other position is 11-12 or 11-12-13.
void scoreOrderedLists(PredictionFormState& s) {
    // The lists are indexed from 1, so they hold count + 1 entries and index 0 is not used. The
    // List vectors hold the picks in score order and the ListText vectors hold them in number
    // order.
    s.PairCount = 18;
    s.TrioCount = 21;
    s.PairList.assign(19, std::string("1112"));
    s.PairListText.assign(19, "1112");
    s.TrioList.assign(22, std::string("111213"));
    s.TrioListText.assign(22, "111213");
    s.PairList[1] = "0503";
    s.PairListText[1] = "0305";
    s.TrioList[8] = "100107";
    s.TrioListText[8] = "010710";
    s.TrioList[15] = "090204";
    s.TrioListText[15] = "020409";
}

std::string lineOf(const std::string& lines, const std::string& tag) {
    const std::string start = "\"" + tag + "\",";
    for (std::string_view line : splitLines(lines))
        if (line.substr(0, start.size()) == start) return cp932::decode(line);
    return "<none>";
}

// The MU and MS lines give the picks in score order, the PU and PS lines in number
// order and then in each order they can finish; a dark-horse trio's MS line is in
// number order but in races 9 to 12.
TEST(BetSlotLines, PicksInScoreOrderAndInNumberOrderAndTheDarkHorseTriosByRace) {
    // In the expected lines below, the second item is the list position. Trio positions 1-7 are in
    // group H, 8-14 in J and 15-21 in F. Pair positions 1-6 are in H, 7-12 in J and 13-18 in F. So
    // MSJ1 is position 8 and MUF6 is position 18.
    for (const std::string race : {"03", "10"}) {
        SCOPED_TRACE(race);
        PredictionFormState s;
        s.CurrentRaceId = std::string("20250104050101") + race;
        // No ExportFrame is used here, so the registered runner count is set directly on the
        // runner record.
        s.CurrentRunner.setEntry(RaceRunnerRecord::EntryField::Registered, 0, "08");
        scoreOrderedLists(s);
        std::string out;
        WriteMuMsBetLines(out, s);
        WritePuPsBetLines(out, s);
        EXPECT_EQ(lineOf(out, "MUH1"), R"("MUH1","1"," 5- 3")");
        EXPECT_EQ(lineOf(out, "MSJ1"), R"("MSJ1","8","10- 1- 7")");
        // A PU line gives the pair in number order, then in score order, then reversed (" 5→ 3",
        // then " 3→ 5"). A PS line lists all six orders of the score-order trio a,b,c as abc, acb,
        // bac, bca, cab, cba.
        EXPECT_EQ(lineOf(out, "PUH1"), R"("PUH1","1"," 3- 5"," 5→ 3"," 3→ 5")");
        EXPECT_EQ(lineOf(out, "PSJ1"),
                  R"("PSJ1","8"," 1- 7-10","10→ 1→ 7","10→ 7→ 1"," 1→10→ 7"," 1→ 7→10"," 7→10→ 1"," 7→ 1→10")");
        // In race 10, position 15 keeps its score order 9, 2, 4. In race 03 it is sorted into 2,
        // 4, 9.
        EXPECT_EQ(lineOf(out, "MSF1"), race == "03" ? R"("MSF1","15"," 2- 4- 9")" : R"("MSF1","15"," 9- 2- 4")");
        EXPECT_EQ(lineOf(out, "MUF6"), R"("MUF6","18","11-12")");
        EXPECT_EQ(lineOf(out, "PSF7"), R"("PSF7","21","11-12-13","11→12→13","11→13→12","12→11→13","12→13→11","13→11→12","13→12→11")");
    }
}

TEST(BetSlotLines, SlotCountsByRegisteredRunnersAndSlotsWithoutAnEntry) {
    struct Case {
        std::string registered;
        std::size_t runners;
        std::string muMs;  // the tags written, joined
    };
    // Only each line's first item is read. *items.next() assumes every line has at least one item.
    auto tags = [](const std::string& lines) {
        std::string out;
        for (std::string_view line : splitLines(lines)) {
            ItemReader items{std::string(line)};
            if (!out.empty()) out += " ";
            out += *items.next();
        }
        return out;
    };
    const Case cases[] = {
        {"05", 5, "MUH1 MUH2 MUH3 MUH4 MUH5 MUH6 MSH1 MSH2 MSH3 MSH4 MSH5 MSH6 MSH7"},
        {"04", 4, "MUH1 MUH2 MUH3 MUH4 MUH5 MUH6 MSH1 MSH2 MSH3 MSH4"},
        // three runners: three pairs and one trio; the other slots write no line
        {"03", 3, "MUH1 MUH2 MUH3 MSH1"},
        // R above the runners (the highest-numbered horse scratched): 10 pairs and 10 trios
        {"08", 5, "MUH1 MUH2 MUH3 MUH4 MUH5 MUH6 MUJ1 MUJ2 MUJ3 MUJ4 MSH1 MSH2 MSH3 MSH4 MSH5 MSH6 MSH7 MSJ1 MSJ2 MSJ3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registered);
        ExportFrame f(false);
        f.setRace({kRace, c.registered, horses(c.runners)});
        std::string mu, pu;
        WriteMuMsBetLines(mu, f.state);
        WritePuPsBetLines(pu, f.state);
        EXPECT_EQ(tags(mu), c.muMs);
        std::string expectedPu = c.muMs;
        // The expected PU and PS tags are made by renaming the MU and MS prefixes. This requires
        // the PU/PS writer to produce exactly the same slots as the MU/MS writer.
        for (std::size_t p; (p = expectedPu.find("MU")) != std::string::npos;) expectedPu.replace(p, 2, "PU");
        for (std::size_t p; (p = expectedPu.find("MS")) != std::string::npos;) expectedPu.replace(p, 2, "PS");
        EXPECT_EQ(tags(pu), expectedPu);
    }
    ExportFrame f(false);
    f.setRace({kRace, "06", horses(6)});
    std::string out;
    WriteMuMsBetLines(out, f.state);
    EXPECT_EQ(tagsAndCounts(out).find("MUF"), std::string::npos);
    // "MUJ6:2" is the tag plus two items, the position and the picks. Six runners fill group J's
    // sixth pair and seventh trio but write no F line.
    EXPECT_NE(tagsAndCounts(out).find("MUJ6:2 MSH1:2"), std::string::npos);
    EXPECT_NE(tagsAndCounts(out).find("MSJ7:2"), std::string::npos);
    EXPECT_EQ(tagsAndCounts(out).find("MSF"), std::string::npos);
}

// Trio lists of 25 positions of horses 97-99 that nothing pays, with `at` set.
void trioLists(PredictionFormState& s, const std::map<std::size_t, std::string>& at) {
    // Only TrioList is overwritten at the given positions; TrioListText stays "979899" everywhere.
    s.TrioCount = 25;
    s.TrioList.assign(26, std::string("979899"));
    s.TrioListText.assign(26, "979899");
    for (const auto& [i, trio] : at) s.TrioList[i] = trio;
}

// The number after the group name is the position within the group: position 10 becomes 準本線3 and
// position 16 becomes 伏兵2. "第N順" is the finish's rank among the six orders abc, acb, bac, bca,
// cab, cba of the list's trio. For example, list 05-01-03 with finish 1-5-3 is bac, so it is order
// 3. Amounts lose their leading zeros: "000000980" becomes 980円.
TEST(TrifectaHitComments, Cases) {
    struct Case {
        const char* name;
        std::map<std::size_t, std::string> trios;
        std::vector<test::Paid> paid;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"order 3 at position 3", {{3, "050103"}}, {{"trifecta", 1, "010503", "000000980", "0003"}},
         {"本線3第3順的中 1- 5- 3 980円"}},
        {"order 3 at position 10", {{10, "050103"}}, {{"trifecta", 1, "010503", "000000980", "0003"}},
         {"準本線3第3順 的中 1- 5- 3 980円"}},
        {"order 1 at position 9", {{9, "010503"}}, {{"trifecta", 1, "010503", "000000980", "0003"}},
         {"準本線2第1順的中  1- 5- 3 980円"}},
        {"no match", {}, {{"trifecta", 1, "010503", "000000980", "0003"}, {"trifecta", 2, "010305", "000000990", "0004"}},
         {" 1- 5- 3 980円"}},
        {"two-digit horses", {{1, "101203"}}, {{"trifecta", 1, "100312", "000000760", "0002"}},
         {"本線1第2順的中10- 3-12 760円"}},
        {"a dead heat", {{2, "010203"}, {16, "020301"}},
         {{"trifecta", 1, "010203", "000001000", "0001"}, {"trifecta", 2, "020103", "000001100", "0002"}},
         {"本線2第1順的中 1- 2- 3 1000円", "本線2第3順的中 2- 1- 3 1100円", "伏兵2第5順 的中 1- 2- 3 1000円",
          "伏兵2第2順的中 2- 1- 3 1100円"}},
        {"a match beyond position 21 only", {{22, "010203"}}, {{"trifecta", 1, "010203", "000001000", "0001"}}, {}},
        {"not sold", {{1, "010203"}}, {{"trifecta", 1, "000000", "000000000", "0000"}}, {}},
        {"blank first entry", {{1, "010203"}}, {}, {}},
    };
    // A trifecta paid to no listed trio still writes its combination and amount. Positions past
    // 21, an all-zero (not sold) entry and an empty payout write nothing. Dead-heat texts come
    // grouped by list position first, then by payout entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PredictionFormState s;
        trioLists(s, c.trios);
        s.CurrentPayout = test::payoutWith("2025010405010101", c.paid);
        std::string out;
        WriteTrifectaHitComments(out, s);
        std::string expected;
        for (const std::string& text : c.texts) expected += "\"CM\",\"1\",\"" + text + "\"\r\n";
        EXPECT_EQ(cp932::decode(out), expected);
    }
}

TEST(RaceCardGroups, PairAndTrioLinesAndTheTrioPicksByRegisteredRunners) {
    struct Case {
        std::string registered;
        std::size_t runners;
        // An unfilled item is "  -  " for a pair and "  -  -  " for a trio.
        std::string pairsFilled;  // filled items of K1, K2, K3
        std::string triosFilled;  // filled items of S1, S2, S3
        std::size_t firstPick;    // list position in TrioGroup 1; 0: none
        std::size_t picks;        // picks before six blanks
    };
    const Case cases[] = {
        {"04", 4, "6 0 0", "4 0 0", 1, 4},
        {"05", 5, "6 0 0", "7 0 0", 1, 7},
        {"06", 6, "6 6 0", "7 7 0", 8, 7},
        {"12", 12, "6 6 6", "7 7 7", 15, 7},
        {"  ", 12, "6 6 6", "7 7 7", 15, 7},
        {"08", 5, "6 4 0", "7 3 0", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registered);
        ExportFrame f(true);
        f.setRace({kRace, c.registered, horses(c.runners)});
        // Filling TrioGroup with "left over" first checks that the writer overwrites every entry
        // from 1 to 7, either with a pick or with six spaces.
        f.state.TrioGroup.fill("left over");
        std::string out;
        WritePairGroupLines(out, f.state);
        WriteTrioGroupLines(out, f.state);
        std::string pairs, trios;
        for (std::string_view line : splitLines(out)) {
            ItemReader items{std::string(line)};
            const std::string tag = *items.next();
            EXPECT_EQ(*items.next(), "1");
            std::size_t filled = 0, count = 0;
            while (auto item = items.next()) {
                ++count;
                if (*item != "  -  " && *item != "  -  -  ") ++filled;
            }
            // Each K line has six pair items after the "1", and each S line has seven trio items.
            EXPECT_EQ(count, tag[0] == 'K' ? 6u : 7u) << tag;
            std::string& into = tag[0] == 'K' ? pairs : trios;
            into += (into.empty() ? "" : " ") + std::to_string(filled);
        }
        EXPECT_EQ(pairs, c.pairsFilled);
        EXPECT_EQ(trios, c.triosFilled);
        for (std::size_t e = 1; e <= 7; ++e) {
            // In results mode the picks are copied from TrioListText, which is in number order.
            // Entry 0 of TrioGroup is not checked.
            const std::string want = e <= c.picks ? f.state.TrioListText[c.firstPick + e - 1] : std::string(6, ' ');
            EXPECT_EQ(f.state.TrioGroup[e], want) << e;
        }
    }
}

// With the ranking 5, 2, 9, ..., the first trio is 5-2-9 and the second is 5-2-1. In prediction
// mode TrioGroup[1] keeps the score order "050209", not the sorted form.
TEST(RaceCardGroups, PredictionModeTakesTheTriosInScoreOrder) {
    ExportFrame f(false);
    f.setRace({kRace, "05", {5, 2, 9, 1, 3, 4, 6, 7, 8}});
    std::string out;
    WriteTrioGroupLines(out, f.state);
    EXPECT_EQ(out.substr(0, out.find("\",\" 5- 2- 1\"")), "\"S1\",\"1\",\" 5- 2- 9");
    EXPECT_EQ(f.state.TrioGroup[1], "050209");
}

TEST(RaceCardHits, HitTextsAndTheFourthWideMatch) {
    ExportFrame f(true);
    // Nine runners in horse-number order: pair 1 is 1-2, pair 9 is 2-3, pair 10 is 2-4.
    f.setRace({kRace, "09", horses(9)});
    // Pairs are numbered 1-2, 1-3, ..., 1-9, then 2-3. So 2-3 is pair 9 (position 3 of group J,
    // shown as 準本3), 1-4 is pair 3 and 8-9 is pair 36.
    f.state.CurrentPayout = test::payoutWith(
        kRace, {{"quinella", 1, "0203", "000001230", "004"},
                {"wide", 1, "0102", "000000110", "001"}, {"wide", 2, "0104", "000000120", "002"},
                {"wide", 3, "0203", "000000130", "003"}, {"wide", 4, "0204", "000000140", "004"},
                {"wide", 5, "0809", "000000150", "005"},
                {"exacta", 1, "0201", "000000900", "002"}, {"trio", 1, "010203", "000000700", "001"}});
    std::string out;
    // The first item of an AT line is the bet slot: 1 is the quinella, 2-4 are the wides, 7 is the
    // exacta and 8 is the trio. The second item counts only the lines actually written, so it runs
    // 1 to 6. The exacta 2-1 is pair 1 reversed, which gives 本線逆順.
    JudgeRaceCardHits(out, f.state);
    EXPECT_EQ(cp932::decode(out), "\"AT\",\"1\",\"1\",\"準本3 的中\",\" 2- 3\",\"1230\"\r\n"
                                  "\"AT\",\"2\",\"2\",\"本線1 的中\",\" 1- 2\",\"110\"\r\n"
                                  "\"AT\",\"3\",\"3\",\"本線3 的中\",\" 1- 4\",\"120\"\r\n"
                                  "\"AT\",\"4\",\"4\",\"準本3 的中\",\" 2- 3\",\"130\"\r\n"
                                  // the fourth wide match (2-4, pair 10) and the fifth (8-9, pair 36) write nothing
                                  "\"AT\",\"7\",\"5\",\"本線逆順的中\",\" 2- 1\",\"900\"\r\n"
                                  "\"AT\",\"8\",\"6\",\"本線1 的中\",\" 1- 2- 3\",\"700\"\r\n");
}

} // namespace
} // namespace tq
