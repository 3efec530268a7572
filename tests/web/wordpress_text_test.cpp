// The WordPress day text.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "web/wordpress_text.h"
#include "web_fixture.h"

namespace tq {
namespace {

using test::WebRaceFixture;

// Every race of the day writes into this one file, so the file's lines grow by one block per race
// written.
const std::string kName = "plover_notes_wp\\20240106-nakayama.txt";

void writeRace(WebRaceFixture& f, int race, std::vector<test::WebRunner> runners = test::goldenRunners()) {
    // The race number is made two digits: race 7 gives "107", then "07", so the id ends in "07";
    // race 12 gives "12".
    f.setRace("20240106060102" + std::to_string(100 + race).substr(1), runners);
    WriteWordPressText(f.run);
}

// A race's block: its heading, its pick lists (empty places where picks are missing),
// one row per runner, and the hand-off fields of this race.
TEST(WordPressText, ARaceBlockWithItsPickLists) {
    // Each case keeps only the lines it lists and checks them against the file.
    struct Case {
        const char* name;
        const char* raceId;
        std::size_t runners;  // the first of the golden runners
        std::vector<std::string> pairs;
        std::array<std::string, 7> trios;
        // Lines are counted from 0, so key 30 in the eight-runner case is the file's last line.
        std::map<std::size_t, std::string> lines;  // line: its text
        const char* pairNumber8;                   // the hand-off of pair 4's second pick
        const char* raceNumber;
    };
    // Two-digit picks print without their leading zero: "0307" shows as "3-7" and "030102" as
    // "3-1-2". With three of six pairs given, the rest stay as empty places between the "・" marks.
    const Case cases[] = {
        {"eight runners, every pick",
         WebRaceFixture::kRaceId,
         8,
         {"0307", "0301", "0701", "0312", "0712", "0112"},
         test::goldenTrios(),
         {{0, "<!-- wp:heading -->"},
          {1, "<h2><strong>11R 芝 2000m 発走 15：40</strong></h2>"},
          {4, "<figure class=\"wp-block-Table\">"},
          {8, "<tr><th>馬連・馬単</th><td>3-7・3-1・7-1・3-12・7-12・1-12</td></tr>"},
          {9, "<tr><th>3連複・3連単</th><td>2-4-3・2-1-7・4-1-7・2-6-8・4-3-5・1-6-3・6-7-8</td></tr>"},
          {19, "<tr><td><strong>1</strong></td><td>1</td><td>3</td><td>サクラノハナ</td><td>牡4</td>"
               "<td>57.0kg</td><td>山田太郎</td><td>田中一</td></tr>"},
          {26, "<tr><td><strong>8</strong></td><td>8</td><td>7</td><td>モモイロノユメミル</td><td>牝7</td>"
               "<td>55.0kg</td><td>井上</td><td>木村</td></tr>"},
          {27, "</tbody>"},
          {30, "<!-- /wp:table -->"}},
         "12",
         "11"},
        {"three runners, missing picks leave empty places",
         "2024010606010201",
         3,
         {"0301", "0302", "0102"},
         {"030102", "", "", "", "", "", ""},
         {{1, "<h2><strong>1R 芝 2000m 発走 15：40</strong></h2>"},
          {8, "<tr><th>馬連・馬単</th><td>3-1・3-2・1-2・・・</td></tr>"},
          {9, "<tr><th>3連複・3連単</th><td>3-1-2・・・・・・</td></tr>"}},
         "",
         "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebRaceFixture f;
        auto runners = test::goldenRunners();
        // The first c.runners golden runners stay, so the second case keeps horses 1 to 3.
        runners.resize(c.runners);
        f.setRace(c.raceId, runners, c.pairs, c.trios);
        WriteWordPressText(f.run);
        const auto lines = f.lines(kName);
        // Each block has 23 fixed lines plus one row per runner: 31 lines for eight runners, 26
        // for three.
        ASSERT_EQ(lines.size(), 23u + c.runners);
        for (const auto& [n, text] : c.lines) EXPECT_EQ(lines[n], text) << "line " << n;
        // The key is the first 14 characters of the race id, the same in both cases.
        EXPECT_EQ(f.state.LastKeyWordPress, "20240106060102");
        // The hand-off fields are this race's.
        EXPECT_EQ(f.state.WebPairNumbers[8], c.pairNumber8);
        EXPECT_EQ(f.state.WebDateParts.RaceNumber, c.raceNumber);
    }
}

TEST(WordPressText, FinishOnlyAfterRace12AddedToABegunDay) {
    struct Case {
        std::vector<int> races;
        std::vector<bool> ranked;  // per race
        std::size_t blocks;
        bool finish;
    };
    const Case cases[] = {
        {{11, 12}, {true, true}, 2, true},
        {{12}, {true}, 1, false},      // race 12 begins the day's text
        {{10, 11}, {true, true}, 2, false},
        {{11, 12}, {true, false}, 1, true},  // race 12 without a runner at rank 1: no block, still "Finish"
    };
    // One fixture per case, so its races add to the same day file in their listed order.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.races));
        WebRaceFixture f;
        for (std::size_t i = 0; i < c.races.size(); ++i) {
            auto runners = test::goldenRunners();
            // Giving the second golden runner rank " 9" makes this race write no block.
            if (!c.ranked[i]) runners[1].rank = " 9";
            writeRace(f, c.races[i], runners);
        }
        const auto lines = f.lines(kName);
        // Eight golden runners make each block 31 lines, and "Finish" adds one line.
        EXPECT_EQ(lines.size(), c.blocks * (23 + 8) + (c.finish ? 1 : 0));
        EXPECT_EQ(!lines.empty() && lines.back() == "Finish", c.finish);
    }
}

} // namespace
} // namespace tq
