/*
 * Builds the structure window on the shared stage text window; its load runs the structure build
 * once and keeps the result, which refused() and the stage button read after the load.
 */
#include "structure/structure_window.h"

namespace tq {

QString StructureWindow::caption() { return QString::fromUtf8("Ver.2024.8.12A　構造体"); }

StructureWindow::StructureWindow(fs::path appDir, StageHost& mainHost, ProgramLauncher& launcher, unsigned threads,
                                 QWidget* parent)
    : StageTextWindow("KOUZOUTAIVQXK", caption(), QString::fromUtf8("構造体処理終了"), std::move(appDir), mainHost,
                      kStructureWindowText, parent),
      launcher_(launcher), threads_(threads) {}

const StructureBuildResult& StructureWindow::Form_Load() {
    // When loadOnce does not run the lambda, result_ keeps its defaults, so ok stays false.
    loadOnce(steps::kStructure, [&](StageHost& h) {
        result_ = RunStructureBuild(appDir(), h, launcher_, threads_);
        return result_.ok;
    });
    return result_;
}

} // namespace tq
