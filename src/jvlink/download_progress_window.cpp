/*
 * Shows download progress in a modal dialog. A 10 ms timer runs pollDownload, updates the bar and
 * label through the widget host, and closes on completion or failure; the cancel button, Esc and
 * the close box cancel the download. Every shown close passes 0 to done, and the owner's answer is
 * result_, read after exec() returns.
 */
#include "jvlink/download_progress_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace tq {

QString DownloadProgressWindow::caption() { return QString::fromUtf8("TQVF2THISWEEKN:ダウンロード 2024.8.12A"); }

// The bar's range comes from the download count, and both widgets are bound to the host names
// before the timer starts, so the first tick already has a scale and targets.
DownloadProgressWindow::DownloadProgressWindow(QWidget* owner, JvLink& jv, int downloadCount, Dialogs dialogs)
    : QDialog(owner), jv_(jv), downloadCount_(downloadCount), host_(this, std::move(dialogs)) {
    setObjectName("TQVF2THISWEEKNVQXK");
    setWindowTitle(caption());
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, downloadCount);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    Command1 = new QPushButton(QString::fromUtf8("キャンセル"), this);
    Command1->setObjectName("Command1");
    layout->addWidget(ProgressBar1);
    layout->addWidget(Label1);
    layout->addWidget(Command1, 0, Qt::AlignCenter);
    resize(420, sizeHint().height());
    host_.bind("Label1", Label1);
    host_.bind("ProgressBar1", ProgressBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &DownloadProgressWindow::Timer1_Timer);
    connect(Command1, &QPushButton::clicked, this, &DownloadProgressWindow::Command1_Click);
    Timer1->start();
}

void DownloadProgressWindow::Timer1_Timer() {
    ProgressPoll p = pollDownload(jv_, downloadCount_);
    if (p.outcome == ProgressPoll::Outcome::Failed) {
        Timer1->stop();
        host_.warning(downloadFailedText(p.status));
        done(0);  // the owner's result stays 0: it reads what was fetched
        return;
    }
    host_.progress("ProgressBar1", p.status, downloadCount_);
    host_.status("Label1", progressCountText(p.status, downloadCount_));
    if (p.outcome == ProgressPoll::Outcome::Complete) {
        Timer1->stop();
        result_ = 0;
        done(0);
    }
}

// The timer stops before CancelDownload, so no later tick polls a cancelled download; the cancel
// travels in result_, not in done's code.
void DownloadProgressWindow::Command1_Click() {
    Timer1->stop();
    jv_.CancelDownload();
    result_ = kDialogCancelled;
    done(0);
}

void DownloadProgressWindow::reject() { Command1_Click(); }

int WindowDownloadProgress::run(JvLink& jv, int downloadCount, StageHost&) {
    auto show = [&] {
        DownloadProgressWindow window(owner_, jv, downloadCount, dialogs_);
        window.exec();
        return window.dialogResult();
    };
    // On the owner's thread the window runs directly, and exec() spins its own event loop.
    if (QThread::currentThread() == owner_->thread()) return show();
    // A stage on the worker thread: the window is the window thread's, and the worker
    // waits for it (JV-Link is used by one thread at a time).
    int result = 0;
    // The worker blocks until the lambda has run on the owner's thread, so result, jv and
    // downloadCount, captured by reference, stay alive throughout.
    QMetaObject::invokeMethod(owner_, [&] { result = show(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace tq
