/*
 * Checks RebuildSpeedIndexFiles, which reads the lupRCM results file of each listed key and turns
 * each runner's estimated time and the race distance into a speed. It writes SOKUDO\RACEID.txt
 * with a race id per race, the key followed by the two-digit race number, and one HR<date>.csv per
 * date with a line for each race whose horse 1 ran. Files it cannot write are returned in
 * failedFiles, and it posts a start text plus a text per race under "Text6". Test results files
 * are built from ItemLine lines through rcLine, hsLine and race.
 */
#include "history/speed_index_rebuild.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/text_files.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::readBytes;
using test::sj;
using test::TempDir;

// The race number goes in twice, as an integer and as text; the distance is the tenth item.
std::string rcLine(const std::string& race, int distance) {
    return ItemLine()
        .text("RC").integer(std::stoi(race)).text("15:40").text(race).text("").textUtf8("テスト特別").textUtf8("３歳上２勝クラス")
        .text("").textUtf8("芝").integer(distance).text("SD").textUtf8("晴良").str();
}

// Horse and rank are right-aligned in two characters, as " 3"; the estimated time is the
// fourteenth item.
std::string hsLine(int position, int horse, int rank, const std::string& estimated) {
    char h[4], r[4];
    std::snprintf(h, sizeof h, "%2d", horse);
    std::snprintf(r, sizeof r, "%2d", rank);
    return ItemLine()
        .text("HS").integer(position).integer(1).text(h).text(r).text(" 3").text(" 4").textUtf8("牡").text("4")
        .textUtf8("テストホース").text("57.0").textUtf8("騎手").textUtf8("調教師").text(estimated).text("1.35.80")
        .text("34.5").text("34.9").str();
}

// A race of a results file: RC, RR, the HS lines, then the lines after them.
std::string race(const std::string& number, int distance, const std::string& runners) {
    // The Q1 line ends the race's runners; a race lacking it has its search for HS lines cut off
    // by an item count, as a later test shows.
    return rcLine(number, distance) + "\"RR\",\"n\",\"w\"\r\n" + runners + "\"Q1\",\"1\",\"2\"\r\n\"AT\",\"1\",\"1\",\"x\",\"1- 2\",\"560\"\r\n";
}

void writeResults(const TempDir& app, const std::string& key, const std::string& body) {
    // Each results file opens with a DY line ahead of its races.
    test::writeBytes(app / ("TEKICHU\\" + key + "lupRCM.txt"), ItemLine().text("DY").text("x").str() + body);
}

struct Rebuilt {
    std::vector<std::string> failed;
    std::vector<std::string> texts;
};

// A fresh host per call, so texts hold only this rebuild's statuses.
Rebuilt rebuild(const TempDir& app, const std::vector<std::string>& keys) {
    RecordingStageHost host;
    Rebuilt r;
    r.failed = RebuildSpeedIndexFiles(app.path(), keys, host).failedFiles;
    r.texts = host.statuses("Text6");
    return r;
}

TEST(SpeedIndexRebuild, SpeedFromEstimatedTime) {
    struct Case {
        const char* time;
        long long distance;
        long long value;
    };
    // Speed is distance × 3600 / seconds with the fraction dropped: 2.01.00 is 121 s, and 2000 ×
    // 3600 / 121 = 59504.13 gives 59504.
    const Case cases[] = {
        {"0.59.80", 1000, 60200},  // 1000 x 3600 / 59.8 = 60200.67
        {"1.35.42", 1600, 60364},  // 95.42 seconds
        {"2.01.00", 2000, 59504},
        {"0.00.00", 1000, 0},      // 0 seconds
        {"", 1600, 0},             // the weekly run leaves a horse of speed 0 without a time
        {"1:35.42", 1600, 0},
        {"1.35.4", 1600, 0},
        {"10.35.42", 1600, 0},
        {"1.3a.42", 1600, 0},
    };
    // Only m.ss.hh is read; a colon, a one-digit fraction, two-digit minutes, a non-digit or zero
    // seconds all give 0.
    for (const Case& c : cases) EXPECT_EQ(speedFromEstimatedTime(c.time, c.distance), c.value) << c.time;
}

