#pragma once
// The main window as the window tests open it: over a test folder, ending nothing,
// starting no program, with its dialogs (and its JV-Links, when given) those of the test
// and every stage window connected to its button.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>

#include "app/main_window.h"
#include "common/program_launcher.h"
#include "support/recorded_dialogs.h"
#include "support/test_support.h"

namespace tq::test {

inline std::unique_ptr<MainWindow> connectedMainWindow(const fs::path& appDir, Dialogs dialogs,
                                                       WindowJvLinkFactory makeJvLink = {}) {
    MainWindow::Services services;
    services.endProgram = [] {};
    services.now = [] { return std::chrono::system_clock::now(); };
    services.launcher = std::make_shared<NoProgramLauncher>();
    services.dialogs = std::move(dialogs);
    services.makeJvLink = std::move(makeJvLink);
    auto main = std::make_unique<MainWindow>(appDir, services);
    connectStageWindows(*main);
    return main;
}

// A test whose files are laid out in `dir` before make() opens the main window over it,
// its dialogs recorded in `dialogs`.
class MainWindowTest : public ::testing::Test {
protected:
    MainWindow& make() {
        main = connectedMainWindow(dir.path(), dialogs.dialogs());
        return *main;
    }
    void TearDown() override { main.reset(); }

    TempDir dir;
    RecordedDialogs dialogs;
    std::unique_ptr<MainWindow> main;
};

} // namespace tq::test
