#pragma once
// Keys that name per-race and per-day files. They are checked to be the expected
// digits before a path is built from them.
#include <cstddef>
#include <string>
#include <string_view>

namespace tq {

// True when `text` is exactly `width` ASCII digits.
bool isDigits(std::string_view text, std::size_t width);

// RaceKey: year(4) month-day(4) racecourse(2) race number(2), 12 digits.
inline bool isRaceKey(std::string_view k) { return isDigits(k, 12); }
// yyyymmdd that is a day of the calendar (20240230 is not).
bool isCalendarDate(std::string_view yyyymmdd);
// DayCourseKey: year(4) month-day(4) racecourse(2) meeting(2) day(2), 14 digits.
inline bool isDayCourseKey(std::string_view k) { return isDigits(k, 14); }
// RaceId: DayCourseKey and race number, 16 digits.
inline bool isRaceId(std::string_view k) { return isDigits(k, 16); }
// Horse id (pedigree registration number), 10 digits.
inline bool isHorseId(std::string_view k) { return isDigits(k, 10); }

// The RaceKey of a RaceId: positions 1-10 and 15-16.
std::string raceKeyOfRaceId(std::string_view raceId);
// The DayCourseKey of a RaceId: its first 14 characters.
inline std::string dayCourseKeyOfRaceId(std::string_view raceId) { return std::string(raceId.substr(0, 14)); }

// Keeps a text usable inside a file name: path separators and characters that are
// unsafe in file names become "_". The text is UTF-8 (decode CP932 first: a CP932
// trail byte can be a backslash).
std::string safeFileNamePart(std::string_view text);

} // namespace tq
