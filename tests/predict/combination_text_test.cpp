/*
 * Checks the text formatters that turn fixed-width digit fields (combinations, horse numbers,
 * payouts) into display text, and the six trifecta orderings of a ranked trio. A table of cases
 * pairs each formatter with an input and either the expected text or a failure marker. An
 * all-blank field of the right width gives empty text, while partial blanks, other widths and
 * non-digits fail. The trifecta tests read trios from the 1-based TrioList of a
 * PredictionFormState and check that every position holding no trio fails.
 */
#include "predict/combination_text.h"

#include <gtest/gtest.h>

#include <functional>

#include "predict/prediction_state.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::sj;
using Formatter = std::function<std::optional<std::string>(std::string_view)>;

TEST(CombinationText, FormattersTable) {
    // Default-constructed, so nullopt; it serves as the failure marker in the table below.
    const std::optional<std::string> fails;
    struct Case {
        const char* name;
        Formatter f;
        std::string input;
        std::optional<std::string> expected;  // UTF-8; nullopt = the formatter fails
    };
    // Worked example: "010203" splits into 01, 02 and 03, each right-aligned to two places, giving
    // " 1- 2- 3". Payout takes nine places and drops leading zeros or blanks, so "000000000"
    // becomes "0".
    const Case cases[] = {
        {"TrioDash", FormatTrioDash, "010203", " 1- 2- 3"},
        {"TrioDash", FormatTrioDash, "101112", "10-11-12"},
        {"TrioDash", FormatTrioDash, "181716", "18-17-16"},  // order kept as given
        {"TrioDash", FormatTrioDash, "      ", ""},
        {"TrioDash", FormatTrioDash, "01  03", fails},       // one blank pair
        {"TrioDash", FormatTrioDash, "", fails},
        {"TrioDash", FormatTrioDash, "0102", fails},         // not the field's width
        {"TrioDash", FormatTrioDash, "    ", fails},         // blanks of another width
        {"TrioArrow", FormatTrioArrow, "030107", " 3→ 1→ 7"},
        {"TrioArrow", FormatTrioArrow, "      ", ""},
        {"TrioArrow", FormatTrioArrow, "0a0107", fails},
        {"PairDash", FormatPairDash, "0412", " 4-12"},
        {"PairDash", FormatPairDash, "0000", " 0- 0"},
        {"PairDash", FormatPairDash, "    ", ""},
        {"PairDash", FormatPairDash, "04-2", fails},
        {"PairArrow", FormatPairArrow, "1204", "12→ 4"},
        {"PairArrow", FormatPairArrow, " 4 5", " 4→ 5"},     // leading blanks of a part are ignored
        {"PairArrow", FormatPairArrow, "    ", ""},
        {"PairArrow", FormatPairArrow, "4 5 ", fails},       // a trailing blank is not a digit
        {"HorseNumber", FormatHorseNumber, "07", " 7"},
        {"HorseNumber", FormatHorseNumber, "00", " 0"},     // no range check
        {"HorseNumber", FormatHorseNumber, "18", "18"},
        {"HorseNumber", FormatHorseNumber, "  ", ""},
        {"HorseNumber", FormatHorseNumber, "**", fails},
        {"HorseNumber", FormatHorseNumber, "+7", fails},
        {"Payout", FormatPayout, "000001230", "1230"},
        {"Payout", FormatPayout, "      230", "230"},
        {"Payout", FormatPayout, "000000000", "0"},
        {"Payout", FormatPayout, "999999999", "999999999"},
        {"Payout", FormatPayout, "         ", ""},
        {"Payout", FormatPayout, "00000123 ", fails},
        {"Payout", FormatPayout, "1230", fails},
        {"BracketPair", FormatBracketPair, "36", "3-6"},
        {"BracketPair", FormatBracketPair, "  ", ""},
        {"BracketPair", FormatBracketPair, "3 ", fails},
        {"BracketPair", FormatBracketPair, "x6", fails},
    };
    for (const Case& c : cases) {
        auto got = c.f(c.input);
        if (!c.expected) {
            // On an unexpected success, the message shows the text that came back.
            EXPECT_FALSE(got) << c.name << " '" << c.input << "' gave '" << got.value_or("") << "'";
        } else {
            // ASSERT leaves the whole test here, so the cases after one that failed unexpectedly
            // are not run.
            ASSERT_TRUE(got) << c.name << " '" << c.input << "'";
            EXPECT_EQ(*got, sj(*c.expected)) << c.name << " '" << c.input << "'";
        }
    }
}

TEST(CombinationText, RightAlignKeepsTheLastTwoCharacters) {
    EXPECT_EQ(rightAlign2(0), " 0");
    EXPECT_EQ(rightAlign2(9), " 9");
    EXPECT_EQ(rightAlign2(18), "18");
    // 123 keeps only "23": a longer number loses its leading digits instead of widening the field.
    EXPECT_EQ(rightAlign2(123), "23");
}

TEST(CombinationText, SixTrifectaOrdersOfARankedTrio) {
    PredictionFormState s;
    s.TrioCount = 2;
    // Index 0 is unused. Position 1 holds a trio, position 2 is blank, position 3 has no value and
    // index 4 lies past the table's end.
    s.TrioList = {std::nullopt, "050108", "      ", std::nullopt};
    using Order = std::optional<std::string> (*)(const PredictionFormState&, std::size_t);
    const Order orders[] = {FormatTrifectaOrder1, FormatTrifectaOrder2, FormatTrifectaOrder3,
                            FormatTrifectaOrder4, FormatTrifectaOrder5, FormatTrifectaOrder6};
    // With A = 05, B = 01 and C = 08, orders 1 to 6 give ABC, ACB, BAC, BCA, CAB and CBA.
    const char* expected[] = {" 5→ 1→ 8", " 5→ 8→ 1", " 1→ 5→ 8", " 1→ 8→ 5", " 8→ 5→ 1", " 8→ 1→ 5"};
    for (int k = 0; k < 6; ++k) {
        auto got = orders[k](s, 1);
        ASSERT_TRUE(got) << "order " << k + 1;
        EXPECT_EQ(*got, sj(expected[k])) << "order " << k + 1;
        // A position that holds no trio fails: blanks, no value, position 0, beyond the table.
        for (std::size_t pos : {0u, 2u, 3u, 4u})
            EXPECT_FALSE(orders[k](s, pos)) << "order " << k + 1 << " at " << pos;
    }
    // Order numbers run from 1 to 6; 0 and 7 fail even for a position that holds a valid trio.
    EXPECT_FALSE(FormatTrifectaOrder(s, 1, 0));
    EXPECT_FALSE(FormatTrifectaOrder(s, 1, 7));
}

} // namespace
} // namespace tq
