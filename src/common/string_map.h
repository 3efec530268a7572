#pragma once
// Maps keyed by strings that are looked up by string_view, with no key string built
// for the lookup.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tq {

// Not noexcept on purpose: the standard library then keeps each key's hash in its node,
// as it does for std::hash<std::string>, so a lookup that walks a bucket compares the
// hashes and does not hash every key it passes again.
struct StringViewHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <typename Value>
using StringMap = std::unordered_map<std::string, Value, StringViewHash, std::equal_to<>>;

} // namespace tq
