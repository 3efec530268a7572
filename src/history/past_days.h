#pragma once
// The walk over every DayCourseKey a past day can have, newest date first, which finds
// the past days that left a file under TEKICHU\. The past-results window walks the
// days' hit tables ("tekichu.txt"), the big-payout hit list their results files
// ("lupRCM.txt").
#include <functional>
#include <string>

#include "common/files.h"
#include "common/stage_host.h"

namespace tq {

// The years the walk covers, newest first: from the later of 2028 and the current year
// down to 2024, so that the days of a year past 2028 are found in it and after it.
inline constexpr int kPastDaysNewestYear = 2028;
inline constexpr int kPastDaysOldestYear = 2024;

// The newest year the walk covers in `currentYear`.
int pastDaysNewestYear(int currentYear);

// The year of today's date, local time.
int currentLocalYear();

// What the walk looks for: TEKICHU\<key><suffix> under the application folder, and
// what to do with each key whose file is there.
struct PastDayProbe {
    fs::path appDir;
    std::string suffix;
    std::function<void(const std::string& key)> found;
    // The current year, which sets the newest year walked.
    int currentYear = currentLocalYear();
};

// Walks the years pastDaysNewestYear(probe.currentYear) down to 2024, month 12 down to
// 1, day 31 down to 1 (dates are not checked against the calendar); for each date it
// sets Text6 to the date's status text ("2028年12月31日検索中") and, when `yield` is
// set, yields once; then, racecourse 1 to 10, meeting 1 to 7, day number 1 to 12, it
// calls probe.found with each key whose file exists. TEKICHU\ is listed once; a name
// counts only when it is exactly such a key followed by the suffix. A folder of such a
// name counts too, so that the probe, which cannot read it, can say so.
void ScanPastDayCourseKeys(const PastDayProbe& probe, StageHost& host, bool yield);

// The status text of a date.
std::string pastDayScanText(int year, int month, int day);

} // namespace tq
