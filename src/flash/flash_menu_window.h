#pragma once
// TQVP2RIALTIME, the flash menu (button Ⅰ of the main window), and TQVHRRIALTIME, the
// flash results window its button Ⅲ shows. Each has a JV-Link of its own and exists
// once. The menu does nothing when it loads; the results window does all its work in
// its load (LoadFlashResults), so while it stays open Ⅲ only brings it forward. Their
// messages are the dialogs, and their JV-Links made by the factory, that the menu's
// maker gives it.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "flash/flash_updates.h"
#include "jvlink/jvlink.h"
#include "jvlink/store_settings_dialog.h"
#include "ui/stage_runner_qt.h"
#include "ui/widget_stage_host_qt.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tq {

class FlashResultsWindow : public QWidget {
    Q_OBJECT
public:
    FlashResultsWindow(fs::path appDir, Dialogs dialogs, const WindowJvLinkFactory& makeJvLink,
                       QWidget* parent = nullptr);
    ~FlashResultsWindow() override;
    static QString caption();

    // Shows the window. When it is not open, its load runs first (through the main
    // window's stage runner); when it is open, it is only brought to the front. True
    // when the load ran. A load that was refused (lastLoad().refusal) or did not run to
    // its end (lastLoad().stopped) leaves the window hidden.
    bool open();
    const FlashResultsLoad& lastLoad() const { return load_; }

public slots:
    void Form_Load();
    void Command1_Click();

private:
    fs::path appDir_;
    std::unique_ptr<JvLink> JVLink1;
    WidgetStageHost host_;
    FlashResultsLoad load_;

public:
    QLabel* Label1;
    QPushButton* Command1;
};

class FlashMenuWindow : public QWidget {
    Q_OBJECT
public:
    FlashMenuWindow(fs::path appDir, Dialogs dialogs, WindowJvLinkFactory makeJvLink, QWidget* parent = nullptr);
    ~FlashMenuWindow() override;
    static QString caption();

    FlashResultsWindow* resultsWindow() const { return results_; }

public slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

private:
    fs::path appDir_;
    WindowJvLinkFactory makeJvLink_;
    std::unique_ptr<JvLink> JVLink1;
    WidgetStageHost host_;
    QPointer<FlashResultsWindow> results_;

public:
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPlainTextEdit* Text1;
};

} // namespace tq
