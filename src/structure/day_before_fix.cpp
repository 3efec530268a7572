#include "structure/day_before_fix.h"

#include <unordered_set>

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

// Writes a whole record file through a temporary file, only when its bytes change.
bool rewriteIfChanged(const fs::path& file, const std::string& before, const std::string& after) {
    if (before == after) return true;
    return writeFileAtomic(file, after);
}

} // namespace

void fixLatestEntry(std::string& last, const std::string* previous) {
    // Restore an announced change: jockey (code and short name) and carried weight.
    if (leadingDigitsValue(RecordLayout::cut(last, se().field("jockey_code_before"))) != 0) {
        put(last, se().field("jockey_code"), RecordLayout::cut(last, se().field("jockey_code_before")));
        put(last, se().field("jockey_name"), RecordLayout::cut(last, se().field("jockey_name_before")));
    }
    if (leadingDigitsValue(RecordLayout::cut(last, se().field("weight_carried_before"))) != 0)
        put(last, se().field("weight_carried"), RecordLayout::cut(last, se().field("weight_carried_before")));
    put(last, se().field("time_diff"), "0000");
    // The previous run's body weight as it stands, blanks included; 440 for a first run.
    put(last, se().field("body_weight"),
        previous ? std::string(RecordLayout::cut(*previous, se().field("body_weight"))) : std::string("440"));
}

EntryFixResult FixEntriesDayBefore(const fs::path& appDir, const std::vector<std::string>& horseIds, unsigned threads) {
    EntryFixResult result;
    // Every history is read before the first is written back: one that cannot be read
    // (FileReadError) stops the fix with no history changed.
    struct Fix {
        fs::path file;
        std::string before, after;
    };
    std::vector<Fix> fixes;
    for (const std::string& id : horseIds) {
        if (!isHorseId(id)) {
            ++result.skippedIds;
            continue;
        }
        const fs::path file = historyFile(appDir, id);
        auto bytes = readFile(file);
        if (!bytes) continue;  // no history: nothing to fix, and nothing is created
        RecordSet history(*bytes, kLenSE);
        const std::size_t h = history.count();
        if (h == 0) continue;
        std::string last(history.record(h));
        std::string previous = h >= 2 ? std::string(history.record(h - 1)) : std::string();
        fixLatestEntry(last, h >= 2 ? &previous : nullptr);
        std::string after = *bytes;
        after.resize(h * kLenSE, ' ');
        after.replace((h - 1) * kLenSE, kLenSE, last);
        fixes.push_back({file, std::move(*bytes), std::move(after)});
    }
    // The histories whose bytes change are written, on the pool.
    std::vector<FileToWrite> changed;
    for (Fix& f : fixes) {
        if (f.before == f.after)
            ++result.fixed;
        else
            changed.push_back({std::move(f.file), std::move(f.after)});
    }
    for (FileWrite w : writeFilesOnThreads(changed, threads, false)) {
        if (w == FileWrite::Failed)
            ++result.failed;
        else
            ++result.fixed;
    }
    return result;
}

namespace {

// The race fix on `before`, the bytes of RATHISWEEKNNEW.dat as read.
RaceFixResult fixRaceConditions(const fs::path& appDir, const std::string& before, StageHost& host) {
    RaceFixResult result;
    const fs::path raceFile = appFile(appDir, kSortedRaceFile);
    RecordSet races(before, kLenRA);
    const std::size_t n = races.count();
    if (n == 0) {
        result.failure = "RATHISWEEKNNEW.datにレースがありません。";
        return result;
    }
    result.resultsMode = RecordLayout::cut(races.record(n), ra().field("data_kind")) == "7";

    std::unordered_set<std::string> payoutKeys;
    if (result.resultsMode) {
        RecordSet payouts = RecordSet::load(appFile(appDir, kPayoutFile), kLenHR);
        std::string list;
        for (std::size_t i = 1; i <= payouts.count(); ++i) {
            std::string key = recordRaceKey(hr(), payouts.record(i));
            list += ItemLine().text(key).str();
            payoutKeys.insert(std::move(key));
        }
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

    std::string after = before;
    after.resize(n * kLenRA, ' ');
    long shown = -1;
    host.progress("ProgressBar1", 0, 100);
    for (std::size_t i = 1; i <= n; ++i) {
        std::string_view rec = races.record(i);
        const bool fix = result.resultsMode ? payoutKeys.count(recordRaceKey(ra(), rec)) > 0
                                            : RecordLayout::cut(rec, ra().field("data_kind")) == "1";
        if (fix) {
            std::string fixed(rec);
            for (const char* name : {"weather", "turf_going", "dirt_going"}) put(fixed, ra().field(name), "1");
            if (fixed != rec) {
                after.replace((i - 1) * kLenRA, kLenRA, fixed);
                ++result.fixed;
            }
        }
        long value = static_cast<long>(i * 100 / n);
        if (value != shown) host.progress("ProgressBar1", shown = value, 100);
    }
    if (!rewriteIfChanged(raceFile, before, after)) {
        result.failure = "RATHISWEEKNNEW.datを書き込めません。";
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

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
        const std::string races = readFile(appFile(appDir, kSortedRaceFile)).value_or(std::string());
        if (RecordSet(races, kLenRA).empty()) {
            host.status("Text1", "前日固定できません。RATHISWEEKNNEW.datにレースがありません。" + redo);
            return false;
        }
        // The race fix reads the payouts after the histories are written: they must open.
        checkReadable(appFile(appDir, kPayoutFile));
        EntryFixResult entries = FixEntriesDayBefore(appDir, *horseIds, threads);
        RaceFixResult raceFix = fixRaceConditions(appDir, races, host);
        if (entries.failed > 0 || !raceFix.ok) {
            std::string text = "前日固定に失敗しました。";
            if (entries.failed > 0) text += "固定できなかった馬 " + std::to_string(entries.failed) + "頭。";
            if (!raceFix.ok) text += raceFix.failure;
            host.status("Text1", text);
            return false;
        }
        std::string report;
        if (entries.skippedIds > 0)
            report = "血統登録番号が10桁の数字でない馬 " + std::to_string(entries.skippedIds) + " 頭は固定しませんでした。";
        host.status("Text1", endTextWithReport("前日固定終了", report));
        return true;
    } catch (const FileReadError& e) {
        host.status("Text1", std::string("前日固定に失敗しました。") + e.what());
        return false;
    }
}

} // namespace tq
