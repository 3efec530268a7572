/*
 * Tests Kakoso, the past-runs window. showKakoso makes it a visible, non-modal top-level window
 * owned by a race view, with the button Command1 above the table view EXFG1. EXFG1's model is a
 * GridTableModel over the grid that loadKakoso builds. openPastRunsOfCell opens a window for a
 * name cell, but while a window is open it only brings that one forward and keeps its horse. The
 * button or the close box closes the window, which is deleted once deferred deletes run; after
 * that, a click loads the newly clicked horse. The last test drives all of this with mouse clicks
 * on the runner grids of a PredictionWindow.
 */
#include "views/past_runs_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>

#include "structure/expanded_run_record.h"
#include "support/grid_view_checks.h"
#include "support/recorded_dialogs.h"
#include "support/test_support.h"
#include "ui/grid_table_model_qt.h"
#include "views/past_runs.h"
#include "week/week_fixture.h"
#include "week/prediction_window.h"

namespace tq {
namespace {

using R = ExpandedRunRecord;

// A name cell as the race view fills it.
std::string nameCell(const std::string& id) { return "テストホース　　　　　　　　　　　　" + id + "EX.dat"; }

class KakosoTest : public ::testing::Test {
protected:
    test::TempDir app;
    QWidget raceView;

    // Closes every window still owned by raceView and runs the deferred deletes, so none outlives
    // raceView or the test folder.
    void TearDown() override {
        for (Kakoso* w : raceView.findChildren<Kakoso*>()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A horse with `runs` stored runs, told apart by the race dates.
    void writeHorse(const std::string& id, int runs) {
        std::string bytes;
        for (int k = 1; k <= runs; ++k) {
            R r;
            r.set("horse_id", id);
            r.set("year", "2024");
            // Records are written oldest first, with the month-day built from k in two digits. The
            // last record written, the newest, shows in column 1.
            r.set("monthday", "06" + std::string(k < 10 ? "0" : "") + std::to_string(k));
            bytes += r.bytes();
        }
        test::writeBytes(app / ("UMAGOTOEXTHISWEEKN\\" + id + "EX.dat"), bytes);
    }
    static const GridModel& grid(const Kakoso* w) {
        // Assumes the table's model is a GridTableModel and reads the GridModel behind it.
        return static_cast<GridTableModel*>(w->EXFG1->model())->grid();
    }
    // Row 6 is bracket, horse number, id, so dropping three characters leaves the id. A grid with
    // only the caption column names no horse.
    static std::string horseOf(const Kakoso* w) { return grid(w).cols > 1 ? grid(w).text(6, 1).substr(3) : ""; }
};

TEST_F(KakosoTest, ShowsItsControlsAtTheirSizes) {
    writeHorse("2019100001", 3);
    Kakoso* w = showKakoso(app.path(), nameCell("2019100001"), &raceView);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isWindow());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle().toStdString(), "全過去走詳細  Ver.2024.6.29Z");
    EXPECT_EQ(w->size(), QSize(940, 670));
    EXPECT_EQ(w->Command1->objectName(), "Command1");
    EXPECT_EQ(w->Command1->text().toStdString(),
              "別の競走馬の全過去走を表示させたい場合、一旦終了（ここをクリック）させて下さい。");
    EXPECT_EQ(w->Command1->geometry(), QRect(32, 8, 889, 25));
    EXPECT_EQ(w->EXFG1->objectName(), "EXFG1");
    EXPECT_EQ(w->EXFG1->geometry(), QRect(32, 40, 889, 617));
    EXPECT_EQ(w->EXFG1->model()->rowCount(), 312);
    // Three stored runs give four columns.
    EXPECT_EQ(w->EXFG1->model()->columnCount(), 4);
    // Designed widths are divided by 15 to give pixels. 2000 gives at least 133 for the caption
    // column, and 1500 gives exactly 100 for a run column.
    EXPECT_GE(w->EXFG1->columnWidth(0), 2000 / 15);  // as designed, or as wide as the captions
    EXPECT_EQ(test::cutHeadings(w->EXFG1), std::vector<std::string>{});
    EXPECT_EQ(w->EXFG1->columnWidth(1), 100);
    EXPECT_EQ(w->EXFG1->model()->index(0, 1).data().toString().toStdString(), "前 0走");
    EXPECT_EQ(w->EXFG1->model()->index(4, 1).data().toString().toStdString(), "20240603");
}

// Scrolled to its last row and last run, the grid still shows the run headings along its
// top and the row captions down its left, beside the last cells.
TEST_F(KakosoTest, ItsHeadingsAndCaptionsStayInViewWhenScrolledToTheEnd) {
    writeHorse("2019100001", 30);
    Kakoso* w = showKakoso(app.path(), nameCell("2019100001"), &raceView);
    QTableView* grid = w->EXFG1;
    // Thirty runs give 31 columns, so scrolling to cell (311, 30) moves both scroll bars away from
    // zero.
    ASSERT_EQ(grid->model()->columnCount(), 31);
    EXPECT_EQ(test::cutHeadings(grid), std::vector<std::string>{});
    grid->scrollTo(grid->model()->index(311, 30));
    QApplication::processEvents();
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);
    ASSERT_GT(grid->horizontalScrollBar()->value(), 0);

