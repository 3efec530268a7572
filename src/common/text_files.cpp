#include "common/text_files.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
} // namespace

std::string formatSingle(float value) {
    std::string out;
    appendG(out, static_cast<double>(value), 7);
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
    appendG(line_, static_cast<double>(value), 7);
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
    const std::string t = formatDouble(value + 100);
    return t.size() >= 2 ? t.substr(t.size() - 2) : t;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    const std::size_t n = text.size();
    while (start < n) {
        std::size_t end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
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