TEST(SpeedIndexRebuild, RaceLinesFromTheRunnersOfEachRace) {
    TempDir app;
    fs::create_directories(app / "SOKUDO");
    std::string sixteen;
    for (int h = 1; h <= 16; ++h) sixteen += hsLine(h, h, h, "1.35.42");
    // Race 02 has horses 1 and 3 but not 2, so its line ends after horse 1.
    const std::string withoutTwo = hsLine(1, 1, 3, "0.59.80") + hsLine(2, 3, 12, "0.59.80");
    // Race 03 lacks horse 1 and gets no speed line at all.
    const std::string withoutOne = hsLine(1, 2, 1, "0.59.80") + hsLine(2, 3, 2, "0.59.80");
    // Race 04: horse 1 has a bad time, horse 2 a good one, and horse 25 lies past the gap at horse
    // 3.
    const std::string ranks = hsLine(1, 2, 12, "0.59.80") + hsLine(2, 1, 3, "bad") + hsLine(3, 25, 1, "0.59.80");
    writeResults(app, "20250105060101",
                 race("01", 1600, sixteen) + race("02", 1000, withoutTwo) + race("03", 1000, withoutOne) +
                     race("04", 1000, ranks));
    const Rebuilt r = rebuild(app, {"20250105060101"});
    EXPECT_TRUE(r.failed.empty());
    // Every race is in RACEID.txt, race 03 included, though it has no speed line.
    EXPECT_EQ(readBytes(app / "SOKUDO\\RACEID.txt"),
              "2025010506010101\r\n2025010506010102\r\n2025010506010103\r\n2025010506010104\r\n");
    std::string line1 = "2025010506010101";
    // Pairs go in horse-number order from 1: speed, then the runner's two-digit rank; horse 1 of
    // race 02, rank 3, gives 60200,03.
    for (int h = 1; h <= 16; ++h) {
        char pair[16];
        std::snprintf(pair, sizeof pair, ",60364,%02d", h);
        line1 += pair;
    }
    EXPECT_EQ(readBytes(app / "SOKUDO\\HR20250105.csv"),
              line1 + "\r\n"
                      "2025010506010102,60200,03\r\n"   // horse 2 missing: horse 1 alone
                      // race 03: horse 1 missing, no line
                      "2025010506010104,0,03,60200,12\r\n");  // a malformed time is 0; horse 25 has no slot
    // The start text plus one text per race, for four races.
    ASSERT_EQ(r.texts.size(), 5u);
    EXPECT_EQ(r.texts.front(), "TGFの外部指数作成開始");
    EXPECT_EQ(r.texts[1], "2025010506010101TGFの外部指数作成中");
}

TEST(SpeedIndexRebuild, ARaceWithoutQ1StopsLookingAfterAThousandItems) {
    // Counted after the RC line's nine items: its last two, the HS tag and the HS line's
    // last three items (the thirteen after the tag are not counted), then the filler.
    // So horse 2's HS tag is item 1000 after 993 filler items, item 1001 after 994.
    struct Case {
        int filler;
        const char* firstLine;
    };
    const Case cases[] = {
        {993, "2025010506010101,60200,01,60200,02\r\n"},
        {994, "2025010506010101,60200,01\r\n"},
    };
    for (const Case& c : cases) {
        TempDir app;
        fs::create_directories(app / "SOKUDO");
        std::string body = rcLine("01", 1000) + hsLine(1, 1, 1, "0.59.80");
        // "X" then filler − 1 commas makes exactly filler items on the line.
        body += "\"X\"" + std::string(static_cast<std::size_t>(c.filler - 1), ',') + "\r\n";
        body += hsLine(2, 2, 2, "0.59.80");
        // Race 02 is found again at its RC line whatever happened to race 01; its pairs follow
        // horse order, horse 1 with rank 2, then horse 2 with rank 1.
        body += rcLine("02", 1000) + hsLine(1, 1, 2, "0.59.80") + hsLine(2, 2, 1, "0.59.80");
        writeResults(app, "20250105060101", body);
        rebuild(app, {"20250105060101"});
        EXPECT_EQ(readBytes(app / "SOKUDO\\HR20250105.csv"),
                  std::string(c.firstLine) + "2025010506010102,60200,02,60200,01\r\n")
            << c.filler;
    }
}

