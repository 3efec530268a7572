#pragma once
// Texts in fixed record fields, as JV-Data and the package write them.
#include <string>
#include <string_view>

#include "common/cp932.h"

namespace tq::demo {

// Japanese text: CP932, padded with full-width blanks as JV-Data pads its names.
inline std::string jtext(std::string_view utf8, std::size_t width) {
    std::string b = cp932::cutBytes(cp932::encode(utf8), width);
    while (b.size() + 2 <= width) b += "\x81\x40";
    if (b.size() < width) b += ' ';
    return b;
}

// Half-width kana and ASCII text, blank-padded.
inline std::string atext(std::string_view utf8, std::size_t width) {
    return cp932::fitField(cp932::encode(utf8), width);
}

} // namespace tq::demo
