#pragma once
// The expanded-structure window: button ④ runs the day-before fix, button ⑤ the
// this-week extracts, the expanded-structure build and the steps that complete it.
#include <QWidget>

#include <vector>

#include "structure/expanded_stage.h"
#include "common/files.h"
#include "common/stage_host.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tq {

class ExpandedStructureWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExpandedStructureWindow(fs::path appDir, std::vector<ExpandedStep> afterBuild = stepsAfterExpandedBuild(),
                                     QWidget* parent = nullptr);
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
// opens on every click once it has found the factor-weights package. The window is
// deleted when it is closed.
ExpandedStructureWindow* showExpandedStructureWindow(const fs::path& appDir, QWidget* parent = nullptr);

} // namespace tq
