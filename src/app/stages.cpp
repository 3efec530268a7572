#include "app/stages.h"

#include "build/cancellation.h"
#include "build/day_before_fix.h"
#include "build/expanded_stage.h"
#include "build/structure_build.h"

namespace tq {

const std::vector<StageEntry>& allStages() {
    static const std::vector<StageEntry> stages = {
        {"prepare", "create the working folders and check the factor-weights package",
         [](StageContext&) { return true; }},
        {"structure", "stage ②: sorted race, runner and horse files, horse and dam lists, run histories",
         [](StageContext& c) {
             // No program is started from the console: a missing weights package is only reported.
             return RunStructureBuild(c.appDir, c.host, {}).ok;
         }},
        {"cancel", "stage ② with cancellations: flash race data fetched, cancelled races and runners removed",
         [](StageContext& c) {
             if (!c.jv) {
                 c.host.message("JV-Linkがありません。中止処理を行えません。");
                 return false;
             }
             return ProcessCancellations(c.appDir, c.settings, *c.jv, c.host).ok;
         }},
        {"day-before", "stage ③ button ④: weather, going, body weights and announced changes fixed before race day",
         [](StageContext& c) { return RunDayBeforeFix(c.appDir, c.host); }},
        {"expand", "stage ③ button ⑤: this week's package extracts and the expanded per-horse run records",
         [](StageContext& c) {
             return CheckWeightsPackageForExpansion(c.appDir, c.host) && RunExpandedCalculation(c.appDir, c.host);
         }},
    };
    return stages;
}

const StageEntry* findStage(const std::string& name) {
    for (const auto& s : allStages())
        if (s.name == name) return &s;
    return nullptr;
}

} // namespace tq
