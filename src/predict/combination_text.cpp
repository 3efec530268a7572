/*
 * Turns fixed-width digit fields into combination texts. Each public field formatter picks a part
 * count, a part width, an alignment and a joiner, and passes them to format. format returns empty
 * text for an all-blank field of the right width and nullopt for a wrong width or a bad part.
 * Otherwise it converts each part with partValue and joins the results. The trifecta texts instead
 * read the trio at a position of the state's TrioList and take its three two-character parts in
 * the order set by a row of kOrders. The arrow is encoded to CP932 once, on first use.
 */
#include "predict/combination_text.h"

#include <array>

#include "common/cp932.h"
#include "predict/prediction_state.h"

namespace tq {

namespace {

const std::string kDash = "-";
const std::string& arrow() {
    // A function-local static, so the encoding runs once, on the first call.
    static const std::string a = cp932::encode("→");
    return a;
}

// A part of a field: blanks, then one or more digits to its end. Parts are at most
// nine characters, so the value fits a long long.
std::optional<long long> partValue(std::string_view part) {
    std::size_t i = 0;
    while (i < part.size() && part[i] == ' ') ++i;
    // A part of blanks only, or an empty part, gives nullopt, so one blank part fails a non-blank
    // field: trio "01  03" fails at its second part.
    if (i == part.size()) return std::nullopt;
    long long value = 0;
    for (; i < part.size(); ++i) {
        // Blanks are allowed only before the digits: " 7" gives 7, but "7 " gives nullopt.
        if (part[i] < '0' || part[i] > '9') return std::nullopt;
        // Nine digits at most reach 999999999, far below the range of long long.
        value = value * 10 + (part[i] - '0');
    }
    return value;
}

bool isBlankForm(std::string_view field, std::size_t width) {
    return field.size() == width && field.find_first_not_of(' ') == std::string_view::npos;
}

// Cuts `field` (parts × partWidth characters) into its parts, converts each, writes
// it right-aligned in two characters or plain, and joins the parts with `joiner`.
std::optional<std::string> format(std::string_view field, std::size_t parts, std::size_t partWidth, bool align,
                                  const std::string& joiner) {
    const std::size_t width = parts * partWidth;
    // Blanks count as the blank form only at exactly the field's width: four blanks for a trio
    // (width 6) reach the width test and give nullopt.
    if (isBlankForm(field, width)) return std::string();
    if (field.size() != width) return std::nullopt;
    std::string out;
    for (std::size_t p = 0; p < parts; ++p) {
        auto value = partValue(field.substr(p * partWidth, partWidth));
        if (!value) return std::nullopt;
        if (p > 0) out += joiner;
        // With align, part "05" becomes " 5"; without it, it becomes "5".
        out += align ? rightAlign2(*value) : std::to_string(*value);
    }
    return out;
}

// Positions of A, B, C in each trifecta order.
constexpr std::array<std::array<int, 3>, 6> kOrders = {{
    {0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0},
}};

} // namespace

std::string rightAlign2(long long value) {
    // Only the last two characters are kept: 7 becomes " 7" and stays " 7", but 123 becomes " 123"
    // and gives "23".
    std::string s = " " + std::to_string(value);
    return s.substr(s.size() - 2);
}

std::optional<std::string> FormatTrioDash(std::string_view trio) { return format(trio, 3, 2, true, kDash); }
std::optional<std::string> FormatTrioArrow(std::string_view trio) { return format(trio, 3, 2, true, arrow()); }
std::optional<std::string> FormatPairDash(std::string_view pair) { return format(pair, 2, 2, true, kDash); }
std::optional<std::string> FormatPairArrow(std::string_view pair) { return format(pair, 2, 2, true, arrow()); }
std::optional<std::string> FormatHorseNumber(std::string_view n) { return format(n, 1, 2, true, kDash); }
std::optional<std::string> FormatPayout(std::string_view payout) { return format(payout, 1, 9, false, kDash); }
// Brackets are single digits, so parts of width 1 are joined unaligned.
std::optional<std::string> FormatBracketPair(std::string_view b) { return format(b, 2, 1, false, kDash); }

namespace {

std::optional<std::string> trifectaOrder(const PredictionFormState& state, std::size_t position, int order,
                                         const std::string& joiner) {
    if (order < 1 || order > 6) return std::nullopt;
    // TrioList is read from position 1; position 0 and any slot without a value give nullopt.
    if (position == 0 || position >= state.TrioList.size() || !state.TrioList[position]) return std::nullopt;
    const std::string& trio = *state.TrioList[position];
    // Six blanks pass this size test but fail in partValue on the first blank part, so a trifecta
    // text has no empty form.
    if (trio.size() != 6) return std::nullopt;
    std::string out;
    for (int k = 0; k < 3; ++k) {
        // The kOrders row names which trio part comes at step k. For trio "100107" (A 10, B 1, C
        // 7), order 4 is {1,2,0}, so B, C, A gives " 1→ 7→10".
        const int horse = kOrders[order - 1][k];
        auto value = partValue(std::string_view(trio).substr(horse * 2, 2));
        if (!value) return std::nullopt;
        if (k > 0) out += joiner;
        out += rightAlign2(*value);
    }
    return out;
}

} // namespace

std::optional<std::string> FormatTrifectaOrder(const PredictionFormState& state, std::size_t position, int order) {
    return trifectaOrder(state, position, order, arrow());
}

std::optional<std::string> FormatTrifectaDashed(const PredictionFormState& state, std::size_t position) {
    // The dashed form is order 1, the trio in its stored A, B, C order.
    return trifectaOrder(state, position, 1, kDash);
}

// The six numbered functions only fix the order argument of FormatTrifectaOrder.
std::optional<std::string> FormatTrifectaOrder1(const PredictionFormState& s, std::size_t i) {
    return FormatTrifectaOrder(s, i, 1);
}
std::optional<std::string> FormatTrifectaOrder2(const PredictionFormState& s, std::size_t i) {
    return FormatTrifectaOrder(s, i, 2);
}
std::optional<std::string> FormatTrifectaOrder3(const PredictionFormState& s, std::size_t i) {
    return FormatTrifectaOrder(s, i, 3);
}
std::optional<std::string> FormatTrifectaOrder4(const PredictionFormState& s, std::size_t i) {
    return FormatTrifectaOrder(s, i, 4);
}
std::optional<std::string> FormatTrifectaOrder5(const PredictionFormState& s, std::size_t i) {
    return FormatTrifectaOrder(s, i, 5);
}
std::optional<std::string> FormatTrifectaOrder6(const PredictionFormState& s, std::size_t i) {
    return FormatTrifectaOrder(s, i, 6);
}

} // namespace tq
