#pragma once
// The texts and numbers that the scoring step of the weekly run takes from a
// runner's record: estimated and actual times, placings, reliability grades, the
// race's spread of scores. Each follows the program's own rules for cutting (not
// rounding) and for single-precision steps, so that the texts agree digit for digit
// with those in the files of earlier weeks.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/text_numbers.h"

namespace tq {

// The estimated race time of `distance` (a text of digits, metres) at `speed` km/h:
// minutes, a point, two-digit seconds, a point and two-digit hundredths. Every step
// is held in single precision and every part is cut, not rounded: 1600 m at 60 km/h
// gives "1.35.99". Empty text when the time cannot be computed (a speed of 0, or a
// distance that is not a number).
std::string FormatEstimatedTime(std::string_view distance, float speed);


// The population standard deviation of scores[1..n] (element 0 is not used), with
// the sums held in single precision. No value when n is 0. A variance that rounds
// below zero (all scores equal) gives 0.
std::optional<double> ScoreStdDev(std::span<const float> scores, std::size_t n);

namespace runner_text {

// True when a track code is a flat race ("00" to "49", compared as text); every
// other code, blanks included, is a jump race.
bool isFlatTrack(std::string_view trackCode);

// The predicted closing time of the last 600 m (flat) or 200 m (jump) at
// `closingSpeed` km/h, in seconds and hundredths, cut: 58.3 km/h on the flat gives
// "37.04". A speed of 0 gives "0.".
std::string estimatedLast3F(float closingSpeed, std::string_view trackCode);

// The run time "mss t" (4 characters) as "m.ss.t ", or 4 blanks when the time is
// 4 blanks or "0000".
std::string actualTime(std::string_view runTime);

// The last-3F time "sst" (3 characters) as "ss.t ".
std::string actualLast3F(std::string_view last3f);

// A field such as the order past the post, read as a whole number and right-aligned
// in two characters. A field that is not a number reads as 0.
std::string wholeNumberRightAligned2(std::string_view field);

// The confirmed finishing position when it lies between "01" and "05" (as text),
// else "**".
std::string placingTop5(std::string_view placing);

// The race's spread text from ScoreStdDev's result: the deviation in metres per
// minute, cut to a whole number, right-aligned in two characters (its last two
// digits). No value gives " 0".
std::string spreadText(std::optional<double> stdDev);

// A score in metres per minute, cut, right-aligned in four characters (60 km/h
// gives " 999").
std::string metresPerMinute(float score);

// The weight carried "570" as "57.0".
std::string weightCarried(std::string_view field);

// The reliability grades of the five sample counts (jockey, trainer, sire,
// dam-sire, breeder): "A" for the most samples down to "F" for none. The bands
// depend on whether the race is flat or a jump race.
std::array<std::string, 5> reliabilityGrades(std::string_view trackCode,
                                             const std::array<std::string_view, 5>& sampleCounts);

// The numeric value of a field's leading digits (leading blanks skipped); 0 when
// there are none.
long long leadingDigitsValue(std::string_view field);

} // namespace runner_text

} // namespace tq
