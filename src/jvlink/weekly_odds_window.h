#pragma once
// TQVFOTHISWEEKNVQXK: the weekly odds window. Its own JV-Link fetches this week's
// quinella, exacta and trio odds ("今週のオッズ") or trifecta odds ("今週の3連単").
#include <QWidget>
#include <memory>

#include "common/settings.h"
#include "jvlink/download_progress.h"
#include "jvlink/jvlink.h"
#include "jvlink/store_settings_dialog.h"
#include "ui/widget_stage_host_qt.h"

class QPushButton;
class QPlainTextEdit;

namespace tq {

class WeeklyOddsWindow : public QWidget {
    Q_OBJECT
public:
    // Messages are `dialogs`' boxes; JVLink1 is made by `makeJvLink`.
    WeeklyOddsWindow(fs::path appDir, Dialogs dialogs, const WindowJvLinkFactory& makeJvLink,
                     QWidget* parent = nullptr);
    ~WeeklyOddsWindow() override;
    static QString caption();

    // The window's own download count and progress result.
    DownloadState state;

public slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

private:
    void download(bool trifecta);

    fs::path appDir_;
    std::unique_ptr<JvLink> JVLink1;
    WidgetStageHost host_;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPlainTextEdit* Text1;
};

} // namespace tq
