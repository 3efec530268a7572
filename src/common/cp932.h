#pragma once
// CP932 (Windows Shift-JIS) text. Records and files hold CP932 bytes; the program
// holds UTF-8 only where text is shown or a character count matters.
#include <cstddef>
#include <string>
#include <string_view>

namespace tq::cp932 {

// Decodes CP932 bytes to UTF-8. A byte sequence that is not CP932 (for example a
// lead byte cut from its trail byte) becomes U+FFFD; nothing is dropped silently.
std::string decode(std::string_view bytes);

// Encodes UTF-8 text to CP932. A character CP932 cannot hold is written as "?".
std::string encode(std::string_view utf8);

// True when byte b starts a double-byte CP932 character.
bool isLeadByte(unsigned char b);

// The first `width` bytes of `bytes`, never splitting a double-byte character:
// when the cut would fall inside one, its lead byte is left out.
std::string cutBytes(std::string_view bytes, std::size_t width);

// `bytes` left-aligned in exactly `width` bytes: blank-padded when shorter, cut
// (as cutBytes, then blank-padded) when longer.
std::string fitField(std::string_view bytes, std::size_t width);

// The first n characters (not bytes) of CP932 bytes, as CP932 bytes.
std::string firstChars(std::string_view bytes, std::size_t n);

// Number of characters in CP932 bytes.
std::size_t charCount(std::string_view bytes);

// Removes trailing blanks (half-width 0x20 and full-width U+3000 = 0x81 0x40).
std::string_view trimRight(std::string_view bytes);

} // namespace tq::cp932

namespace tq {

// A UTF-8 text of the program's own (a literal, a kind name) as the CP932 bytes the
// files hold: cp932::encode, short for the writers that spell out many such texts.
inline std::string E(std::string_view utf8) { return cp932::encode(utf8); }

// Byte length of the UTF-8 character that starts with `lead`; 1 for a byte that starts
// none.
std::size_t utf8Length(unsigned char lead);

} // namespace tq
