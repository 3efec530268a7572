#include "structure/day_before_fix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include "structure/factor_fields.h"
#include "structure/id_list.h"
#include "structure/week_files.h"
#include "common/app_files.h"
#include "common/keys.h"
#include "common/text_numbers.h"
#include "common/work_pool.h"
#include "common/record_file.h"
#include "common/text_files.h"
#include "jvlink/jv_records.h"

namespace tq {


namespace {

const RecordLayout& se() { return deliveredLayout(JvKind::SE); }
const RecordLayout& ra() { return deliveredLayout(JvKind::RA); }
const RecordLayout& hr() { return deliveredLayout(JvKind::HR); }

void put(std::string& record, const Field& f, std::string_view bytes) {
    record.replace(f.pos - 1, f.width, fitRecord(bytes, f.width));
}


} // namespace

void fixLatestEntry(std::string& last, const std::string* previous) {
    // The fields it changes, found once.
    struct Fields {
        const Field &jockeyCode, &jockeyCodeBefore, &jockeyName, &jockeyNameBefore, &weight, &weightBefore, &timeDiff,
            &bodyWeight;
    };
    static const Fields f{se().field("jockey_code"),    se().field("jockey_code_before"),
                          se().field("jockey_name"),    se().field("jockey_name_before"),
                          se().field("weight_carried"), se().field("weight_carried_before"),
                          se().field("time_diff"),      se().field("body_weight")};
    // Restore an announced change: jockey (code and short name) and carried weight.
    if (leadingDigitsValue(RecordLayout::cut(last, f.jockeyCodeBefore)) != 0) {
        put(last, f.jockeyCode, RecordLayout::cut(last, f.jockeyCodeBefore));
        put(last, f.jockeyName, RecordLayout::cut(last, f.jockeyNameBefore));
    }
    if (leadingDigitsValue(RecordLayout::cut(last, f.weightBefore)) != 0)
        put(last, f.weight, RecordLayout::cut(last, f.weightBefore));
    put(last, f.timeDiff, "0000");
    // The previous run's body weight as it stands, blanks included; 440 for a first run.
    put(last, f.bodyWeight, previous ? std::string(RecordLayout::cut(*previous, f.bodyWeight)) : std::string("440"));
}

namespace {

// A history whose last record the fix changes: the record's place and its bytes before
// and after, or, for a history that does not hold whole records, its bytes whole.
struct EntryFix {
    fs::path file;
    std::uintmax_t at = 0;
    std::string before, after;
    bool whole = false;
};

// The fix of one history, read as far as it needs: its last two records, or the whole
// file when it does not hold whole records (it is then cut or padded to its count).
// Nothing when there is no history or no record; throws FileReadError when it is there
// but cannot be read. The history is not kept open: in a process with several threads,
// every growth of the table of open files waits for the whole system to pass a quiet
// point (about ten milliseconds), which costs more than opening it again to write it.
std::optional<EntryFix> readEntryFix(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw FileReadError(file);
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const auto size = regular ? static_cast<std::uintmax_t>(st.st_size) : 0;
    const std::size_t h = recordCount(size, kLenSE);
    if (!regular || size != h * kLenSE) {
        ::close(fd);
        auto bytes = readFile(file);
        if (!bytes) return std::nullopt;
        RecordSet history(*bytes, kLenSE);
        const std::size_t n = history.count();
        if (n == 0) return std::nullopt;
        std::string last(history.record(n));
        std::string previous = n >= 2 ? std::string(history.record(n - 1)) : std::string();
        fixLatestEntry(last, n >= 2 ? &previous : nullptr);
        std::string after = *bytes;
        after.resize(n * kLenSE, ' ');
        after.replace((n - 1) * kLenSE, kLenSE, last);
        return EntryFix{file, 0, std::move(*bytes), std::move(after), true};
    }
    if (h == 0) {
        ::close(fd);
        return std::nullopt;
    }
    const std::size_t tail = (h >= 2 ? 2 : 1) * kLenSE;
    std::string bytes(tail, ' ');
    std::size_t got = 0;
    while (got < tail) {
        const ssize_t n = ::pread(fd, bytes.data() + got, tail - got, static_cast<off_t>(size - tail + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got < tail) {
        ::close(fd);
        throw FileReadError(file);
    }
    ioCounters().bytesRead += tail;
    EntryFix fix{file, size - kLenSE, bytes.substr(tail - kLenSE), {}, false};
    fix.after = fix.before;
    const std::string previous = h >= 2 ? bytes.substr(0, kLenSE) : std::string();
    fixLatestEntry(fix.after, h >= 2 ? &previous : nullptr);
    ::close(fd);
    return fix;
}

// Writes a fix: the last record patched in place, or, when that cannot be done, the
// whole history replaced through a temporary file.
[[nodiscard]] bool writeEntryFix(const EntryFix& f) {
    if (f.whole) return writeFileAtomic(f.file, f.after);
    if (patchFileInPlace(f.file, f.at, f.after, f.before)) return true;
    std::optional<std::string> bytes = readFile(f.file);
    if (!bytes || bytes->size() != f.at + f.before.size()) return false;
    bytes->replace(f.at, f.after.size(), f.after);
    return writeFileAtomic(f.file, *bytes);
}

} // namespace

namespace {

// The fix of the listed horses' histories, in two halves: the histories read (all of
// them, before any is written), then the changed ones written back.
class EntryFixes {
public:
    EntryFixes(const fs::path& appDir, const std::vector<std::string>& horseIds) {
        files_.reserve(horseIds.size());
        for (const std::string& id : horseIds) {
            if (isHorseId(id))
                files_.push_back(historyFile(appDir, id));
            else
                ++result_.skippedIds;
        }
        fixes_.resize(files_.size());
        found_.resize(files_.size(), kNone);
    }

    // The histories to read, as items of a pool run: item i reads the i-th history. What
    // an item throws (FileReadError) is thrown by rethrowFirstError.
    std::size_t count() const { return files_.size(); }
    void read(std::size_t i) {
        std::optional<EntryFix> fix = readEntryFix(files_[i]);
        if (!fix) return;  // no history: nothing to fix, and nothing is created
        // Only a fix that changes the history is kept until the writes: a re-run of the
        // week keeps none.
        found_[i] = fix->before == fix->after ? kAsFixed : kToFix;
        if (found_[i] == kToFix) fixes_[i] = std::move(fix);
    }
    // Of the histories that could not be read, the first listed is the one reported, as
    // when they are read in turn. `errors` are the pool run's, from item `first` on.
    static void rethrowFirstError(const std::vector<std::exception_ptr>& errors, std::size_t first = 0) {
        for (std::size_t i = first; i < errors.size(); ++i)
            if (errors[i]) std::rethrow_exception(errors[i]);
    }

    // Writes back the histories whose last record changes, on the pool: the record is
    // patched in place, so that the rest of the history is not written again.
    EntryFixResult write(unsigned threads) {
        std::vector<EntryFix> changed;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            if (found_[i] == kAsFixed) ++result_.fixed;
            if (found_[i] == kToFix) changed.push_back(std::move(*fixes_[i]));
        }
        fixes_.clear();
        std::vector<char> ok(changed.size(), 0);
        runOnThreads(changed.size(), threads, [&](std::size_t i) { ok[i] = writeEntryFix(changed[i]) ? 1 : 0; });
        for (std::size_t i = 0; i < changed.size(); ++i) {
            if (ok[i])
                ++result_.fixed;
            else
                result_.unwritten.push_back(std::move(changed[i].file));
        }
        return result_;
    }

private:
    // What the read found of each history.
    enum Found : char { kNone, kAsFixed, kToFix };
    std::vector<fs::path> files_;
    std::vector<Found> found_;
    std::vector<std::optional<EntryFix>> fixes_;  // those to write
    EntryFixResult result_;
};

} // namespace

EntryFixResult FixEntriesDayBefore(const fs::path& appDir, const std::vector<std::string>& horseIds, unsigned threads) {
    // Every history is read before the first is written back: one that cannot be read
    // (FileReadError) stops the fix with no history changed. Only the last two records
    // of a history are read: the fix changes the last one after the one before it. The
    // histories are read side by side on the pool.
    EntryFixes fixes(appDir, horseIds);
    EntryFixes::rethrowFirstError(runOnThreads(fixes.count(), threads, [&](std::size_t i) { fixes.read(i); }));
    return fixes.write(threads);
}

namespace {

bool resultsModeOf(std::string_view races, std::size_t n) {
    return RecordLayout::cut(races.substr((n - 1) * kLenRA, kLenRA), ra().field("data_kind")) == "7";
}

// The race keys of the payouts, in payout-file order.
std::vector<std::string> payoutKeysOf(const fs::path& appDir) {
    RecordSet payouts = RecordSet::load(appFile(appDir, kPayoutFile), kLenHR);
    std::vector<std::string> keys;
    keys.reserve(payouts.count());
    for (std::size_t i = 1; i <= payouts.count(); ++i) keys.push_back(recordRaceKey(hr(), payouts.record(i)));
    return keys;
}

// The races the fix changes: in the results mode those with payouts, otherwise those
// of data kind "1".
class RaceFix {
public:
    RaceFix(bool resultsMode, const std::vector<std::string>& payoutKeys)
        : resultsMode_(resultsMode), keys_(payoutKeys.begin(), payoutKeys.end()) {}

