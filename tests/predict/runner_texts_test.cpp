/*
 * Checks the runner_text formatters: estimated and actual times, estimated last 3F, two-digit
 * orders and placings, weight carried, score spread, metres per minute and reliability grades.
 * Each case table passes fixed-width fields as they appear in a runner record, including blank and
 * zero-byte ones, and compares the exact text with its padding.
 */
#include <gtest/gtest.h>

#include <vector>

#include "predict/runner_texts.h"

namespace tq {
namespace {

using namespace runner_text;

TEST(FormatEstimatedTime, CutsEverySinglePrecisionStep) {
    struct Case { std::string_view distance; float speed; const char* expected; };
    for (const Case& c : {
             // 1600 m at 60 km/h is exactly 1.6 minutes, but the time is cut rather than rounded,
             // so the float 1.5999999 shows as 1.35.99. Likewise 1200 m at 60.5 km/h is 71.405 s,
             // which shows as 1.11.40.
             Case{"1600", 60.0f, "1.35.99"},   // single steps leave 1.5999999 minutes
             Case{"1200", 60.5f, "1.11.40"},
             Case{"0000", 60.0f, "0.00.00"},
             Case{"1600", 0.0f, ""},          // no speed results: no time
             Case{"    ", 60.0f, ""},         // distance never filled
             Case{std::string_view("\0\0\0\0", 4), 60.0f, ""},
         })
        EXPECT_EQ(FormatEstimatedTime(c.distance, c.speed), c.expected) << c.distance << " at " << c.speed;
}

// The time in hundredths is 216000 / speed for 600 m and 72000 / speed for 200 m, cut to two
// decimals. Tracks "10", "00" and "49" take 600 m; "51", "50" and blank take 200 m.
TEST(EstimatedLast3F, FlatIsLast600mJumpLast200m) {
    struct Case { float speed; const char* track; const char* expected; };
    for (const Case& c : {
             Case{58.3f, "10", "37.04"},  // 216000 / 58.3 = 3704.97
             Case{60.0f, "51", "12.00"},  // 72000 / 60 = 1200
             Case{60.0f, "00", "36.00"},
             Case{60.0f, "49", "36.00"},
             Case{60.0f, "50", "12.00"},
             Case{60.0f, "  ", "12.00"},  // a blank track code is not flat
             Case{0.0f, "10", "0."},      // no speed results
             Case{0.0f, "51", "0."},
         })
        EXPECT_EQ(estimatedLast3F(c.speed, c.track), c.expected) << c.speed << " " << c.track;
}

// actualTime splits "1345" into minute, seconds and tenths with a trailing space, giving four
// spaces for zero or blank. wholeNumberRightAligned2 reads leading digits and gives " 0" for
// blank, zero bytes or letters. placingTop5 keeps "01" to "05" and shows "**" otherwise.
TEST(RunnerResultTexts, TimesOrdersAndPlacings) {
    struct Case { std::string_view field; std::string (*format)(std::string_view); const char* expected; };
    for (const Case& c : {
             Case{"1345", actualTime, "1.34.5 "},
             Case{"0000", actualTime, "    "},
             Case{"    ", actualTime, "    "},
             Case{"0593", actualTime, "0.59.3 "},
             Case{"345", actualLast3F, "34.5 "},
             Case{"   ", actualLast3F, "  .  "},  // no test for a blank time
             Case{"00", wholeNumberRightAligned2, " 0"},  // race not yet run
             Case{"01", wholeNumberRightAligned2, " 1"},
             Case{"12", wholeNumberRightAligned2, "12"},
             Case{" 7", wholeNumberRightAligned2, " 7"},
             Case{"  ", wholeNumberRightAligned2, " 0"},
             Case{std::string_view("\0\0", 2), wholeNumberRightAligned2, " 0"},  // never filled: reads as 0
             Case{"ab", wholeNumberRightAligned2, " 0"},
             Case{"01", placingTop5, "01"},
             Case{"05", placingTop5, "05"},
             Case{"06", placingTop5, "**"},
             Case{"00", placingTop5, "**"},
             Case{"  ", placingTop5, "**"},
             Case{"570", weightCarried, "57.0"},
             Case{"545", weightCarried, "54.5"},
         })
        EXPECT_EQ(c.format(c.field), c.expected) << "[" << c.field << "]";
}

// Scores sit at indexes 1 to n, with index 0 unused, and count 0 gives nullopt. Scores 60 and 61
// have mean 60.5 and population variance 0.25, so the deviation is 0.5.
TEST(ScoreStdDev, PopulationDeviationInSinglePrecision) {
    const std::vector<float> none{0.0f};
    EXPECT_FALSE(ScoreStdDev(none, 0).has_value());
    const std::vector<float> two{0.0f, 60.0f, 61.0f};
    EXPECT_NEAR(*ScoreStdDev(two, 2), 0.5, 1e-4);
    // Two equal scores of 55.01 leave a variance a little below zero in single
    // precision: the deviation is 0, not NaN.
    const std::vector<float> equal{0.0f, 55.01f, 55.01f};
    EXPECT_EQ(ScoreStdDev(equal, 2), 0.0);
    EXPECT_EQ(spreadText(ScoreStdDev(equal, 2)), " 0");
}

// Converts a deviation in km/h to metres per minute (× 1000 / 60), cuts it, and keeps the last two
// digits right-aligned. For example 0.45 gives 7.4997, shown as " 7", and 7.4 gives 123.3, shown
// as "23".
TEST(SpreadText, MetresPerMinuteLastTwoDigits) {
    EXPECT_EQ(spreadText(0.45), " 7");     // 7.4997
    EXPECT_EQ(spreadText(1.4), "23");      // 23.33
    EXPECT_EQ(spreadText(7.4), "23");      // 123.3 keeps its last two digits
    EXPECT_EQ(spreadText(std::nullopt), " 0");
    EXPECT_EQ(spreadText(0.0), " 0");
    // From scores: 60 and 60.9 spread by 0.45 km/h, 60 and 62.8 by 1.4.
    const std::vector<float> narrow{0.0f, 60.0f, 60.9f};
    EXPECT_EQ(spreadText(ScoreStdDev(narrow, 2)), " 7");
    const std::vector<float> wide{0.0f, 60.0f, 62.8f};
    EXPECT_EQ(spreadText(ScoreStdDev(wide, 2)), "23");
}

// 60 km/h should be 1000 m/min but computes to 999.96 in single precision, which is cut to " 999".
// Zero gives " 0", which is only two characters wide.
TEST(MetresPerMinute, CutAndRightAlignedInFour) {
    EXPECT_EQ(metresPerMinute(60.0f), " 999");  // 999.96
    EXPECT_EQ(metresPerMinute(61.0f), "1016");
    EXPECT_EQ(metresPerMinute(0.0f), " 0");
}

// grade() zeroes all five counts and sets only one, so each case checks a single item. Traced
// bands on the flat for item 0: 0 is F, 1–5 E, 6–10 D, 11–20 C, 21–73 B, 74 and up A. The counts
// are read from their leading digits, so "12x" reads as 12 and grades C.
TEST(ReliabilityGrades, BandsPerItemFlatAndJump) {
    auto grade = [](std::string_view track, std::size_t item, std::string_view count) {
        std::array<std::string_view, 5> counts{"0000000", "0000000", "0000000", "0000000", "0000000"};
        counts[item] = count;
        return reliabilityGrades(track, counts)[item];
    };
    struct Case { std::string_view track; std::size_t item; std::string_view count; const char* expected; };
    for (const Case& c : {
             Case{"10", 0, "0000000", "F"}, Case{"10", 0, "0000001", "E"}, Case{"10", 0, "0000005", "E"},
             Case{"10", 0, "0000006", "D"}, Case{"10", 0, "0000010", "D"}, Case{"10", 0, "0000011", "C"},
             Case{"10", 0, "0000020", "C"}, Case{"10", 0, "0000021", "B"}, Case{"10", 0, "0000073", "B"},
             Case{"10", 0, "0000074", "A"},
             // The trainer on the flat has bands of its own.
             Case{"10", 1, "0000006", "D"}, Case{"10", 1, "0000050", "D"}, Case{"10", 1, "0000051", "C"},
             Case{"10", 1, "0000100", "C"}, Case{"10", 1, "0000101", "B"}, Case{"10", 1, "0000176", "B"},
             Case{"10", 1, "0000177", "A"},
             Case{"10", 2, "0000074", "A"}, Case{"10", 3, "0000075", "B"}, Case{"10", 3, "0000076", "A"},
             Case{"10", 4, "0000077", "B"}, Case{"10", 4, "0000078", "A"},
             // Jump races.
             Case{"51", 0, "0000088", "B"}, Case{"51", 0, "0000089", "A"}, Case{"51", 1, "0000011", "C"},
             Case{"51", 1, "0000086", "B"}, Case{"51", 1, "0000087", "A"}, Case{"51", 2, "0000070", "A"},
             Case{"51", 3, "0000060", "B"}, Case{"51", 3, "0000061", "A"}, Case{"51", 4, "0000046", "A"},
             // Counts read by their leading digits.
             Case{"10", 0, "       ", "F"}, Case{"10", 0, "12x    ", "C"},
             Case{"10", 0, std::string_view("\0\0\0\0\0\0\0", 7), "F"},
         })
        EXPECT_EQ(grade(c.track, c.item, c.count), c.expected) << c.track << " item " << c.item << " " << c.count;
}

} // namespace
} // namespace tq
