#include "structure/expanded_stage.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "structure/expanded_build.h"
#include "structure/id_list.h"
#include "structure/week_files.h"
#include "structure/weights_package.h"
#include "common/keys.h"
#include "common/record_file.h"

namespace tq {

namespace {

// Moves "ProgressBar3" as an id list is taken into the window's horse table, so that
// it is full at 2000 ids and stays full beyond.
void showListProgress(const std::vector<std::string>& ids, StageHost& host) {
    long shown = -1;
    for (std::size_t n = 1; n <= ids.size(); ++n) {
        const long value = static_cast<long>(n >= 2000 ? 100 : n * 100 / 2000);
        if (value != shown) host.progress("ProgressBar3", shown = value, 100);
    }
}

// The records of an extract, in memory: those of `master` whose first 10 bytes are one
// of `ids`, in master order, once for every time the id is listed.
void extractRecords(const fs::path& master, std::size_t length, const std::vector<std::string>& ids,
                    RecordFileWriter& out) {
    std::unordered_map<std::string, std::size_t> listed;  // id -> times listed
    for (const auto& id : ids) ++listed[id];
    const RecordSet records = RecordSet::load(master, length);
    for (std::size_t i = 1; i <= records.count(); ++i) {
        std::string_view rec = records.record(i);
        auto it = listed.find(std::string(rec.substr(0, 10)));
        if (it == listed.end()) continue;
        for (std::size_t k = 0; k < it->second; ++k) out.add(rec);
    }
}

} // namespace

ExtractResult ExtractThisWeek(const fs::path& master, std::size_t length, const std::vector<std::string>& ids,
                              const fs::path& extract) {
    ExtractResult result;
    // The extract is written whole: no record of an earlier, longer extract survives.
    RecordFileWriter out(extract, length);
    extractRecords(master, length, ids, out);
    result.records = out.count();
    result.ok = out.commit();
    return result;
}

std::string expandedRefusalText() {
    return "計算できません。KETTONUMTHISWEEKN.datがないか読めません。先に②　構造・中止処理を行って下さい。";
}

namespace {

// "拡大構造体を作成できなかった馬 N頭（UMAGOTOEXTHISWEEKN\<id>EX.dat、…）。"
std::string unwrittenHorsesText(const std::vector<std::string>& ids) {
    std::vector<std::string> files;
    for (const std::string& id : ids) files.push_back(expandedFileName(id));
    return horseFilesText("拡大構造体を作成できなかった馬", files);
}

// The stage's work; an input that cannot be read throws FileReadError.
bool runExpanded(const fs::path& appDir, StageHost& host, unsigned threads, const std::vector<ExpandedStep>& after,
                 const std::vector<std::string>& listed) {
    std::vector<std::string> failures;  // UTF-8 texts of what failed

    // A missing dam list reads as empty.
    const std::vector<std::string> dams = readIdList(appFile(appDir, kDamIdList)).value_or(std::vector<std::string>());
    showListProgress(dams, host);
    showListProgress(listed, host);
    std::vector<std::string> horses;  // the listed ids that are horse ids, in list order
    std::size_t badIds = 0;
    for (const std::string& id : listed) {
        if (isHorseId(id)) horses.push_back(id);
        else ++badIds;
    }

    if (historyFolderBlocked(appDir)) {
        host.status("Text3", "計算で失敗がありました。" + historyFolderUnreadableText());
        return false;
    }
    if (!ensureFolder(appFile(appDir, kExpandedFolder))) {
        host.status("Text3", "計算で失敗がありました。拡大構造体のフォルダ " + std::string(kExpandedFolder) + " を作れません。");
        return false;
    }
    // Temporary files that a run killed part-way left beside the expanded files and the extracts.
    const fs::path damExtract = appFile(appDir, package::kDamListThisWeek);
    const fs::path horseExtract = appFile(appDir, package::kHorseMasterThisWeek);
    removeStrayTemporaries(appFile(appDir, kExpandedFolder));
    removeStrayTemporaries(horseExtract.parent_path(),
                           {damExtract.filename().string(), horseExtract.filename().string()});

    // This week's extracts are built in memory and written only once every input is read
    // (the build's, just before its first file): an input that cannot be read, or an
    // extract that cannot be written, leaves every extract and expanded file as it was.
    RecordFileWriter damRecords(damExtract, kLenBreedingFactor);
    extractRecords(appFile(appDir, package::kDamListMaster), kLenBreedingFactor, dams, damRecords);
    RecordFileWriter horseRecords(horseExtract, kLenHorseFactor);
    extractRecords(appFile(appDir, package::kHorseMaster), kLenHorseFactor, listed, horseRecords);
    const ThisWeekExtracts extracts{horseRecords.file().buffer(), damRecords.file().buffer()};
    bool extractsWritten = false;
    auto writeExtracts = [&] {
        if (const std::optional<fs::path> failed = AtomicFile::commitTogether({&damRecords.file(), &horseRecords.file()})) {
            failures.push_back(appFileText(appDir, *failed) + "を書き込めません。");
            return false;
        }
        return extractsWritten = true;
    };

    // Every step readies itself for the week, while the build reads its inputs; one that
    // cannot leaves every horse as it was.
    std::vector<ExpandedStepRun> runs(after.size());
    bool started = true;
    std::vector<std::string> startFailures;
    auto startSteps = [&] {
        for (std::size_t s = 0; s < after.size(); ++s) {
            try {
                runs[s] = after[s].start(appDir, horses, extracts, host, threads);
            } catch (const FileReadError&) {
                throw;
            } catch (const std::exception&) {
                started = false;
                runs[s] = {};
                startFailures.push_back(after[s].name + "に失敗しました。");
            }
        }
        return started;
    };
    std::mutex threwLock;
    std::vector<bool> threw(after.size(), false);  // a step's work on a horse threw
    auto complete = [&](std::size_t h, std::string& records) {
        for (std::size_t s = 0; s < runs.size(); ++s) {
            if (!runs[s].horse) continue;
            try {
                if (!runs[s].horse(h, records)) return false;
            } catch (const FileReadError&) {
                throw;
            } catch (const std::exception&) {
                std::lock_guard lock(threwLock);
                threw[s] = true;
                return false;
            }
        }
        return true;
    };

    host.progress("ProgressBar3", 0, 100);
    std::vector<std::string> failedHorses;  // ids, in list order
    try {
        failedHorses = BuildExpandedStructure(appDir, horses, host, {}, threads, complete, writeExtracts, startSteps)
                           .failed;
    } catch (const FileReadError&) {
        throw;
    } catch (const std::exception&) {
        failures.push_back("拡大構造体を展開できません。");
    }
    failures.insert(failures.begin(), startFailures.begin(), startFailures.end());

    std::string notes;  // what the steps that ran through have to add
    for (std::size_t s = 0; extractsWritten && s < after.size(); ++s) {
        ExpandedStepResult result(true);
        try {
            if (runs[s].finish) result = runs[s].finish();
        } catch (const FileReadError&) {
            throw;
        } catch (const std::exception&) {
            result = ExpandedStepResult(false);
        }
        if (threw[s] && result.ok) result = ExpandedStepResult(false);
        if (result.ok) notes += result.text;
        else failures.push_back(result.text.empty() ? after[s].name + "に失敗しました。" : result.text);
    }

    const std::string skipped =
        badIds == 0 ? std::string()
                    : "血統登録番号が10桁の数字でない馬 " + std::to_string(badIds) + " 頭は計算しませんでした。";
    if (failedHorses.empty() && failures.empty()) {
        // The records' bar moves only while one thread calculates: full at the end either way.
        host.progress("ProgressBar4", 100, 100);
        host.status("Text3", endTextWithReport("計算終了" + notes, skipped));
        return true;
    }
    std::string text = "計算で失敗がありました。";
    if (!failedHorses.empty()) text += unwrittenHorsesText(failedHorses);
    for (const auto& f : failures) text += f;
    host.status("Text3", endTextWithReport(text, skipped));
    return false;
}

} // namespace

bool RunExpandedCalculation(const fs::path& appDir, StageHost& host, unsigned threads,
                            const std::vector<ExpandedStep>& after) {
    // Without this week's horse list (the structure build makes it) there is nothing
    // to expand: the stage says so and changes no file.
    std::optional<std::vector<std::string>> horseList;
    try {
        horseList = readIdList(appFile(appDir, kHorseIdList));
    } catch (const FileReadError&) {
    }
    if (!horseList) {
        host.status("Text3", expandedRefusalText());
        return false;
    }

    host.status("Text3", "計算を開始しました。標準で約10分かります。。。。。。");
    host.progress("ProgressBar3", 0, 100);
    host.progress("ProgressBar4", 0, 100);
    try {
        return runExpanded(appDir, host, threads, after, *horseList);
    } catch (const FileReadError& e) {
        host.status("Text3", "計算で失敗がありました。" + fileReadFailedText(appDir, e.file()));
        return false;
    }
}

} // namespace tq
