#pragma once
// Numbers given on the command line of the demo-week generator and the benchmarks.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tq::demo {

// A whole number written in digits alone (no sign, no blanks), at most `max`; nullopt
// for anything else, a number past 64 bits included.
inline std::optional<std::uint64_t> wholeNumberArgument(std::string_view text, std::uint64_t max) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

} // namespace tq::demo
