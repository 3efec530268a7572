#pragma once
// CHUSIRIALTIME, the cancellation window: its load runs the cancellation processing
// through the JV-Link it is given; then it shows its text until the user closes it.
#include <QWidget>

#include "structure/cancellation.h"

class QPlainTextEdit;
class QPushButton;

namespace tq {

class CancellationWindow : public QWidget {
    Q_OBJECT
public:
    CancellationWindow(fs::path appDir, Settings settings, JvLink& jv, StageHost& mainHost, QWidget* parent = nullptr);

    static QString caption();
    // The load: runs the processing once, through the stage runner. Call before showing
    // the window.
    const CancellationResult& Form_Load();
    const CancellationResult& result() const { return result_; }
    // Another stage held the folder: the processing did not start.
    bool refused() const { return refused_; }
    QString text1() const;

public slots:
    // "触れないで": the program holds no file open between steps, so this closes the window.
    void Command1_Click();

private:
    fs::path appDir_;
    Settings settings_;
    JvLink& jv_;
    StageHost& mainHost_;
    QPlainTextEdit* text1_;
    QPushButton* command1_;
    CancellationResult result_;
    bool loaded_ = false;
    bool refused_ = false;
};

} // namespace tq
