#include "structure/expanded_stage.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "structure/expanded_build.h"
#include "structure/id_list.h"
#include "structure/week_files.h"
#include "structure/weights_package.h"
#include "common/keys.h"
#include "common/record_file.h"
#include "common/settings.h"
#include "common/work_pool.h"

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

} // namespace

ExtractResult ExtractThisWeek(const fs::path& master, std::size_t length, const std::vector<std::string>& ids,
                              const fs::path& extract) {
    ExtractResult result;
    std::unordered_map<std::string, std::size_t> listed;  // id -> times listed
    for (const auto& id : ids) ++listed[id];
    const RecordSet records = RecordSet::load(master, length);
    // The extract is written whole: no record of an earlier, longer extract survives.
    RecordFileWriter out(extract, length);
    for (std::size_t i = 1; i <= records.count(); ++i) {
        std::string_view rec = records.record(i);
        auto it = listed.find(std::string(rec.substr(0, 10)));
        if (it == listed.end()) continue;
        for (std::size_t k = 0; k < it->second; ++k) out.add(rec);
    }
    result.records = out.count();
    result.ok = out.commit();
    return result;
}

namespace {

// Whether a horse's built file holds the bytes its expanded file already holds: then
// that file is not rewritten. A file that cannot be read counts as different.
bool sameBytes(const fs::path& built, const fs::path& current) {
    std::error_code ec;
    const auto size = fs::file_size(current, ec);
    if (ec || size != fs::file_size(built, ec) || ec) return false;
    try {
        return readFile(built) == readFile(current);
    } catch (const FileReadError&) {
        return false;
    }
}

} // namespace

std::string expandedRefusalText() {
    return "計算できません。KETTONUMTHISWEEKN.datがないか読めません。先に②　構造・中止処理を行って下さい。";
}

namespace {

// The stage's work; an input that cannot be read throws FileReadError.
bool runExpanded(const fs::path& appDir, StageHost& host, const std::vector<ExpandedStep>& after,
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

    // The build folder starts empty: what an interrupted run left there is not used.
    const fs::path buildFolder = appFile(appDir, kExpandedBuildFolder);
    std::error_code ec;
    fs::remove_all(buildFolder, ec);
    if (!ensureFolder(buildFolder) || !ensureFolder(appFile(appDir, kExpandedFolder))) {
        host.status("Text3", "計算で失敗がありました。拡大構造体のフォルダを作れません。");
        return false;
    }

    if (!ExtractThisWeek(appFile(appDir, package::kDamListMaster), kLenBreedingFactor, dams,
                         appFile(appDir, package::kDamListThisWeek))
             .ok)
        failures.push_back("HAHAUMATHISWEEK.datを書き込めません。");
    if (!ExtractThisWeek(appFile(appDir, package::kHorseMaster), kLenHorseFactor, listed,
                         appFile(appDir, package::kHorseMasterThisWeek))
             .ok)
        failures.push_back("KYOSOBATHISWEEK.datを書き込めません。");

    host.progress("ProgressBar3", 0, 100);
    std::size_t failedHorses = 0;
    try {
        const unsigned threads = threadsOfSetting(Settings::load(appDir).threads);
        failedHorses = BuildExpandedStructure(appDir, horses, host, buildFolder, threads).failed.size();
    } catch (const FileReadError&) {
        throw;
    } catch (const std::exception&) {
        failures.push_back("拡大構造体を展開できません。");
    }

    std::string notes;  // what the steps that ran through have to add
    bool stepThrew = false;  // then no one knows which files it completed: none is moved
    for (const ExpandedStep& step : after) {
        ExpandedStepResult result(false);
        try {
            result = step.run(appDir, buildFolder, horses, host);
        } catch (const FileReadError&) {
            throw;
        } catch (const std::exception&) {
            result = ExpandedStepResult(false);
            stepThrew = true;
        }
        if (result.ok) notes += result.text;
        else failures.push_back(result.text.empty() ? step.name + "に失敗しました。" : result.text);
    }

    // Every completed file replaces the horse's expanded file.
    std::size_t notMoved = 0;
    for (const std::string& id : stepThrew ? std::vector<std::string>() : horses) {
        const fs::path built = expandedFileIn(appDir, buildFolder, id);
        if (!fileExists(built)) continue;
        if (sameBytes(built, expandedFile(appDir, id))) continue;  // not rewritten; the build folder goes below
        fs::rename(built, expandedFile(appDir, id), ec);
        if (ec) ++notMoved;
    }
    fs::remove_all(buildFolder, ec);
    if (notMoved > 0) failures.push_back("置き換えられなかった拡大構造体 " + std::to_string(notMoved) + "件。");

    const std::string skipped =
        badIds == 0 ? std::string()
                    : "血統登録番号が10桁の数字でない馬 " + std::to_string(badIds) + " 頭は計算しませんでした。";
    if (failedHorses == 0 && failures.empty()) {
        host.status("Text3", endTextWithReport("計算終了" + notes, skipped));
        return true;
    }
    std::string text = "計算で失敗がありました。";
    if (failedHorses > 0) text += "拡大構造体を作成できなかった馬 " + std::to_string(failedHorses) + "頭。";
    for (const auto& f : failures) text += f;
    host.status("Text3", endTextWithReport(text, skipped));
    return false;
}

} // namespace

bool RunExpandedCalculation(const fs::path& appDir, StageHost& host, const std::vector<ExpandedStep>& after) {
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
        return runExpanded(appDir, host, after, *horseList);
    } catch (const FileReadError& e) {
        std::error_code ec;
        fs::remove_all(appFile(appDir, kExpandedBuildFolder), ec);
        host.status("Text3", std::string("計算で失敗がありました。") + e.what());
        return false;
    }
}

} // namespace tq
