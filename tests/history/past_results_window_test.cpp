/*
 * Drives PastResultsWindow through the main window's Command11 button. A click loads the past
 * results, writing the speed-index files, and opens the window with its list of days; picking a
 * day in List1 then fills the grids and text boxes from that day's files. A click while the window
 * is open brings back the same window without reloading, and once it is closed and deleted the
 * next click loads again. Unreadable day files are reported through the test dialogs, unwritten
 * ones under the main window's end text. Layout tests check that grids and text boxes stay inside
 * their tab pages and that the window widens to show every column.
 */
#include "history/past_results_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>

#include <vector>

#include "app/main_window.h"
#include "common/text_files.h"
#include "support/grid_view_checks.h"
#include "support/main_window_frame.h"
#include "support/qt_text.h"
#include "support/test_support.h"
#include "ui/grid_table_model_qt.h"

namespace tq {
namespace {

using test::str;

// Every test day is 1回 1日目 of January 2025; only the day and the course vary.
std::string heading(const char* day, const char* course) {
    return ItemLine().textUtf8("2025年").textUtf8("01月").textUtf8(day).textUtf8("1回").textUtf8(course).textUtf8("1日目").str();
}

// Day A has a 馬連 hit of point 3 in race 1 and a runner; day B has nothing but its heading.
void writeDays(const test::TempDir& dir) {
    // The row after the heading holds eight items, R then 1 to 7; each later row also has eight
    // items, its tag first.
    std::string a = heading("05日", "中山") + ItemLine().text("R").text("1").text("2").text("3").text("4").text("5").text("6").text("7").str();
    a += ItemLine().text("01R").text("hit").text("").text("").text("").text("").text("").text("").str();
    a += ItemLine().text("c").text(" 1- 2").text("").text("").text("").text("").text("").text("").str();
    a += ItemLine().text("p").text("560").text("").text("").text("").text("").text("").text("").str();
    a += ItemLine().text("n").text("3 1").text("").text("").text("").text("").text("").text("").str();
    test::writeBytes(dir / "TEKICHU\\20250105060101tekichu.txt", a);
    // One race of 1600 m whose runner's estimated time 1.35.42 gives 1600 × 3600 / 95.42 =
    // 60364.7, written as 60364 for horse 01.
    test::writeBytes(dir / "TEKICHU\\20250105060101lupRCM.txt",
                     "\"RC\",1,\"10:00\",\"01\",\"\",\"A\",\"B\",\"C\",\"D\",1600,\"SD\",\"E\"\r\n\"RR\",\"n\"\r\n"
                     "\"HS\",1,3,\" 1\",\" 1\",\" 2\",\" 1\",\"x\",\"4\",\"h\",\"57\",\"j\",\"t\",\"1.35.42\",\"\",\"\",\"\"\r\n");
    // Day B has no results file, so it adds no race to the speed-index files.
    test::writeBytes(dir / "TEKICHU\\20250106080101tekichu.txt", heading("06日", "京都"));
}

// The GridModel behind a table view, read to check what the window put in it.
const GridModel& shown(QTableView* view) { return qobject_cast<GridTableModel*>(view->model())->grid(); }

class PastResultsWindowTest : public test::MainWindowTest {
protected:
    // Found by object name among the main window's children; null while no such window exists.
    PastResultsWindow* window() { return main->findChild<PastResultsWindow*>("KakoSeisekiVQXK"); }
};

TEST_F(PastResultsWindowTest, TheButtonLoadsTheWindowWhichShowsTheClickedDay) {
    fs::create_directories(dir / "SOKUDO");
    writeDays(dir);
    MainWindow& m = make();
    ASSERT_TRUE(m.Command11->isEnabled());
    EXPECT_TRUE(m.Command11->toolTip().isEmpty());
    // The click runs the whole load before returning, so the end text, the window and the
    // speed-index file can all be checked right away.
    m.Command11->click();
    EXPECT_EQ(str(m.Text6->toPlainText()), "過去の予想成績終了");
    PastResultsWindow* w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(str(w->windowTitle()), "過去の予想成績 Ver.2024.8.12A");
    // Two days, newest first: day B (06日) is row 0 and day A row 1.
    ASSERT_EQ(w->List1->count(), 2);
    EXPECT_EQ(str(w->List1->item(0)->text()), "2025年01月06日1回京都1日目" + std::string(18, ' ') + "20250106080101");
    // The window opens on tab 3 of SSTab1 and on the 12th race tab of SSTab2.
    EXPECT_EQ(w->SSTab1->currentIndex(), 3);
    EXPECT_EQ(str(w->SSTab1->tabText(0)), "的中状況");
    EXPECT_EQ(str(w->SSTab1->tabText(3)), "単複的中状況");
    EXPECT_EQ(w->SSTab2->currentIndex(), 11);
    EXPECT_EQ(str(w->SSTab2->tabText(0)), "1　R");
    EXPECT_EQ(str(w->SSTab2->tabText(11)), "12　R");
    // 60364 comes from day A's race as traced for writeDays.
    EXPECT_EQ(test::readBytes(dir / "SOKUDO\\HR20250105.csv"), "2025010506010101,60364,01\r\n");

    // No day is shown before the user picks one, also when the list takes the focus.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    // A focus-in must not select a row, so every grid keeps zero rows and Text1 stays empty.
    QCoreApplication::sendEvent(w->List1, &focus);
    EXPECT_TRUE(w->List1->selectedItems().isEmpty());
    EXPECT_EQ(shown(w->KakoSeiFG).rows, 0);
    EXPECT_EQ(shown(w->RACEFG[0]).rows, 0);
    EXPECT_EQ(str(w->Text1->toPlainText()), "");

    // Day A, then day B: what B shows is B's view alone.
    w->List1->setCurrentRow(1);
    // The yellow back colour of cell (2,1) marks day A's hit; showing day B must clear it.
    EXPECT_EQ(shown(w->KakoSeiFG).at(2, 1).back, "yellow");
    EXPECT_EQ(shown(w->RACEFG[0]).text(1, 1), "01");
    EXPECT_EQ(str(w->Text2[0]->toPlainText()), "2025年01月05日1回中山1日目  01R ABCD1600m  SD=SD E");
    // Switching to day B must replace every grid and text box, so each is compared with what
    // BuildDayView makes from B's entry text alone.
    w->List1->setCurrentRow(0);
    const PastDayView b = BuildDayView(dir.path(), str(w->List1->item(0)->text()));
    EXPECT_EQ(formatGridModel(shown(w->KakoSeiFG)), formatGridModel(b.KakoSeiFG));
    EXPECT_EQ(formatGridModel(shown(w->TekiKaiFG)), formatGridModel(b.TekiKaiFG));
    EXPECT_EQ(formatGridModel(shown(w->TanFukuFG)), formatGridModel(b.TanFukuFG));
    EXPECT_EQ(formatGridModel(shown(w->TFTekiKaiFG)), formatGridModel(b.TFTekiKaiFG));
    for (std::size_t r = 0; r < 12; ++r) {
        EXPECT_EQ(formatGridModel(shown(w->RACEFG[r])), formatGridModel(b.RACEFG[r]));
        EXPECT_EQ(formatGridModel(shown(w->TKFG[r])), formatGridModel(b.TKFG[r]));
        EXPECT_EQ(str(w->Text2[r]->toPlainText()), b.Text2[r]);
    }
    // The cell that was yellow under day A is white again.
    EXPECT_EQ(shown(w->KakoSeiFG).at(2, 1).back, "white");
    EXPECT_EQ(str(w->Text1->toPlainText()), kDayViewRatesExplanation);
    // 1700 / 15 is 113 by integer division.
    EXPECT_EQ(w->RACEFG[0]->columnWidth(6), 1700 / 15);
}

// A day's file that is there but cannot be read (a folder in its place) leaves its own
// cells empty, and the click says which file it was; a day whose files read says nothing.
TEST_F(PastResultsWindowTest, AClickedDayWithAnUnreadableFileNamesIt) {
    writeDays(dir);
    // The day-A results file becomes a folder of the same name: it exists but cannot be read.
    fs::remove(dir / "TEKICHU\\20250105060101lupRCM.txt");
    fs::create_directories(dir / "TEKICHU\\20250105060101lupRCM.txt");
    MainWindow& m = make();
    m.Command11->click();
    PastResultsWindow* w = window();
    ASSERT_NE(w, nullptr);
    // Drops what the load said, so only messages caused by the pick are counted.
    dialogs.said.clear();

    w->List1->setCurrentRow(1);
    // Exactly one message, naming the file by its path under the app folder.
    EXPECT_EQ(dialogs.said, std::vector<std::string>{"読み込めなかったファイル: TEKICHU\\20250105060101lupRCM.txt"});
    EXPECT_EQ(shown(w->KakoSeiFG).at(2, 1).back, "yellow");  // the readable files still show
    // The race line keeps the heading and its two blanks but none of the race details that lupRCM
    // supplies.
    EXPECT_EQ(str(w->Text2[0]->toPlainText()), "2025年01月05日1回中山1日目  ");  // without the race of lupRCM

    dialogs.said.clear();
    w->List1->setCurrentRow(0);
    EXPECT_TRUE(dialogs.said.empty());
}

TEST_F(PastResultsWindowTest, OpenItComesForwardClosedItLoadsAnew) {
    writeDays(dir);
    MainWindow& m = make();
    m.Command11->click();
    // The QPointer goes null once the window is deleted, which the later checks rely on.
    QPointer<PastResultsWindow> first = window();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->List1->count(), 2);
    // Files that cannot be written are named under the end text.
    EXPECT_EQ(str(m.Text6->toPlainText()), "過去の予想成績終了\n書き込めなかったファイル: SOKUDO\\RACEID.txt、SOKUDO\\HR20250105.csv");

