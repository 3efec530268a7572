#include "jvlink/odds_set.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/app_files.h"
#include "common/keys.h"
#include "common/text_files.h"
#include "common/text_numbers.h"
#include "jvlink/jv_records.h"

namespace tq {

namespace {

struct Pass {
    JvKind kind;
    const char* thisWeek;
    const char* flash;
    const char* suffix;
    bool triple;
};

constexpr Pass kPasses[4] = {
    {JvKind::O6, kTrifectaOddsFile.data(), kFlashTrifectaOddsFile.data(), "SANRENTANODDS.dat", true},
    {JvKind::O5, kTrioOddsFile.data(), kFlashTrioOddsFile.data(), "SANRENODDS.dat", true},
    {JvKind::O4, kExactaOddsFile.data(), kFlashExactaOddsFile.data(), "UMATANODDS.dat", false},
    {JvKind::O2, kQuinellaOddsFile.data(), kFlashQuinellaOddsFile.data(), "UMARENODDS.dat", false},
};

std::string_view part(std::string_view s, std::size_t from, std::size_t n) {
    return from < s.size() ? s.substr(from, n) : std::string_view();
}

// A cell's line in a table file: its number text and CR LF.
struct CellLine {
    char bytes[15];
    unsigned char size;
};

void setLine(CellLine& line, std::string_view text) {
    text.copy(line.bytes, sizeof line.bytes - 2);  // formatSingle gives at most 13 characters
    line.size = static_cast<unsigned char>(std::min(text.size(), sizeof line.bytes - 2));
    line.bytes[line.size++] = '\r';
    line.bytes[line.size++] = '\n';
}

// The line of a cell whose value is `tenths` / 10, as formatSingle writes that float:
// below ten million tenths a float of tenths prints at seven digits as its decimal
// number exactly ("0", "0.5", "12", "1234.5", "-7.3", "999999.9"), so the text is made
// from the integer; larger values go through formatSingle.
void setTenthsLine(CellLine& line, long tenths) {
    if (tenths <= -10000000 || tenths >= 10000000) {
        setLine(line, formatSingle(static_cast<float>(static_cast<double>(tenths) / 10.0)));
        return;
    }
    char digits[8];
    unsigned long v = static_cast<unsigned long>(tenths < 0 ? -tenths : tenths);
    const unsigned fraction = static_cast<unsigned>(v % 10);
    v /= 10;
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    unsigned char at = 0;
    if (tenths < 0) line.bytes[at++] = '-';
    while (n > 0) line.bytes[at++] = digits[--n];
    if (fraction != 0) {
        line.bytes[at++] = '.';
        line.bytes[at++] = static_cast<char>('0' + fraction);
    }
    line.bytes[at++] = '\r';
    line.bytes[at++] = '\n';
    line.size = at;
}

// The value of two digits; false when they are not both digits.
bool twoDigits(const char* at, long& value) {
    const unsigned a = static_cast<unsigned char>(at[0]) - '0', b = static_cast<unsigned char>(at[1]) - '0';
    value = static_cast<long>(a * 10 + b);
    return a < 10 && b < 10;
}

// The value of a field of at most eight digits and nothing else (as blankFreeSignedNumber
// reads it); false for any other field.
bool plainDigits(std::string_view field, long& value) {
    if (field.empty() || field.size() > 8) return false;
    value = 0;
    for (char c : field) {
        const unsigned d = static_cast<unsigned char>(c) - '0';
        if (d >= 10) return false;
        value = value * 10 + static_cast<long>(d);
    }
    return true;
}

float tenthsValue(long tenths) { return static_cast<float>(static_cast<double>(tenths) / 10.0); }

// A table's cells as lines of its file, so that a table file is made by copying lines
// rather than formatting every cell for every race. The cells' values are stored into the
// table at the end, once each: within a run the odds set only sets them.
class TableLines {
public:
    explicit TableLines(std::vector<float>& values) : values_(values), lines_(values.size()), tenths_(values.size(), kKept) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            setLine(lines_[i], values[i] == 0 ? "0" : formatSingle(values[i]));
            size_ += lines_[i].size;
        }
    }
    // Cell `cell` now holds `tenths` / 10.
    void set(std::size_t cell, long tenths) {
        CellLine& line = lines_[cell];  // filled where it stands
        size_ -= line.size;
        setTenthsLine(line, tenths);
        size_ += line.size;
        tenths_[cell] = tenths;
    }
    // The values of the cells set since the start into the table.
    void storeValues() const {
        for (std::size_t i = 0; i < tenths_.size(); ++i)
            if (tenths_[i] != kKept) values_[i] = tenthsValue(tenths_[i]);
    }
    // The file's bytes into `out`: every cell's line in cell order.
    void text(std::string& out) const {
        out.resize(size_ + sizeof(CellLine));  // room for a whole line copied past the end
        char* at = out.data();
        for (const CellLine& line : lines_) {
            std::memcpy(at, line.bytes, sizeof line.bytes);
            at += line.size;
        }
        out.resize(size_);
    }

private:
    static constexpr long kKept = std::numeric_limits<long>::min();  // not set: the table's value stands
    std::vector<float>& values_;
    std::vector<CellLine> lines_;
    std::vector<long> tenths_;  // of each cell set, kKept for the others
    std::size_t size_ = 0;
};

