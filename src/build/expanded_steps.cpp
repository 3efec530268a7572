// The steps that complete the expanded records after the expanded-structure build, on
// button ⑤ of the expanded-structure window and in the "expand" stage.
#include "build/expanded_stage.h"

namespace tq {

std::vector<ExpandedStep> stepsAfterExpandedBuild() {
    // The factor calculation (measured speeds, factor codes, category indices, weights
    // and predicted speeds) belongs here, as {"<its name>", <its function>}.
    return {};
}

} // namespace tq
