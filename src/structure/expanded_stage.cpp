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

std::string expandedRefusalText() {
    return "計算できません。KETTONUMTHISWEEKN.datがないか読めません。先に②　構造・中止処理を行って下さい。";
}

bool RunExpandedCalculation(const fs::path& appDir, StageHost& host, const std::vector<ExpandedStep>& after) {
    // Without this week's horse list (the structure build makes it) there is nothing
    // to expand: the stage says so and changes no file.
    const std::optional<std::vector<std::string>> horseList = readIdList(appFile(appDir, kHorseIdList));
    if (!horseList) {
        host.status("Text3", expandedRefusalText());
        return false;
    }
    const std::vector<std::string>& horses = *horseList;

    host.status("Text3", "計算を開始しました。標準で約10分かります。。。。。。");
    host.progress("ProgressBar3", 0, 100);
    host.progress("ProgressBar4", 0, 100);
    std::vector<std::string> failures;  // UTF-8 texts of what failed

    // A missing dam list reads as empty.
    const std::vector<std::string> dams = readIdList(appFile(appDir, kDamIdList)).value_or(std::vector<std::string>());
    showListProgress(dams, host);
    if (!ExtractThisWeek(appFile(appDir, package::kDamListMaster), kLenBreedingFactor, dams,
                         appFile(appDir, package::kDamListThisWeek))
             .ok)
        failures.push_back("HAHAUMATHISWEEK.datを書き込めません。");

    showListProgress(horses, host);
    ensureFolder(appFile(appDir, kExpandedFolder));
    std::vector<bool> failed(horses.size(), false);  // per list entry
    for (std::size_t j = 0; j < horses.size(); ++j) {
        if (!isHorseId(horses[j]) ||
            !writeFileAtomic(expandedFile(appDir, horses[j]), std::string_view()))
            failed[j] = true;
    }
    if (!ExtractThisWeek(appFile(appDir, package::kHorseMaster), kLenHorseFactor, horses,
                         appFile(appDir, package::kHorseMasterThisWeek))
             .ok)
        failures.push_back("KYOSOBATHISWEEK.datを書き込めません。");

    host.progress("ProgressBar3", 0, 100);
    try {
        ExpandedBuildResult build = BuildExpandedStructure(appDir, horses, host);
        const std::unordered_set<std::string> buildFailed(build.failed.begin(), build.failed.end());
        for (std::size_t j = 0; j < horses.size(); ++j)
            if (buildFailed.count(horses[j])) failed[j] = true;
    } catch (const std::exception&) {
        failures.push_back("拡大構造体を展開できません。");
    }
    const auto failedHorses = std::count(failed.begin(), failed.end(), true);

    std::string notes;  // what the steps that ran through have to add
    for (const ExpandedStep& step : after) {
        ExpandedStepResult result(false);
        try {
            result = step.run(appDir, horses, host);
        } catch (const std::exception&) {
            result = ExpandedStepResult(false);
        }
        if (result.ok) notes += result.text;
        else failures.push_back(result.text.empty() ? step.name + "に失敗しました。" : result.text);
    }

    if (failedHorses == 0 && failures.empty()) {
        host.status("Text3", "計算終了" + notes);
        return true;
    }
    std::string text = "計算で失敗がありました。";
    if (failedHorses > 0) text += "拡大構造体を作成できなかった馬 " + std::to_string(failedHorses) + "頭。";
    for (const auto& f : failures) text += f;
    host.status("Text3", text);
    return false;
}

} // namespace tq
