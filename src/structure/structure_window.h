#pragma once
// KOUZOUTAIVQXK, the structure window: its load runs the whole structure build;
// then it shows its text until the user closes it.
#include "structure/stage_text_window.h"
#include "structure/structure_build.h"

namespace tq {

class StructureWindow : public StageTextWindow {
    Q_OBJECT
public:
    // `mainHost` is the main window's: the build writes its Label1 and Text4. The
    // histories are written on up to `threads` threads.
    // Command1 "構造体処理終了" closes the window; the build does not run again.
    StructureWindow(fs::path appDir, StageHost& mainHost, ProgramLauncher& launcher, unsigned threads,
                    QWidget* parent = nullptr);

    static QString caption();
    // The load: runs the build once, through the stage runner. Call before showing the
    // window. A build the runner refused or stopped gives a result that is not ok.
    const StructureBuildResult& Form_Load();
    const StructureBuildResult& result() const { return result_; }
    // The build did not start: another stage held the folder, or the weekly download
    // has not run (Text4 says so).
    bool refused() const { return StageTextWindow::refused() || result_.refused; }

private:
    ProgramLauncher& launcher_;
    unsigned threads_;
    StructureBuildResult result_;
};


} // namespace tq
