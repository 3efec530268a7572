#include "structure/cancellation.h"

#include <functional>
#include <optional>
#include <unordered_map>

#include "structure/day_before_fix.h"
#include "structure/factor_fields.h"
#include "structure/id_list.h"
#include "structure/structure_build.h"
#include "common/settings.h"
#include "jvlink/jv_records.h"
#include "jvlink/weekly_download.h"

namespace tq {

namespace {

// The fields of the keys, found once. Race and runner records share their positions.
struct KeyFields {
    const Field *course, *year, *kai, *nichi, *race, *horseNumber, *monthday;
};

const KeyFields& keyFields() {
    static const KeyFields f = [] {
        const RecordLayout& se = storedLayout(JvKind::SE);
        return KeyFields{&se.field("course"), &se.field("year"),        &se.field("kai"),     &se.field("nichi"),
                         &se.field("race_number"), &se.field("horse_number"), &se.field("monthday")};
    }();
    return f;
}

void append(std::string& out, std::string_view record, const Field* f) { factors::appendField(out, record, *f); }

// The cancellation record of each key, the later one of a key winning.
using Cancellations = std::unordered_map<std::string, std::string_view>;

// Of whole records of `length` bytes one after another.
void addCancellations(Cancellations& into, std::string_view records, std::size_t length,
                      std::string (*keyOf)(std::string_view)) {
    for (std::size_t at = 0; at + length <= records.size(); at += length) {
        const std::string_view r = records.substr(at, length);
        if (DataKind(r) == '9') into[keyOf(r)] = r;
    }
}

// Marks the cancelled records of a working copy and rebuilds its sorted file from it.
struct Rebuild {
    bool ok = true;
    std::size_t marked = 0;
    std::string failedFile;
    RecordSet sorted;
};

// `flashBytes` is the flash record file as the run leaves it, `working` the working
// copy as read before the flash data was fetched. `writeSorted` writes the sorted file.
Rebuild markAndRebuild(const fs::path& appDir, std::string_view flashBytes, const RecordSet& workingCopy,
                       std::string_view workingName, std::string_view sortedName, std::size_t length,
                       std::string (*keyOf)(std::string_view),
                       const std::function<bool(std::string_view)>& writeSorted) {
    Rebuild out;
    // A cancellation replaces every record of its race or runner, whatever its data kind,
    // so that the race or runner leaves the sorted file whole. The cancellations are the
    // flash data's and the week's own: a race called off before the dates the flash data
    // is fetched for has its "9" record in the working copy only, and without the mark
    // its card would stay in the sorted file as a race still waiting for its result.
    // The flash record, the newer, wins over the week's own.
    const std::string marked =
        MarkCancelledRecords(workingCopy, RecordSet(std::string(flashBytes), length), keyOf, out.marked);
    if (out.marked > 0) {
        if (!writeFileIfChanged(appFile(appDir, workingName), marked)) {
            out.ok = false;
            out.failedFile = workingName;
            return out;
        }
    }
    std::string kept = WithoutCancelledRecords(marked, length);
    if (!writeSorted(kept)) {
        out.ok = false;
        out.failedFile = sortedName;
        return out;
    }
    out.sorted = RecordSet(std::move(kept), length);
    return out;
}

} // namespace

std::string MarkCancelledRecords(const RecordSet& records, const RecordSet& flash,
                                 std::string (*keyOf)(std::string_view), std::size_t& marked) {
    Cancellations cancelledBy;
    addCancellations(cancelledBy, records.bytes(), records.length(), keyOf);
    addCancellations(cancelledBy, flash.bytes(), flash.length(), keyOf);
    std::string out;
    out.reserve(records.count() * records.length());
    marked = 0;
    for (std::size_t i = 1; i <= records.count(); ++i) {
        const std::string_view r = records.record(i);
        const auto it = cancelledBy.empty() ? cancelledBy.end() : cancelledBy.find(keyOf(r));
        if (it == cancelledBy.end()) {
            out.append(r);
        } else {
            out.append(it->second);
            ++marked;
        }
    }
    return out;
}

bool IsMarkedCopyOf(std::string_view copy, const RecordSet& records, std::string (*keyOf)(std::string_view)) {
    const std::size_t length = records.length();
    if (copy.size() != records.bytes().size() || length == 0) return false;
    Cancellations cancelledBy;
    addCancellations(cancelledBy, records.bytes(), length, keyOf);
    addCancellations(cancelledBy, copy, length, keyOf);
    for (std::size_t i = 1; i <= records.count(); ++i) {
        const std::string_view r = records.record(i);
        const auto it = cancelledBy.empty() ? cancelledBy.end() : cancelledBy.find(keyOf(r));
        if (copy.substr((i - 1) * length, length) != (it == cancelledBy.end() ? r : it->second)) return false;
    }
    return true;
}

std::string WithoutCancelledRecords(std::string_view markedCopy, std::size_t length) {
    std::string kept;
    kept.reserve(markedCopy.size());
    for (std::size_t at = 0; at + length <= markedCopy.size(); at += length) {
        const std::string_view r = markedCopy.substr(at, length);
        if (DataKind(r) == '1' || DataKind(r) == '9') continue;
        kept.append(r);
    }
    return kept;
}

std::string CancelRaceKey(std::string_view r) {
    std::string k;
    k.reserve(12);
    const KeyFields& f = keyFields();
    for (const Field* field : {f.course, f.year, f.kai, f.nichi, f.race}) append(k, r, field);
    return k;
}

std::string CancelRunnerKey(std::string_view r) {
    std::string k = CancelRaceKey(r);
    append(k, r, keyFields().horseNumber);
    return k;
}

std::string RaceDate(std::string_view r) {
    std::string k;
    append(k, r, keyFields().year);
    append(k, r, keyFields().monthday);
    return k;
}

std::vector<std::string> CancellationRaceDates(const RecordSet& races) {
    std::vector<std::string> dates;
    const std::size_t n = races.count();
    if (n == 0) return dates;
    dates.push_back(RaceDate(races.record(n)));
    for (std::size_t i = n; i >= 2 && n - i <= 96 && dates.size() < 3; --i) {
        std::string before = RaceDate(races.record(i - 1));
        if (before != RaceDate(races.record(i))) dates.push_back(std::move(before));
    }
    return dates;
}

FlashFetchResult FetchFlashRaceResults(JvLink& jv, const std::string& softwareId, const std::string& date,
                                       StageHost& host, FlashRecords& into) {
    FlashFetchResult result;
    const int init = jv.JVInit(softwareId);
    if (init != 0) {
        host.warning(jvInitErrorText(init));
        result.initFailed = true;
        return result;
    }
    jv.OpenRealtime("0B12", date);
    std::string buffer(static_cast<std::size_t>(kJvBufferSize), '\0');
    std::string fileName;
    int errors = 0;
    try {
        for (;;) {
            const int rc = jv.JVRead(buffer, kJvBufferSize, fileName);
            if (rc == kJvReadEnd || rc == kJvReadRealtimeEnd) break;
            if (rc < 0) {
                if (++errors >= kMaxFlashReadErrors) {
                    host.warning(jvReadErrorText(rc));
                    result.readFailed = true;
                    break;
                }
                continue;
            }
            errors = 0;
            std::string_view record(buffer.data(), std::min(buffer.size(), static_cast<std::size_t>(rc)));
            switch (jvKindOf(record)) {
            case JvKind::RA:
                into.races.push_back(CopyRaceRecordToFile(ParseRecordRA(record)));
                ++result.races;
                break;
            case JvKind::SE:
                into.runners.push_back(CopyRunnerRecordToFile(ParseRecordSE(record)));
                ++result.runners;
                break;
            case JvKind::HR:
                into.payouts.push_back(CopyPayoutRecordToFile(ParseRecordHR(record)));
                ++result.payouts;
                break;
            default: break;
            }
        }
    } catch (const FileReadError&) {
        jv.CloseData();  // the control stays usable for the next request
        throw;
    }
    jv.CloseData();
    return result;
}

FlashRecordFiles::FlashRecordFiles(const fs::path& appDir)
    : appDir_(appDir),
      files_{File{kFlashRaceFile, kLenRA, {}}, File{kFlashRunnerFile, kLenSE, {}},
             File{kFlashPayoutFile, kLenHR, {}}} {
    for (File& f : files_) f.bytes = readFile(appFile(appDir, f.name)).value_or(std::string());
}

void FlashRecordFiles::append(const FlashRecords& records) {
    const std::array<const std::vector<std::string>*, 3> added = {&records.races, &records.runners, &records.payouts};
    for (std::size_t k = 0; k < files_.size(); ++k) {
        File& f = files_[k];
        if (added[k]->empty()) continue;
        if (!f.grown) f.bytes.resize(f.bytes.size() / f.length * f.length);
        for (const std::string& r : *added[k]) f.bytes += fitRecord(r, f.length);
        f.grown = true;
    }
}

std::vector<std::unique_ptr<AtomicFile>> FlashRecordFiles::changedFiles() const {
    std::vector<std::unique_ptr<AtomicFile>> out;
    for (const File& f : files_) {
        if (!f.grown) continue;
        out.push_back(std::make_unique<AtomicFile>(appFile(appDir_, f.name)));
        out.back()->write(f.bytes);
    }
    return out;
}

std::string cancellationRefusalText() {
    return "中止処理できません。" + std::string(kRaceWorkingCopy) + "にレースがありません。先に②　構造・中止処理を行って下さい。";
}

CancellationResult ProcessCancellations(const fs::path& appDir, const Settings& settings, JvLink& jv,
                                        StageHost& host, unsigned threads) {
    CancellationResult result;
    auto raceCopy = LoadRecordInput(appFile(appDir, kRaceWorkingCopy), kLenRA);
    // Run before the structure build, the processing has no race to mark: it says which
    // stage to run first and touches nothing.
    if (raceCopy && raceCopy->empty()) {
        host.status(kCancellationWindowText, cancellationRefusalText());
        return result;
    }
    // Temporary files that a run killed while it wrote left beside the files it writes.
    removeStrayTemporaries(appFile(appDir, kHistoryFolder));
    std::vector<std::string> written;
    for (std::string_view name : {kRaceWorkingCopy, kSortedRaceFile, kRunnerWorkingCopy, kSortedRunnerFile,
                                  kFlashRaceFile, kFlashRunnerFile, kFlashPayoutFile})
        written.emplace_back(name);
    removeStrayTemporaries(appDir, written);

    host.status(kCancellationWindowText, "中止処理中。。");
    auto fail = [&](std::string_view file) {
        result.failedFiles.emplace_back(file);
        host.status(kCancellationWindowText,
                    "中止処理に失敗しました。読み書きできなかったファイル: " + std::string(file));
        return result;
    };

    // Steps 1 and 2, the race dates and the flash race data of each date, newest first.
    // Every input is read and every date fetched before any file is changed: an input
    // or a store file that cannot be read fails the processing with no file changed.
    auto sortedRaces = LoadRecordInput(appFile(appDir, kSortedRaceFile), kLenRA);
    if (!sortedRaces) return fail(kSortedRaceFile);
    if (!raceCopy) return fail(kRaceWorkingCopy);
    auto runnerCopy = LoadRecordInput(appFile(appDir, kRunnerWorkingCopy), kLenSE);
    if (!runnerCopy) return fail(kRunnerWorkingCopy);
    std::vector<std::string> horseIds;
    std::optional<FlashRecordFiles> flash;
    try {
        flash.emplace(appDir);
        horseIds = readIdList(appFile(appDir, kHorseIdList)).value_or(std::vector<std::string>());
    } catch (const FileReadError& e) {
        return fail(appFileText(appDir, e.file()));
    }
    result.dates = CancellationRaceDates(*sortedRaces);
    try {
        FlashRecords fetched;
        for (const std::string& date : result.dates)
            FetchFlashRaceResults(jv, settings.sidWeeklyOdds, date, host, fetched);
        flash->append(fetched);
    } catch (const FileReadError& e) {
        return fail(appFileText(appDir, e.file()));  // a store file: named with its folder
    }

    // Steps 3 and 4, races and runners.
    // The sorted race file is the one the race dates are taken from: it is replaced
    // together with the flash record files, last (below), so that a run that does not
    // get that far leaves the dates of the next run as they were. A sorted race file that
    // holds the rebuilt races as the day-before fix leaves them (what it holds after a
    // first run of the week) is left as it is: the fix would make the same bytes of them
    // again.
    std::unique_ptr<AtomicFile> sortedRaceFile;
    Rebuild races = markAndRebuild(appDir, flash->races(), *raceCopy, kRaceWorkingCopy, kSortedRaceFile, kLenRA,
                                   CancelRaceKey, [&](std::string_view bytes) {
                                       if (sortedRaceFileHolds(appDir, bytes)) return true;
                                       sortedRaceFile = std::make_unique<AtomicFile>(appFile(appDir, kSortedRaceFile));
                                       sortedRaceFile->write(bytes);
                                       return true;
                                   });
    if (!races.ok) return fail(races.failedFile);
    result.racesMarked = races.marked;
    result.races = races.sorted.count();
    Rebuild runners = markAndRebuild(appDir, flash->runners(), *runnerCopy, kRunnerWorkingCopy, kSortedRunnerFile,
                                     kLenSE, CancelRunnerKey, [&](std::string_view bytes) {
                                         return writeFileIfChanged(appFile(appDir, kSortedRunnerFile), bytes);
                                     });
    if (!runners.ok) return fail(runners.failedFile);
    result.runnersMarked = runners.marked;
    result.runners = runners.sorted.count();

    // Step 5, the run histories of the listed horses.
    HistoryWriteResult h = RebuildHistories(appDir, horseIds, runners.sorted, host, threads);
    result.skippedHorseIds = h.skippedIds;
    if (!h.ok) return fail(h.failedFiles.front());

    // Last, the flash records appended, all three files together, and with them the
    // sorted race file. What was written before this depends only on the working copies
    // and the flash data, and the flash data on the race dates, which this run's inputs
    // still give: a run that fails or is killed before the set is in and is run again
    // fetches the same dates and ends as one clean run.
    const std::vector<std::unique_ptr<AtomicFile>> appended = flash->changedFiles();
    std::vector<AtomicFile*> files;
    if (sortedRaceFile) files.push_back(sortedRaceFile.get());
    for (const auto& f : appended) files.push_back(f.get());
    if (const std::optional<fs::path> failed = AtomicFile::commitTogether(files)) return fail(appFileText(appDir, *failed));

    result.ok = true;
    host.status(kCancellationWindowText,
                "中止処理終了コマンドボタンはソフトを完全に終了する時まではクリックしないで下さい。");
    return result;
}

} // namespace tq
