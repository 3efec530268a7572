#include "history/past_days.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace tq {
namespace {

using test::TempDir;

// Records the status texts and counts the yields.
class YieldCountingHost : public RecordingStageHost {
public:
    void yield() override { ++yields; }
    int yields = 0;
};

// The walk as of `currentYear` (2026 unless given: the walk starts in 2028).
std::vector<std::string> scan(const fs::path& appDir, const std::string& suffix, StageHost& host, bool yield,
                              int currentYear = 2026) {
    std::vector<std::string> found;
    ScanPastDayCourseKeys({appDir, suffix, [&](const std::string& key) { found.push_back(key); }, currentYear}, host,
                          yield);
    return found;
}

TEST(PastDays, WalkFindsExactlyTheNamesItWouldOpenNewestDateFirst) {
    struct Case {
        const char* name;
        bool found;
    };
    // In the order the walk must report the found ones.
    const Case cases[] = {
        {"20281231100712tekichu.txt", true},  // newest date, last racecourse, meeting, day it walks
        {"20250230010101tekichu.txt", true},   // not a calendar date, walked all the same
        {"20250105060101tekichu.txt", true},   // two racecourses of a date: lower code first
        {"20250105060102tekichu.txt", true},   //   then the next day number
        {"20250105060201tekichu.txt", true},   //   then the next meeting
        {"20250105080101tekichu.txt", true},
        {"20240101010101tekichu.txt", true},   // oldest date walked
        {"20230105060101tekichu.txt", false},  // years outside 2024-2028
        {"20290105060101tekichu.txt", false},
        {"20250105110101tekichu.txt", false},  // racecourse 11
        {"20250105000101tekichu.txt", false},  // racecourse 00
        {"20250105060801tekichu.txt", false},  // meeting 08
        {"20250105060113tekichu.txt", false},  // day number 13
        {"20250132060101tekichu.txt", false},  // day 32
        {"20251305060101tekichu.txt", false},  // month 13
        {"20250005060101tekichu.txt", false},  // month 00
        {"2025010506010tekichu.txt", false},   // 13 digits
        {"2025O105060101tekichu.txt", false},  // not digits
        {"20250105060101lupRCM.txt", false},   // another file of the day
        {"20250105060101tekichu.txt.tmp", false},
        {"20250105060101TEKICHU.TXT", false},
    };
    TempDir app;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        test::writeBytes(app / (std::string("TEKICHU\\") + c.name), "x");
        if (c.found) expected.push_back(std::string(c.name).substr(0, 14));
    }
    // A folder named like a day's file is found: the probe, which cannot read it, says so.
    fs::create_directories(app / "TEKICHU\\20260606050101tekichu.txt");
    expected.insert(expected.begin() + 1, "20260606050101");

    YieldCountingHost host;
    EXPECT_EQ(scan(app.path(), "tekichu.txt", host, false), expected);
    const auto texts = host.statuses("Text6");
    ASSERT_EQ(texts.size(), 1860u);
    EXPECT_EQ(texts.front(), "2028年12月31日検索中");
    EXPECT_EQ(texts[31], "2028年11月31日検索中");
    EXPECT_EQ(texts.back(), "2024年01月01日検索中");
    EXPECT_EQ(host.yields, 0);
}

// The walk starts in 2028 until the current year passes it, then in the current year;
// a day of a year it walks is found, one of a later year is not.
TEST(PastDays, TheNewestYearWalkedFollowsTheCurrentYear) {
    struct Case {
        int currentYear;
        const char* firstText;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {2024, "2028年12月31日検索中", {"20280105060101", "20240105060101"}},
        {2026, "2028年12月31日検索中", {"20280105060101", "20240105060101"}},
        {2028, "2028年12月31日検索中", {"20280105060101", "20240105060101"}},
        {2029, "2029年12月31日検索中", {"20280105060101", "20240105060101"}},
        {2030, "2030年12月31日検索中", {"20301231100712", "20300105060101", "20280105060101", "20240105060101"}},
        {2031, "2031年12月31日検索中", {"20301231100712", "20300105060101", "20280105060101", "20240105060101"}},
    };
    TempDir app;
    for (const char* key : {"20301231100712", "20300105060101", "20280105060101", "20240105060101", "20230105060101"})
        test::writeBytes(app / (std::string("TEKICHU\\") + key + "tekichu.txt"), "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currentYear);
        RecordingStageHost host;
        EXPECT_EQ(scan(app.path(), "tekichu.txt", host, false, c.currentYear), c.found);
        const auto texts = host.statuses("Text6");
        const int years = std::max(2028, c.currentYear) - 2024 + 1;
        ASSERT_EQ(texts.size(), static_cast<std::size_t>(years * 12 * 31));
        EXPECT_EQ(texts.front(), c.firstText);
        EXPECT_EQ(texts.back(), "2024年01月01日検索中");
    }
    EXPECT_EQ(pastDaysNewestYear(2026), 2028);
    EXPECT_EQ(pastDaysNewestYear(2031), 2031);
}

TEST(PastDays, YieldsOncePerDateWhenAskedAndFindsNothingInAnEmptyOrMissingFolder) {
    TempDir app;
    for (bool made : {false, true}) {
        if (made) fs::create_directories(app / "TEKICHU");
        YieldCountingHost host;
        EXPECT_TRUE(scan(app.path(), "lupRCM.txt", host, true).empty());
        EXPECT_EQ(host.yields, 1860);
        EXPECT_EQ(host.statuses("Text6").size(), 1860u);
    }
}

TEST(PastDays, TheProbeOfADateFollowsThatDatesStatusText) {
    TempDir app;
    test::writeBytes(app / "TEKICHU\\20250105060101lupRCM.txt", "");
    RecordingStageHost host;
    std::string textAtProbe;
    ScanPastDayCourseKeys(
        {app.path(), "lupRCM.txt", [&](const std::string&) { textAtProbe = host.lastStatus("Text6"); }, 2026}, host,
        false);
    EXPECT_EQ(textAtProbe, "2025年01月05日検索中");
}

} // namespace
} // namespace tq
