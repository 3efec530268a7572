#pragma once
// A stage window of the structure stage: a read-only text box Text1 and one button
// Command1 that closes it. Its load runs one stage once through the stage runner,
// with Text1 standing for the status control the stage names; the structure and
// cancellation windows are two of these.
#include <QWidget>

#include <functional>
#include <string_view>

#include "common/files.h"
#include "common/interrupted_work.h"
#include "common/stage_host.h"
#include "ui/stage_runner_qt.h"

class QPlainTextEdit;
class QPushButton;

namespace tq {

class StageTextWindow : public QWidget {
    Q_OBJECT
public:
    // Another stage held the folder: the stage did not start.
    bool refused() const { return refused_; }
    QString text1() const;

public slots:
    // Closes the window; the stage does not run again.
    void Command1_Click();

protected:
    // `ownText` is the status control shown in Text1; everything else the stage says
    // goes to `mainHost`, the main window's.
    StageTextWindow(const char* objectName, const QString& caption, const QString& buttonText, fs::path appDir,
                    StageHost& mainHost, std::string_view ownText, QWidget* parent);

    // Runs `work`, the step `step`, once, the first time it is called; later calls do nothing.
    void loadOnce(const Step& step, const StageWork& work);

    const fs::path& appDir() const { return appDir_; }

private:
    fs::path appDir_;
    StageHost& mainHost_;
    std::string_view ownText_;
    QPlainTextEdit* text1_;
    QPushButton* command1_;
    bool loaded_ = false;
    bool refused_ = false;
};

} // namespace tq
