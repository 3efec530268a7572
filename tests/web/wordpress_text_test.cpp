// The WordPress day text.
#include <gtest/gtest.h>

#include "web/wordpress_text.h"
#include "web_fixture.h"

namespace tq {
namespace {

using test::WebRaceFixture;

const std::string kName = "plover_notes_wp\\20240106-nakayama.txt";

void writeRace(WebRaceFixture& f, int race, std::vector<test::WebRunner> runners = test::goldenRunners()) {
    f.setRace("20240106060102" + std::to_string(100 + race).substr(1), runners);
    WriteWordPressText(f.run);
}

TEST(WordPressText, ARaceBlock) {
    WebRaceFixture f;
    f.setRace(WebRaceFixture::kRaceId, test::goldenRunners(), {"0307", "0301", "0701", "0312", "0712", "0112"});
    WriteWordPressText(f.run);
    const auto lines = f.lines(kName);
    ASSERT_EQ(lines.size(), 23u + 8u);
    EXPECT_EQ(lines[0], "<!-- wp:heading -->");
    EXPECT_EQ(lines[1], "<h2><strong>11R 芝 2000m 発走 15：40</strong></h2>");
    EXPECT_EQ(lines[4], "<figure class=\"wp-block-Table\">");
    EXPECT_EQ(lines[8], "<tr><th>馬連・馬単</th><td>3-7・3-1・7-1・3-12・7-12・1-12</td></tr>");
    EXPECT_EQ(lines[9], "<tr><th>3連複・3連単</th><td>2-4-3・2-1-7・4-1-7・2-6-8・4-3-5・1-6-3・6-7-8</td></tr>");
    EXPECT_EQ(lines[19], "<tr><td><strong>1</strong></td><td>1</td><td>3</td><td>サクラノハナ</td><td>牡4</td>"
                         "<td>57.0kg</td><td>山田太郎</td><td>田中一</td></tr>");
    EXPECT_EQ(lines[26], "<tr><td><strong>8</strong></td><td>8</td><td>7</td><td>モモイロノユメミル</td><td>牝7</td>"
                         "<td>55.0kg</td><td>井上</td><td>木村</td></tr>");
    EXPECT_EQ(lines[27], "</tbody>");
    EXPECT_EQ(lines[30], "<!-- /wp:table -->");
    EXPECT_EQ(f.state.LastKeyWordPress, "20240106060102");
    // The hand-off fields are this race's.
    EXPECT_EQ(f.state.WebPairNumbers[8], "12");
    EXPECT_EQ(f.state.WebDateParts.RaceNumber, "11");
}

TEST(WordPressText, MissingPicksLeaveEmptyPlaces) {
    WebRaceFixture f;
    auto runners = test::goldenRunners();
    runners.resize(3);
    f.setRace("2024010606010201", runners, {"0301", "0302", "0102"},
              {"030102", "", "", "", "", "", ""});
    WriteWordPressText(f.run);
    const auto lines = f.lines(kName);
    ASSERT_EQ(lines.size(), 23u + 3u);
    EXPECT_EQ(lines[1], "<h2><strong>1R 芝 2000m 発走 15：40</strong></h2>");
    EXPECT_EQ(lines[8], "<tr><th>馬連・馬単</th><td>3-1・3-2・1-2・・・</td></tr>");
    EXPECT_EQ(lines[9], "<tr><th>3連複・3連単</th><td>3-1-2・・・・・・</td></tr>");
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
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.races));
        WebRaceFixture f;
        for (std::size_t i = 0; i < c.races.size(); ++i) {
            auto runners = test::goldenRunners();
            if (!c.ranked[i]) runners[1].rank = " 9";
            writeRace(f, c.races[i], runners);
        }
        const auto lines = f.lines(kName);
        EXPECT_EQ(lines.size(), c.blocks * (23 + 8) + (c.finish ? 1 : 0));
        EXPECT_EQ(!lines.empty() && lines.back() == "Finish", c.finish);
    }
}

} // namespace
} // namespace tq
