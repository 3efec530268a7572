#include "flash/flash_updates.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "common/record_file.h"
#include "common/text_files.h"
#include "common/text_numbers.h"
#include "jvlink/jv_records.h"
#include "jvlink/odds_set.h"
#include "jvlink/weekly_download.h"
#include "predict/race_runner_record.h"
#include "structure/cancellation.h"
#include "structure/week_files.h"

namespace tq {

namespace {

// An odds file a fetch writes: the kind it keeps and the lines read for it.
struct OddsOutput {
    JvKind kind;
    std::string_view file;
    std::string lines;
};

// Requests the "0B30" odds of the last 97 records of `races`, newest first, keeping
// the records of the outputs' kinds in their lines; writes no file. Only a read that
// returns a record is examined. A store file that is there but cannot be read throws
// FileReadError (the data closed first).
void fetchRaceOdds(const RecordSet& races, JvLink& jv, const std::string& softwareId, StageHost& host,
                   std::vector<OddsOutput>& outputs, FlashOddsResult& result) {
    const RecordLayout& ra = storedLayout(JvKind::RA);
    const std::size_t n = races.count();
    const std::size_t last = n > kFlashOddsRaces ? n - kFlashOddsRaces + 1 : 1;
    std::string buffer(static_cast<std::size_t>(kJvBufferSize), '\0');  // each read leaves its record in it
    std::string fileName;
    for (std::size_t i = n; i >= last && i >= 1; --i) {
        const std::string_view record = races.record(i);
        std::string raceId;
        for (const char* name : {"year", "monthday", "course", "kai", "nichi", "race_number"})
            raceId += RecordLayout::cut(record, ra.field(name));
        const int init = jv.JVInit(softwareId);
        if (init != 0) {
            host.message(jvInitErrorText(init));
            ++result.initFailures;
        }
        jv.OpenRealtime("0B30", raceId);
        ++result.races;
        try {
            for (int read = 0; read < kFlashOddsReads; ++read) {
                const int rc = jv.JVRead(buffer, kJvBufferSize, fileName);
                if (rc == kJvReadFileEnd) break;
                if (rc <= 0) continue;
                const std::string_view delivered(buffer.data(),
                                                 std::min(buffer.size(), static_cast<std::size_t>(rc)));
                const JvKind kind = jvKindOf(delivered);
                for (OddsOutput& o : outputs)
                    if (o.kind == kind) {
                        o.lines.append(delivered);
                        ++result.records;
                    }
            }
        } catch (const FileReadError&) {
            jv.CloseData();  // the control stays usable for the next click
            throw;
        }
        jv.CloseData();
        if (i == 1) break;
    }
}

// Files a stage replaces together: each target and its new bytes, named as the
// reports name them.
class FileSet {
public:
    explicit FileSet(fs::path appDir) : appDir_(std::move(appDir)) {}
    // The file's bytes are taken over, not copied.
    void add(std::string name, std::string&& bytes) {
        files_.push_back(std::make_unique<AtomicFile>(appFile(appDir_, name)));
        files_.back()->buffer() = std::move(bytes);
        names_.push_back(std::move(name));
    }
    void add(std::unique_ptr<AtomicFile> file) {
        names_.push_back(file->target().filename().string());
        files_.push_back(std::move(file));
    }
    // Writes every file whole, then swaps them all in; a write that fails replaces
    // none. Returns the name of the file that failed (one of the set, or the set's
    // journal), or "".
    std::string commit() {
        std::vector<AtomicFile*> all;
        for (const auto& f : files_) all.push_back(f.get());
        const std::optional<fs::path> failed = AtomicFile::commitTogether(all);
        if (!failed) return std::string();
        for (std::size_t k = 0; k < all.size(); ++k)
            if (all[k]->target() == *failed) return names_[k];
        return appFileText(appDir_, *failed);
    }

private:
    fs::path appDir_;
    std::vector<std::unique_ptr<AtomicFile>> files_;
    std::vector<std::string> names_;
};

// Copies a source field into entry 0's field of a runner record held in `bytes`.
void patchEntry(std::string& bytes, std::size_t recordStart, RaceRunnerRecord::EntryField target,
                std::string_view value) {
    const Field f = RaceRunnerRecord::entryField(target, 0);
    const std::size_t width = std::min(f.width, value.size());
    bytes.replace(recordStart + f.pos - 1, width, value.substr(0, width));
}

} // namespace

FlashOddsResult FetchFlashOdds(const fs::path& appDir, JvLink& jv, const std::string& softwareId, StageHost& host) {
    host.status(kFlashMenuText, flash_text::kOddsStart);
    host.yield();
    std::vector<OddsOutput> outputs = {{JvKind::O6, kFlashTrifectaOddsFile, {}},
                                       {JvKind::O5, kFlashTrioOddsFile, {}},
                                       {JvKind::O4, kFlashExactaOddsFile, {}},
                                       {JvKind::O2, kFlashQuinellaOddsFile, {}}};
    FlashOddsResult result;
    try {
        const RecordSet races = RecordSet::load(appFile(appDir, kSortedRaceFile), kLenRA);
        // Run before the structure build there is no race to request: the files the
        // last fetch left stay as they are.
        if (races.empty()) {
            result.refusal = flash_text::kOddsRefusal;
            host.status(kFlashMenuText, result.refusal);
            return result;
        }
        // Temporary files that a fetch killed while it wrote left beside its files.
        std::vector<std::string> names;
        for (const OddsOutput& o : outputs) names.emplace_back(o.file);
        removeStrayTemporaries(appDir, names);
        fetchRaceOdds(races, jv, softwareId, host, outputs, result);
        // The fetch has ended: the four files are replaced by its records together.
        FileSet files(appDir);
        for (OddsOutput& o : outputs) files.add(std::string(o.file), std::move(o.lines));
        if (std::string failed = files.commit(); !failed.empty()) result.failedFiles.push_back(std::move(failed));
    } catch (const FileReadError& e) {
        result.unreadable = fileReadFailedText(appDir, e.file());
    }
    std::string end = flash_text::kOddsEnd;
    if (result.records == 0) end = end + "　" + flash_text::kNoFlashOdds;
    host.status(kFlashMenuText,
                result.ok() ? end : endTextWithReport(flash_text::kOddsFailed, flashOddsReportText(appDir, result)));
    return result;
}

FlashOddsResult FetchFlashWinOdds(const fs::path& appDir, JvLink& jv, const std::string& softwareId, StageHost& host,
                                  std::string& winOdds) {
    std::vector<OddsOutput> outputs = {{JvKind::O1, kFlashWinOddsFile, {}}};
    const RecordSet races = RecordSet::load(appFile(appDir, kRaceFile), kLenRA);
    FlashOddsResult result;
    fetchRaceOdds(races, jv, softwareId, host, outputs, result);
    winOdds = std::move(outputs.front().lines);
    return result;
}

FlashPatchResult PatchRaceFilesFromFlash(const fs::path& appDir, std::string_view runnerFile,
                                         std::string_view winOdds, std::vector<std::string>& newBytes) {
    using EF = RaceRunnerRecord::EntryField;
    FlashPatchResult result;
    const RecordLayout& se = storedLayout(JvKind::SE);
    const RecordLayout& o1 = deliveredLayout(JvKind::O1);
    const RecordSet runners(std::string(runnerFile), kLenSE);

    // The flash records of each race, in file order: the runner pass, then the O1 pass.
    struct RacePatch {
        std::vector<std::string_view> runners;
        std::vector<std::string_view> winLines;
    };
    std::map<std::string, RacePatch> races;
    for (std::size_t i = 1; i <= runners.count(); ++i)
        races[recordRaceKey(se, runners.record(i))].runners.push_back(runners.record(i));
    for (std::string_view line : splitLines(winOdds))
        if (!line.empty()) races[recordRaceKey(o1, line)].winLines.push_back(line);

    const std::size_t length = RaceRunnerRecord::kLength;
    const std::size_t winEntries = o1.groupCount("win");
    for (const auto& [key, patch] : races) {
        // Every O1 entry with a horse number, and every runner record, that names no record.
        auto skipAll = [&] {
            result.skipped += patch.runners.size();
            for (std::string_view line : patch.winLines)
                for (std::size_t j = 0; j < winEntries; ++j)
                    if (horseNumberValue(RecordLayout::cut(line, o1.element("win", j, "horse"))) != 0) ++result.skipped;
        };
        const std::optional<std::string> name = raceRunnerFileName(key);
        // A race file that is there but cannot be read (a folder in its place) throws.
        std::optional<std::string> bytes;
        if (name) bytes = readFile(appFile(appDir, *name));
        if (!bytes) {
            skipAll();
            continue;
        }
        const std::string before = *bytes;
        std::string& file = *bytes;
        const std::size_t count = recordCount(file.size(), length);
        // The start of horse h's record, when the file holds it whole.
        auto recordStart = [&](int h) -> std::optional<std::size_t> {
            if (h < 1 || static_cast<std::size_t>(h) > count) return std::nullopt;
            const std::size_t start = static_cast<std::size_t>(h - 1) * length;
            if (start + length > file.size()) return std::nullopt;
            return start;
        };
        for (std::string_view r : patch.runners) {
            const auto start = recordStart(horseNumberValue(se.cut(r, "horse_number")));
            if (!start) {
                ++result.skipped;
                continue;
            }
            patchEntry(file, *start, EF::Order, se.cut(r, "order"));
            patchEntry(file, *start, EF::WinPopularity, se.cut(r, "win_popularity"));
            patchEntry(file, *start, EF::WinOdds, se.cut(r, "win_odds"));
            patchEntry(file, *start, EF::Time, se.cut(r, "time"));
            patchEntry(file, *start, EF::Last3F, se.cut(r, "last3f"));
            ++result.runners;
        }
        for (std::string_view line : patch.winLines)
            for (std::size_t j = 0; j < winEntries; ++j) {
                const int h = horseNumberValue(RecordLayout::cut(line, o1.element("win", j, "horse")));
                if (h == 0) continue;
                const auto start = recordStart(h);
                if (!start) {
                    ++result.skipped;
                    continue;
                }
                patchEntry(file, *start, EF::WinPopularity, RecordLayout::cut(line, o1.element("win", j, "popularity")));
                patchEntry(file, *start, EF::WinOdds, RecordLayout::cut(line, o1.element("win", j, "odds")));
                ++result.winEntries;
            }
        if (file == before) continue;
        result.files.push_back(*name);
        newBytes.push_back(std::move(file));
    }
    return result;
}

bool FlashResultsLoad::ok() const {
    return !stopped && refusal.empty() && unreadable.empty() && winOdds.ok() && initFailedDates.empty() &&
           readFailedDates.empty() && failedFiles.empty();
}

bool FlashResultsLoad::fetchedNothing() const {
    return winOdds.records == 0 && races == 0 && runners == 0 && payouts == 0;
}

namespace {

// Whether a race file holds no race record: it is not there, or too short for one. One
// that is there but is no plain file holds some as far as this goes: reading it fails
// and says so.
bool holdsNoRace(const fs::path& file) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) return true;
    if (ec || !fs::is_regular_file(status)) return false;
    const std::uintmax_t size = fs::file_size(file, ec);
    return !ec && recordCount(size, kLenRA) == 0;
}

} // namespace

