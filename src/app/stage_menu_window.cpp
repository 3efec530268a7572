// The stage windows that the main window's buttons open. Each part of the program
// that provides a window adds its line here, for example:
//   window.setStageWindow(StageWindow::Structure, [](MainWindow& w) { ... show a new window ... });
// A window that exists once uses MainWindow::showSingle.
#include <QPushButton>

#include <memory>

#include "app/main_window.h"
#include "build/expanded_stage.h"
#include "build/expanded_window.h"
#include "build/structure_stage_window.h"
#include "predict/prediction_window.h"

namespace tq {

void connectStageWindows(MainWindow& window) {
    // ②: a new structure window, then a new cancellation window when Option1 is chosen.
    auto structure = std::make_shared<StructureStage>(window.appDir(), window.statusHost(), window.jvLink(), &window);
    structure->setButton(window.Command4);
    window.setStageWindow(StageWindow::Structure, [structure](MainWindow& w) {
        structure->Command4_Click(w.ZansaFlag == 0, w.ZansaFlag);
    });
    // ③: a new expanded-structure window (the main window has checked the weights package).
    window.setStageWindow(StageWindow::Expanded, [](MainWindow& w) {
        auto* expanded = new ExpandedStructureWindow(w.appDir(), stepsAfterExpandedBuild(), &w);
        expanded->setAttribute(Qt::WA_DeleteOnClose);
        expanded->show();
    });
    // ⑥: a new prediction window whose load runs the week.
    window.setStageWindow(StageWindow::Prediction, [](MainWindow& w) { Command8_Click(w.appDir(), w.statusHost(), &w); });
}

} // namespace tq