    const QRect port = grid->viewport()->geometry();
    // Each point is taken 10 pixels inside the viewport. Top right hits row 0 of the last column,
    // bottom left hits column 0 of the last row, and top left hits the empty corner cell.
    const QPoint heading(port.right() - 10, port.top() + grid->rowHeight(0) / 2);
    const QPoint caption(port.left() + 10, port.bottom() - grid->rowHeight(311) / 2);
    EXPECT_EQ(test::cellShownAt(grid, {port.left() + 10, port.top() + grid->rowHeight(0) / 2}), "");  // the corner
    EXPECT_EQ(test::cellShownAt(grid, heading), "前 29走");
    EXPECT_EQ(test::cellShownAt(grid, caption), grid->model()->index(311, 0).data().toString().toStdString());
    EXPECT_EQ(test::cellShownAt(grid, caption).rfind("SohaFW30", 0), 0u);
    // Beside them, the last cells.
    const QPoint last(port.right() - 10, port.bottom() - grid->rowHeight(311) / 2);
    // The heading and caption cells shown at the edges still leave the last cell reachable: the
    // bottom-right point maps to it.
    EXPECT_EQ(grid->indexAt(grid->viewport()->mapFrom(grid, last)), grid->model()->index(311, 30));
    EXPECT_EQ(test::cellShownAt(grid, last), grid->model()->index(311, 30).data().toString().toStdString());
}

TEST_F(KakosoTest, ItsButtonAndItsCloseBoxDiscardIt) {
    writeHorse("2019100001", 1);
    QPointer<Kakoso> first = showKakoso(app.path(), nameCell("2019100001"), &raceView);
    first->Command1->click();
    // Deletion is deferred, so the pointer turns null only after the posted DeferredDelete events
    // are sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // Once the first window is gone, showKakoso makes a new visible window for the same horse.
    QPointer<Kakoso> second = showKakoso(app.path(), nameCell("2019100001"), &raceView);
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

TEST_F(KakosoTest, AClickWhileOpenOnlyBringsItForward) {
    writeHorse("2019100001", 2);
    writeHorse("2019100002", 5);
    openPastRunsOfCell(QString::fromStdString(nameCell("2019100001")), app.path(), &raceView);
    ASSERT_EQ(raceView.findChildren<Kakoso*>().size(), 1);
    Kakoso* w = raceView.findChild<Kakoso*>();
    EXPECT_EQ(horseOf(w), "2019100001");

    // While one window is open, a second name cell only brings it forward. It keeps the first
    // horse and its three columns.
    openPastRunsOfCell(QString::fromStdString(nameCell("2019100002")), app.path(), &raceView);
    ASSERT_EQ(raceView.findChildren<Kakoso*>().size(), 1);
    EXPECT_EQ(raceView.findChild<Kakoso*>(), w);
    EXPECT_EQ(horseOf(w), "2019100001");
    EXPECT_EQ(grid(w).cols, 3);

    // Closed (and not yet deleted), the same click loads the second horse.
    w->Command1->click();
    openPastRunsOfCell(QString::fromStdString(nameCell("2019100002")), app.path(), &raceView);
    Kakoso* again = showKakoso(app.path(), nameCell("2019100002"), &raceView);
    EXPECT_NE(again, w);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(horseOf(again), "2019100002");
    EXPECT_EQ(grid(again).cols, 6);
}

TEST_F(KakosoTest, AnEmptyCellLeavesTheGridBlank) {
    // A null cell text still opens a window, with two blank columns, as loadKakoso gives for an
    // empty text.
    openPastRunsOfCell(QString(), app.path(), &raceView);
    Kakoso* w = raceView.findChild<Kakoso*>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->EXFG1->model()->rowCount(), 312);
    EXPECT_EQ(w->EXFG1->model()->columnCount(), 2);
    EXPECT_EQ(w->EXFG1->model()->index(1, 0).data().toString().toStdString(), "");
}

// A mouse click on a cell of a grid view, as the user gives it.
void clickCell(QTableView* view, int row, int col) {
    const QModelIndex index = view->model()->index(row, col);
    // The cell is scrolled into view first so its rectangle is on screen. Press and release both
    // go to the viewport, which takes the table's mouse input, and after the release no button is
    // held.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    const QPointF local(at), global(view->viewport()->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    QApplication::sendEvent(view->viewport(), &release);
}

// The row of a runner grid whose cell in column `col` names the horse's file.
int nameRow(const QTableView* view, int col, const std::string& id) {
    for (int r = 1; r < view->model()->rowCount(); ++r) {
        const std::string text = view->model()->index(r, col).data().toString().toStdString();
        // A name cell ends with the 10-digit id and "EX.dat", 16 characters in all. Row 0 is
        // skipped, and -1 means no row matched.
        if (text.size() >= 16 && text.substr(text.size() - 16) == id + "EX.dat") return r;
    }
    return -1;
}

TEST(KakosoFromTheRaceView, ANameCellClickOpensTheHorseAndAnOpenWindowKeepsIt) {
    test::Week w;
    w.races({test::race("2025010506010201")});
    w.runners({test::runnerEntry("2025010506010201", "01", "2021100001"),
               test::runnerEntry("2025010506010201", "02", "2021100002")});
    // Each horse's file ends with this week's race, as the expanded build leaves it.
    const auto run = [](const std::string& raceId, const std::string& id) {
        R r = test::expandedRun(raceId);
        r.set("horse_id", id);
        return r;
    };
    w.expanded("2021100001", {run("2024120106050201", "2021100001"), run("2024122206050401", "2021100001"),
                              run("2025010506010201", "2021100001")});
    w.expanded("2021100002", {run("2024110306050101", "2021100002"), run("2025010506010201", "2021100002")});
    RecordingStageHost host;
    test::RecordedDialogs dialogs;
    PredictionWindow window(w.dir.path(), dialogs.dialogs());
    // Form_Load fills the window, and List1 row 0 picks the race. The runner grids then name the
    // first horse in column 6 of RACEDETAILGrid1 and the second in column 5 of RACEDETAILGrid2.
    window.Form_Load(host);
    window.show();
    window.List1->setCurrentRow(0);
    const int first = nameRow(window.RACEDETAILGrid1, 6, "2021100001");
    const int second = nameRow(window.RACEDETAILGrid2, 5, "2021100002");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // The horse id of a run column (row 6: bracket, horse number, id) and the race date (row 4).
    const auto cell = [](const Kakoso* k, int row, int col) {
        return k->EXFG1->model()->index(row, col).data().toString().toStdString();
    };

    clickCell(window.RACEDETAILGrid1, first, 6);
    QPointer<Kakoso> shown = window.findChild<Kakoso*>();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown->isVisible());
    // The window keeps the clicked cell's text. Three runs give four columns, and column 2 holds
    // the run before this week's race.
    EXPECT_EQ(shown->horseText(), window.RACEDETAILGrid1->model()->index(first, 6).data().toString().toStdString());
    EXPECT_EQ(shown->EXFG1->model()->columnCount(), 4);
    EXPECT_EQ(cell(shown, 6, 1).substr(3), "2021100001");
    EXPECT_EQ(cell(shown, 4, 2), "20241222");

    // The second horse, clicked on the residual tab while the window is open.
    window.SSTab1->setCurrentIndex(1);
    // Clicking the second horse while the first window is open leaves one window, still showing
    // the first horse.
    clickCell(window.RACEDETAILGrid2, second, 5);
    ASSERT_EQ(window.findChildren<Kakoso*>().size(), 1);
    EXPECT_EQ(window.findChild<Kakoso*>(), shown.data());
    EXPECT_EQ(cell(shown, 6, 1).substr(3), "2021100001");
    EXPECT_EQ(shown->EXFG1->model()->columnCount(), 4);

    // Closed, the same click shows the second horse.
    shown->Command1->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
    // After the deferred delete, the same click opens a new window with the second horse's two
    // runs in three columns. Column 2 holds its earlier run.
    clickCell(window.RACEDETAILGrid2, second, 5);
    Kakoso* again = window.findChild<Kakoso*>();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(again->EXFG1->model()->columnCount(), 3);
    EXPECT_EQ(cell(again, 6, 1).substr(3), "2021100002");
    EXPECT_EQ(cell(again, 4, 2), "20241103");
    again->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace tq
