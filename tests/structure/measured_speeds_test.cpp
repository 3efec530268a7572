/*
 * Builds run records from four text fields and checks the closing, pace and overall speeds
 * computed from them. Each speed is either a seven-character text or no value. The cases cover the
 * track codes that give closing and pace speeds, blank and zero fields, and fields that are not
 * numbers.
 */
#include "structure/measured_speeds.h"

#include <gtest/gtest.h>

#include "structure/expanded_run_record.h"

namespace tq {
namespace {

struct RunFields {
    const char* track;
    const char* distance;
    const char* time;
    const char* last3f;
};

// Sets only track, distance, run time and last-three-furlongs time, so each case's result rests on
// these four fields alone.
std::string run(const RunFields& f) {
    ExpandedRunRecord r;
    r.set("track", f.track);
    r.set("distance", f.distance);
    r.set("time", f.time);
    r.set("last3f", f.last3f);
    return r.bytes();
}

// Seven spaces: the closing and pace speed whenever the last three furlongs are blank, whatever
// the track.
const std::string kBlank(7, ' ');

TEST(MeasuredSpeeds, ClosingPaceAndOverallByTrack) {
    struct Case {
        const char* what;
        RunFields fields;
        // Each speed is km/h times 100000 with the fraction cut off, taken as 36 times metres over
        // tenths of a second: 1600 m in "1345", 945 tenths, gives 60.952380 and so "6095238".
        std::string closing, pace, overall;
    };
    const Case cases[] = {
        // 21600 / 345 = 62.608696 in single precision; 36 * 1000 / (945 - 345) = 60;
        // 36 * 1600 / 945 = 60.952380.
        {"flat turf", {"10", "1600", "1345", "345"}, "6260869", "6000000", "6095238"},
        {"flat dirt, last code of the flat range", {"29", "1600", "1345", "345"}, "6260869", "6000000", "6095238"},
        // 21600 / 375 is 57.6, but its single-precision value lies just below; the run
        // time "1120" is 1:12.0, 720 tenths: 36 * 600 / 345 and 36 * 1200 / 720 = 60.
        {"single-precision steps", {"23", "1200", "1120", "375"}, "5759999", "6260869", "6000000"},
        // 2:01.0 is 1210 tenths: 36 * 2000 / 1210 = 59.504132.
        {"last 3 furlongs of zero", {"17", "2000", "2010", "000"}, "0000000", "0000000", "5950413"},
        {"blank last 3 furlongs", {"17", "2000", "2010", "   "}, kBlank, kBlank, "5950413"},
        {"blank run time", {"17", "2000", "    ", "000"}, "0000000", "0000000", "0000000"},
        {"run time of zero", {"17", "2000", "0000", "000"}, "0000000", "0000000", "0000000"},
        // Hurdles: the last time is over 200 m, 7200 / 120 = 60; 36 * 2800 / (2000 - 120)
        // = 53.617021, 53.6170196 in single precision; 36 * 3000 / 2000 = 54.
        {"hurdle", {"53", "3000", "3200", "120"}, "6000000", "5361701", "5400000"},
        {"code 50 is not a hurdle track here", {"50", "3000", "3200", "120"}, "0000000", "0000000", "5400000"},
        {"other track", {"30", "1600", "1345", "345"}, "0000000", "0000000", "6095238"},
        {"other track, blank last 3 furlongs", {"30", "1600", "1345", "   "}, kBlank, kBlank, "6095238"},
    };
    // All three speeds come from the same record, so the hurdle and other-track cases also show
    // that the track code leaves the overall speed unchanged.
    for (const auto& c : cases) {
        const std::string rec = run(c.fields);
        EXPECT_EQ(CalcClosingSpeed(rec), c.closing) << c.what;
        EXPECT_EQ(CalcPaceSpeed(rec), c.pace) << c.what;
        EXPECT_EQ(CalcRunSpeed(rec), c.overall) << c.what;
    }
}

TEST(MeasuredSpeeds, FieldsThatAreNoNumbersGiveNoSpeed) {
    // "16A0" stops pace and overall speed, which use the distance, while closing speed uses only
    // the last-three-furlongs time and still gives 6260869.
    const std::string badDistance = run({"10", "16A0", "1345", "345"});
    EXPECT_EQ(CalcClosingSpeed(badDistance), "6260869");
    EXPECT_EQ(CalcPaceSpeed(badDistance), std::nullopt);
    EXPECT_EQ(CalcRunSpeed(badDistance), std::nullopt);

    const std::string badLast3f = run({"10", "1600", "1345", "3-5"});
    EXPECT_EQ(CalcClosingSpeed(badLast3f), std::nullopt);
    EXPECT_EQ(CalcPaceSpeed(badLast3f), std::nullopt);

    const std::string badTime = run({"10", "1600", "1:45", "345"});
    EXPECT_EQ(CalcPaceSpeed(badTime), std::nullopt);
    EXPECT_EQ(CalcRunSpeed(badTime), std::nullopt);

    // A run time equal to the last 3 furlongs leaves no time for the pace part.
    EXPECT_EQ(CalcPaceSpeed(run({"10", "1600", "0345", "345"})), std::nullopt);
}

} // namespace
} // namespace tq