    // The race record `rec` as the fix leaves it, in `out`; false when the fix leaves it
    // as it is.
    bool fix(std::string_view rec, std::string& out) const {
        const bool fix = resultsMode_ ? keys_.count(recordRaceKey(ra(), rec)) > 0
                                      : RecordLayout::cut(rec, dataKind_) == "1";
        if (!fix) return false;
        out.assign(rec);
        for (const Field* f : conditions_) put(out, *f, "1");
        return out != rec;
    }

private:
    bool resultsMode_;
    std::unordered_set<std::string> keys_;
    // Found once: a compare of the sorted race file looks at every record.
    const Field& dataKind_ = ra().field("data_kind");
    const Field* conditions_[3] = {&ra().field("weather"), &ra().field("turf_going"), &ra().field("dirt_going")};
};

// Fixes the weather and going of the races to fix among the whole records of `races`,
// in place; `progress` is told each record done. Returns the records changed.
std::size_t fixRaceRecords(std::string& races, bool resultsMode, const std::vector<std::string>& payoutKeys,
                           const std::function<void(std::size_t done, std::size_t of)>& progress) {
    const RaceFix raceFix(resultsMode, payoutKeys);
    const std::size_t n = races.size() / kLenRA;
    std::size_t fixed = 0;
    std::string record;
    for (std::size_t i = 1; i <= n; ++i) {
        const std::string_view rec = std::string_view(races).substr((i - 1) * kLenRA, kLenRA);
        if (raceFix.fix(rec, record)) {
            races.replace((i - 1) * kLenRA, kLenRA, record);
            ++fixed;
        }
        if (progress) progress(i, n);
    }
    return fixed;
}

// The race fix on `races`, the bytes of RATHISWEEKNNEW.dat as read, fixed in place.
RaceFixResult fixRaceConditions(const fs::path& appDir, std::string races, StageHost& host) {
    RaceFixResult result;
    const fs::path raceFile = appFile(appDir, kSortedRaceFile);
    const std::size_t n = recordCount(races.size(), kLenRA);
    if (n == 0) {
        result.failure = "RATHISWEEKNNEW.datにレースがありません。";
        return result;
    }
    // The records as read, the last one padded or cut to its length: the file changes
    // when that changes its size or a record is fixed.
    const bool resized = races.size() != n * kLenRA;
    std::string& after = races;
    after.resize(n * kLenRA, ' ');
    result.resultsMode = resultsModeOf(after, n);

    std::vector<std::string> payoutKeys;
    if (result.resultsMode) {
        payoutKeys = payoutKeysOf(appDir);
        std::string list;
        for (const std::string& key : payoutKeys) list += ItemLine().text(key).str();
        const fs::path listFile = appFile(appDir, kRaceKeyList);
        std::optional<std::string> current;  // an output: unreadable, it is simply rewritten
        try {
            current = readFile(listFile);
        } catch (const FileReadError&) {
        }
        if (current != list && !writeFileAtomic(listFile, list)) {
            result.failure = "RACETHISWEEKN.datを書き込めません。";
            return result;
        }
    }

    long shown = -1;
    host.progress("ProgressBar1", 0, 100);
    result.fixed = fixRaceRecords(after, result.resultsMode, payoutKeys, [&](std::size_t i, std::size_t of) {
        const long value = static_cast<long>(i * 100 / of);
        if (value != shown) host.progress("ProgressBar1", shown = value, 100);
    });
    if ((resized || result.fixed > 0) && !writeFileAtomic(raceFile, after)) {
        result.failure = "RATHISWEEKNNEW.datを書き込めません。";
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

std::optional<std::string> dayBeforeFixedRaces(const fs::path& appDir, std::string_view races) {
    const std::size_t n = races.size() / kLenRA;
    if (n == 0 || races.size() != n * kLenRA) return std::nullopt;
    std::string fixed(races);
    const bool resultsMode = resultsModeOf(fixed, n);
    std::vector<std::string> payoutKeys;
    if (resultsMode) {
        try {
            payoutKeys = payoutKeysOf(appDir);
        } catch (const FileReadError&) {
            return std::nullopt;
        }
    }
    if (fixRaceRecords(fixed, resultsMode, payoutKeys, {}) == 0) return std::nullopt;
    return fixed;
}

bool sortedRaceFileHolds(const fs::path& appDir, std::string_view races) {
    const fs::path file = appFile(appDir, kSortedRaceFile);
    const std::size_t n = races.size() / kLenRA;
    if (n == 0 || races.size() != n * kLenRA) return fileHolds(file, races);
    // The file is read once, a whole number of records at a time, and compared with
    // `races` until a record differs; from there on with the records as the fix leaves
    // them, which the records before must then be too. The fix is only looked up (the
    // payouts read) when a record differs: a file that holds `races` needs none.
    std::optional<RaceFix> raceFix;  // once a record differs from `races`
    std::string fixed;
    return fileMatches(file, races.size(), kLenRA, [&](std::size_t at, std::string_view onDisk) {
        if (!raceFix && onDisk == races.substr(at, onDisk.size())) return true;
        for (std::size_t r = 0; r < onDisk.size(); r += kLenRA) {
            const std::string_view rec = races.substr(at + r, kLenRA);
            const std::string_view diskRec = onDisk.substr(r, kLenRA);
            if (!raceFix) {
                if (diskRec == rec) continue;
                try {
                    const bool resultsMode = resultsModeOf(races, n);
                    raceFix.emplace(resultsMode, resultsMode ? payoutKeysOf(appDir) : std::vector<std::string>());
                } catch (const FileReadError&) {
                    return false;
                }
                for (std::size_t before = 0; before < at + r; before += kLenRA)
                    if (raceFix->fix(races.substr(before, kLenRA), fixed)) return false;
            }
            if (raceFix->fix(rec, fixed) ? diskRec != fixed : diskRec != rec) return false;
        }
        return true;
    });
}

RaceFixResult FixRaceConditionsDayBefore(const fs::path& appDir, StageHost& host) {
    return fixRaceConditions(appDir, readFile(appFile(appDir, kSortedRaceFile)).value_or(std::string()), host);
}

bool RunDayBeforeFix(const fs::path& appDir, StageHost& host, unsigned threads) {
    host.progress("ProgressBar1", 0, 100);
    // Temporary files that a run killed while it wrote left beside the histories and the race files.
    removeStrayTemporaries(appFile(appDir, kHistoryFolder));
    removeStrayTemporaries(appDir, {std::string(kSortedRaceFile), std::string(kRaceKeyList)});
    const std::string redo = "先に②　構造・中止処理を行って下さい。";
    try {
        auto horseIds = readIdList(appFile(appDir, kHorseIdList));
        if (!horseIds) {
            host.status("Text1", "前日固定できません。KETTONUMTHISWEEKN.datがありません。" + redo);
            return false;
        }
        // The listed horses' histories are the structure build's: without their folder
        // there is nothing to fix them in.
        if (std::error_code ec; !horseIds->empty() && !fs::exists(appFile(appDir, kHistoryFolder), ec)) {
            host.status("Text1", "前日固定できません。" + std::string(kHistoryFolder) + "がありません。" + redo);
            return false;
        }
        // The sorted race file is read on the pool beside the histories (item 0, the
        // histories after it); the checks and reads fail in the order of the steps: the
        // race file, its records, the payouts, then the histories.
        EntryFixes fixes(appDir, *horseIds);
        std::optional<std::string> raceBytes;
        const std::vector<std::exception_ptr> errors = runOnThreads(1 + fixes.count(), threads, [&](std::size_t i) {
            if (i == 0)
                raceBytes = readFile(appFile(appDir, kSortedRaceFile));
            else
                fixes.read(i - 1);
        });
        if (errors[0]) std::rethrow_exception(errors[0]);
        std::string races = std::move(raceBytes).value_or(std::string());
        if (recordCount(races.size(), kLenRA) == 0) {
            host.status("Text1", "前日固定できません。RATHISWEEKNNEW.datにレースがありません。" + redo);
            return false;
        }
        // The race fix reads the payouts after the histories are written: they must open.
        checkReadable(appFile(appDir, kPayoutFile));
        if (historyFolderBlocked(appDir)) {
            host.status("Text1", "前日固定に失敗しました。" + historyFolderUnreadableText());
            return false;
        }
        EntryFixes::rethrowFirstError(errors, 1);
        EntryFixResult entries = fixes.write(threads);
        RaceFixResult raceFix = fixRaceConditions(appDir, std::move(races), host);
        if (!entries.unwritten.empty() || !raceFix.ok) {
            std::vector<std::string> unwritten;
            for (const fs::path& file : entries.unwritten) unwritten.push_back(appFileText(appDir, file));
            std::string text = "前日固定に失敗しました。";
            if (!unwritten.empty()) text += horseFilesText("固定できなかった馬", unwritten);
            if (!raceFix.ok) text += raceFix.failure;
            host.status("Text1", text);
            for (const std::string& file : unwritten) host.detail("固定できなかった馬: " + file);
            return false;
        }
        std::string report;
        if (entries.skippedIds > 0)
            report = "血統登録番号が10桁の数字でない馬 " + std::to_string(entries.skippedIds) + " 頭は固定しませんでした。";
        host.status("Text1", endTextWithReport("前日固定終了", report));
        return true;
    } catch (const FileReadError& e) {
        host.status("Text1", "前日固定に失敗しました。" + fileReadFailedText(appDir, e.file()));
        return false;
    }
}

} // namespace tq
