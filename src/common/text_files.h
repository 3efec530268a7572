#pragma once
// Item-line files (comma-separated items, quoted texts, CR LF) and raw-line files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/text_numbers.h"

namespace tq {

// Builds one item line. Texts are CP932 bytes, written between double quotes as
// they stand; numbers bare; an item with no value writes nothing.
class ItemLine {
public:
    ItemLine& text(std::string_view cp932Bytes);
    ItemLine& textUtf8(std::string_view utf8);
    ItemLine& integer(std::int64_t value);
    ItemLine& single(float value);   // fewest digits, at most 7 significant
    ItemLine& dbl(double value);     // fewest digits, at most 15 significant
    ItemLine& none();
    // The line with its CR LF.
    std::string str() const { return line_ + "\r\n"; }
    // Adds the line with its CR LF at the end of `out`.
    void appendTo(std::string& out) const;
    // Empties the line for the next one, keeping its room: a writer of many lines
    // builds them all in one ItemLine.
    ItemLine& clear();

private:
    void separate();
    std::string line_;
    bool first_ = true;
};

// Number texts as item lines write them ("1234.5", "0", "57", "-0.25").
std::string formatSingle(float value);
std::string formatDouble(double value);

// Reads items one by one in file order; a line end separates like a comma, so a
// reader that takes k items takes the next k wherever they stand.
class ItemReader {
public:
    explicit ItemReader(std::string data) : data_(std::move(data)) {}
    // Loads a file; a missing file reads as empty (and is not created).
    static ItemReader load(const fs::path& file);

    bool atEnd() const;
    // The next item's bytes; nullopt after the last item.
    std::optional<std::string> next();
    // The next item as a number; nullopt at the end or when the item is not a number.
    std::optional<double> nextNumber();

private:
    std::string data_;
    std::size_t pos_ = 0;
};


// The last `n` characters of a text (the whole text when it is shorter).
inline std::string lastChars(std::string_view text, std::size_t n) {
    return std::string(text.size() > n ? text.substr(text.size() - n) : text);
}

// The last two characters of formatDouble(value + 100): a rank as two digits ("01"
// for 1, "12" for 12).
std::string twoDigitRank(double value);

// The last two characters of the decimal text of n + 100: a number 0 to 99 as two
// digits ("07" for 7), as the ranked lists, bet files and factor codes hold it.
inline std::string twoDigits(std::int64_t n) { return lastChars(std::to_string(n + 100), 2); }

// Splits a text into lines (CR LF, LF or CR), without the line ends. A final line
// end does not start another line.
std::vector<std::string_view> splitLines(std::string_view text);

// Raw lines of a file; a missing file has none (and is not created).
std::vector<std::string> readRawLines(const fs::path& file);

} // namespace tq
