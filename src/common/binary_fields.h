#pragma once
// Binary fields inside record bytes: 4-byte little-endian IEEE single-precision floats.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tq {

// The float stored at byte `offset` (0-based) of `bytes`; 0 when the 4 bytes are not all there.
inline float readFloat32LE(std::string_view bytes, std::size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 4) return 0.0f;
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    return std::bit_cast<float>(u);
}

// Stores `value` at byte `offset` (0-based) of `bytes`; nothing happens when the 4 bytes are not all there.
inline void writeFloat32LE(std::string& bytes, std::size_t offset, float value) {
    if (offset > bytes.size() || bytes.size() - offset < 4) return;
    std::uint32_t u = std::bit_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>(u & 0xFFu);
        u >>= 8;
    }
}

} // namespace tq
