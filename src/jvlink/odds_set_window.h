#pragma once
// TORQAVEODDSN: the odds-set window. Its load writes the per-race odds tables from the
// odds files that its opener selects; "オッズセット終了" closes it. The window
// exists once and keeps its tables for as long as the program runs.
#include <QWidget>

#include "jvlink/odds_set.h"
#include "ui/dialogs_qt.h"

class QPushButton;

namespace tq {

class OddsSetWindow : public QWidget {
    Q_OBJECT
public:
    // The messages of its load are `dialogs`' boxes.
    OddsSetWindow(fs::path appDir, Dialogs dialogs, QWidget* parent = nullptr);
    static QString caption();

    // Shows the window. When it is not open, its load runs first (the odds set, on
    // this week's odds files for `source` 0, the flash odds files for 1); when it is
    // open, it is only brought to the front. True when the load ran. A load that was
    // refused (lastResult().refusal) or did not run (lastResult().stopped: the folder's
    // lock was refused, a message said why) leaves the window hidden.
    bool open(int source);
    const OddsSetResult& lastResult() const { return result_; }
    const OddsTables& tables() const { return tables_; }

public slots:
    void Form_Load();
    void Command1_Click();

private:
    fs::path appDir_;
    Dialogs dialogs_;
    OddsTables tables_;
    OddsSetResult result_;
    int source_ = 0;  // the odds files of the next load: 0 this week's, 1 the flash odds
    QPushButton* Command1;
};

} // namespace tq
