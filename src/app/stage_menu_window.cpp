// The stage windows that the main window's buttons open. Each part of the program
// that provides a window adds its line here, for example:
//   window.setStageWindow(StageWindow::Structure, [](MainWindow& w) { ... show a new window ... });
// A window that exists once uses MainWindow::showSingle.
#include <QPushButton>

#include <memory>

#include "app/main_window.h"
#include "factors/factor_weight_window.h"
#include "flash/flash_menu_window.h"
#include "history/hit_list_window.h"
#include "history/past_results_window.h"
#include "structure/expanded_window.h"
#include "structure/structure_stage_window.h"
#include "week/prediction_window.h"

namespace tq {

void connectStageWindows(MainWindow& window) {
    // ②: a new structure window, then a new cancellation window when Option1 is chosen.
    auto structure = std::make_shared<StructureStage>(window.appDir(), window.statusHost(), window.jvLink(), &window);
    structure->setButton(window.Command4);
    window.setStageWindow(StageWindow::Structure, [structure](MainWindow& w) {
        structure->Command4_Click(w.ZansaFlag == 0, w.ZansaFlag);
    });
    // ⑥: a new prediction window whose load runs the week.
    window.setStageWindow(StageWindow::Prediction, [](MainWindow& w) {
        Command8_Click(w.appDir(), w.statusHost(), w.dialogs(), &w);
    });
    // ③: a new expanded-structure window; its buttons ④ and ⑤ run the day-before fix, and the
    // build with the factor calculation.
    window.setStageWindow(StageWindow::Expanded,
                          [](MainWindow& w) { showExpandedStructureWindow(w.appDir(), w.dialogs(), &w); });
    // 過去予想成績: one past-results window, loaded before it is shown. The loads write
    // files of the folder, so they hold its lock as the stages do.
    window.setStageWindow(StageWindow::PastResults, [](MainWindow& w) {
        w.showSingle(QStringLiteral("KakoSeisekiVQXK"), [&w]() -> QWidget* {
            auto lock = w.runner().holdFolder(w.appDir(), steps::kPastResults, w.statusHost());
            if (!lock) return nullptr;
            auto* past = new PastResultsWindow(w.appDir(), w.statusHost(), &w);
            w.reportHistory(past->Form_Load());
            w.runner().endHold(*lock, past->wroteEveryFile(), w.statusHost());
            return past;
        });
    });
    // 万馬券リスト: one hit list window, loaded before it is shown; the load yields once per date.
    window.setStageWindow(StageWindow::HitList, [](MainWindow& w) {
        w.showSingle(QStringLiteral("TekichuListVQXK"), [&w]() -> QWidget* {
            auto lock = w.runner().holdFolder(w.appDir(), steps::kHitList, w.statusHost());
            if (!lock) return nullptr;
            auto* list = new HitListWindow(w.appDir(), w.statusHost(), &w);
            w.reportHistory(list->Form_Load());
            w.runner().endHold(*lock, list->wroteEveryFile(), w.statusHost());
            return list;
        });
    });
    // Ⅰ: the one flash menu; it does nothing until its buttons are clicked.
    window.setStageWindow(StageWindow::FlashMenu, [](MainWindow& w) {
        w.showSingle(QStringLiteral("TQVP2RIALTIME"),
                     [&w] { return new FlashMenuWindow(w.appDir(), w.dialogs(), w.jvLinkFactory(), &w); });
    });
    // 芝, ダート, 障害予想因子ウエイト: one viewer each, loaded before it is shown.
    for (auto [which, surface] : {std::pair{StageWindow::FactorTurf, Surface::Turf},
                                  std::pair{StageWindow::FactorDirt, Surface::Dirt},
                                  std::pair{StageWindow::FactorHurdle, Surface::Hurdle}})
        window.setStageWindow(which, [surface](MainWindow& w) {
            w.showSingle(QString::fromUtf8(factorWeightViewerVariant(surface).window),
                         [&w, surface] { return makeFactorWeightViewer(w.appDir(), surface, w.statusHost(), &w); });
        });
}

} // namespace tq
