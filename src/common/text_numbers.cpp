/*
 * Reads numbers from item texts and fixed fields, each function with its own rules for blanks,
 * signs and what counts as no number. parseNumber is the strict reader built on std::from_chars,
 * and readNumber only adds a refusal of blank text in front of it. The other functions scan
 * characters by hand.
 */
#include "common/text_numbers.h"

#include <charconv>
#include <cstdlib>

namespace tq {

std::optional<double> parseNumber(std::string_view item) {
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    // An empty or all-blank item reads as 0 here, unlike readNumber.
    if (item.empty()) return 0.0;
    std::string s(item);
    for (char& c : s)
        if (c == 'E') c = 'e';
    // std::from_chars accepts no leading plus sign, so it is dropped first: "+1.5" reads 1.5.
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    double value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Text left after the number makes the whole item a non-number: "12a" gives nullopt.
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<double> readNumber(std::string_view text) {
    // parseNumber reads a blank text as 0; here it has no value.
    if (text.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;
    return parseNumber(text);
}

double leadingValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    }
    // A sign or point with no digit, such as "-" or ".", gives 0; "-.5" keeps its digit and reads
    // -0.5.
    if (i == digitsStart || (i == digitsStart + 1 && text[digitsStart] == '.')) return 0;
    // Only the scanned sign, digits and point reach strtod, so "1e5" reads 1.
    return std::strtod(std::string(text.substr(start, i - start)).c_str(), nullptr);
}

std::optional<long> trimmedWholeNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // With at most nine digits the value stays below 10^9, which fits a 32-bit long.
    if (text.empty() || text.size() > 9) return std::nullopt;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::optional<std::int64_t> blankLedWholeNumber(std::string_view field) {
    std::size_t i = field.find_first_not_of(' ');
    if (i == std::string_view::npos) return std::nullopt;
    std::int64_t value = 0;
    for (; i < field.size(); ++i) {
        // A blank after the digits fails this test, so "12 " gives nullopt.
        if (field[i] < '0' || field[i] > '9') return std::nullopt;
        value = value * 10 + (field[i] - '0');
    }
    return value;
}

int horseNumberValue(std::string_view field) {
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    // Only one or two digits get past this check, so stoi sees at most "99": " 7 " gives 7, and
    // "123" gives 0.
    if (field.empty() || field.size() > 2 || field.find_first_not_of("0123456789") != std::string_view::npos) return 0;
    return std::stoi(std::string(field));
}

} // namespace tq
