#pragma once
// The main window as the window tests open it: over a test folder, ending nothing,
// starting no program, with every stage window connected to its button.
#include <chrono>
#include <memory>

#include "app/main_window.h"
#include "common/program_launcher.h"

namespace tq::test {

inline std::unique_ptr<MainWindow> connectedMainWindow(const fs::path& appDir) {
    MainWindow::Services services;
    services.endProgram = [] {};
    services.now = [] { return std::chrono::system_clock::now(); };
    services.launcher = std::make_shared<NoProgramLauncher>();
    auto main = std::make_unique<MainWindow>(appDir, services);
    connectStageWindows(*main);
    return main;
}

} // namespace tq::test
