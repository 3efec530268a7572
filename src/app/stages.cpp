#include "app/stages.h"

#include "build/day_before_fix.h"
#include "build/expanded_stage.h"

namespace tq {

const std::vector<StageEntry>& allStages() {
    static const std::vector<StageEntry> stages = {
        {"prepare", "create the working folders and check the factor-weights package",
         [](StageContext&) { return true; }},
        {"day-before", "④ fix weather, going, body weights and announced changes before race day",
         [](StageContext& c) { return RunDayBeforeFix(c.appDir, c.host); }},
        {"expand", "⑤ this week's package extracts and the expanded per-horse run records",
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