FlashResultsLoad LoadFlashResults(const fs::path& appDir, const Settings& settings, JvLink& jv, StageHost& host) {
    FlashResultsLoad load;
    // Run before this week's races were downloaded, there is no race to fetch for: no
    // file is touched.
    if (holdsNoRace(appFile(appDir, kRaceFile)) && holdsNoRace(appFile(appDir, kSortedRaceFile))) {
        load.refusal = flash_text::kResultsRefusal;
        return load;
    }
    // Temporary files that a load killed while it wrote left beside its files: the win
    // odds, the flash record files and the race files it patches.
    removeStrayTemporaries(appDir, {std::string(kFlashWinOddsFile), std::string(kFlashRaceFile),
                                    std::string(kFlashRunnerFile), std::string(kFlashPayoutFile)});
    removeStrayTemporaries(appFile(appDir, kRaceFolder));
    const std::string& softwareId = settings.sidFlashResults;
    try {
        // The race files are patched in their folder: something else in its place fails
        // the load, naming it. (Before ⑥ there is no such folder yet, and nothing to patch.)
        if (const fs::path races = appFile(appDir, kRaceFolder); folderBlocked(races)) throw FileReadError(races);
        // Every fetch is made and every input read before any file is written: a store
        // file or an input that cannot be read fails the load with no file changed, so
        // running it again appends the flash records once.
        std::string winOdds;
        load.winOdds = FetchFlashWinOdds(appDir, jv, softwareId, host, winOdds);

        const RecordSet sorted = RecordSet::load(appFile(appDir, kSortedRaceFile), kLenRA);
        load.dates = CancellationRaceDates(sorted);
        FlashRecords fetched;
        for (const std::string& date : load.dates) {
            const FlashFetchResult f = FetchFlashRaceResults(jv, softwareId, date, host, fetched);
            load.races += f.races;
            load.runners += f.runners;
            load.payouts += f.payouts;
            if (f.initFailed) load.initFailedDates.push_back(date);
            if (f.readFailed) load.readFailedDates.push_back(date);
        }
        FlashRecordFiles flash(appDir);
        flash.append(fetched);
        std::vector<std::string> raceFiles;
        load.patch = PatchRaceFilesFromFlash(appDir, flash.runners(), winOdds, raceFiles);

        // Then every file at once: the win odds, the patched race files and, last, the
        // appended flash record files. A write that fails replaces none of them.
        FileSet files(appDir);
        files.add(std::string(kFlashWinOddsFile), std::move(winOdds));
        for (std::size_t k = 0; k < raceFiles.size(); ++k)
            files.add(load.patch.files[k], std::move(raceFiles[k]));
        for (std::unique_ptr<AtomicFile>& f : flash.changedFiles()) files.add(std::move(f));
        if (std::string failed = files.commit(); !failed.empty()) load.failedFiles.push_back(std::move(failed));
    } catch (const FileReadError& e) {
        load.unreadable = fileReadFailedText(appDir, e.file());
    }
    return load;
}

