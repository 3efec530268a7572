#pragma once
// TekichuListVQXK: the big-payout hit list. Its load lists every past hit that paid
// more than 10000 yen in tekichuFG and writes every past hit to TEKICHU\ATARILIST.txt;
// afterwards the window only shows the grid. Closing the window deletes it.
#include <QWidget>

#include <string>

#include "common/files.h"
#include "common/stage_host.h"

class QLabel;
class QTableView;

namespace tq {

class HitListWindow : public QWidget {
    Q_OBJECT
public:
    // `status` is the main window's status host: the load's texts go to its Text6, and
    // it yields once per date of the walk.
    HitListWindow(fs::path appDir, StageHost& status, QWidget* parent = nullptr);
    static QString caption();

    // The load. Returns the line for under the main window's end text (what could not
    // be written or read).
    std::string Form_Load();
    // Whether the last load wrote every file it had to (one passed over unread leaves
    // them whole).
    bool wroteEveryFile() const { return wroteEveryFile_; }

    QTableView* tekichuFG;
    QLabel* Label1;

private:
    fs::path appDir_;
    StageHost& status_;
    bool wroteEveryFile_ = false;
};

} // namespace tq
