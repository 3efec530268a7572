#pragma once
// The main window as the window tests open it: over a test folder, ending nothing,
// starting no program, with every stage window connected to its button.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/main_window.h"
#include "common/program_launcher.h"
#include "support/test_support.h"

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

// A test whose files are laid out in `dir` before make() opens the main window over it.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindow& make() {
        main = connectedMainWindow(dir.path());
        return *main;
    }
    void TearDown() override { main.reset(); }

    TempDir dir;
    std::unique_ptr<MainWindow> main;
};

} // namespace tq::test
