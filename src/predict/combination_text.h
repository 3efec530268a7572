#pragma once
// Combination texts: the fixed-width digit fields of payouts and ranked lists in
// the one form every export prints. Horse numbers are right-aligned in two
// characters and joined by "-" for unordered and "→" for ordered combinations;
// payouts lose their leading zeros. Results are CP932 bytes.
//
// Errors: every formatter returns std::optional<std::string>. A field of blanks
// only, exactly the field's width, gives the empty text. A field that cannot be
// converted gives std::nullopt: its length is not the field's width, or one of
// its parts is not blanks followed by one or more digits (letters, an empty text,
// a trio with one blank pair). The caller treats std::nullopt as a failed step:
// the writer that asked for the text ends there.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tq {

struct PredictionFormState;

// A whole number right-aligned in two characters: the last two characters of one
// blank followed by the number (7 gives " 7", 12 gives "12").
std::string rightAlign2(long long value);

// "010203" gives " 1- 2- 3"; six blanks give "".
std::optional<std::string> FormatTrioDash(std::string_view trio);
// "030107" gives " 3→ 1→ 7".
std::optional<std::string> FormatTrioArrow(std::string_view trio);
// "0412" gives " 4-12".
std::optional<std::string> FormatPairDash(std::string_view pair);
// "1204" gives "12→ 4".
std::optional<std::string> FormatPairArrow(std::string_view pair);
// "07" gives " 7".
std::optional<std::string> FormatHorseNumber(std::string_view horseNumber);
// "000001230" gives "1230"; nine zeros give "0".
std::optional<std::string> FormatPayout(std::string_view payout);
// "36" gives "3-6".
std::optional<std::string> FormatBracketPair(std::string_view bracketPair);

// The trifecta orders of the trio at `position` (1..TrioCount) of the ranked trio
// list, whose horses A, B, C stand in predicted order: order 1 A→B→C, 2 A→C→B,
// 3 B→A→C, 4 B→C→A, 5 C→A→B, 6 C→B→A. There is no blank form: a position that
// holds no trio (0, beyond the list, no value, blanks) gives std::nullopt, as does
// an order outside 1..6.
std::optional<std::string> FormatTrifectaOrder(const PredictionFormState& state, std::size_t position, int order);
std::optional<std::string> FormatTrifectaOrder1(const PredictionFormState& state, std::size_t position);
std::optional<std::string> FormatTrifectaOrder2(const PredictionFormState& state, std::size_t position);
std::optional<std::string> FormatTrifectaOrder3(const PredictionFormState& state, std::size_t position);
std::optional<std::string> FormatTrifectaOrder4(const PredictionFormState& state, std::size_t position);
std::optional<std::string> FormatTrifectaOrder5(const PredictionFormState& state, std::size_t position);
std::optional<std::string> FormatTrifectaOrder6(const PredictionFormState& state, std::size_t position);
// The trio at `position` in its own order A, B, C joined by "-" ("10- 1- 7"); no
// trio there gives std::nullopt, as above.
std::optional<std::string> FormatTrifectaDashed(const PredictionFormState& state, std::size_t position);

} // namespace tq
