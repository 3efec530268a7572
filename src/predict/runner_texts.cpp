/*
 * Turns a runner record's fields and the race's scores into the fixed-width texts of the
 * prediction tables: estimated and actual times, placings, weights, spreads and reliability
 * grades. Values are cut with floor, not rounded, and intermediate results are stored back into
 * float at fixed steps, so a single lost bit can move a digit. Two-digit parts are padded by
 * adding 100 and keeping the last two characters, so 5 becomes "105" and then "05". Only
 * wholeNumberRightAligned2 rounds, through llrint.
 */
#include "predict/runner_texts.h"

#include <cmath>

#include "common/text_files.h"
#include "predict/combination_text.h"

namespace tq {

namespace {

// Characters from 0-based `pos`, at most `n`, empty beyond the end.
std::string midChars(std::string_view s, std::size_t pos, std::size_t n) {
    return pos >= s.size() ? std::string() : std::string(s.substr(pos, n));
}

// A whole single-precision value written as a number ("35", "135").
std::string wholeSingleText(double whole) { return formatSingle(static_cast<float>(whole)); }

} // namespace

std::string FormatEstimatedTime(std::string_view distance, float speed) {
    const auto metres = readNumber(distance);
    if (!metres || speed == 0.0f) return std::string();
    // Each assignment is held in single precision; the arithmetic between them is not.
    float x = static_cast<float>(*metres / static_cast<double>(speed));
    x = static_cast<float>(static_cast<double>(x) * 60.0 / 1000.0);
    if (!std::isfinite(x)) return std::string();
    const double minutes = std::floor(static_cast<double>(x));
    const float y = static_cast<float>((static_cast<double>(x) - minutes) * 60.0);
    const double seconds = std::floor(static_cast<double>(y));
    const float z = static_cast<float>((static_cast<double>(y) - seconds) * 100.0);
    const double hundredths = std::floor(static_cast<double>(z));
    return wholeSingleText(minutes) + "." + lastChars(wholeSingleText(seconds + 100), 2) + "." +
           lastChars(wholeSingleText(hundredths + 100), 2);
}

std::optional<double> ScoreStdDev(std::span<const float> scores, std::size_t n) {
    if (n == 0) return std::nullopt;
    float sum = 0.0f;
    float sumsq = 0.0f;
    // Index 0 is skipped. For scores 60 and 62 with n = 2: mean 61, 7444 / 2 - 3721 = 1, deviation
    // 1.
    for (std::size_t i = 1; i <= n && i < scores.size(); ++i) {
        const double s = scores[i];
        sum = static_cast<float>(static_cast<double>(sum) + s);
        sumsq = static_cast<float>(static_cast<double>(sumsq) + s * s);
    }
    const float mean = static_cast<float>(static_cast<double>(sum) / static_cast<double>(n));
    const double variance =
        static_cast<double>(sumsq) / static_cast<double>(n) - static_cast<double>(mean) * static_cast<double>(mean);
    if (variance < 0) return 0.0;  // equal scores can round below zero; the spread is then 0
    return std::sqrt(variance);
}

namespace runner_text {

// Plain string comparison: "5" sorts after "49" and " 5" before "00", so both count as jump races.
bool isFlatTrack(std::string_view trackCode) { return trackCode >= "00" && trackCode <= "49"; }

std::string estimatedLast3F(float closingSpeed, std::string_view trackCode) {
    // The numerators turn km/h into hundredths of a second over 600 m or 200 m; a jump race at
    // 58.3 km/h gives 1234.99, cut to 1234 and shown as "12.34".
    const double hundredths = (isFlatTrack(trackCode) ? 216000.0 : 72000.0) / static_cast<double>(closingSpeed);
    // A runner without speed results has a closing speed of 0: its text is the
    // speed followed by a point.
    if (closingSpeed == 0.0f || !std::isfinite(hundredths)) return "0.";
    // Only the first four digits are used: 20 km/h on the flat gives 10800 and the text "10.80".
    const std::string digits = formatDouble(std::floor(hundredths));
    return midChars(digits, 0, 2) + "." + midChars(digits, 2, 2);
}

std::string actualTime(std::string_view t) {
    // Both blank and zero times give four blanks; "1353" becomes "1.35.3 ".
    if (t == "    " || t == "0000") return "    ";
    return midChars(t, 0, 1) + "." + midChars(t, 1, 2) + "." + midChars(t, 3, 1) + " ";
}

std::string actualLast3F(std::string_view t) { return midChars(t, 0, 2) + "." + midChars(t, 2, 1) + " "; }

std::string wholeNumberRightAligned2(std::string_view field) {
    const auto value = parseNumber(field);
    long long whole = 0;
    // Only finite values below 1e15 in size are rounded to the nearest whole number; anything else
    // stays 0.
    if (value && std::isfinite(*value) && std::fabs(*value) < 1e15) whole = std::llrint(*value);
    return rightAlign2(whole);
}

std::string placingTop5(std::string_view placing) {
    // Compared as text, so " 3" or "3 " fall outside and give "**".
    return (placing >= "01" && placing <= "05") ? std::string(placing) : std::string("**");
}

std::string spreadText(std::optional<double> stdDev) {
    float s = static_cast<float>(stdDev.value_or(0.0));
    if (!std::isfinite(s)) s = 0.0f;
    // 16.666, just under 1000/60, turns km/h into metres per minute: a deviation of 1.0 gives 16;
    // 7.0 gives 116, of which only "16" is kept.
    s = static_cast<float>(std::floor(static_cast<double>(s) * 16.666));
    return lastChars(" " + formatSingle(s), 2);
}

std::string metresPerMinute(float score) {
    return lastChars(" " + formatDouble(std::floor(static_cast<double>(score) * 16.666)), 4);
}

std::string weightCarried(std::string_view field) { return midChars(field, 0, 2) + "." + midChars(field, 2, 1); }

long long leadingDigitsValue(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    long long value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        if (value > 100000000000LL) break;  // far beyond any sample count
        value = value * 10 + (field[i] - '0');
    }
    return value;
}

std::array<std::string, 5> reliabilityGrades(std::string_view trackCode,
                                             const std::array<std::string_view, 5>& sampleCounts) {
    // Upper bounds of the bands 1-5, 6-10, 11-20 and 21-top; above the top is "A".
    struct Bands { long long e, d, c, b; };
    const bool flat = isFlatTrack(trackCode);
    const std::array<Bands, 5> bands = flat ? std::array<Bands, 5>{Bands{5, 10, 20, 73}, Bands{5, 50, 100, 176},
                                                                  Bands{5, 10, 20, 73}, Bands{5, 10, 20, 75},
                                                                  Bands{5, 10, 20, 77}}
                                            : std::array<Bands, 5>{Bands{5, 10, 20, 88}, Bands{5, 10, 20, 86},
                                                                  Bands{5, 10, 20, 69}, Bands{5, 10, 20, 60},
                                                                  Bands{5, 10, 20, 45}};
    std::array<std::string, 5> grades;
    for (std::size_t item = 0; item < 5; ++item) {
        const long long n = leadingDigitsValue(sampleCounts[item]);
        const Bands& b = bands[item];
        // A flat race's trainer count (item 1) of 60 is above 5 and 50 but within 100, so it
        // grades "C"; 177 or more gives "A".
        grades[item] = n <= 0 ? "F" : n <= b.e ? "E" : n <= b.d ? "D" : n <= b.c ? "C" : n <= b.b ? "B" : "A";
    }
    return grades;
}

} // namespace runner_text

} // namespace tq
