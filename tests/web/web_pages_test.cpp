// The race web page, the web hand-off fields and the printable day page.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "predict/race_writers.h"
#include "web/web_pages.h"
#include "web/wordpress_text.h"
#include "web_fixture.h"

namespace tq {
namespace {

using test::WebRaceFixture;
using test::WebRunner;

// The file name is built from the race id's first eight characters, the venue slug and the race
// number.
const std::string kGoldenName = "plover_notes_yosou\\20240106_nakayama_r11.txt";

// The golden page as it is kept (UTF-8, LF) with CR LF line ends.
std::string goldenPage() {
    // The golden file is found beside the fixtures folder and is stored with LF line ends.
    const std::string text = test::readBytes(fs::path(TORQAVE_FIXTURES_DIR).parent_path() / "web" / "race_page_r11.html");
    std::string out;
    for (char c : text) {
        // A CR goes before every LF, because the writers end lines with CR LF.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST(RaceWebPage, GoldenPageOfAnEightRunnerRace) {
    WebRaceFixture f;
    WriteRaceWebPage(f.run);
    const std::string page = f.content(kGoldenName);
    const std::string golden = goldenPage();
    // Eight runners give 238 lines; each runner row takes ten of them.
    ASSERT_EQ(f.lines(kGoldenName).size(), 238u);
    EXPECT_EQ(page, golden);
    // Line by line, for a readable difference.
    const auto got = f.lines(kGoldenName);
    const auto want = splitLines(golden);
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
        EXPECT_EQ(got[i], std::string(want[i])) << "line " << i + 1;

    // Writes are held in run.files until flush. An empty result means no file failed, and the file
    // on disk then matches the golden page.
    EXPECT_TRUE(f.run.files.flush().empty());
    EXPECT_EQ(test::readBytes(f.dir / kGoldenName), golden);
    // The remembered key is the first ten characters of the race id followed by its race number:
    // "2024010606" and "11".
    EXPECT_EQ(f.state.LastKeyWebPage, "202401060611");
}

TEST(RaceWebPage, ASecondCallForTheSameRaceWritesNothing) {
    WebRaceFixture f;
    WriteRaceWebPage(f.run);
    const std::string first = f.content(kGoldenName);
    const PredictionFormState before = f.state;
    f.state.HorseName[1] = test::sj("ベツノウマ");
    // The horse name changed, yet this second call for the same key writes nothing and leaves the
    // hand-off fields as they were.
    WriteRaceWebPage(f.run);
    EXPECT_EQ(f.content(kGoldenName), first);
    EXPECT_EQ(f.state.WebPairNumbers, before.WebPairNumbers);
    EXPECT_EQ(f.state.WebTrioNumbers, before.WebTrioNumbers);
    EXPECT_EQ(f.state.WebRaceCellClasses, before.WebRaceCellClasses);
    EXPECT_EQ(f.state.WebDateParts.Weekday, before.WebDateParts.Weekday);
}

TEST(WebHandOff, PreparedFromTheRaceIdAndThePicks) {
    struct Case {
        const char* raceId;
        std::vector<std::string> pairs;
        std::string trio1;
        const char* month;
        const char* day;
        const char* weekday;
        const char* raceNumber;
        const char* dayNumber;
        std::size_t greenCell;
        std::array<const char*, 2> pair1;
        std::array<const char*, 3> trio1Numbers;
        const char* title;  // the page's title line
    };
    const std::vector<std::string> p = test::goldenPairs();
    // Month and day lose their leading zero, and the weekday is taken from the date. The race
    // number comes from the last two characters and the day number from characters 12 and 13. The
    // title takes its meeting from characters 10 and 11, so "03" gives 3回. The green cell is the
    // race number, and a pick such as "0204" splits into "2" and "4".
    const Case cases[] = {
        {"2024010606010201", p, "020403", "1", "6", "土", "1", "2", 1, {"2", "4"}, {"2", "4", "3"},
         "<title>無料競馬予想｜中山｜1回中山2日｜1R</title>"},
        {"2024010606010212", p, "020403", "1", "6", "土", "12", "2", 12, {"2", "4"}, {"2", "4", "3"},
         "<title>無料競馬予想｜中山｜1回中山2日｜12R</title>"},
        {"2024100606010211", p, "020403", "10", "6", "日", "11", "2", 11, {"2", "4"}, {"2", "4", "3"}, nullptr},
        {"2024010506010211", p, "020403", "1", "5", "金", "11", "2", 11, {"2", "4"}, {"2", "4", "3"}, nullptr},
        {"2024010706010211", p, "020403", "1", "7", "日", "11", "2", 11, {"2", "4"}, {"2", "4", "3"}, nullptr},
        {"2024010806010211", p, "020403", "1", "8", "月", "11", "2", 11, {"2", "4"}, {"2", "4", "3"}, nullptr},
        {"2024010906010211", p, "020403", "1", "9", "火", "11", "2", 11, {"2", "4"}, {"2", "4", "3"}, nullptr},
        {"2024011006010211", p, "020403", "1", "10", "水", "11", "2", 11, {"2", "4"}, {"2", "4", "3"}, nullptr},
        {"2024011106010211", p, "020403", "1", "11", "木", "11", "2", 11, {"2", "4"}, {"2", "4", "3"}, nullptr},
        {"2024010606031011", p, "020403", "1", "6", "土", "11", "10", 11, {"2", "4"}, {"2", "4", "3"},
         "<title>無料競馬予想｜中山｜3回中山10日｜11R</title>"},
        {"2024010606100211", p, "020403", "1", "6", "土", "11", "2", 11, {"2", "4"}, {"2", "4", "3"},
         "<title>無料競馬予想｜中山｜10回中山2日｜11R</title>"},
        {"2024010606010211", {"0312"}, "051209", "1", "6", "土", "11", "2", 11, {"3", "12"}, {"5", "12", "9"}, nullptr},
        {"2024010606010211", {}, "", "1", "6", "土", "11", "2", 11, {"", ""}, {"", "", ""}, nullptr},
        {"2024010606010211", {"    "}, "      ", "1", "6", "土", "11", "2", 11, {"", ""}, {"", "", ""}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raceId + std::string(" pairs ") + std::to_string(c.pairs.size()) + " trio \"" + c.trio1 + "\"");
        WebRaceFixture f;
        // Every field is the race's own, whatever an earlier race left there.
        PrepareWebHandOff(f.state);
        auto trios = test::goldenTrios();
        trios[0] = c.trio1;
        f.setRace(c.raceId, test::goldenRunners(), c.pairs, trios);
        PrepareWebHandOff(f.state);
        const PredictionFormState& s = f.state;
        EXPECT_EQ(s.WebDateParts.Month, c.month);
        EXPECT_EQ(s.WebDateParts.Day, c.day);
        EXPECT_EQ(s.WebDateParts.Weekday, c.weekday);
        EXPECT_EQ(s.WebDateParts.RaceNumber, c.raceNumber);
        EXPECT_EQ(s.WebDateParts.DayNumber, c.dayNumber);
        for (std::size_t k = 1; k <= 12; ++k)
            EXPECT_EQ(s.WebRaceCellClasses[k], k == c.greenCell ? "bgnabygreen" : "bgnabyblue") << k;
        EXPECT_EQ(s.WebPairNumbers[1], c.pair1[0]);
        EXPECT_EQ(s.WebPairNumbers[2], c.pair1[1]);
        for (std::size_t k = 3; k <= 12; ++k)
            EXPECT_EQ(s.WebPairNumbers[k] == "", c.pairs.size() < 6) << k;
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(s.WebTrioNumbers[1 + i], c.trio1Numbers[i]);
        // Slot 21 is the third number of the seventh trio, "060708", which gives "8".
        EXPECT_EQ(s.WebTrioNumbers[21], "8");
        if (c.title) {
            WriteRaceWebPage(f.run);
            const std::string name = "plover_notes_yosou\\" + std::string(c.raceId).substr(0, 8) + "_nakayama_r" +
                                     c.raceNumber + ".txt";
            const auto lines = f.lines(name);
            ASSERT_GE(lines.size(), 8u);
            EXPECT_EQ(lines[7], c.title);
        }
    }
}

// A pick that does not read as two-digit numbers ("02x608", a four-digit trio, a three-digit pair)
// or an impossible date makes all three writers throw WriterError. Nothing is given to any of the
// three files, and the remembered key stays empty.
TEST(WebHandOff, PicksOrADateThatDoNotReadFailTheWriters) {
    struct Case {
        const char* raceId;
        std::string pair1;
        std::string trio4;
    };
    const Case cases[] = {
        {WebRaceFixture::kRaceId, "0204", "02x608"},
        {WebRaceFixture::kRaceId, "0204", "0206"},
        {WebRaceFixture::kRaceId, "024", "020608"},
        {"2024023006010211", "0204", "020608"},  // 30 February
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raceId + std::string(" ") + c.pair1 + " " + c.trio4);
        WebRaceFixture f;
        auto pairs = test::goldenPairs();
        pairs[0] = c.pair1;
        auto trios = test::goldenTrios();
        trios[3] = c.trio4;
        f.setRace(c.raceId, test::goldenRunners(), pairs, trios);
        EXPECT_THROW(WriteRaceWebPage(f.run), WriterError);
        EXPECT_THROW(WritePrintPage(f.run), WriterError);
        EXPECT_THROW(WriteWordPressText(f.run), WriterError);
        EXPECT_EQ(f.run.files.content("plover_notes_yosou\\" + std::string(c.raceId).substr(0, 8) + "_nakayama_r11.txt"),
                  nullptr);
        EXPECT_EQ(f.run.files.content("plover_notes_wp\\" + std::string(c.raceId).substr(0, 8) + "_nakayama_pdf.txt"),
                  nullptr);
        EXPECT_EQ(f.run.files.content("plover_notes_wp\\" + std::string(c.raceId).substr(0, 8) + "-nakayama.txt"),
                  nullptr);
        EXPECT_EQ(f.state.LastKeyWebPage, "");
    }
}

TEST(RaceWebPage, RowsOfTheRaceCard) {
    struct Case {
        WebRunner runner;
        const char* frameCell;  // the row's second line
        const char* rank;
        const char* name;
        const char* sexAge;
    };
    // Brackets 1 to 8 each have their own cell class; 2, 3, 4 and 6 also get white text. The rank
    // loses its leading space, and the sex is followed by the age without its leading zero, or by
    // nothing when the age is empty.
    const Case cases[] = {
        {{"1", " 1", "A", "牡", "04", "57.0", "J", "T"}, "   <td class=\"bgwhite\"><b>1</b></td>", "1", "A", "牡4"},
        {{"2", "12", "A", "牡", "10", "57.0", "J", "T"},
         "   <td class=\"bgblack2\"><font color=\"#ffffff\"><b>2</b></font></td>", "12", "A", "牡10"},
        {{"3", " 2", "A", "牡", "", "57.0", "J", "T"},
         "   <td class=\"bgred\"><font color=\"#ffffff\"><b>3</b></font></td>", "2", "A", "牡"},
        {{"4", " 2", "A", "牡", "04", "57.0", "J", "T"},
         "   <td class=\"bgblue\"><font color=\"#ffffff\"><b>4</b></font></td>", "2", "A", "牡4"},
        {{"5", " 2", "A", "牡", "04", "57.0", "J", "T"}, "   <td class=\"bgyellow\"><b>5</b></td>", "2", "A", "牡4"},
        {{"6", " 2", "A", "牡", "04", "57.0", "J", "T"},
         "   <td class=\"bggreen\"><font color=\"#ffffff\"><b>6</b></font></td>", "2", "A", "牡4"},
        {{"7", " 2", "A", "牡", "04", "57.0", "J", "T"}, "   <td class=\"bgorange\"><b>7</b></td>", "2", "A", "牡4"},
        {{"8", " 2", "A", "牡", "04", "57.0", "J", "T"}, "   <td class=\"bgpink\"><b>8</b></td>", "2", "A", "牡4"},
        // A bracket outside 1-8 has no colour and no white text.
        {{"9", " 2", "A", "牡", "04", "57.0", "J", "T"}, "   <td class=\"\"><b>9</b></td>", "2", "A", "牡4"},
        {{"0", " 2", "A", "牡", "04", "57.0", "J", "T"}, "   <td class=\"\"><b>0</b></td>", "2", "A", "牡4"},
        // Cut to nine characters first, then escaped.
        {{"1", " 2", "ABCDEFGH&IJK", "牡", "04", "57.0", "J", "T"}, "   <td class=\"bgwhite\"><b>1</b></td>", "2",
         "ABCDEFGH&amp;", "牡4"},
        {{"1", " 2", "<b>\"&'", "牡", "04", "57.0", "J", "T"}, "   <td class=\"bgwhite\"><b>1</b></td>", "2",
         "&lt;b&gt;&quot;&amp;&#39;", "牡4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runner.bracket + " " + c.runner.name);
        WebRaceFixture f;
        f.setRace(WebRaceFixture::kRaceId, {c.runner});
        WriteRaceWebPage(f.run);
        const auto lines = f.lines(kGoldenName);
        // The single row: after the 91 lines up to the yosouList table and the 14 of the table's head.
        ASSERT_EQ(lines.size(), 238u - 70u);
        ASSERT_EQ(lines[105], "<tr>");
        EXPECT_EQ(lines[106], c.frameCell);
        EXPECT_EQ(lines[107], "   <td>1</td>");
        EXPECT_EQ(lines[108], std::string("   <td>") + c.rank + "</td>");
        EXPECT_EQ(lines[109], std::string("   <td>") + c.name + "</td>");
        EXPECT_EQ(lines[110], std::string("   <td>") + c.sexAge + "</td>");
        EXPECT_EQ(lines[111], "   <td>57.0kg</td>");
    }
}

TEST(WebPages, NamesOfACourseWithoutASlug) {
    for (const char* course : {"99", "08"}) {
        SCOPED_TRACE(course);
        WebRaceFixture f;
        // Course 99 has no code table row and 08's roman name is no slug; both give an empty slug
        // in every file name and link.
        f.setRace(std::string("20240106") + course + "010211");
        WriteRaceWebPage(f.run);
        WriteWordPressText(f.run);
        WritePrintPage(f.run);
        EXPECT_NE(f.run.files.content("plover_notes_yosou\\20240106__r11.txt"), nullptr);
        EXPECT_NE(f.run.files.content("plover_notes_wp\\20240106-.txt"), nullptr);
        EXPECT_NE(f.run.files.content("plover_notes_wp\\20240106__pdf.txt"), nullptr);
        // Links to the day's races name no venue either.
        const std::string page = f.content("plover_notes_yosou\\20240106__r11.txt");
        EXPECT_NE(page.find("/expectation/20240106__r1.html\""), std::string::npos);
    }
}

// ---- The printable day page --------------------------------------------------------

class PrintableDay : public ::testing::Test {
protected:
    WebRaceFixture f;
    // Every race of the day is written into this one file.
    const std::string name = "plover_notes_wp\\20240106_nakayama_pdf.txt";

    // Race r of the day, with `runners` runners (of the golden eight) and rank 1 among them when `ranked`.
    void writeRace(int race, std::size_t runners = 8, bool ranked = true) {
        auto field = test::goldenRunners();
        field.resize(runners);
        if (!ranked)
            for (auto& r : field) r.rank = r.rank == " 1" ? " 9" : r.rank;
        // Gives the race number in two digits: race 3 becomes "103" and then "03".
        const std::string number = std::to_string(100 + race).substr(1);
        f.setRace("20240106060102" + number, field);
        WritePrintPage(f.run);
    }
    // The end lines: the main column's close, the footer and the closing tags.
    static bool closed(const std::vector<std::string>& lines) {
        const std::size_t n = lines.size();
        // Holds only if the page ends in its 16 closing lines, with the main column close 16 lines
        // from the end and the closing html tag last.
        return n >= 16 && lines[n - 16] == "<!--// maincol--></div>" && lines[n - 15] == "" &&
               lines[n - 14] == "        </div><!--// container-->" && lines[n - 2] == "</body>" &&
               lines[n - 1] == "</html>";
    }
};

TEST_F(PrintableDay, TwelveRacesInOrder) {
    std::size_t sections = 0;
    for (int race = 1; race <= 12; ++race) {
        // Field sizes cycle from 4 to 8: race 1 has 5 runners and race 5 has 4.
        const std::size_t runners = 4 + static_cast<std::size_t>(race % 5);
        writeRace(race, runners);
        // Each race adds a 51-line section and 10 lines per runner, between the 51 head lines and
        // the 16 closing lines.
        sections += 51 + 10 * runners;
        const auto lines = f.lines(name);
        // Complete after every race.
        ASSERT_EQ(lines.size(), 51 + sections + 16) << race;
        EXPECT_TRUE(closed(lines)) << race;
    }
    const auto lines = f.lines(name);
    // The heading is taken from the first race written to the page.
    EXPECT_EQ(lines[12], "  <h1>無料競馬予想｜中山｜1回中山2日｜1R</h1>");
    EXPECT_EQ(lines[18], "         <li><a href=\"https://torqave.example.jp/expectation\" class=\"fS11\" "
                         "title=\"競馬予想\">競馬予想</a></li>");
    EXPECT_EQ(lines[5], "<link rel=\"stylesheet\" type=\"text/css\" href=\"../css/common.css\">");
    EXPECT_EQ(lines[6], "</head>");
    EXPECT_EQ(lines[50], "");
    EXPECT_EQ(lines[51], "<table class=\"raceList\">");
    // The sections follow one another without an empty line.
    std::size_t raceLists = 0;
    for (std::size_t i = 51; i < lines.size(); ++i) {
        if (lines[i] != "<table class=\"raceList\">") continue;
        ++raceLists;
        if (i > 51) {
            EXPECT_EQ(lines[i - 1], "</table>") << i;
        }
    }
    EXPECT_EQ(raceLists, 12u);
    // No ad, subnav or analytics lines.
    const std::string text = f.content(name);
    EXPECT_EQ(text.find("subnav"), std::string::npos);
    EXPECT_EQ(text.find("mainad"), std::string::npos);
    EXPECT_EQ(text.find("tracked"), std::string::npos);
    EXPECT_EQ(text.find("Keywords"), std::string::npos);
}

TEST_F(PrintableDay, DaysThatEndBeforeRace12OrStartAtIt) {
    writeRace(10);
    writeRace(11);
    auto lines = f.lines(name);
    // A day whose first written race is 10 still holds two sections and closes.
    EXPECT_EQ(lines.size(), 51 + 2 * (51 + 80) + 16u);
    EXPECT_TRUE(closed(lines));

    WebRaceFixture g;
    g.setRace("2024010606010212");
    WritePrintPage(g.run);
    lines = g.lines(name);
    // A page whose first race is 12 holds that one section and a heading naming 12R.
    EXPECT_EQ(lines.size(), 51 + 51 + 80 + 16u);
    EXPECT_TRUE(closed(lines));
    EXPECT_EQ(lines[12], "  <h1>無料競馬予想｜中山｜1回中山2日｜12R</h1>");
}

TEST_F(PrintableDay, ARaceWithoutRankOneGetsNoSection) {
    writeRace(1);
    writeRace(2, 8, false);
    writeRace(3, 0);
    writeRace(12, 8, false);
    const auto lines = f.lines(name);
    // Unranked races 2 and 12 and empty race 3 add no section; only race 1's remains.
    EXPECT_EQ(lines.size(), 51 + 51 + 80 + 16u);
    EXPECT_TRUE(closed(lines));
}

// Race-card mode and results mode must write byte-identical web files for the same races.
TEST(WebPages, BothModesGiveTheSameFiles) {
    std::array<std::map<std::string, std::string>, 2> files;
    for (std::int16_t mode : {0, 1}) {
        WebRaceFixture f;
        f.state.ResultsMode = mode;
        for (int race : {11, 12}) {
            f.setRace("20240106060102" + std::to_string(race));
            WriteWordPressText(f.run);
            WriteRaceWebPage(f.run);
            WritePrintPage(f.run);
        }
        for (const char* name : {"plover_notes_yosou\\20240106_nakayama_r11.txt",
                                 "plover_notes_yosou\\20240106_nakayama_r12.txt",
                                 "plover_notes_wp\\20240106_nakayama_pdf.txt", "plover_notes_wp\\20240106-nakayama.txt"})
            files[static_cast<std::size_t>(mode)][name] = f.content(name);
    }
    for (const auto& [name, bytes] : files[0]) {
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(bytes, files[1][name]) << name;
    }
}

} // namespace
} // namespace tq