    // A third day appears on disk while the window is open.
    test::writeBytes(dir / "TEKICHU\\20250112060104tekichu.txt", heading("12日", "中山"));
    m.Command11->click();
    EXPECT_EQ(window(), first.data());
    EXPECT_EQ(first->List1->count(), 2);  // brought forward, not loaded again
    // Without a new load no unwritten file is named.
    EXPECT_EQ(str(m.Text6->toPlainText()), "過去の予想成績終了");

    first->close();
    // Closing schedules the deletion; delivering the deferred-delete events carries it out so the
    // pointer clears.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    m.Command11->click();
    ASSERT_NE(window(), nullptr);
    // The new window loads afresh and finds all three days.
    EXPECT_EQ(window()->List1->count(), 3);
}

TEST_F(PastResultsWindowTest, EveryGridAndTextBoxLiesWithinItsTabPage) {
    writeDays(dir);
    MainWindow& m = make();
    m.Command11->click();
    PastResultsWindow* w = window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isVisible());
    // Every tab is shown once, so each page has its size.
    for (QTabWidget* tabs : {w->SSTab1, w->SSTab2})
        for (int i = 0; i < tabs->count(); ++i) {
            // While SSTab2's pages are stepped through, SSTab1 stays on tab 2 so that those pages
            // are on screen and get their sizes.
            w->SSTab1->setCurrentIndex(tabs == w->SSTab2 ? 2 : i);
            tabs->setCurrentIndex(i);
            // Lets the layout run before the next tab is shown, so each page has its real size.
            QCoreApplication::processEvents();
        }
    std::vector<QWidget*> shownOnPages{w->KakoSeiFG, w->TekiKaiFG, w->Text1, w->SSTab2, w->TanFukuFG, w->TFTekiKaiFG};
    for (std::size_t r = 0; r < 12; ++r) shownOnPages.insert(shownOnPages.end(), {w->Text2[r], w->RACEFG[r], w->TKFG[r]});
    for (QWidget* widget : shownOnPages) {
        SCOPED_TRACE(str(widget->objectName()));
        // Geometry is in parent coordinates, so it is compared with the parent page's own rect.
        const QRect page = widget->parentWidget()->rect();
        EXPECT_TRUE(page.contains(widget->geometry())) << widget->geometry().bottom() << " below " << page.bottom();
        EXPECT_GT(widget->height(), page.height() / 8);  // cut back, not gone
    }
}

