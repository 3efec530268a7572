// The steps that complete the expanded records after the expanded-structure build, on
// button ⑤ of the expanded-structure window and in the "expand" stage.
#include "structure/expanded_stage.h"
#include "structure/factor_calculation.h"
#include "structure/week_files.h"
#include "common/keys.h"
#include "common/settings.h"
#include "common/work_pool.h"

namespace tq {

std::vector<ExpandedStep> stepsAfterExpandedBuild() {
    return {
        {"因子計算",
         [](const fs::path& appDir, const fs::path& folder, const std::vector<std::string>& horseIds,
            StageHost& host) -> ExpandedStepResult {
             const FactorCalculationResult result =
                 CalculateExpandedFactors(appDir, horseIds, host, FactorTableReading::OncePerRun, folder,
                                          threadsOfSetting(Settings::load(appDir).threads));
             // A horse that was not calculated keeps its last calculated file.
             for (const std::string& id : result.unfinished)
                 if (isHorseId(id)) deleteIfExists(expandedFileIn(appDir, folder, id));
             if (!result.completed || !result.skippedHorses.empty())
                 return {false, factorCalculationFailureText(result)};
             return {true, factorCalculationNotes(result)};
         }},
    };
}

} // namespace tq
