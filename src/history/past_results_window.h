#pragma once
// KakoSeisekiVQXK: the past-results window. Its load lists every past day and racecourse
// with results (newest first) and rebuilds the speed-index files; a click on a day in
// List1 shows it on the four tabs of SSTab1. Closing the window deletes it.
#include <QWidget>

#include <array>
#include <string>

#include "common/files.h"
#include "common/stage_host.h"
#include "history/past_day_view.h"
#include "history/past_results.h"

class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTableView;

namespace tq {

class PastResultsWindow : public QWidget {
    Q_OBJECT
public:
    // `status` is the main window's status host: the load's texts go to its Text6.
    PastResultsWindow(fs::path appDir, StageHost& status, QWidget* parent = nullptr);
    static QString caption();

    // The load: lists the days and rebuilds the speed-index files. Returns the line for
    // under the main window's end text (the files that could not be written or read).
    std::string Form_Load();
    // Whether the last load wrote every file it had to (one passed over unread leaves
    // them whole).
    bool wroteEveryFile() const { return wroteEveryFile_; }

public slots:
    void List1_Click();

public:
    QListWidget* List1;
    QTabWidget* SSTab1;
    QTabWidget* SSTab2;
    QTableView *KakoSeiFG, *TekiKaiFG, *TanFukuFG, *TFTekiKaiFG;
    QPlainTextEdit* Text1;
    std::array<QPlainTextEdit*, kDayViewRaces> Text2;
    std::array<QTableView*, kDayViewRaces> RACEFG;
    std::array<QTableView*, kDayViewRaces> TKFG;

private:
    fs::path appDir_;
    StageHost& status_;
    bool wroteEveryFile_ = false;
};

} // namespace tq
