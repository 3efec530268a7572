// torqave-stage --app DIR STAGE: runs one stage of the week on an application folder,
// printing what the windows would show. JV-Link is the stand-in that serves the store
// folder named in DIR's settings.ini; downloads wait for it by polling every 10 ms.
// torqave-stage --app DIR show WINDOW [ARGS]: prints a window's grids and texts
// (status texts of the stages it runs go to standard error).
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/console_host.h"
#include "app/show.h"
#include "app/stages.h"
#include "common/folder_lock.h"
#include "common/process_memory.h"
#include <vector>

namespace {
void usage() {
    std::fprintf(stderr, "usage: torqave-stage --app DIR STAGE\n       torqave-stage --app DIR show WINDOW [ARGS]\nstages:\n");
    for (const auto& s : tq::allStages())
        std::fprintf(stderr, "  %-16s %s\n", s.name.c_str(), s.description.c_str());
    std::fprintf(stderr, "windows (show):\n");
    for (const auto& s : tq::allShows())
        std::fprintf(stderr, "  %-16s %s\n  %-16s   %s\n", s.name.c_str(), s.arguments.c_str(), "",
                     s.description.c_str());
}
// The folder given with --app, absolute and without "." or ".." parts or a last
// separator, as the messages that name it print it.
tq::fs::path folderOf(const std::string& app) {
    tq::fs::path folder = tq::fs::absolute(app).lexically_normal();
    if (folder.filename().empty() && folder.has_relative_path()) folder = folder.parent_path();
    return folder;
}
// The application folder: --app's, else the program's own; nothing when it is not a
// folder, which is said.
std::optional<tq::fs::path> appFolder(const std::optional<std::string>& app) {
    tq::fs::path appDir = app ? folderOf(*app) : tq::GetAppPath();
    std::error_code ec;
    if (!tq::fs::is_directory(appDir, ec)) {
        std::fprintf(stderr, "torqave-stage: %s is not a folder\n", appDir.c_str());
        return std::nullopt;
    }
    return appDir;
}
} // namespace

int main(int argc, char** argv) {
    tq::keepFreedMemoryForReuse();
    std::optional<std::string> app;
    std::string stage;
    std::vector<std::string> showArgs;
    for (int i = 1; i < argc; ++i) {
        if (stage == "show") {
            showArgs.push_back(argv[i]);
        } else if (std::strcmp(argv[i], "--app") == 0 && i + 1 < argc) {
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
    // An empty --app would fall back to the program's own folder unnoticed.
    if (app && app->empty()) {
        std::fprintf(stderr, "torqave-stage: --app needs a folder\n");
        usage();
        return 2;
    }
    if (stage == "show") {
        const tq::ShowEntry* show = showArgs.empty() ? nullptr : tq::findShow(showArgs.front());
        if (!show) {
            if (showArgs.empty()) std::fprintf(stderr, "torqave-stage: show needs a window name\n");
            else std::fprintf(stderr, "torqave-stage: no window named %s\n", showArgs.front().c_str());
            usage();
            return 2;
        }
        const std::optional<tq::fs::path> folder = appFolder(app);
        if (!folder) return 2;
        const tq::fs::path& appDir = *folder;
        tq::ConsoleStageHost host(stderr);
        // A window that runs on the settings does not show with settings.ini unreadable.
        std::optional<tq::Settings> settings = tq::Settings();
        if (show->readsSettings) settings = tq::loadSettingsOrSay(appDir, host);
        if (!settings) return 1;
        tq::StageContext ctx{appDir, std::move(*settings), host};
        showArgs.erase(showArgs.begin());
        int rc = 1;
        try {
            rc = show->run(ctx, showArgs, stdout);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "表示に失敗しました: %s\n", tq::failureText(appDir, e).c_str());
        }
        std::fflush(stdout);
        if (rc == tq::ShowBadArguments) std::fprintf(stderr, "%s\n", tq::showUsageLine(*show).c_str());
        return rc;
    }
    const tq::StageEntry* entry = tq::findStage(stage);
    if (!entry) {
        std::fprintf(stderr, "torqave-stage: no stage named %s\n", stage.c_str());
        usage();
        return 2;
    }
    const std::optional<tq::fs::path> folder = appFolder(app);
    if (!folder) return 2;
    const tq::fs::path& appDir = *folder;
    tq::ConsoleStageHost host;
    // Every stage runs on the settings: with settings.ini unreadable it stops before anything.
    std::optional<tq::Settings> settings = tq::loadSettingsOrSay(appDir, host);
    if (!settings) {
        std::fflush(stdout);
        return 1;
    }
    // One stage at a time on a folder, and none on what a stage stopped halfway left: a
    // refusal is said on standard error.
    std::string refusal;
    std::optional<tq::FolderLock> lock = tq::FolderLock::take(appDir, entry->step, &refusal);
    if (!lock) {
        tq::ConsoleStageHost(stderr).message(refusal);
        std::fflush(stdout);
        return 1;
    }
    tq::StageContext ctx{appDir, std::move(*settings), host};
    bool ok = false;
    try {
        ok = entry->run(ctx);
    } catch (const std::exception& e) {
        host.message("処理に失敗しました: " + tq::failureText(appDir, e));
    }
    // Ran to its end, its mark goes; failed after it changed files, it stays.
    if (!tq::finishOrSay(*lock, ok || ctx.failedOnDataAlone, host)) ok = false;
    std::fflush(stdout);
    return ok ? 0 : 1;
}
