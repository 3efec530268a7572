#include "jvlink/odds_set.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>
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
    {JvKind::O6, kTrifectaOddsFile.data(), kFlashTrifectaOddsFile.data(), kTrifectaOddsSuffix.data(), true},
    {JvKind::O5, kTrioOddsFile.data(), kFlashTrioOddsFile.data(), kTrioOddsSuffix.data(), true},
    {JvKind::O4, kExactaOddsFile.data(), kFlashExactaOddsFile.data(), kExactaOddsSuffix.data(), false},
    {JvKind::O2, kQuinellaOddsFile.data(), kFlashQuinellaOddsFile.data(), kQuinellaOddsSuffix.data(), false},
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

// Puts the line of a cell whose value is `tenths` / 10 at `out` (room for a CellLine), as
// formatSingle writes that float; its size. Below ten million tenths a float of tenths
// prints at seven digits as its decimal number exactly ("0", "0.5", "12", "1234.5",
// "-7.3", "999999.9"), so the text is made from the integer; larger values go through
// formatSingle.
std::size_t putTenthsLine(char* out, long tenths) {
    if (tenths <= -10000000 || tenths >= 10000000) {
        CellLine line;
        setLine(line, formatSingle(static_cast<float>(static_cast<double>(tenths) / 10.0)));
        std::memcpy(out, line.bytes, line.size);
        return line.size;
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
    std::size_t at = 0;
    if (tenths < 0) out[at++] = '-';
    while (n > 0) out[at++] = digits[--n];
    if (fraction != 0) {
        out[at++] = '.';
        out[at++] = static_cast<char>('0' + fraction);
    }
    out[at++] = '\r';
    out[at++] = '\n';
    return at;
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

// Fields of up to seven bytes are looked at as one word, the field's first byte lowest, so
// that a field is checked and its leading zeros counted at once rather than byte by byte.
// Eight bytes must be there to read at the field.
static_assert(std::endian::native == std::endian::little, "a field's first byte is its word's lowest");
constexpr std::size_t kWordFieldWidth = 7;
// A word with `n` bytes of value `byte` (the lowest ones).
constexpr std::uint64_t repeated(unsigned char byte, std::size_t n) {
    return (0x0101010101010101 & ((std::uint64_t(1) << (8 * n)) - 1)) * byte;
}
// The `width` bytes at `field` as a word.
std::uint64_t fieldWord(const char* field, std::size_t width) {
    std::uint64_t x;
    std::memcpy(&x, field, sizeof x);
    return x & repeated(0xFF, width);
}
// Whether a field's word is all blanks.
bool allBlank(std::uint64_t x, std::size_t width) { return x == repeated(' ', width); }

// Puts the line of an odds field of `width` bytes (one to seven) whose word is `x` at
// `out` (room for a CellLine) when they are all digits: the digits without the leading
// zeros, the last one after a point unless it is 0 ("0012345" "1234.5", "0001230" "123",
// "0000005" "0.5", "0000000" "0"), as putTenthsLine writes its value; its size, or 0 when
// the field is not all digits.
std::size_t putDigitsLine(char* out, std::uint64_t x, std::size_t width) {
    const std::uint64_t zeros = repeated('0', width), highs = repeated(0xF0, width);
    // A digit's high half is 3, and stays 3 with 6 added (no byte can carry into the next
    // once all high halves are 3).
    if ((x & highs) != zeros || ((x + repeated(6, width)) & highs) != zeros) return 0;
    const std::size_t whole = width - 1;  // digits before the point
    const std::uint64_t wholeDigits = (x - zeros) & repeated(0xFF, whole);
    std::size_t at = 0;
    if (wholeDigits == 0) {
        out[at++] = '0';
    } else {
        const std::size_t from = static_cast<std::size_t>(std::countr_zero(wholeDigits)) / 8;  // leading zeros
        const std::uint64_t text = x >> (8 * from);
        std::memcpy(out, &text, sizeof text);
        at = whole - from;
    }
    const char last = static_cast<char>(x >> (8 * whole));
    if (last != '0') {
        out[at++] = '.';
        out[at++] = last;
    }
    out[at++] = '\r';
    out[at++] = '\n';
    return at;
}

// Where an odds kind's records hold their entries, and how an entry is read.
struct EntryFields {
    explicit EntryFields(const Pass& pass) : triple(pass.triple) {
        const RecordLayout& layout = deliveredLayout(pass.kind);
        entries = layout.groupCount("entries");
        const Field& comb0 = layout.element("entries", 0, "combination");
        const Field& odds0 = layout.element("entries", 0, "odds");
        combAt = comb0.pos - 1;
        combWidth = comb0.width;
        oddsAt = odds0.pos - 1;
        oddsWidth = odds0.width;
        stride = layout.element("entries", 1, "combination").pos - comb0.pos;
        lastEntryEnd = std::max(combAt + (entries - 1) * stride + combWidth, oddsAt + (entries - 1) * stride + oddsWidth);
    }

    // Whether a record holds all its entries, so that they are read where they stand.
    bool whole(std::string_view rec) const { return rec.size() >= lastEntryEnd; }

    // The table cell of entry `e`; -1 when its horse numbers are not 0 to 18. Entries of
    // plain digits are read where they stand; any other (blanks, signs, "-", "*", a line
    // cut short) by the general reader.
    long cell(std::string_view rec, bool whole, std::size_t e) const {
        const std::size_t at = combAt + e * stride;
        // A blank combination (an entry of a race with fewer horses) names horses 0.
        if (whole && combWidth <= kWordFieldWidth && at + sizeof(std::uint64_t) <= rec.size() &&
            allBlank(fieldWord(rec.data() + at, combWidth), combWidth))
            return 0;
        long first, second, third = 0;
        if (!whole || !twoDigits(rec.data() + at, first) || !twoDigits(rec.data() + at + 2, second) ||
            (triple && !twoDigits(rec.data() + at + 4, third))) {
            const std::string_view comb = part(rec, at, combWidth);
            first = blankFreeSignedNumber(part(comb, 0, 2));
            second = blankFreeSignedNumber(part(comb, 2, 2));
            third = triple ? blankFreeSignedNumber(part(comb, 4, 2)) : 0;
        }
        if (first < 0 || first >= kHorseSlots || second < 0 || second >= kHorseSlots || third < 0 || third >= kHorseSlots)
            return -1;
        return triple ? (first * kHorseSlots + second) * kHorseSlots + third : first * kHorseSlots + second;
    }

    // The tenths entry `e`'s odds field gives.
    long tenths(std::string_view rec, bool whole, std::size_t e) const {
        const std::size_t at = oddsAt + e * stride;
        long value;
        if (!whole || !plainDigits(rec.substr(at, oddsWidth), value)) value = blankFreeSignedNumber(part(rec, at, oddsWidth));
        return value;
    }

    // Puts the line of entry `e`'s odds at `out` (room for a CellLine), as putTenthsLine
    // writes its tenths; its size.
    std::size_t line(std::string_view rec, bool whole, std::size_t e, char* out) const {
        const std::size_t at = oddsAt + e * stride;
        if (whole && oddsWidth >= 1 && oddsWidth <= kWordFieldWidth && at + sizeof(std::uint64_t) <= rec.size()) {
            const std::uint64_t x = fieldWord(rec.data() + at, oddsWidth);
            if (allBlank(x, oddsWidth)) return putTenthsLine(out, 0);
            if (const std::size_t size = putDigitsLine(out, x, oddsWidth)) return size;
        }
        return putTenthsLine(out, tenths(rec, whole, e));
    }

    bool triple;
    std::size_t entries, combAt, combWidth, oddsAt, oddsWidth, stride, lastEntryEnd;
};

// What the first item of a pool run that failed threw, thrown again.
void rethrowFirst(const std::vector<std::exception_ptr>& errors) {
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
}

// The entries of a record as read: each one's cell and line.
struct ReadEntries {
    std::vector<std::uint16_t> cells;  // by entry; kNoCell for one whose horse numbers name no cell
    std::vector<CellLine> lines;       // by entry
    static constexpr std::uint16_t kNoCell = 0xFFFF;
};

// One of the two tables and the records that fill it, in the order they come: the
// trifecta then the trio records fill the table of three horses, the exacta then the
// quinella records the table of two. The table holds each cell's line; a record sets
// the cells its entries name, and every other cell keeps what the records before it (or
// the runs before this one) left there.
class TableChain {
public:
    explicit TableChain(std::vector<float>& values) : values_(values), lines_(values.size()), setters_(values.size()) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            setLine(lines_[i], values[i] == 0 ? "0" : formatSingle(values[i]));
            size_ += lines_[i].size;
        }
    }

    // Appends a record, read with `fields`; its number in the chain.
    std::size_t add(std::string_view rec, const EntryFields& fields) {
        records_.push_back({rec, &fields});
        return records_.size() - 1;
    }
    std::size_t size() const { return records_.size(); }

    // Reads the entries of record `r` into `out`; the number of entries that name no
    // cell. Safe for several records at once.
    int read(std::size_t r, ReadEntries& out) const {
        const auto& [rec, fields] = records_[r];
        const bool whole = fields->whole(rec);
        out.cells.resize(fields->entries);
        out.lines.resize(fields->entries);
        int bad = 0;
        for (std::size_t e = 0; e < fields->entries; ++e) {
            const long cell = fields->cell(rec, whole, e);
            if (cell < 0) {
                ++bad;
                out.cells[e] = ReadEntries::kNoCell;
                continue;
            }
            out.cells[e] = static_cast<std::uint16_t>(cell);
            out.lines[e].size = static_cast<unsigned char>(fields->line(rec, whole, e, out.lines[e].bytes));
        }
        return bad;
    }

    // Sets the cells of record `r`, whose entries `entries` holds as read, in entry order.
    void set(std::size_t r, const ReadEntries& entries) {
        for (std::size_t e = 0; e < entries.cells.size(); ++e) {
            const std::uint16_t cell = entries.cells[e];
            if (cell == ReadEntries::kNoCell) continue;
            size_ += entries.lines[e].size - lines_[cell].size;
            lines_[cell] = entries.lines[e];
            setters_[cell] = {static_cast<std::uint32_t>(r + 1), static_cast<std::uint32_t>(e)};
        }
    }

    // The file's bytes of the table as the records set so far leave it, into `out`.
    void text(std::string& out) const {
        out.resize(size_ + sizeof(CellLine));  // room for a whole line copied past the end
        char* at = out.data();
        for (const CellLine& line : lines_) {
            std::memcpy(at, line.bytes, sizeof line.bytes);
            at += line.size;
        }
        out.resize(size_);
    }

    // The values of the cells the records set into the table (after the last set()).
    void storeValues() const {
        for (std::size_t i = 0; i < setters_.size(); ++i) {
            if (const Setter s = setters_[i]; s.record != 0) {
                const auto& [rec, fields] = records_[s.record - 1];
                values_[i] = tenthsValue(fields->tenths(rec, fields->whole(rec), s.entry));
            }
        }
    }

private:
    // The entry that last set a cell: its record's number + 1 (0: none, the cell keeps
    // its value from before the run) and its place in the record.
    struct Setter {
        std::uint32_t record = 0;
        std::uint32_t entry = 0;
    };
    std::vector<float>& values_;
    std::vector<std::pair<std::string_view, const EntryFields*>> records_;
    std::vector<CellLine> lines_;   // by cell
    std::vector<Setter> setters_;   // by cell
    std::size_t size_ = 0;          // of the lines
};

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

