#include "common/text_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/cp932.h"

namespace tq {

namespace {
// The number as "%.*G" prints it (the shortest form with at most `digits` significant
// digits, exponents as "E+08", "INF" and "NAN" upper-case), with 0 and -0 as "0".
// std::to_chars with a precision gives printf's "%.*g" bytes without its cost.
std::string formatG(double value, int digits) {
    if (value == 0) return "0";  // also -0
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    if (ec != std::errc()) {
        std::snprintf(buf, sizeof buf, "%.*G", digits, value);
        return buf;
    }
    for (char* p = buf; p != end; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return std::string(buf, end);
}
} // namespace

std::string formatSingle(float value) { return formatG(static_cast<double>(value), 7); }
std::string formatDouble(double value) { return formatG(value, 15); }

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
    line_ += std::to_string(value);
    return *this;
}

ItemLine& ItemLine::single(float value) {
    separate();
    line_ += formatSingle(value);
    return *this;
}

ItemLine& ItemLine::dbl(double value) {
    separate();
    line_ += formatDouble(value);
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
    const std::string t = formatDouble(value + 100);
    return t.size() >= 2 ? t.substr(t.size() - 2) : t;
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
