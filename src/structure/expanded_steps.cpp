// The steps that complete the expanded records after the expanded-structure build, on
// button ⑤ of the expanded-structure window and in the "expand" stage.
#include "structure/expanded_stage.h"

#include <memory>

#include "structure/factor_calculation.h"
#include "structure/week_files.h"
#include "common/keys.h"

namespace tq {

std::vector<ExpandedStep> stepsAfterExpandedBuild() {
    return {
        {"因子計算",
         [](const fs::path& appDir, const std::vector<std::string>& horseIds, const ThisWeekExtracts& extracts,
            StageHost& host, unsigned threads) -> ExpandedStepRun {
             // Records move "ProgressBar4" only when the horses go in order on this thread.
             const bool oneThread = threads <= 1;
             auto run = std::make_shared<FactorCalculationRun>(appDir, horseIds, oneThread ? &host : nullptr,
                                                               extracts.horses, threads);
             return {[run](std::size_t h, std::string& records) { return run->calculate(h, records); },
                     [run]() -> ExpandedStepResult {
                         const FactorCalculationResult result = run->result();
                         if (!result.completed || !result.skippedHorses.empty())
                             return {false, factorCalculationFailureText(result)};
                         return {true, factorCalculationNotes(result)};
                     }};
         }},
    };
}

} // namespace tq