std::string oddsSetRefusalText(int sourceFlag) {
    if (sourceFlag == 1)
        return "速報オッズ処理できません。速報オッズのファイルがありません。"
               "先にⅠ　速報情報(一括）のⅡ　速報オッズ情報を行って下さい。";
    return "オッズ処理できません。今週のオッズのファイルがありません。先に今週オッズ取得を行って下さい。";
}

bool OddsSetResult::noRaceHadOdds() const {
    return !stopped && refusal.empty() && unreadableSource.empty() && writeFailures.empty() && written == std::array<int, 4>{};
}

OddsSetResult runOddsSet(const fs::path& appDir, OddsTables& tables, int sourceFlag, unsigned threads) {
    OddsSetResult result;
    // Run before the odds were fetched, there is nothing to read: no file is touched. A
    // source that is there in any form (one that cannot be read too) lets the run go on.
    const bool anySource = std::any_of(std::begin(kPasses), std::end(kPasses), [&](const Pass& pass) {
        std::error_code ec;
        return fs::exists(appFile(appDir, oddsFileName(pass.kind, sourceFlag)), ec) || ec;
    });
    if (!anySource) {
        result.refusal = oddsSetRefusalText(sourceFlag);
        return result;
    }
    // Temporary files that a run killed while it wrote left beside the tables.
    removeStrayTemporaries(appFile(appDir, kBetFolder), isOddsTableFile);
    // Every source is read once, before any table is written: one that is there but
    // cannot be read fails the odds set with no table changed. They are read on this
    // thread, into memory it has used before (a thread of the pool would take fresh
    // memory for them).
    std::array<std::optional<std::string>, 4> sources;
    for (std::size_t p = 0; p < 4; ++p) {
        try {
            sources[p] = readFile(appFile(appDir, oddsFileName(kPasses[p].kind, sourceFlag)));
        } catch (const FileReadError& e) {
            result.unreadableSource = appFileText(appDir, e.file());
            return result;
        }
    }
    // A folder that cannot be made fails the write of every table, each reported by name.
    static_cast<void>(ensureFolder(appFile(appDir, kBetFolder)));
    // The folder is looked at once: a table that is not there yet is written without a
    // look for it first.
    const std::unordered_set<std::string> present = tablesPresent(appFile(appDir, kBetFolder));

    // The race files, each with the record whose table it gets: a race whose records come
    // twice in a pass gets the table of its last record, as a write per record would
    // leave it, and only that table is made.
    struct RaceFile {
        TableChain* chain;
        std::size_t record;  // in the chain
        std::string name;
        bool present;
    };
    TableChain tripleChain(tables.triple), pairChain(tables.pair);
    std::array<std::optional<EntryFields>, 4> fields;
    std::vector<RaceFile> files;
    std::vector<std::pair<std::size_t, std::size_t>> records;  // pass and file of each record
    for (std::size_t p = 0; p < 4; ++p) {
        const Pass& pass = kPasses[p];
        const char* sourceName = oddsFileName(pass.kind, sourceFlag);
        if (!sources[p]) {
            result.missingSources.push_back(sourceName);
            continue;
        }
        const RecordLayout& layout = deliveredLayout(pass.kind);
        fields[p].emplace(pass);
        TableChain& chain = pass.triple ? tripleChain : pairChain;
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
            const std::size_t r = chain.add(lines[l], *fields[p]);  // a record without a race still sets its cells
            std::string key = raceKey(lines[l]);
            if (!isRaceKey(key)) {
                ++result.badKeys;
                continue;
            }
            recordKeys.push_back(key);
            if (lastLineOfKey.at(key) != l) continue;  // a later record of the race gives its table
            const std::string table = key + pass.suffix;
            fileOfKey[std::move(key)] = files.size();
            files.push_back({&chain, r, std::string(kBetFolder) + "\\" + table, present.count(table) > 0});
        }
        // Each record counts by its race's file.
        for (const std::string& key : recordKeys) records.emplace_back(p, fileOfKey.at(key));
    }

    // The records are read side by side; as each next record in order has been read, this
    // thread sets its cells, and where the record's table is a file's, makes the table and
    // hands it to the writers, which write while the other records are read. Writers that
    // create files in one folder on more than two threads only queue on it. The other
    // threads read no further ahead of the records set than kReadAhead, so that no more
    // records are held read than that (this thread, which alone sets them, never waits for
    // them); once something failed, they read on without waiting.
    constexpr std::size_t kReadAhead = 16;
    constexpr std::size_t kWritesWaiting = 16;
    const unsigned writers = threads > 1 ? std::min(threads - 1, 2u) : 0;
    BackgroundWrites writes(writers + 1);
    std::vector<std::pair<TableChain*, std::size_t>> all;  // every record: its chain and number there
    for (TableChain* chain : {&tripleChain, &pairChain})
        for (std::size_t r = 0; r < chain->size(); ++r) all.emplace_back(chain, r);
    std::vector<ReadEntries> read(all.size());
    std::vector<int> bad(all.size());
    const std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[all.size()]{});
    std::vector<std::size_t> writeOf(files.size());  // by file: its number among the writes
    std::size_t set = 0;                             // the records set so far
    std::size_t next = 0;                            // the next file, in record order
    std::mutex setMutex;
    std::condition_variable setMoved;
    std::atomic<std::size_t> setShown{0};  // `set` as the reading threads see it
    bool stopped = false;                  // something failed (setMutex held)
    const std::thread::id setter = std::this_thread::get_id();
    auto stop = [&] {
        {
            std::lock_guard lock(setMutex);
            stopped = true;
        }
        setMoved.notify_all();
    };
    // Sets the records read, in order, as far as they are read.
    auto setReadRecords = [&] {
        for (; set < all.size() && done[set].load(std::memory_order_acquire); ++set) {
            const auto [chain, r] = all[set];
            result.badEntries += bad[set];
            chain->set(r, read[set]);
            read[set] = ReadEntries();  // its memory goes back for the records still to read
            if (next == files.size() || files[next].chain != chain || files[next].record != r) continue;
            // No more tables wait for the writers than kWritesWaiting: this thread helps write
            // the oldest of them when they fall behind.
            // (Only a wait: every table's outcome is read from finish() below.)
            if (next >= kWritesWaiting) static_cast<void>(writes.wait(writeOf[next - kWritesWaiting]));
            std::string bytes;
            chain->text(bytes);
            writeOf[next] = writes.write(appFile(appDir, files[next].name), std::move(bytes), files[next].present);
            ++next;
        }
    };
    auto setRead = [&](std::size_t) {
        const std::size_t before = set;
        try {
            setReadRecords();
        } catch (...) {
            stop();
            throw;
        }
        if (set == before) return;
        {
            std::lock_guard lock(setMutex);
            setShown.store(set, std::memory_order_relaxed);
        }
        setMoved.notify_all();
    };
    rethrowFirst(runOnThreads(
        all.size(), std::max(1u, threads - writers),
        [&](std::size_t i) {
            try {
                if (i >= setShown.load(std::memory_order_relaxed) + kReadAhead && std::this_thread::get_id() != setter) {
                    std::unique_lock lock(setMutex);
                    setMoved.wait(lock, [&] { return stopped || i < setShown.load(std::memory_order_relaxed) + kReadAhead; });
                }
                bad[i] = all[i].first->read(all[i].second, read[i]);
            } catch (...) {
                stop();
                throw;
            }
            done[i].store(true, std::memory_order_release);
        },
        setRead));
    setRead(all.size());
    const std::vector<FileWrite>& outcome = writes.finish();
    tripleChain.storeValues();
    pairChain.storeValues();
    for (const auto& [p, file] : records) {
        if (outcome[writeOf[file]] != FileWrite::Failed)
            ++result.written[p];
        else
            result.writeFailures.push_back(files[file].name);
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
