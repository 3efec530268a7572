/*
 * Builds the expanded-structure window: button ④, button ⑤ and a close button, three progress
 * bars, two text labels and a note beside each stage button. A private Host maps the control names
 * a stage reports ("Text1", "Text3", "ProgressBar1/3/4") onto these widgets. Each stage button
 * goes through the stage runner, with the thread count read from the settings at the time of the
 * click. An exception from a stage becomes a failure text in that stage's own label. The running_
 * flag blocks a second start and blocks closing until the stage returns.
 */
#include "structure/expanded_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "structure/day_before_fix.h"
#include "common/settings.h"
#include "common/work_pool.h"
#include "ui/stage_runner_qt.h"
#include "ui/text_qt.h"

namespace tq {

// The window's controls as a stage host (on the window thread; the stage runner hands
// the worker's texts and bars to it).
class ExpandedStructureWindow::Host : public StageHost {
public:
    explicit Host(ExpandedStructureWindow& w) : w_(w) {}

    // Only "Text1" and "Text3" have labels; any other control name is dropped without effect.
    void status(std::string_view control, std::string_view text) override {
        if (control == "Text1") w_.text1_->setText(u(text));
        if (control == "Text3") w_.text3_->setText(u(text));
    }
    void message(std::string_view text) override { w_.dialogs_.message(&w_, u(text)); }
    void warning(std::string_view text) override { w_.dialogs_.warning(&w_, u(text)); }
    // Unknown bar names are ignored. The range is set before the value because a QProgressBar
    // ignores a value outside its current range: a value of 150 with a maximum of 200 would be
    // lost if the old 0 to 100 range were still in place.
    void progress(std::string_view bar, long value, long maximum) override {
        QProgressBar* b = bar == "ProgressBar1"   ? w_.progressBar1_
                          : bar == "ProgressBar3" ? w_.progressBar3_
                          : bar == "ProgressBar4" ? w_.progressBar4_
                                                  : nullptr;
        if (!b) return;
        b->setRange(0, static_cast<int>(maximum));
        b->setValue(static_cast<int>(value));
    }
    // Nothing is done here when a stage yields.
    void yield() override {}

private:
    ExpandedStructureWindow& w_;
};

QString ExpandedStructureWindow::caption() { return u("拡大構造体展開　Ver.2024.8.12AZ"); }

ExpandedStructureWindow::ExpandedStructureWindow(fs::path appDir, std::vector<ExpandedStep> afterBuild,
                                                 QWidget* parent, Dialogs dialogs)
    : QWidget(parent, Qt::Window), appDir_(std::move(appDir)), afterBuild_(std::move(afterBuild)),
      dialogs_(dialogs.orDesktop()) {
    setWindowTitle(caption());
    // Gives each widget the object name that the Host and the stage names use, and returns it so
    // that creation and naming fit in one assignment.
    auto named = [this](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    command3_ = named(new QPushButton(u("④　　　　　　　前日固定"), this), "Command3");
    command1_ = named(new QPushButton(u("⑤　計算(約１0分）"), this), "Command1");
    command2_ = named(new QPushButton(u("拡大構造体処理終了"), this), "Command2");
    progressBar1_ = named(new QProgressBar(this), "ProgressBar1");
    progressBar3_ = named(new QProgressBar(this), "ProgressBar3");
    progressBar4_ = named(new QProgressBar(this), "ProgressBar4");
    text1_ = named(new QLabel(u("Text1"), this), "Text1");
    text3_ = named(new QLabel(u("Text3"), this), "Text3");
    // Every bar starts empty, at 0 of 100, until a stage reports to it.
    for (QProgressBar* b : {progressBar1_, progressBar3_, progressBar4_}) {
        b->setRange(0, 100);
        b->setValue(0);
    }
    for (QLabel* t : {text1_, text3_}) {
        t->setWordWrap(true);
        t->setFrameShape(QFrame::StyledPanel);
        t->setMinimumHeight(40);
    }
    auto* fixNote = new QLabel(u("天候･馬場状態並びに馬体重が不明な場合、晴・良・前走馬体重、初440KGに設定"), this);
    auto* calcNote = new QLabel(u("拡大構造体にレース・騎手・繁殖馬・過去走の上がり･ペース･走破速度を組み込む"), this);
    fixNote->setWordWrap(true);
    calcNote->setWordWrap(true);

    // Button ④ sits on row 0 with ProgressBar1 and Text1 below it; button ⑤ sits on row 3 with
    // ProgressBar3, ProgressBar4 and Text3 below; the close button takes the last row.
    auto* grid = new QGridLayout(this);
    grid->addWidget(command3_, 0, 0);
    grid->addWidget(fixNote, 0, 1);
    grid->addWidget(progressBar1_, 1, 0, 1, 2);
    grid->addWidget(text1_, 2, 0, 1, 2);
    grid->addWidget(command1_, 3, 0);
    grid->addWidget(calcNote, 3, 1);
    grid->addWidget(progressBar3_, 4, 0, 1, 2);
    grid->addWidget(progressBar4_, 5, 0, 1, 2);
    grid->addWidget(text3_, 6, 0, 1, 2);
    grid->addWidget(command2_, 7, 0, 1, 2);
    resize(640, 360);

    // The Host reaches the widgets through the window, so it is made after them; it is owned here
    // and deleted in the destructor.
    host_ = new Host(*this);
    connect(command3_, &QPushButton::clicked, this, &ExpandedStructureWindow::Command3_Click);
    connect(command1_, &QPushButton::clicked, this, &ExpandedStructureWindow::Command1_Click);
    connect(command2_, &QPushButton::clicked, this, &ExpandedStructureWindow::Command2_Click);
    // Only ④ and ⑤ are marked for the runner; the close button is disabled by setRunning instead.
    StageRunner::markStageButton(command3_);
    StageRunner::markStageButton(command1_);
}

ExpandedStructureWindow::~ExpandedStructureWindow() { delete host_; }

void ExpandedStructureWindow::setRunning(bool running) {
    // The stage runner disables ④ and ⑤; the window cannot be closed under its stage.
    running_ = running;
    command2_->setEnabled(!running);
}

// This also refuses the title-bar close while a stage runs, not only Command2.
void ExpandedStructureWindow::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void ExpandedStructureWindow::Command3_Click() {
    if (running_) return;
    // setRunning(false) comes after the try/catch, so the window is released both on return and on
    // an exception.
    setRunning(true);
    try {
        // The settings are loaded on each click, so a changed thread count applies to the next
        // run.
        StageRunner::of(this).run(appDir_, steps::kDayBefore, *host_, [&](StageHost& h) {
            // What failed the fix is said in Text1.
            return RunDayBeforeFix(appDir_, h, threadsOfSetting(Settings::load(appDir_).threads));
        });
    } catch (const std::exception& e) {
        host_->status("Text1", "前日固定に失敗しました。" + failureText(appDir_, e));
    }
    setRunning(false);
}

void ExpandedStructureWindow::Command1_Click() {
    if (running_) return;
    setRunning(true);
    try {
        // The steps passed at construction are used, so a window built with other steps runs those
        // after the build.
        StageRunner::of(this).run(appDir_, steps::kExpand, *host_, [&](StageHost& h) {
            // What failed the calculation is said in Text3.
            return RunExpandedCalculation(appDir_, h, threadsOfSetting(Settings::load(appDir_).threads), afterBuild_);
        });
    } catch (const std::exception& e) {
        host_->status("Text3", "計算に失敗しました。" + failureText(appDir_, e));
    }
    setRunning(false);
}

void ExpandedStructureWindow::Command2_Click() {
    if (running_) return;
    close();
}

// Each call makes a new window with the default steps. WA_DeleteOnClose frees it on close, after
// which the returned pointer no longer refers to a live window.
ExpandedStructureWindow* showExpandedStructureWindow(const fs::path& appDir, const Dialogs& dialogs, QWidget* parent) {
    auto* w = new ExpandedStructureWindow(appDir, stepsAfterExpandedBuild(), parent, dialogs);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

} // namespace tq
