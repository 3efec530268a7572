#pragma once
// KOUZOUTAIVQXK, the structure window: its load runs the whole structure build;
// then it shows its text until the user closes it.
#include <QWidget>

#include "structure/structure_build.h"

class QPlainTextEdit;
class QPushButton;

namespace tq {

class StructureWindow : public QWidget {
    Q_OBJECT
public:
    // `mainHost` is the main window's: the build writes its Label1 and Text4.
    StructureWindow(fs::path appDir, StageHost& mainHost, ProgramLauncher& launcher, QWidget* parent = nullptr);

    static QString caption();
    // The load: runs the build once, through the stage runner. Call before showing the
    // window. A build the runner refused or stopped gives a result that is not ok.
    const StructureBuildResult& Form_Load();
    const StructureBuildResult& result() const { return result_; }
    // The build did not start: another stage held the folder, or the weekly download
    // has not run (Text4 says so).
    bool refused() const { return refused_ || result_.refused; }
    QString text1() const;

public slots:
    // "構造体処理終了": closes the window; the build does not run again.
    void Command1_Click();

private:
    fs::path appDir_;
    StageHost& mainHost_;
    ProgramLauncher& launcher_;
    QPlainTextEdit* text1_;
    QPushButton* command1_;
    StructureBuildResult result_;
    bool loaded_ = false;
    bool refused_ = false;
};


} // namespace tq
