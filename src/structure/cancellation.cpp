#include "structure/cancellation.h"

#include <unordered_map>

#include "structure/factor_fields.h"
#include "structure/id_list.h"
#include "structure/structure_build.h"
#include "common/settings.h"
#include "common/work_pool.h"
#include "jvlink/jv_records.h"
#include "jvlink/weekly_download.h"

namespace tq {

namespace {

void append(std::string& out, std::string_view record, std::string_view name) {
    // Race and runner records share these positions.
    factors::appendField(out, record, storedLayout(JvKind::SE).field(name));
}

// Appends records to a flash record file, each as record count + 1. The file is
// rewritten whole through a temporary file, so a write that fails (a full disk) leaves
// it as it was and never with a torn record that would shift every later append; a
// torn record at its end (left by an older program) is cut off first.
bool appendRecords(const fs::path& file, std::size_t length, const std::vector<std::string>& records) {
    if (records.empty()) return true;
    std::string bytes;
    try {
        bytes = readFile(file).value_or(std::string());
    } catch (const FileReadError&) {
        return false;
    }
    bytes.resize(bytes.size() / length * length);
    for (const std::string& r : records) bytes += fitRecord(r, length);
    return writeFileAtomic(file, bytes);
}

// Marks the cancelled records of a working copy and rebuilds its sorted file from it.
struct Rebuild {
    bool ok = true;
    std::size_t marked = 0;
    std::string failedFile;
    RecordSet sorted;
};

// `working` is the working copy as read before the flash data was fetched.
Rebuild markAndRebuild(const fs::path& appDir, std::string_view flashName, const RecordSet& workingCopy,
                       std::string_view workingName, std::string_view sortedName, std::size_t length,
                       std::string (*keyOf)(std::string_view)) {
    Rebuild out;
    auto flash = LoadRecordInput(appFile(appDir, flashName), length);
    if (!flash) {
        out.ok = false;
        out.failedFile = flashName;
        return out;
    }
    const RecordSet* working = &workingCopy;
    std::vector<std::string> copy;
    copy.reserve(working->count());
    std::unordered_map<std::string, std::vector<std::size_t>> byKey;
    for (std::size_t i = 1; i <= working->count(); ++i) {
        copy.emplace_back(working->record(i));
        byKey[keyOf(copy.back())].push_back(i - 1);
    }
    // A cancellation replaces every record of its race or runner, whatever its data kind.
    for (std::size_t i = 1; i <= flash->count(); ++i) {
        std::string_view f = flash->record(i);
        if (DataKind(f) != '9') continue;
        auto it = byKey.find(keyOf(f));
        if (it == byKey.end()) continue;
        for (std::size_t pos : it->second) {
            copy[pos] = std::string(f);
            ++out.marked;
        }
    }
    if (out.marked > 0) {
        RecordFileWriter w(appFile(appDir, workingName), length);
        for (const auto& r : copy) w.add(r);
        if (!w.commit()) {
            out.ok = false;
            out.failedFile = workingName;
            return out;
        }
    }
    RecordFileWriter sorted(appFile(appDir, sortedName), length);
    std::string kept;
    for (const auto& r : copy) {
        if (DataKind(r) == '1' || DataKind(r) == '9') continue;
        sorted.add(r);
        kept.append(r);
    }
    if (!sorted.commit()) {
        out.ok = false;
        out.failedFile = sortedName;
        return out;
    }
    out.sorted = RecordSet(std::move(kept), length);
    return out;
}

} // namespace

std::string CancelRaceKey(std::string_view r) {
    std::string k;
    k.reserve(12);
    for (auto name : {"course", "year", "kai", "nichi", "race_number"}) append(k, r, name);
    return k;
}

std::string CancelRunnerKey(std::string_view r) {
    std::string k = CancelRaceKey(r);
    append(k, r, "horse_number");
    return k;
}

std::string RaceDate(std::string_view r) {
    std::string k;
    append(k, r, "year");
    append(k, r, "monthday");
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

FlashFetchResult FetchFlashRaceResults(const fs::path& appDir, JvLink& jv, const std::string& softwareId,
                                       const std::string& date, StageHost& host) {
    FlashFetchResult result;
    const int init = jv.JVInit(softwareId);
    if (init != 0) {
        host.warning(jvInitErrorText(init));
        result.initFailed = true;
        return result;
    }
    jv.OpenRealtime("0B12", date);
    std::vector<std::string> races, runners, payouts;
    std::string buffer(static_cast<std::size_t>(kJvBufferSize), '\0');
    std::string fileName;
    int errors = 0;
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
        case JvKind::RA: races.push_back(CopyRaceRecordToFile(ParseRecordRA(record))); break;
        case JvKind::SE: runners.push_back(CopyRunnerRecordToFile(ParseRecordSE(record))); break;
        case JvKind::HR: payouts.push_back(CopyPayoutRecordToFile(ParseRecordHR(record))); break;
        default: break;
        }
    }
    jv.CloseData();
    result.races = races.size();
    result.runners = runners.size();
    result.payouts = payouts.size();
    if (!appendRecords(appFile(appDir, kFlashRaceFile), kLenRA, races)) result.failedFile = kFlashRaceFile;
    else if (!appendRecords(appFile(appDir, kFlashRunnerFile), kLenSE, runners)) result.failedFile = kFlashRunnerFile;
    else if (!appendRecords(appFile(appDir, kFlashPayoutFile), kLenHR, payouts)) result.failedFile = kFlashPayoutFile;
    return result;
}

