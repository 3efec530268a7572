#pragma once
// Starts programs of the application folder through the desktop.
#include "common/program_launcher.h"

namespace tq {

class QtProgramLauncher : public ProgramLauncher {
public:
    bool startMinimised(const fs::path& program) override;
};

} // namespace tq
