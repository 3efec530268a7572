// The steps that complete the expanded records after the expanded-structure build, on
// button ⑤ of the expanded-structure window and in the "expand" stage.
#include "structure/expanded_stage.h"
#include "structure/factor_calculation.h"

namespace tq {

std::vector<ExpandedStep> stepsAfterExpandedBuild() {
    return {
        {"因子計算",
         [](const fs::path& appDir, const std::vector<std::string>& horseIds, StageHost& host) -> ExpandedStepResult {
             const FactorCalculationResult result = CalculateExpandedFactors(appDir, horseIds, host);
             if (!result.completed) return {false, factorCalculationFailureText(result)};
             return {true, factorCalculationNotes(result)};
         }},
    };
}

} // namespace tq
