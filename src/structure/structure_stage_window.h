#pragma once
// The main window's stage button "②　構造・中止処理": a new structure window whose
// load runs the build and, when the cancellation option is chosen, a new
// cancellation window after it. The main window owns one of these and calls
// Command4_Click from its button.
#include <QPointer>

#include <cstdint>

#include "structure/cancellation_window.h"
#include "structure/structure_window.h"
#include "ui/launcher_qt.h"

class QAbstractButton;
class QWidget;

namespace tq {

class StructureStage {
public:
    // `mainHost` writes the main window's status lines; `jv` is the JV-Link the
    // cancellation window fetches through; the new windows get `windowParent`.
    StructureStage(fs::path appDir, StageHost& mainHost, JvLink& jv, QWidget* windowParent = nullptr);

    // The button to disable while the stage runs (the main window's Command4).
    void setButton(QAbstractButton* button) { button_ = button; }
    // How the weights archive is started (the default starts it as a detached process).
    void setLauncher(ProgramLauncher& launcher) { launcher_ = &launcher; }

    // ZansaFlag = 0 when Option1 is selected, else 1; a new structure window runs the
    // build and is shown; then, only when ZansaFlag is 0 and the build succeeded, a new
    // cancellation window runs the processing and is shown. Settings are read anew, once
    // for both windows.
    // A window whose stage did not start (the folder held by another stage, the build
    // run before the weekly download, or settings.ini unreadable) is not shown.
    // A click while the stage runs does nothing and returns false.
    bool Command4_Click(bool option1Selected, std::int16_t& zansaFlag);
    bool running() const { return running_; }

    // The windows of the last click (null once closed, or when none was opened).
    StructureWindow* structureWindow() const { return structure_; }
    CancellationWindow* cancellationWindow() const { return cancellation_; }

private:
    fs::path appDir_;
    StageHost& mainHost_;
    JvLink& jv_;
    QWidget* windowParent_;
    QPointer<QAbstractButton> button_;
    QtProgramLauncher ownLauncher_;
    ProgramLauncher* launcher_ = &ownLauncher_;
    QPointer<StructureWindow> structure_;
    QPointer<CancellationWindow> cancellation_;
    bool running_ = false;
};

} // namespace tq
