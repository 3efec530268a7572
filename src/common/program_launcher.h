#pragma once
// Starting another program of the application folder: the self-extracting archive
// of the factor-weights package. The windows start it through the desktop; the
// console runner does not start programs.
#include "common/app_files.h"
#include "common/files.h"
#include "common/stage_host.h"

namespace tq {

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts a program minimised, without waiting for it. False when it could not be started.
    virtual bool startMinimised(const fs::path& program) = 0;
};

// A launcher that starts nothing (the console runner and tests); it remembers what it was asked.
class NoProgramLauncher : public ProgramLauncher {
public:
    bool startMinimised(const fs::path& program) override {
        asked.push_back(program);
        return false;
    }
    std::vector<fs::path> asked;
};

// The master file whose presence shows that the factor-weights package is unpacked.
inline constexpr const char* kWeightsMasterFile = package::kHorseMaster.data();

// The factor-weights archive, "NEWSFX.EXE" in the application folder.
fs::path weightsArchive(const fs::path& appDir);

// Starts the factor-weights archive when it is in the application folder. When it is
// missing, or could not be started, a message says so. True when it was started.
bool startWeightsArchive(const fs::path& appDir, StageHost& host, ProgramLauncher& launcher);

} // namespace tq