std::string flashOddsReportText(const fs::path& appDir, const FlashOddsResult& result) {
    std::vector<std::string> lines;
    if (!result.unreadable.empty()) lines.push_back(result.unreadable);
    if (result.initFailures > 0)
        lines.push_back("JVInitエラーのレース: " + std::to_string(result.initFailures) + " / " +
                        std::to_string(result.races));
    for (const std::string& f : result.failedFiles) lines.push_back(fileWriteFailedText(appDir, f));
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
    return text;
}

std::string flashResultsReportText(const fs::path& appDir, const FlashResultsLoad& load) {
    std::vector<std::string> lines;
    if (const std::string odds = flashOddsReportText(appDir, load.winOdds); !odds.empty()) lines.push_back(odds);
    auto dates = [](const std::vector<std::string>& ds) {
        std::string t;
        for (const std::string& d : ds) t += (t.empty() ? "" : " ") + d;
        return t;
    };
    if (!load.initFailedDates.empty()) lines.push_back("JVInitエラーで取得しなかった日付: " + dates(load.initFailedDates));
    if (!load.readFailedDates.empty()) lines.push_back("読み込みを打ち切った日付: " + dates(load.readFailedDates));
    for (const std::string& f : load.failedFiles) lines.push_back(fileWriteFailedText(appDir, f));
    if (!load.unreadable.empty()) lines.push_back(load.unreadable);
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
    return text;
}

