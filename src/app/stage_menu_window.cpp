// The stage windows that the main window's buttons open. Each part of the program
// that provides a window adds its line here, for example:
//   window.setStageWindow(StageWindow::Structure, [](MainWindow& w) { ... show a new window ... });
// A window that exists once uses MainWindow::showSingle.
#include "app/main_window.h"
#include "build/expanded_window.h"

namespace tq {

void connectStageWindows(MainWindow& window) {
    window.setStageWindow(StageWindow::Expanded,
                          [](MainWindow& w) { showExpandedStructureWindow(w.appDir(), &w); });
}

} // namespace tq
