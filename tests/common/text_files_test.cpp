#include "common/text_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace tq {
namespace {

// The printed form of numbers in the item files: "%.*G" with 7 significant digits for
// singles and 15 for doubles, zero (and minus zero) as "0".
std::string printfG(double value, int digits) {
    if (value == 0) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, value);
    return buf;
}

// CR LF, LF and CR each end a line; a final line end starts no line after it.
TEST(SplitLines, EveryKindOfLineEnd) {
    struct Case { std::string_view text; std::vector<std::string_view> lines; };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nbc\r\n", {"a", "bc"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"\r\n\r\n", {"", ""}},
        {"a\r\r\nb", {"a", "", "b"}},   // CR, then CR LF
        {"a\n\rb", {"a", "", "b"}},       // LF, then CR
        {"a\n\nb\n", {"a", "", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
}

TEST(NumberText, SinglesAndDoublesPrintAsTheItemFilesHoldThem) {
    struct Case {
        double value;
        const char* single;
        const char* dbl;
    };
    const Case cases[] = {
        {0.0, "0", "0"},
        {-0.0, "0", "0"},
        {1.0, "1", "1"},
        {-12.0, "-12", "-12"},
        {0.1, "0.1", "0.1"},
        {12.3, "12.3", "12.3"},
        {2.0 / 3.0, "0.6666667", "0.666666666666667"},
        {1234567.0, "1234567", "1234567"},
        {9999999.5, "1E+07", "9999999.5"},
        {1.0e7, "1E+07", "10000000"},
        {123456789.0, "1.234568E+08", "123456789"},
        {1.0e15, "1E+15", "1E+15"},
        {0.0001, "0.0001", "0.0001"},
        {0.00001, "1E-05", "1E-05"},
        // Halfway between two seven-digit texts: the even one.
        {1048576.5, "1048576", "1048576.5"},
        {1048577.5, "1048578", "1048577.5"},
        {-0.0009765625, "-0.0009765625", "-0.0009765625"},
        {9.99999974737875e-5, "0.0001", "9.99999974737875E-05"},  // rounds up to the next power of ten
        {std::numeric_limits<double>::infinity(), "INF", "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF", "-INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbl);
        EXPECT_EQ(formatSingle(static_cast<float>(c.value)), c.single);
        EXPECT_EQ(formatDouble(c.value), c.dbl);
    }
    EXPECT_EQ(formatDouble(std::numeric_limits<double>::quiet_NaN()), printfG(std::numeric_limits<double>::quiet_NaN(), 15));
}

// Any bit pattern and the kinds of values the run computes (odds, speeds, ratios) print
// byte for byte as printf does.
TEST(NumberText, EveryValuePrintsAsPrintfWould) {
    std::mt19937_64 random(7);
    auto check = [](double value) {
        const auto single = static_cast<float>(value);
        ASSERT_EQ(formatSingle(single), printfG(single, 7)) << value;
        ASSERT_EQ(formatDouble(value), printfG(value, 15)) << value;
    };
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t bits = random();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        check(any);
        check(static_cast<double>(random() % 100000000) / std::pow(10.0, static_cast<double>(random() % 9)));
        check(std::ldexp(static_cast<double>(random() % 1000000), -static_cast<int>(random() % 30)));
    }
}

// Singles over their whole range, by bit pattern, and those next to every power of ten,
// where the text's exponent and the rounding up to the next power turn.
TEST(NumberText, EverySingleBitPatternPrintsAsPrintfWould) {
    auto check = [](float single) {
        if (std::isnan(single)) return;
        ASSERT_EQ(formatSingle(single), printfG(single, 7)) << std::hexfloat << single;
    };
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 40503) {
        const auto b = static_cast<std::uint32_t>(bits);
        float single;
        std::memcpy(&single, &b, sizeof single);
        check(single);
    }
    for (int e = -40; e <= 39; ++e) {
        float single = static_cast<float>(std::pow(10.0, e));
        for (int k = 0; k < 40; ++k) single = std::nextafter(single, 0.0f);
        for (int k = 0; k < 80; ++k, single = std::nextafter(single, std::numeric_limits<float>::infinity())) {
            check(single);
            check(-single);
        }
    }
}

} // namespace
} // namespace tq
