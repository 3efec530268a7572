/*
 * Starts the factor-weights self-extracting archive from the application folder through a
 * ProgramLauncher, and reports through the host why it did not start.
 */
#include "common/program_launcher.h"

#include "common/app_files.h"

namespace tq {

fs::path weightsArchive(const fs::path& appDir) { return appFile(appDir, kWeightsArchive); }

bool startWeightsArchive(const fs::path& appDir, StageHost& host, ProgramLauncher& launcher) {
    const fs::path archive = weightsArchive(appDir);
    // The archive's presence is checked first, so a missing archive gets its own message apart
    // from a failed start.
    if (!fileExists(archive)) {
        host.message(appPathText(appDir) + " に NEWSFX.EXE が見つかりません。予想因子ウエイトの自己解凍EXEをこのフォルダに置いて下さい。");
        return false;
    }
    if (!launcher.startMinimised(archive)) {
        host.message(appPathText(appDir) + " の NEWSFX.EXE を起動できませんでした。");
        return false;
    }
    return true;
}

} // namespace tq