// Whether a table file now holds `bytes`: one that already does is left as it is. One
// that `present` says is not there is written without first being looked for.
bool writeTable(const fs::path& file, const std::string& bytes, bool present) {
    try {
        return present ? writeFileIfChanged(file, bytes) : writeFileAtomic(file, bytes);
    } catch (...) {
        return false;
    }
}

// The names of the odds tables in the folder: those written before, which a table of the
// same name may already be.
std::unordered_set<std::string> tablesPresent(const fs::path& folder) {
    std::unordered_set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (isOddsTableFile(name)) names.insert(std::move(name));
    }
    return names;
}

} // namespace

const char* oddsFileName(JvKind kind, int sourceFlag) {
    for (const Pass& pass : kPasses)
        if (pass.kind == kind) return sourceFlag == 1 ? pass.flash : pass.thisWeek;
    throw std::invalid_argument("no odds file for this record kind");
}

float oddsCellValue(std::string_view field) {
    // Odds are in tenths: "0012345" is 1234.5. Fields of only "0", "-", "*" or blanks
    // have no leading digits and read as 0.
    return tenthsValue(blankFreeSignedNumber(field));
}

bool isOddsTableFile(std::string_view name) {
    for (const Pass& pass : kPasses)
        if (name.ends_with(pass.suffix)) return true;
    return false;
}