CancellationResult ProcessCancellations(const fs::path& appDir, const Settings& settings, JvLink& jv,
                                        StageHost& host) {
    CancellationResult result;
    host.status(kCancellationWindowText, "中止処理中。。");
    auto fail = [&](std::string_view file) {
        result.failedFiles.emplace_back(file);
        host.status(kCancellationWindowText,
                    "中止処理に失敗しました。読み書きできなかったファイル: " + std::string(file));
        return result;
    };

    // Step 1, the race dates. The inputs of every step are read first: one that
    // cannot be read fails the processing before any file is changed.
    auto sortedRaces = LoadRecordInput(appFile(appDir, kSortedRaceFile), kLenRA);
    if (!sortedRaces) return fail(kSortedRaceFile);
    auto raceCopy = LoadRecordInput(appFile(appDir, kRaceWorkingCopy), kLenRA);
    if (!raceCopy) return fail(kRaceWorkingCopy);
    auto runnerCopy = LoadRecordInput(appFile(appDir, kRunnerWorkingCopy), kLenSE);
    if (!runnerCopy) return fail(kRunnerWorkingCopy);
    std::vector<std::string> horseIds;
    try {
        for (std::string_view flashName : {kFlashRaceFile, kFlashRunnerFile, kFlashPayoutFile})
            checkReadable(appFile(appDir, flashName));
        horseIds = readIdList(appFile(appDir, kHorseIdList)).value_or(std::vector<std::string>());
    } catch (const FileReadError& e) {
        return fail(e.file().filename().string());
    }
    result.dates = CancellationRaceDates(*sortedRaces);

    // Step 2, the flash race data of each date, newest first.
    for (const std::string& date : result.dates) {
        FlashFetchResult f = FetchFlashRaceResults(appDir, jv, settings.sidWeeklyOdds, date, host);
        if (!f.failedFile.empty()) return fail(f.failedFile);
    }

    // Steps 3 and 4, races and runners.
    Rebuild races =
        markAndRebuild(appDir, kFlashRaceFile, *raceCopy, kRaceWorkingCopy, kSortedRaceFile, kLenRA, CancelRaceKey);
    if (!races.ok) return fail(races.failedFile);
    result.racesMarked = races.marked;
    result.races = races.sorted.count();
    Rebuild runners =
        markAndRebuild(appDir, kFlashRunnerFile, *runnerCopy, kRunnerWorkingCopy, kSortedRunnerFile, kLenSE,
                       CancelRunnerKey);
    if (!runners.ok) return fail(runners.failedFile);
    result.runnersMarked = runners.marked;
    result.runners = runners.sorted.count();

    // Step 5, the run histories of the listed horses.
    HistoryWriteResult h = RebuildHistories(appDir, horseIds, runners.sorted, host, threadsOfSetting(Settings::load(appDir).threads));
    result.skippedHorseIds = h.skippedIds;
    if (!h.ok) return fail(h.failedFiles.front());

    result.ok = true;
    host.status(kCancellationWindowText,
                "中止処理終了コマンドボタンはソフトを完全に終了する時まではクリックしないで下さい。");
    return result;
}

} // namespace tq
