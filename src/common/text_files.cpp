#include "common/text_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/cp932.h"

namespace tq {

namespace {
// The number as "%.*G" prints it (the shortest form with at most `digits` significant
// digits, exponents as "E+08", "INF" and "NAN" upper-case), with 0 and -0 as "0".
// std::to_chars with a precision gives printf's "%.*g" bytes without its cost. Added at
// the end of `out`, so that a line needs no string of its own for each number.
void appendG(std::string& out, double value, int digits) {
    if (value == 0) {  // also -0
        out += '0';
        return;
    }
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    if (ec != std::errc()) {
        std::snprintf(buf, sizeof buf, "%.*G", digits, value);
        out += buf;
        return;
    }
    for (char* p = buf; p != end; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    out.append(buf, end);
}
// A float as "%.7G" prints it, worked out in whole numbers: the value is m * 2^q
// exactly, and its seven significant digits are m * 2^q * 10^(6-e) rounded half to
// even, e being the decimal exponent. False, adding nothing, for a value outside the
// range where those numbers fit in 128 bits (about 1E-13 to 1E+19), 0, infinities and
// NaN, which appendG handles.
bool appendSingleDigits(std::string& out, float value) {
    if (!std::isfinite(value) || value == 0) return false;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t exponentBits = (bits >> 23) & 0xff;
    std::uint64_t m = bits & 0x7fffff;
    int q = -149;
    if (exponentBits != 0) {
        m |= 0x800000;
        q = static_cast<int>(exponentBits) - 150;
    }
    static constexpr std::uint64_t kPow10[20] = {1ull,
                                                 10ull,
                                                 100ull,
                                                 1000ull,
                                                 10000ull,
                                                 100000ull,
                                                 1000000ull,
                                                 10000000ull,
                                                 100000000ull,
                                                 1000000000ull,
                                                 10000000000ull,
                                                 100000000000ull,
                                                 1000000000000ull,
                                                 10000000000000ull,
                                                 100000000000000ull,
                                                 1000000000000000ull,
                                                 10000000000000000ull,
                                                 100000000000000000ull,
                                                 1000000000000000000ull,
                                                 10000000000000000000ull};
    using u128 = unsigned __int128;
    // 2^p <= |value| < 2^(p+1); floor(p log10 2) is floor(log10 |value|) or one less.
    const int p = q + 63 - __builtin_clzll(m);
    int e = (p * 78913) >> 18;
    std::uint64_t n = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int k = 6 - e;  // n = m * 2^q * 10^k, rounded
        if (k >= 0) {
            if (k > 19 || q > 0 || q < -120) return false;
            const u128 num = static_cast<u128>(m) * kPow10[k];
            const int shift = -q;
            const u128 whole = num >> shift;
            n = static_cast<std::uint64_t>(whole);
            if (shift > 0) {
                const u128 rest = num - (whole << shift);
                const u128 half = static_cast<u128>(1) << (shift - 1);
                if (rest > half || (rest == half && (n & 1) != 0)) ++n;
            }
        } else {
            if (-k > 19 || q > 60 || q < -40) return false;
            const u128 num = q >= 0 ? static_cast<u128>(m) << q : static_cast<u128>(m);
            const u128 den = q >= 0 ? static_cast<u128>(kPow10[-k]) : static_cast<u128>(kPow10[-k]) << -q;
            const u128 whole = num / den;
            const u128 rest = num - whole * den;
            n = static_cast<std::uint64_t>(whole);
            if (rest * 2 > den || (rest * 2 == den && (n & 1) != 0)) ++n;
        }
        if (n <= 10000000) break;
        ++e;  // the estimate was one too low
    }
    if (n < 1000000 || n > 10000000) return false;
    if (n == 10000000) {  // rounded up to the next power of ten
        n = 1000000;
        ++e;
    }
    char digits[7];
    for (int i = 6; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    int last = 6;  // the last digit kept: trailing zeros go
    while (last > 0 && digits[last] == '0') --last;
    char buf[24];
    char* o = buf;
    if (negative) *o++ = '-';
    if (e < -4 || e >= 7) {
        *o++ = digits[0];
        if (last > 0) {
            *o++ = '.';
            for (int i = 1; i <= last; ++i) *o++ = digits[i];
        }
        *o++ = 'E';
        *o++ = e < 0 ? '-' : '+';
        const int a = e < 0 ? -e : e;
        if (a >= 100) *o++ = static_cast<char>('0' + a / 100);
        *o++ = static_cast<char>('0' + a / 10 % 10);
        *o++ = static_cast<char>('0' + a % 10);
    } else if (e >= 0) {
        for (int i = 0; i <= e; ++i) *o++ = digits[i];
        if (last > e) {
            *o++ = '.';
            for (int i = e + 1; i <= last; ++i) *o++ = digits[i];
        }
    } else {
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -e - 1; ++i) *o++ = '0';
        for (int i = 0; i <= last; ++i) *o++ = digits[i];
    }
    out.append(buf, o);
    return true;
}

void appendSingle(std::string& out, float value) {
    if (!appendSingleDigits(out, value)) appendG(out, static_cast<double>(value), 7);
}
} // namespace

std::string formatSingle(float value) {
    std::string out;
    appendSingle(out, value);
    return out;
}
std::string formatDouble(double value) {
    std::string out;
    appendG(out, value, 15);
    return out;
}

void ItemLine::separate() {
    if (!first_) line_ += ',';
    first_ = false;
}

ItemLine& ItemLine::text(std::string_view bytes) {
    separate();
    line_ += '"';
    line_.append(bytes);
    line_ += '"';
    return *this;
}

ItemLine& ItemLine::textUtf8(std::string_view utf8) { return text(cp932::encode(utf8)); }

ItemLine& ItemLine::integer(std::int64_t value) {
    separate();
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    line_.append(buf, end);
    return *this;
}

ItemLine& ItemLine::single(float value) {
    separate();
    appendSingle(line_, value);
    return *this;
}

ItemLine& ItemLine::dbl(double value) {
    separate();
    appendG(line_, value, 15);
    return *this;
}

void ItemLine::appendTo(std::string& out) const {
    out += line_;
    out += "\r\n";
}

ItemLine& ItemLine::clear() {
    line_.clear();
    first_ = true;
    return *this;
}

ItemLine& ItemLine::none() {
    separate();
    return *this;
}

ItemReader ItemReader::load(const fs::path& file) {
    auto bytes = readFile(file);
    return ItemReader(bytes ? std::move(*bytes) : std::string());
}

bool ItemReader::atEnd() const { return pos_ >= data_.size(); }

std::optional<std::string> ItemReader::next() {
    const std::size_t n = data_.size();
    if (pos_ >= n) return std::nullopt;
    auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
    // Skips one separator: a comma, or a line end (CR LF, CR or LF).
    auto skipSeparator = [&] {
        if (pos_ >= n) return;
        if (data_[pos_] == ',') {
            ++pos_;
        } else if (data_[pos_] == '\r') {
            ++pos_;
            if (pos_ < n && data_[pos_] == '\n') ++pos_;
        } else if (data_[pos_] == '\n') {
            ++pos_;
        }
    };
    while (pos_ < n && data_[pos_] == ' ') ++pos_;
    std::string item;
    if (pos_ < n && data_[pos_] == '"') {
        std::size_t close = data_.find('"', pos_ + 1);
        if (close == std::string::npos) close = n;
        item = data_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close < n ? close + 1 : n;
        while (pos_ < n && data_[pos_] != ',' && !isEnd(data_[pos_])) ++pos_;
    } else {
        std::size_t start = pos_;
        while (pos_ < n && data_[pos_] != ',' && !isEnd(data_[pos_])) ++pos_;
        std::size_t end = pos_;
        while (end > start && data_[end - 1] == ' ') --end;
        item = data_.substr(start, end - start);
    }
    skipSeparator();
    return item;
}

std::optional<double> ItemReader::nextNumber() {
    auto item = next();
    if (!item) return std::nullopt;
    return parseNumber(*item);
}

std::string twoDigitRank(double value) {
    return lastChars(formatDouble(value + 100), 2);
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    const std::size_t n = text.size();
    // The next CR and the next LF at or after `from` (n when there is none), each looked
    // for again only once the lines have passed it.
    auto next = [&](char c, std::size_t from) {
        const void* at = std::memchr(text.data() + from, c, n - from);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data()) : n;
    };
    if (n == 0) return lines;
    std::size_t cr = next('\r', 0), lf = next('\n', 0);
    while (start < n) {
        if (cr < start) cr = next('\r', start);
        if (lf < start) lf = next('\n', start);
        std::size_t end = std::min(cr, lf);
        lines.push_back(text.substr(start, end - start));
        if (end < n && text[end] == '\r') ++end;
        if (end < n && text[end] == '\n') ++end;
        start = end;
    }
    return lines;
}

std::vector<std::string> readRawLines(const fs::path& file) {
    std::vector<std::string> out;
    auto bytes = readFile(file);
    if (!bytes) return out;
    for (auto line : splitLines(*bytes)) out.emplace_back(line);
    return out;
}

} // namespace tq