TEST(SpeedIndexRebuild, OneFilePerDateWithItsRacecoursesInListOrder) {
    TempDir app;
    fs::create_directories(app / "SOKUDO");
    const std::string oneRunner = hsLine(1, 1, 1, "0.59.80");
    writeResults(app, "20250105060101", race("01", 1000, oneRunner) + race("02", 1000, oneRunner));
    writeResults(app, "20250105080101", race("01", 1000, oneRunner));
    writeResults(app, "20241228060501", race("11", 1000, oneRunner));
    // A listed date's earlier file is replaced whole, not added to.
    test::writeBytes(app / "SOKUDO\\HR20250105.csv", "an earlier run's file\r\n");
    test::writeBytes(app / "SOKUDO\\HR20250112.csv", "another date stays\r\n");
    // A listed day without a results file is passed over.
    const Rebuilt r = rebuild(app, {"20250105060101", "20250105070101", "20250105080101", "20241228060501"});
    EXPECT_TRUE(r.failed.empty());
    // The two racecourses of 20250105 share one file, in list order.
    EXPECT_EQ(readBytes(app / "SOKUDO\\HR20250105.csv"),
              "2025010506010101,60200,01\r\n2025010506010102,60200,01\r\n2025010508010101,60200,01\r\n");
    EXPECT_EQ(readBytes(app / "SOKUDO\\HR20241228.csv"), "2024122806050111,60200,01\r\n");
    EXPECT_EQ(readBytes(app / "SOKUDO\\HR20250112.csv"), "another date stays\r\n");
    // RACEID.txt keeps list order, not date order, so the 2024 race comes last.
    EXPECT_EQ(readBytes(app / "SOKUDO\\RACEID.txt"),
              "2025010506010101\r\n2025010506010102\r\n2025010508010101\r\n2024122806050111\r\n");
}

TEST(SpeedIndexRebuild, AnEmptyListEmptiesTheRaceListAndTouchesNoDateFile) {
    TempDir app;
    test::writeBytes(app / "SOKUDO\\RACEID.txt", "2025010506010101\r\n");
    test::writeBytes(app / "SOKUDO\\HR20250105.csv", "kept\r\n");
    const Rebuilt r = rebuild(app, {});
    EXPECT_TRUE(r.failed.empty());
    // The race list is emptied.
    EXPECT_EQ(readBytes(app / "SOKUDO\\RACEID.txt"), "");
    // A date file is written only for a date with a race that was read.
    EXPECT_EQ(readBytes(app / "SOKUDO\\HR20250105.csv"), "kept\r\n");
    EXPECT_EQ(r.texts, std::vector<std::string>{"TGFの外部指数作成開始"});
}

TEST(SpeedIndexRebuild, WithoutTheFolderEverythingIsReadAndTheUnwrittenFilesAreNamed) {
    TempDir app;
    writeResults(app, "20250105060101", race("01", 1000, hsLine(1, 1, 1, "0.59.80")));
    const Rebuilt r = rebuild(app, {"20250105060101"});
    // Each unwritten file is named once, RACEID.txt first; the race is still read, as the last
    // text shows.
    EXPECT_EQ(r.failed, (std::vector<std::string>{"SOKUDO\\RACEID.txt", "SOKUDO\\HR20250105.csv"}));
    EXPECT_EQ(r.texts.back(), "2025010506010101TGFの外部指数作成中");
    // The rebuild does not create SOKUDO.
    EXPECT_FALSE(fs::exists(app / "SOKUDO"));
}

} // namespace
} // namespace tq
