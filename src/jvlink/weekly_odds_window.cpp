/*
 * Builds a top-level window with three buttons and a read-only text pane, and owns a JV-Link
 * object made by the given factory for this window alone. The settings button opens that JV-Link's
 * settings dialog, unless a stage is running. The two download buttons both go through download,
 * which differs only in the step name and the odds kind it passes on. A download runs as a
 * StageRunner stage with host_, and it passes the window's DownloadState by reference, so that
 * state carries over from one download to the next.
 */
#include "jvlink/weekly_odds_window.h"

#include <QGridLayout>
#include <QPlainTextEdit>
#include <QPushButton>

#include "jvlink/download_progress_window.h"
#include "jvlink/odds_download.h"
#include "jvlink/weekly_download.h"
#include "ui/stage_runner_qt.h"

namespace tq {

QString WeeklyOddsWindow::caption() { return QString::fromUtf8("今週のオッズ Ver.2024.8.12A"); }

WeeklyOddsWindow::WeeklyOddsWindow(fs::path appDir, Dialogs dialogs, const WindowJvLinkFactory& makeJvLink,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window), appDir_(std::move(appDir)), host_(this, std::move(dialogs)) {
    setObjectName("TQVFOTHISWEEKNVQXK");
    setWindowTitle(caption());
    // The factory gets this window and the application folder; the object it returns is owned by
    // JVLink1 for the window's whole life.
    JVLink1 = makeJvLink(this, appDir_);

    auto* layout = new QGridLayout(this);
    Command1 = new QPushButton(QString::fromUtf8("設定ＯＤＤＳ"), this);
    Command2 = new QPushButton(QString::fromUtf8("今週のオッズ"), this);
    Command3 = new QPushButton(QString::fromUtf8("今週の3連単"), this);
    Text1 = new QPlainTextEdit(this);
    Command1->setObjectName("Command1");
    Command2->setObjectName("Command2");
    Command3->setObjectName("Command3");
    Text1->setObjectName("Text1");
    Text1->setReadOnly(true);
    Text1->setPlainText(QStringLiteral("Text1"));
    for (QPushButton* b : {Command1, Command2, Command3}) b->setMinimumHeight(36);
    layout->addWidget(Command1, 0, 0);
    layout->addWidget(Command2, 1, 0);
    layout->addWidget(Command3, 2, 0);
    layout->addWidget(Text1, 0, 1, 3, 1);
    layout->setColumnStretch(1, 1);
    // Registers the pane with host_ under the name "Text1", the name the stage's failure text is
    // directed to.
    host_.bind("Text1", Text1);

    connect(Command1, &QPushButton::clicked, this, &WeeklyOddsWindow::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &WeeklyOddsWindow::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &WeeklyOddsWindow::Command3_Click);
    for (QPushButton* b : {Command1, Command2, Command3}) StageRunner::markStageButton(b);
    resize(520, 200);
}

WeeklyOddsWindow::~WeeklyOddsWindow() = default;

void WeeklyOddsWindow::Command1_Click() {
    if (StageRunner::of(this).busy()) return;  // the running stage may be using JVLink1
    // Only a result of -1 counts as failure and is reported; any other result is silent.
    if (JVLink1->ShowSettingsDialog() == -1) host_.message(kSettingsDialogFailedText);
}

void WeeklyOddsWindow::Command2_Click() { download(false); }
void WeeklyOddsWindow::Command3_Click() { download(true); }

void WeeklyOddsWindow::download(bool trifecta) {
    WindowDownloadProgress progress(this, host_.dialogs());
    // Settings are loaded from disk again on every download, so changed settings apply without
    // reopening the window. The lambda captures progress, a local of this call, by reference, and
    // its ok() result is the stage's outcome.
    StageRunner::of(this).run(appDir_, trifecta ? steps::kOddsTrifecta : steps::kOdds, host_, [&](StageHost& h) {
        // What failed the download is said in Text1.
        return runWeeklyOddsDownload(appDir_, Settings::load(appDir_), h, *JVLink1, progress, state,
                                     trifecta ? OddsDownload::Trifecta : OddsDownload::QuinellaExactaTrio)
            .ok();
    });
}

} // namespace tq