OddsSetResult runOddsSet(const fs::path& appDir, OddsTables& tables, int sourceFlag) {
    OddsSetResult result;
    // Temporary files that a run killed while it wrote left beside the tables.
    removeStrayTemporaries(appFile(appDir, kBetFolder), isOddsTableFile);
    // Every source is read once, before any table is written: one that is there but
    // cannot be read fails the odds set with no table changed.
    std::array<std::optional<std::string>, 4> sources;
    for (std::size_t p = 0; p < 4; ++p) {
        try {
            sources[p] = readFile(appFile(appDir, oddsFileName(kPasses[p].kind, sourceFlag)));
        } catch (const FileReadError& e) {
            result.unreadableSource = e.file().string();
            return result;
        }
    }
    ensureFolder(appFile(appDir, kBetFolder));
    // The folder is looked at once: a table that is not there yet is written without a
    // look for it first.
    const std::unordered_set<std::string> present = tablesPresent(appFile(appDir, kBetFolder));
    // The tables are built in file order (a cell keeps its value until a later record
    // sets it) and each is written as it is made, from one buffer used for them all; a
    // race whose records come twice in a pass gets the table of its last record, as a
    // write per record would leave it, and only that table is made. They are written on
    // this thread: they all go into one folder, where writers on several threads only
    // queue on it, and with the tables made this fast the pool's threads cost more than
    // they save.
    TableLines tripleLines(tables.triple);
    TableLines pairLines(tables.pair);
    std::string bytes;
    std::vector<char> written;                                 // by file: whether it holds its table
    std::vector<std::string> names;                            // by file
    std::vector<std::pair<std::size_t, std::size_t>> records;  // pass and file of each record
    for (std::size_t p = 0; p < 4; ++p) {
        const Pass& pass = kPasses[p];
        const char* sourceName = oddsFileName(pass.kind, sourceFlag);
        if (!sources[p]) {
            result.missingSources.push_back(sourceName);
            continue;
        }
        const RecordLayout& layout = deliveredLayout(pass.kind);
        const std::size_t entries = layout.groupCount("entries");
        const Field& comb0 = layout.element("entries", 0, "combination");
        const Field& odds0 = layout.element("entries", 0, "odds");
        const std::size_t stride = layout.element("entries", 1, "combination").pos - comb0.pos;
        const std::size_t lastEntryEnd =
            std::max(comb0.pos - 1 + (entries - 1) * stride + comb0.width, odds0.pos - 1 + (entries - 1) * stride + odds0.width);
        const Field& year = layout.field("year");
        const Field& raceNumber = layout.field("race_number");
        // RaceKey: year, month-day and racecourse (12-21), race number (26-27).
        auto raceKey = [&](std::string_view rec) {
            std::string key(part(rec, year.pos - 1, 10));
            key.append(part(rec, raceNumber.pos - 1, 2));
            return key;
        };

        // Its lines are looked at where they stand.
        const std::vector<std::string_view> lines = splitLines(*sources[p]);
        // The last line of each race, whose table the race's file gets.
        std::unordered_map<std::string, std::size_t> lastLineOfKey;
        for (std::size_t l = 0; l < lines.size(); ++l) lastLineOfKey[raceKey(lines[l])] = l;
        std::unordered_map<std::string, std::size_t> fileOfKey;
        std::vector<std::string> recordKeys;  // of this pass's records
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const std::string_view rec = lines[l];
            // Entries of plain digits are read where they stand; any other (blanks, signs,
            // "-", "*", a line cut short) by the general reader.
            const bool whole = rec.size() >= lastEntryEnd;
            for (std::size_t e = 0; e < entries; ++e) {
                const std::size_t combAt = comb0.pos - 1 + e * stride;
                const std::size_t oddsAt = odds0.pos - 1 + e * stride;
                long first, second, third = 0;
                if (!whole || !twoDigits(rec.data() + combAt, first) || !twoDigits(rec.data() + combAt + 2, second) ||
                    (pass.triple && !twoDigits(rec.data() + combAt + 4, third))) {
                    const std::string_view comb = part(rec, combAt, comb0.width);
                    first = blankFreeSignedNumber(part(comb, 0, 2));
                    second = blankFreeSignedNumber(part(comb, 2, 2));
                    third = pass.triple ? blankFreeSignedNumber(part(comb, 4, 2)) : 0;
                }
                if (first < 0 || first >= kHorseSlots || second < 0 || second >= kHorseSlots || third < 0 ||
                    third >= kHorseSlots) {
                    ++result.badEntries;
                    continue;
                }
                long tenths;
                if (!whole || !plainDigits(rec.substr(oddsAt, odds0.width), tenths))
                    tenths = blankFreeSignedNumber(part(rec, oddsAt, odds0.width));
                const std::size_t cell = pass.triple ? (first * kHorseSlots + second) * kHorseSlots + third
                                                     : first * kHorseSlots + second;
                (pass.triple ? tripleLines : pairLines).set(cell, tenths);
            }

            std::string key = raceKey(rec);
            if (!isRaceKey(key)) {
                ++result.badKeys;
                continue;
            }
            recordKeys.push_back(key);
            if (lastLineOfKey.at(key) != l) continue;  // a later record of the race gives its table
            (pass.triple ? tripleLines : pairLines).text(bytes);
            const std::string table = key + pass.suffix;
            const bool there = present.count(table) > 0;
            std::string name = std::string(kBetFolder) + "\\" + table;
            fileOfKey[std::move(key)] = written.size();
            written.push_back(writeTable(appFile(appDir, name), bytes, there));
            names.push_back(std::move(name));
        }
        // Each record counts by its race's file.
        for (const std::string& key : recordKeys) records.emplace_back(p, fileOfKey.at(key));
    }
    tripleLines.storeValues();
    pairLines.storeValues();
    for (const auto& [p, file] : records) {
        if (written[file])
            ++result.written[p];
        else
            result.writeFailures.push_back(names[file]);
    }
    return result;
}

std::string oddsSetReportText(const OddsSetResult& r) {
    std::string text;
    auto add = [&](const std::string& s) {
        if (!text.empty()) text += "　";
        text += s;
    };
    if (!r.unreadableSource.empty()) add(fileReadFailedText(r.unreadableSource));
    for (const auto& name : r.missingSources) add(name + " がありません。");
    if (r.badKeys > 0) add("レースの分からないオッズ " + std::to_string(r.badKeys) + "件を飛ばしました。");
    if (r.badEntries > 0) add("馬番が0～18でない組番 " + std::to_string(r.badEntries) + "件を飛ばしました。");
    for (const auto& name : r.writeFailures) add(name + " を書き込めませんでした。");
    return text;
}

} // namespace tq
