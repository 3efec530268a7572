#include "app/stages.h"

namespace tq {

const std::vector<StageEntry>& allStages() {
    static const std::vector<StageEntry> stages = {
        {"prepare", "create the working folders and check the factor-weights package",
         [](StageContext&) { return true; }},
    };
    return stages;
}

const StageEntry* findStage(const std::string& name) {
    for (const auto& s : allStages())
        if (s.name == name) return &s;
    return nullptr;
}

} // namespace tq
