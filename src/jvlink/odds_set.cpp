#include "jvlink/odds_set.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "common/app_files.h"
#include "common/keys.h"
#include "common/text_files.h"
#include "common/text_numbers.h"
#include "common/work_pool.h"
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

CellLine cellLine(std::string_view text) {
    CellLine line{};
    text.copy(line.bytes, sizeof line.bytes - 2);  // formatSingle gives at most 13 characters
    line.size = static_cast<unsigned char>(std::min(text.size(), sizeof line.bytes - 2));
    line.bytes[line.size++] = '\r';
    line.bytes[line.size++] = '\n';
    return line;
}

// The line of a cell whose value is `tenths` / 10, as formatSingle writes that float:
// below ten million tenths a float of tenths prints at seven digits as its decimal
// number exactly ("0", "0.5", "12", "1234.5", "-7.3", "999999.9"), so the text is made
// from the integer; larger values go through formatSingle.
CellLine tenthsLine(long tenths) {
    if (tenths <= -10000000 || tenths >= 10000000)
        return cellLine(formatSingle(static_cast<float>(static_cast<double>(tenths) / 10.0)));
    CellLine line{};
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
    return line;
}

float tenthsValue(long tenths) { return static_cast<float>(static_cast<double>(tenths) / 10.0); }

// The lines of a table's cells kept beside its values, so that a table file is made by
// copying lines rather than formatting every cell for every race.
class TableLines {
public:
    explicit TableLines(const std::vector<float>& values) : lines_(values.size()) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            lines_[i] = values[i] == 0 ? cellLine("0") : cellLine(formatSingle(values[i]));
            size_ += lines_[i].size;
        }
    }
    void set(std::size_t cell, const CellLine& line) {
        size_ += line.size;
        size_ -= lines_[cell].size;
        lines_[cell] = line;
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
    std::vector<CellLine> lines_;
    std::size_t size_ = 0;
};

// The table files handed over to be written behind the parsing, each built in one of a
// few buffers that are used again once their file is written, so that no more memory is
// taken than the writes in flight need.
class TableWrites {
public:
    explicit TableWrites(unsigned threads) : writes_(threads), slots_(std::max(1u, threads) * 4) {}
    // The buffer for the next file's bytes, free once the file last built in it is written.
    std::string& buffer() {
        Slot& slot = slots_[count_ % slots_.size()];
        if (slot.number) writes_.wait(*slot.number);
        slot.number.reset();
        if (!slot.bytes) slot.bytes = std::make_shared<std::string>();
        return *slot.bytes;
    }
    // Writes the buffer last handed out as `file`; the file's number (0, 1, 2, ...).
    std::size_t write(fs::path file) {
        Slot& slot = slots_[count_++ % slots_.size()];
        slot.number = writes_.write(std::move(file), std::shared_ptr<const std::string>(slot.bytes));
        return *slot.number;
    }
    // What became of each file, by number, once all are written.
    const std::vector<FileWrite>& finish() { return writes_.finish(); }

private:
    struct Slot {
        std::shared_ptr<std::string> bytes;
        std::optional<std::size_t> number;  // the file being written from it
    };
    BackgroundWrites writes_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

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

OddsSetResult runOddsSet(const fs::path& appDir, OddsTables& tables, int sourceFlag, unsigned threads) {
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
    // The tables are built in file order (a cell keeps its value until a later record
    // sets it) and written on the pool as they are made; a race whose records come twice
    // in a pass gets the table of its last record, as a write per record would leave it,
    // and only that table is made.
    TableLines tripleLines(tables.triple);
    TableLines pairLines(tables.pair);
    TableWrites writes(threads);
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
            for (std::size_t e = 0; e < entries; ++e) {
                std::string_view comb = part(rec, comb0.pos - 1 + e * stride, comb0.width);
                std::string_view odds = part(rec, odds0.pos - 1 + e * stride, odds0.width);
                const long first = blankFreeSignedNumber(part(comb, 0, 2));
                const long second = blankFreeSignedNumber(part(comb, 2, 2));
                const long third = pass.triple ? blankFreeSignedNumber(part(comb, 4, 2)) : 0;
                if (first < 0 || first >= kHorseSlots || second < 0 || second >= kHorseSlots || third < 0 ||
                    third >= kHorseSlots) {
                    ++result.badEntries;
                    continue;
                }
                const long tenths = blankFreeSignedNumber(odds);
                const std::size_t cell = pass.triple ? (first * kHorseSlots + second) * kHorseSlots + third
                                                     : first * kHorseSlots + second;
                (pass.triple ? tables.triple : tables.pair)[cell] = tenthsValue(tenths);
                (pass.triple ? tripleLines : pairLines).set(cell, tenthsLine(tenths));
            }

            std::string key = raceKey(rec);
            if (!isRaceKey(key)) {
                ++result.badKeys;
                continue;
            }
            recordKeys.push_back(key);
            if (lastLineOfKey.at(key) != l) continue;  // a later record of the race gives its table
            (pass.triple ? tripleLines : pairLines).text(writes.buffer());
            std::string name = std::string(kBetFolder) + "\\" + key + pass.suffix;
            fileOfKey[std::move(key)] = writes.write(appFile(appDir, name));
            names.push_back(std::move(name));
        }
        // Each record counts by its race's file.
        for (const std::string& key : recordKeys) records.emplace_back(p, fileOfKey.at(key));
    }
    const std::vector<FileWrite>& outcome = writes.finish();
    for (const auto& [p, file] : records) {
        if (outcome[file] != FileWrite::Failed)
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
