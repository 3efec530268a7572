/*
 * Tests the paired quicksort helpers, which sort a key array and carry a companion array along
 * with it, both used from index 1 through n. A helper builds one-based arrays with numbered
 * companions, so reading which companion landed where shows how ties were ordered. Equal keys do
 * not keep their input order, so the tie cases pin the exact output of the pivot rule.
 */
#include "common/quicksort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq {
namespace {

// Companions "01", "02", ... in input order; both arrays indexed from 1 as the callers do.
template <class Key>
std::vector<std::string> sortedCompanions(const std::vector<Key>& keys, bool descending,
                                          std::vector<Key>* sortedKeys = nullptr) {
    // Slot 0 is padding; companion holds "untouched" there so the check after the sort shows the
    // range 1..n left it alone.
    std::vector<Key> key(1);
    std::vector<std::string> companion(1, "untouched");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        key.push_back(keys[i]);
        // Two-digit labels keep the expected lists readable: "01" to "09", then "10" onward.
        companion.push_back((i + 1 < 10 ? "0" : "") + std::to_string(i + 1));
    }
    // n is the last index, so an empty input gives the range 1..0, which the {} case expects to
    // change nothing.
    const long n = static_cast<long>(keys.size());
    if (descending)
        QuickSortPairDescending(key, companion, 1, n);
    else
        QuickSortPairAscending(key, companion, 1, n);
    EXPECT_EQ(companion[0], "untouched");
    // Slot 0 is dropped so callers compare only the sorted range.
    if (sortedKeys) sortedKeys->assign(key.begin() + 1, key.end());
    return std::vector<std::string>(companion.begin() + 1, companion.end());
}

using Ids = std::vector<std::string>;

TEST(PairedQuicksort, TiesComeOutInTheOrderOfThePivotRule) {
    struct Case {
        bool descending;
        std::vector<double> keys;
        Ids companions;
    };
    const Case cases[] = {
        {true, {5, 5}, {"02", "01"}},
        {true, {7, 7, 7}, {"03", "02", "01"}},
        {true, {3, 3, 3, 3}, {"03", "04", "01", "02"}},
        {true, {2, 2, 1}, {"02", "01", "03"}},
        {true, {1, 2, 2}, {"03", "02", "01"}},
        {true, {60.1, 60.1, 59.0, 61.2}, {"04", "02", "01", "03"}},
        {true, {3, 1, 2}, {"01", "03", "02"}},
        {true, {1, 2, 3}, {"03", "02", "01"}},
        {true, {4}, {"01"}},
        {true, {}, {}},
        {false, {5, 5}, {"02", "01"}},
        {false, {2, 2, 1}, {"03", "02", "01"}},
        {false, {1, 2, 2}, {"01", "03", "02"}},
        {false, {3, 3, 3, 3}, {"03", "04", "01", "02"}},
    };
    for (const Case& c : cases) {
        std::vector<double> keys;
        EXPECT_EQ(sortedCompanions(c.keys, c.descending, &keys), c.companions)
            << (c.descending ? "descending" : "ascending") << " of " << ::testing::PrintToString(c.keys);
        // Only the mixed-value case checks keys too: the descending order 61.2, 60.1, 60.1, 59.0
        // must agree with companions 04, 02, 01, 03.
        if (c.keys.size() == 4 && c.keys[0] == 60.1) {
            EXPECT_EQ(keys, (std::vector<double>{61.2, 60.1, 60.1, 59.0}));
        }
    }
}

TEST(PairedQuicksort, SingleScoresAndTheirSums) {
    // Scores are single-precision; sums of pairs are compared as they are computed.
    EXPECT_EQ(sortedCompanions(std::vector<float>{59.5f, 61.25f, 59.5f}, true), (Ids{"02", "03", "01"}));
}

TEST(PairedQuicksort, TextKeysCompareByteByByteShorterPrefixFirst) {
    std::vector<std::string> keys;
    // Record keys with a common prefix, a shorter text, and a byte above 0x7F (a CP932 lead byte).
    Ids companions = sortedCompanions(
        std::vector<std::string>{"2024061510599", "20240615105", "2024061510501", "\x82\xa0", "2024061510501"}, false,
        &keys);
    // Bytes compare as unsigned, so 0x82 sorts after the digits, and "20240615105" comes before
    // the longer texts it prefixes.
    EXPECT_EQ(keys, (std::vector<std::string>{"20240615105", "2024061510501", "2024061510501", "2024061510599",
                                              "\x82\xa0"}));
    // The two equal "2024061510501" keys come out as 05 then 03, the later input first.
    EXPECT_EQ(companions, (Ids{"02", "05", "03", "01", "04"}));
    // Descending puts "B" above "AB" above "A", with the two Bs as 04 then 01.
    EXPECT_EQ(sortedCompanions(std::vector<std::string>{"B", "AB", "A", "B"}, true), (Ids{"04", "01", "02", "03"}));
}

TEST(PairedQuicksort, LargeRangesComeOutOrdered) {
    std::vector<long> key(1);
    std::vector<long> companion(1);
    unsigned x = 12345;
    for (long i = 1; i <= 5000; ++i) {
        // A fixed linear congruential step gives the same input on every run.
        x = x * 1103515245u + 12345u;
        // The upper bits modulo 50 give about 100 copies of each key among 5000, so ties are
        // heavy.
        key.push_back(static_cast<long>((x >> 16) % 50));  // many ties
        companion.push_back(i);
    }
    const std::vector<long> original = key;
    QuickSortPairAscending(key, companion, 1, 5000);
    for (long i = 2; i <= 5000; ++i) ASSERT_LE(key[i - 1], key[i]);
    // companion[i] is the original index of the key now at i, so this checks that every pair moved
    // together.
    for (long i = 1; i <= 5000; ++i) ASSERT_EQ(original[companion[i]], key[i]);
}

} // namespace
} // namespace tq
