#pragma once
// Small text and number helpers shared by the build stages: the run histories, the
// day-before fix, the expanded build, the measured speeds, the factor codes and the
// factor calculation.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jvlink/record_layout.h"

namespace tq::factors {

// Appends a field's bytes at the field's full width, blank-padded when the record is
// short, so that a key cut from a short record still has its length.
inline void appendField(std::string& out, std::string_view record, const Field& f) {
    const std::string_view v = RecordLayout::cut(record, f);
    out.append(v);
    out.append(f.width - v.size(), ' ');
}

// A field's bytes at its full width, as appendField.
inline std::string fieldText(std::string_view record, const Field& f) {
    std::string out;
    appendField(out, record, f);
    return out;
}

// True when every byte is a blank (an empty text is blank too).
inline bool isBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// True when the text is blank or all zeros: a master key that is never looked up.
inline bool isBlankOrZeros(std::string_view text) {
    return isBlank(text) || text.find_first_not_of('0') == std::string_view::npos;
}

// The value of a digit field: decimal digits, blanks around them allowed. A blank
// field, a sign or any other character gives nullopt (the field is not a number).
inline std::optional<std::int64_t> fieldNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// text(n): the decimal digits of n, "-" before a negative value.
inline std::string decimalText(std::int64_t n) { return std::to_string(n); }

// Log code of x > 0: the largest whole number not above 10 * log10 x.
inline std::int64_t logCode(double x) { return static_cast<std::int64_t>(std::floor(10.0 * std::log10(x))); }

// Band of a master value: the largest whole number not above v / 4000.
inline std::int64_t band(std::int64_t v) {
    std::int64_t q = v / 4000;
    if (v % 4000 != 0 && v < 0) --q;
    return q;
}

// Texts compared as texts (byte by byte), as the slot tables compare codes.
inline bool textBetween(std::string_view text, std::string_view low, std::string_view high) {
    return text >= low && text <= high;
}

} // namespace tq::factors
