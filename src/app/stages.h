#pragma once
// The engine stages of the week, by name: what torqave-stage, the benchmark and the
// end-to-end test run, through the same code as the windows.
#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/settings.h"
#include "common/stage_host.h"
#include "jvlink/jvlink.h"

namespace tq {

struct StageContext {
    fs::path appDir;
    Settings settings;
    StageHost& host;
    // The JV-Link of the stages that fetch data; none when the runner has none.
    JvLink* jv = nullptr;
};

struct StageEntry {
    std::string name;
    std::string description;
    // Runs the stage; true when it ran to its end.
    std::function<bool(StageContext&)> run;
};

// Every stage, in the order of the week.
const std::vector<StageEntry>& allStages();
const StageEntry* findStage(const std::string& name);

} // namespace tq
