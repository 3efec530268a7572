#pragma once
// TQVF1THISWEEKNVQXK: the main window. Its load prepares the working folders and
// checks the factor-weights package; its buttons start the stages of the week; its
// text boxes and Label1 are the program's status lines, which other windows write
// through statusHost().
#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/files.h"
#include "common/program_launcher.h"
#include "common/settings.h"
#include "jvlink/download_progress.h"
#include "jvlink/jvlink.h"
#include "jvlink/store_settings_dialog.h"
#include "ui/dialogs_qt.h"
#include "ui/stage_runner_qt.h"
#include "ui/widget_stage_host_qt.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tq {

class OddsSetWindow;
struct OddsSetButton;

// The stage windows that other parts of the program provide. A button whose window is
// not provided stays disabled.
enum class StageWindow {
    Structure,     // KOUZOUTAIVQXK, new on every click (button ②), then CHUSIRIALTIME when chosen
    Expanded,      // TORQAVEEXPDTHISWEEKNVQXK (button ③)
    Prediction,    // YOSOKEKKATHISWEEKNVQXK, new on every click (button ⑥)
    PastResults,   // KakoSeisekiVQXK
    HitList,       // TekichuListVQXK
    FactorTurf,    // FactorTURFVQ
    FactorDirt,    // FactorDIRTVQ
    FactorHurdle,  // FactorHURDVQ
    FlashMenu,     // TQVP2RIALTIME (button Ⅰ)
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // What the window uses of the desktop; tests replace them.
    struct Services {
        std::function<void()> endProgram;                               // default: the program ends
        std::function<bool(const QUrl&)> openUrl;                       // default: the desktop's browser
        std::function<std::chrono::system_clock::time_point()> now;     // default: the system clock
        std::shared_ptr<ProgramLauncher> launcher;                      // default: the desktop
        // The message boxes and the folder dialog of this window and of the windows it
        // opens; each one left empty is the desktop's. Closing the window while a stage
        // runs asks its question (はい: stop the stage and close).
        Dialogs dialogs;
        // Makes the JV-Links of this window and of the windows it opens; default: the
        // stand-in on the store folder, with its settings dialog on `dialogs`.
        WindowJvLinkFactory makeJvLink;
    };

    explicit MainWindow(fs::path appDir, Services services = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    static QString caption();

    // Opens a stage window: creates it (or brings the open one forward) and shows it.
    // A window that works in its load has finished that work when this returns.
    using WindowOpener = std::function<void(MainWindow&)>;
    // Provides a stage window; the button that opens it becomes usable.
    void setStageWindow(StageWindow which, WindowOpener opener);
    // Shows the one instance of a window: made by `make` when there is none, else
    // brought to the front. Returns the window.
    QWidget* showSingle(const QString& key, const std::function<QWidget*()>& make);

    // The main window's status lines (Label1, Text1 to Text6) for other windows.
    StageHost& statusHost() { return host_; }
    // A history viewer's load reports here what it could not do; the line goes under the
    // button's end text.
    void reportHistory(std::string report) { historyReport_ = std::move(report); }
    const fs::path& appDir() const { return appDir_; }
    JvLink& jvLink() { return *JVLink1; }
    // What the windows it opens show their dialogs on and make their JV-Links with.
    const Dialogs& dialogs() const { return services_.dialogs; }
    const WindowJvLinkFactory& jvLinkFactory() const { return services_.makeJvLink; }
    // The runner every window starts its stages through (StageRunner::of finds it).
    StageRunner& runner() { return *runner_; }

    // Public state shared with other windows.
    std::int16_t ZansaFlag = 0;  // 0 = run the cancellation processing after the structure build
    DownloadState download;      // DownloadCount and DialogResult of the weekly download

public slots:
    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void Command11_Click();
    void Command12_Click();
    void Command13_Click();
    void Command14_Click();
    void Command15_Click();
    void Command16_Click();
    void Picture1_Click();

protected:
    // While a stage runs, closing asks first; when confirmed, the stage stops at its next
    // safe point and the window closes then; meanwhile its status bar says it is stopping.
    void closeEvent(QCloseEvent* event) override;

private:
    QPlainTextEdit* textBox(const char* name, const char* initialText);
    void buildControls();
    void updateStageButtons();
    bool openStage(StageWindow which);
    // Runs a handler with every stage button disabled; a click while a stage runs does nothing.
    // The start-up still to run runs first. When the folder's lock was refused and no
    // stage of the click ran, the status lines are put back as they were before the
    // click (after the start-up).
    void running(QPushButton* b, const std::function<void()>& work);
    void runOddsSet(const OddsSetButton& which);
    // Opens a web page in the desktop's browser; says so, with the address, when none starts.
    void openPage(const std::string& address);
    // A history viewer's button: its start and end texts in Text6 around its window.
    void openHistory(QPushButton* b, StageWindow which, const char* start, const char* end);

    fs::path appDir_;
    Services services_;
    WidgetStageHost host_;
    StageRunner* runner_;
    bool closeWhenIdle_ = false;
    std::unique_ptr<JvLink> JVLink1;
    std::map<StageWindow, WindowOpener> stageWindows_;
    std::map<QString, QPointer<QWidget>> single_;
    std::string historyReport_;
    QPointer<OddsSetWindow> oddsSet_;

public:
    // Controls, by their object names.
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command7, *Command8, *Command9,
        *Command10, *Command11, *Command12, *Command13, *Command14, *Command15, *Command16;
    QRadioButton* Option1;
    QPlainTextEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6;
    QLabel* Label1;
    QLabel* Picture1;
};

// Provides the stage windows of the rest of the program to the main window.
void connectStageWindows(MainWindow& window);

} // namespace tq
