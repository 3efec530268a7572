#include "common/cp932.h"

#include <gtest/gtest.h>

#include <cctype>

namespace tq {
namespace {

struct ByteCase {
    const char* what;
    std::string bytes;  // CP932
    std::string utf8;
};

void PrintTo(const ByteCase& c, std::ostream* os) { *os << c.what; }

class Cp932RoundTrip : public ::testing::TestWithParam<ByteCase> {};

TEST_P(Cp932RoundTrip, DecodesAndEncodesBack) {
    const auto& c = GetParam();
    EXPECT_EQ(cp932::decode(c.bytes), c.utf8) << c.what;
    EXPECT_EQ(cp932::encode(c.utf8), c.bytes) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cp932RoundTrip,
    ::testing::Values(ByteCase{"ascii", "SE2023 ab", "SE2023 ab"},
                      ByteCase{"half-width kana", "\xB1\xB2\xDE", "\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBE\x9E"},
                      ByteCase{"JIS kanji", "\x88\x9F\x93\x8C", "\xE4\xBA\x9C\xE6\x9D\xB1"},  // 亜東
                      ByteCase{"NEC row 13", "\x87\x40", "\xE2\x91\xA0"},                     // ①
                      ByteCase{"IBM extension", "\xFB\xFC", "\xE9\xAB\x99"},                  // 髙
                      ByteCase{"user-defined area", "\xF0\x40", "\xEE\x80\x80"},              // U+E000
                      ByteCase{"full-width blank", "\x81\x40", "\xE3\x80\x80"}),
    [](const ::testing::TestParamInfo<ByteCase>& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(Cp932, CutInsideDoubleByteCharacterDecodesToReplacement) {
    // A lead byte without its trail byte: the text before it stays, the rest is marked.
    EXPECT_EQ(cp932::decode("AB\x88"), "AB\xEF\xBF\xBD");
    EXPECT_EQ(cp932::decode("\x88\x9F\x93"), "\xE4\xBA\x9C\xEF\xBF\xBD");
}

TEST(Cp932, CharacterOutsideCp932BecomesQuestionMark) {
    // U+1F600 (emoji) and U+00E9 (é) have no CP932 form.
    EXPECT_EQ(cp932::encode("a\xF0\x9F\x98\x80" "b\xC3\xA9"), "a?b?");
}

TEST(Cp932, CutAndFitNeverSplitACharacter) {
    const std::string three = "\x88\x9F\x93\x8C\x8B\x9E";  // 亜東京: 6 bytes
    EXPECT_EQ(cp932::fitField(three, 10), three + "    ");
    EXPECT_EQ(cp932::fitField(three, 4), "\x88\x9F\x93\x8C");
    EXPECT_EQ(cp932::fitField(three, 3), std::string("\x88\x9F ", 3));
    EXPECT_EQ(cp932::cutBytes("A" + three, 4), "A\x88\x9F");
}

TEST(Cp932, CharactersAndTrim) {
    const std::string mixed = "A\x88\x9F\xB1Z";  // A亜ｱZ
    EXPECT_EQ(cp932::charCount(mixed), 4u);
    EXPECT_EQ(cp932::firstChars(mixed, 2), "A\x88\x9F");
    EXPECT_EQ(cp932::firstChars(mixed, 9), mixed);
    EXPECT_EQ(cp932::trimRight("AB \x81\x40 "), "AB");
    // 0x81 0x40 where 0x81 is a trail byte is not a full-width blank: 0x88 0x81 is one character.
    EXPECT_EQ(cp932::trimRight("\x88\x81\x40"), "\x88\x81\x40");
}

} // namespace
} // namespace tq
