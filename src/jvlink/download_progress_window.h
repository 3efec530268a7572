#pragma once
// TQVF2THISWEEKNVQXK: the modal window that shows how far JV-Link has fetched the
// files of a download and lets the user cancel it. It works on its owner's JV-Link,
// download count and result, and warns on its owner's dialogs.
#include <QDialog>
#include <QTimer>

#include "jvlink/download_progress.h"
#include "ui/widget_stage_host_qt.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tq {

class DownloadProgressWindow : public QDialog {
    Q_OBJECT
public:
    DownloadProgressWindow(QWidget* owner, JvLink& jv, int downloadCount, Dialogs dialogs);
    static QString caption();
    // The owner's result when the window has closed: 0 = read on, -1 = cancelled.
    int dialogResult() const { return result_; }

public slots:
    void Timer1_Timer();
    void Command1_Click();
    // The close box (and Esc) act as キャンセル.
    void reject() override;

private:
    JvLink& jv_;
    int downloadCount_;
    int result_ = 0;
    QProgressBar* ProgressBar1;
    QLabel* Label1;
    QTimer* Timer1;
    QPushButton* Command1;
    WidgetStageHost host_;
};

// The progress of a window's download: the modal window above, owned by `owner`, on
// the window thread also when the download runs on a worker thread.
class WindowDownloadProgress : public DownloadProgress {
public:
    WindowDownloadProgress(QWidget* owner, Dialogs dialogs) : owner_(owner), dialogs_(std::move(dialogs)) {}
    int run(JvLink& jv, int downloadCount, StageHost& host) override;

private:
    QWidget* owner_;
    Dialogs dialogs_;
};

} // namespace tq
