#pragma once
// The expanded-structure window: button ④ runs the day-before fix, button ⑤ the
// this-week extracts, the expanded-structure build and the steps that complete it.
#include <QWidget>

#include <vector>

#include "structure/expanded_stage.h"
#include "common/files.h"
#include "common/stage_host.h"
#include "ui/dialogs_qt.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tq {

class ExpandedStructureWindow : public QWidget {
    Q_OBJECT
public:
    // The messages of its stages are `dialogs`' boxes (the desktop's where left empty).
    explicit ExpandedStructureWindow(fs::path appDir, std::vector<ExpandedStep> afterBuild = stepsAfterExpandedBuild(),
                                     QWidget* parent = nullptr, Dialogs dialogs = {});
    ~ExpandedStructureWindow() override;

    static QString caption();
    bool running() const { return running_; }

public slots:
    void Command3_Click();  // ④ day-before fix
    void Command1_Click();  // ⑤ extracts, expanded build and calculation
    void Command2_Click();  // closes the window

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Host;
    void setRunning(bool running);

    fs::path appDir_;
    std::vector<ExpandedStep> afterBuild_;
    Dialogs dialogs_;
    bool running_ = false;
    QPushButton* command1_;
    QPushButton* command2_;
    QPushButton* command3_;
    QProgressBar* progressBar1_;
    QProgressBar* progressBar3_;
    QProgressBar* progressBar4_;
    QLabel* text1_;
    QLabel* text3_;
    Host* host_;
};

// A new expanded-structure window, shown: what the main window's "③ 拡大構造体展開"
// opens on every click once it has found the factor-weights package, its messages on
// `dialogs`. The window is deleted when it is closed.
ExpandedStructureWindow* showExpandedStructureWindow(const fs::path& appDir, const Dialogs& dialogs,
                                                     QWidget* parent = nullptr);

} // namespace tq