// A day shown, the grids grow to hold their headings' columns: the tab control and the
// window grow with them, so that every grid shows all its columns inside its tab page.
TEST_F(PastResultsWindowTest, ItsTabControlAndWindowGrowToShowEveryColumn) {
    writeDays(dir);
    MainWindow& m = make();
    m.Command11->click();
    PastResultsWindow* w = window();
    ASSERT_NE(w, nullptr);
    const QRect list = w->List1->geometry();
    // The width before any day is shown, as designed.
    const int designedWidth = w->width();
    // Showing day A fills the grids with their headings' columns, which widens them.
    w->List1->setCurrentRow(1);
    QCoreApplication::processEvents();
    EXPECT_GT(w->width(), designedWidth);
    // The window grows, but its frame stays within the screen's available width.
    EXPECT_LE(w->frameGeometry().width(), w->screen()->availableGeometry().width());
    // The list keeps its place and size; only the tab control and the window grow.
    EXPECT_EQ(w->List1->geometry(), list);
    EXPECT_TRUE(test::withinWindow(w->SSTab1));

    std::vector<QTableView*> grids{w->KakoSeiFG, w->TekiKaiFG, w->TanFukuFG, w->TFTekiKaiFG};
    for (std::size_t r = 0; r < 12; ++r) grids.insert(grids.end(), {w->RACEFG[r], w->TKFG[r]});
    for (QTableView* grid : grids) {
        SCOPED_TRACE(str(grid->objectName()));
        // Its page shown, and the race's page in the race details.
        QWidget* page = grid->parentWidget();
        for (QTabWidget* tabs : {w->SSTab2, w->SSTab1})
            if (tabs->indexOf(page) >= 0) {
                tabs->setCurrentWidget(page);
                page = tabs->parentWidget();
            }
        QCoreApplication::processEvents();
        ASSERT_TRUE(grid->isVisible());
        // No column may be left beyond the grid's visible area.
        EXPECT_EQ(test::columnsPastView(grid), std::vector<int>{});
        EXPECT_TRUE(grid->parentWidget()->rect().contains(grid->geometry()));
        EXPECT_TRUE(test::withinWindow(grid));
    }
}

} // namespace
} // namespace tq