bool runFlashResultsButton(const fs::path& appDir, StageHost& host,
                           const std::function<std::optional<FlashResultsLoad>()>& load) {
    host.status(kFlashMenuText, flash_text::kResultsStart);
    host.yield();
    const std::optional<FlashResultsLoad> r = load();
    if (r && !r->refusal.empty()) {
        host.status(kFlashMenuText, r->refusal);
        return false;
    }
    const bool ok = !r || r->ok();
    std::string end = flash_text::kResultsEnd;
    if (r && r->fetchedNothing()) end = end + "　" + flash_text::kNoFlashResults;
    host.status(kFlashMenuText,
                ok ? end : endTextWithReport(flash_text::kResultsFailed, flashResultsReportText(appDir, *r)));
    return ok;
}

GridModel flashMenuModel(std::string_view text1) {
    GridModel g("TQVP2RIALTIME", 5, 1);
    g.setText(0, 0, flash_text::kMenuCaption);
    g.setText(1, 0, flash_text::kSettingsButton);
    g.setText(2, 0, flash_text::kOddsButton);
    g.setText(3, 0, flash_text::kResultsButton);
    g.setText(4, 0, text1);
    return g;
}

GridModel flashResultsModel() {
    GridModel g("TQVHRRIALTIME", 3, 1);
    g.setText(0, 0, flash_text::kResultsCaption);
    g.setText(1, 0, flash_text::kResultsLabel);
    g.setText(2, 0, flash_text::kResultsCloseButton);
    return g;
}

} // namespace tq
