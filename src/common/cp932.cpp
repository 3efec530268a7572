/*
 * Converts between CP932 bytes and UTF-8 through two process-wide iconv converters, each opened on
 * first use and locked for each call; input that is all ASCII is returned as it is without
 * touching iconv. When iconv rejects a sequence, a handler for that direction appends a substitute
 * and says how many input bytes to skip, and then the converter's state is reset. The other
 * functions work on CP932 bytes directly, stepping one character at a time by its lead byte, so
 * that cuts, counts and trims never split a double-byte character.
 */
#include "common/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace tq::cp932 {
namespace {

// One converter per direction, guarded: iconv descriptors carry state.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`; on a sequence the converter rejects, `onBad` decides what
    // stands for it and how many input bytes it consumes.
    template <class OnBad>
    std::string run(std::string_view in, OnBad onBad) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The descriptor is shared between calls, so any shift state left by an earlier call is
        // cleared before this input starts.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        out.reserve(in.size() * 2 + 8);
        char buf[4096];
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        while (srcLeft > 0) {
            char* dst = buf;
            std::size_t dstLeft = sizeof buf;
            std::size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (r == static_cast<std::size_t>(-1)) {
                // E2BIG only means buf is full, and its bytes were already appended, so the loop
                // goes on with an empty buffer.
                if (errno == E2BIG) continue;
                // EILSEQ or EINVAL: an unconvertible or incomplete sequence.
                std::size_t skip = onBad(std::string_view(src, srcLeft), out);
                src += skip;
                srcLeft -= skip;
                // Clears the state that the rejected sequence may have left before conversion
                // resumes after it.
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t cd_;
    std::mutex mutex_;
};

Converter& decoder() {
    static Converter c("UTF-8", "CP932");
    return c;
}
Converter& encoder() {
    static Converter c("CP932", "UTF-8");
    return c;
}

bool isAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

} // namespace

bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

namespace {
// Bytes of the character at i: 2 for a lead byte with its trail byte, else 1.
std::size_t charLength(std::string_view bytes, std::size_t i) {
    // A lead byte in the last position counts as one byte, so every loop built on this always
    // advances and stops at the end.
    return (isLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) ? 2 : 1;
}
} // namespace

std::string decode(std::string_view bytes) {
    // Plain ASCII needs no conversion; most fields are digits and blanks.
    if (isAscii(bytes)) return std::string(bytes);
    return decoder().run(bytes, [](std::string_view rest, std::string& out) -> std::size_t {
        out += "\xEF\xBF\xBD";
        auto b = static_cast<unsigned char>(rest[0]);
        // A lead byte that has a byte after it is replaced together with that byte by one U+FFFD.
        return (isLeadByte(b) && rest.size() >= 2) ? 2 : 1;
    });
}

std::string encode(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    return encoder().run(utf8, [](std::string_view rest, std::string& out) -> std::size_t {
        out += '?';
        std::size_t n = utf8Length(static_cast<unsigned char>(rest[0]));
        // Clamped so that a UTF-8 character cut off at the end never skips past the input.
        return n <= rest.size() ? n : rest.size();
    });
}

std::string cutBytes(std::string_view bytes, std::size_t width) {
    if (bytes.size() <= width) return std::string(bytes);
    std::size_t i = 0;
    // Example: "A" followed by one double-byte character, width 2. At i=0 the step is 1; at i=1,
    // 1+2 > 2, so the loop breaks and the result is "A", which fitField pads to "A ".
    while (i < width) {
        std::size_t n = charLength(bytes, i);
        if (i + n > width) break;
        i += n;
    }
    return std::string(bytes.substr(0, i));
}

std::string fitField(std::string_view bytes, std::size_t width) {
    std::string out = cutBytes(bytes, width);
    out.resize(width, ' ');
    return out;
}

std::string firstChars(std::string_view bytes, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < bytes.size(); ++k)
        i += charLength(bytes, i);
    return std::string(bytes.substr(0, i));
}

std::size_t charCount(std::string_view bytes) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < bytes.size(); ++count)
        i += charLength(bytes, i);
    return count;
}

std::string_view trimRight(std::string_view bytes) {
    while (!bytes.empty()) {
        if (bytes.back() == ' ') {
            bytes.remove_suffix(1);
        } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[bytes.size() - 2]) == 0x81 &&
                   static_cast<unsigned char>(bytes.back()) == 0x40) {
            // A full-width blank, unless the 0x81 is itself the trail byte of another character.
            std::size_t i = 0;
            // A byte's role as lead or trail depends on every byte before it, so the walk starts
            // at the front. Example: 0x88 0x81 0x40 gives i=2, not 1, so that 0x81 is the trail
            // byte of 0x88.
            while (i < bytes.size() - 2)
                i += isLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
            if (i != bytes.size() - 2) break;
            bytes.remove_suffix(2);
        } else {
            break;
        }
    }
    return bytes;
}

} // namespace tq::cp932

namespace tq {

// A continuation byte or an invalid byte gives 1, so callers that skip by this length still move
// forward.
std::size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

} // namespace tq
