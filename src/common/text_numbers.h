#pragma once
// Numbers read from the start of text fields. Each rule has its own name: fields of
// different files were read by different rules, and each caller keeps its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq {

// The value of a field's leading digits after leading blanks; 0 when there are none
// (what follows the digits is not looked at).
inline std::int64_t leadingDigitsValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
    return v;
}

// The numeric value of a text field as the odds files hold numbers: blanks are
// ignored wherever they are, then an optional sign and the leading digits (no more
// once the value reaches 100000000); no digits give 0.
inline long blankFreeSignedNumber(std::string_view s) {
    bool started = false;  // a character other than a blank was seen: no sign after it
    bool negative = false;
    long v = 0;
    for (char c : s) {
        if (c == ' ') continue;
        if (!started) {
            started = true;
            if (c == '-' || c == '+') {
                negative = c == '-';
                continue;
            }
        }
        if (c < '0' || c > '9' || v >= 100000000) break;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

// The numeric value of an item text: leading and trailing blanks allowed, an empty
// item is 0; anything else that is not a number gives nullopt.
std::optional<double> parseNumber(std::string_view item);

// A number read from a text field: blanks around it allowed; an empty or blank text
// or anything else that is not a number gives nullopt.
std::optional<double> readNumber(std::string_view text);

// The value of a cell: the decimal number its text starts with after blanks, else 0.
double leadingValue(std::string_view text);

// The value of a text that reads as a whole number (digits, blanks around them
// allowed, at most nine characters between them); nullopt for anything else.
std::optional<long> trimmedWholeNumber(std::string_view text);

// A field of blanks and digits read as a whole number (blanks only before the
// digits); nullopt for anything else.
std::optional<std::int64_t> blankLedWholeNumber(std::string_view field);

// The numeric value of a horse number field: its one or two digits, blanks around
// them allowed; 0 for anything else.
int horseNumberValue(std::string_view field);

} // namespace tq
