#pragma once
// Little-endian IEEE 754 single-precision values inside record bytes: the binary
// blocks of the record kinds that carry speeds and weights.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tq {

// The single stored in the four bytes at 0-based `offset`. Throws std::out_of_range
// when they do not all lie inside `bytes` (a wrong offset is a programming error).
inline float readFloat32LE(std::string_view bytes, std::size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 4) throw std::out_of_range("float32 beyond the record");
    std::uint32_t bits = 0;
    for (std::size_t k = 0; k < 4; ++k)
        bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + k])) << (8 * k);
    return std::bit_cast<float>(bits);
}

// Stores `value` in the four bytes at 0-based `offset`; same bounds rule as above.
inline void writeFloat32LE(std::string& bytes, std::size_t offset, float value) {
    if (offset > bytes.size() || bytes.size() - offset < 4) throw std::out_of_range("float32 beyond the record");
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (std::size_t k = 0; k < 4; ++k) bytes[offset + k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
}

} // namespace tq
