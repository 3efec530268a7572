// torqave-stage --app DIR STAGE: runs one stage of the week on an application folder,
// printing what the windows would show. JV-Link is the stand-in that serves the store
// folder named in DIR's settings.ini; downloads wait for it by polling every 10 ms.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/console_host.h"
#include "app/stages.h"

namespace {
void usage() {
    std::fprintf(stderr, "usage: torqave-stage --app DIR STAGE\nstages:\n");
    for (const auto& s : tq::allStages())
        std::fprintf(stderr, "  %-16s %s\n", s.name.c_str(), s.description.c_str());
}
} // namespace

int main(int argc, char** argv) {
    std::string app, stage;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--app") == 0 && i + 1 < argc) {
            app = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage();
            return 0;
        } else if (stage.empty()) {
            stage = argv[i];
        } else {
            usage();
            return 2;
        }
    }
    if (stage.empty()) {
        usage();
        return 2;
    }
    const tq::StageEntry* entry = tq::findStage(stage);
    if (!entry) {
        std::fprintf(stderr, "torqave-stage: no stage named %s\n", stage.c_str());
        usage();
        return 2;
    }
    tq::fs::path appDir = app.empty() ? tq::GetAppPath() : tq::fs::absolute(app);
    std::error_code ec;
    if (!tq::fs::is_directory(appDir, ec)) {
        std::fprintf(stderr, "torqave-stage: %s is not a folder\n", appDir.c_str());
        return 2;
    }
    tq::ConsoleStageHost host;
    tq::StageContext ctx{appDir, tq::Settings::load(appDir), host};
    bool ok = false;
    try {
        ok = entry->run(ctx);
    } catch (const std::exception& e) {
        host.message(std::string("stage failed: ") + e.what());
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}
