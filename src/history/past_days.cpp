#include "history/past_days.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <set>
#include <string_view>
#include <system_error>

#include "common/app_files.h"
#include "common/keys.h"

namespace tq {

namespace {

int twoDigitsAt(std::string_view key, std::size_t pos) { return (key[pos] - '0') * 10 + (key[pos + 1] - '0'); }

// True when the walk visits this key: a year it covers (up to `newestYear`), month
// 1..12, day 1..31, racecourse 1..10, meeting 1..7, day number 1..12.
bool isWalkedKey(std::string_view key, int newestYear) {
    if (!isDayCourseKey(key)) return false;
    const int year = std::stoi(std::string(key.substr(0, 4)));
    const int month = twoDigitsAt(key, 4), day = twoDigitsAt(key, 6), course = twoDigitsAt(key, 8),
              meeting = twoDigitsAt(key, 10), dayNumber = twoDigitsAt(key, 12);
    return year >= kPastDaysOldestYear && year <= newestYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= 31 && course >= 1 && course <= 10 && meeting >= 1 && meeting <= 7 && dayNumber >= 1 &&
           dayNumber <= 12;
}

// The walked keys whose TEKICHU\<key><suffix> is there, in ascending order. A folder
// in a file's place is there too: the probe's reading finds it unreadable.
std::set<std::string> listPastDays(const fs::path& appDir, std::string_view suffix, int newestYear) {
    std::set<std::string> keys;
    std::error_code ec;
    fs::directory_iterator it(appFile(appDir, kHitFolder), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != 14 + suffix.size() || std::string_view(name).substr(14) != suffix) continue;
        const std::string key = name.substr(0, 14);
        if (isWalkedKey(key, newestYear)) keys.insert(key);
    }
    return keys;
}

} // namespace

int pastDaysNewestYear(int currentYear) { return std::max(kPastDaysNewestYear, currentYear); }

int currentLocalYear() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

std::string pastDayScanText(int year, int month, int day) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d年%02d月%02d日検索中", year, month, day);
    return buf;
}

void ScanPastDayCourseKeys(const PastDayProbe& probe, StageHost& host, bool yield) {
    const int newestYear = pastDaysNewestYear(probe.currentYear);
    const std::set<std::string> keys = listPastDays(probe.appDir, probe.suffix, newestYear);
    for (int year = newestYear; year >= kPastDaysOldestYear; --year)
        for (int month = 12; month >= 1; --month)
            for (int day = 31; day >= 1; --day) {
                host.status("Text6", pastDayScanText(year, month, day));
                if (yield) host.yield();
                char date[32];
                std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, day);
                // Two-digit racecourse, meeting and day number: ascending text is the walk's order.
                for (auto it = keys.lower_bound(date); it != keys.end() && it->compare(0, 8, date) == 0; ++it)
                    if (probe.found) probe.found(*it);
            }
}

} // namespace tq
