#include "ui/grid_table_model_qt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

#include "support/grid_view_checks.h"

namespace tq {
namespace {

// A grid of `rows` x `cols` with a heading row and a caption column, its cells "r,c".
GridModel sheet(int rows, int cols, int fixedRows = 1, int fixedCols = 1) {
    GridModel g("sheet", rows, cols, fixedRows, fixedCols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) g.setText(r, c, std::to_string(r) + "," + std::to_string(c));
    return g;
}

// A grid with a heading row and `cols` columns of 100 pixels as designed.
GridModel wideSheet(int cols) {
    GridModel g = sheet(4, cols);
    g.colWidths.assign(static_cast<std::size_t>(cols), 1500);
    return g;
}

void mouse(QWidget* at, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(point), QPointF(at->mapToGlobal(point)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(at, &event);
}

class GridViewTest : public ::testing::Test {
protected:
    QWidget window;
    QTableView* view = makeGridView(&window, "grid");

    void SetUp() override {
        window.resize(420, 320);
        view->setGeometry(10, 10, 400, 300);
        window.show();
    }
};

// Scrolled to its far corner, the grid still shows its headings along the top and its
// captions down the left, with the last cells beside them.
TEST_F(GridViewTest, FixedRowsAndColumnsStayWhileTheRestScrolls) {
    GridModel g = sheet(200, 40, 2, 1);
    g.setColours(0, 2, "lightyellow");
    showGrid(view, g);
    view->scrollTo(view->model()->index(199, 39));
    QApplication::processEvents();
    ASSERT_GT(view->verticalScrollBar()->value(), 0);
    ASSERT_GT(view->horizontalScrollBar()->value(), 0);

    const QRect port = view->viewport()->geometry();
    const int lastX = port.right() - 5;
    const int lastY = port.bottom() - 5;
    const int row0 = port.top() + view->rowHeight(0) / 2;
    const int row1 = port.top() + view->rowHeight(0) + view->rowHeight(1) / 2;
    const int col0 = port.left() + view->columnWidth(0) / 2;
    EXPECT_EQ(test::cellShownAt(view, {col0, row0}), "0,0");
    EXPECT_EQ(test::cellShownAt(view, {col0, row1}), "1,0");
    EXPECT_EQ(test::cellShownAt(view, {lastX, row0}), "0,39");
    EXPECT_EQ(test::cellShownAt(view, {lastX, row1}), "1,39");
    EXPECT_EQ(test::cellShownAt(view, {col0, lastY}), "199,0");
    EXPECT_EQ(test::cellShownAt(view, {lastX, lastY}), "199,39");
    // Beside the caption column and below the headings: a scrolled cell, not a fixed one.
    const int besideX = port.left() + view->columnWidth(0) + 3;
    const int belowY = port.top() + view->rowHeight(0) + view->rowHeight(1) + 3;
    const QStringList beside = QString::fromStdString(test::cellShownAt(view, {besideX, belowY})).split(',');
    ASSERT_EQ(beside.size(), 2);
    EXPECT_GE(beside[0].toInt(), 2);
    EXPECT_GE(beside[1].toInt(), 1);

    // Scrolled back, the first scrolled cell shows there; the fixed cells keep their colours.
    view->scrollTo(view->model()->index(2, 1));
    QApplication::processEvents();
    EXPECT_EQ(test::cellShownAt(view, {besideX, belowY}), "2,1");
    const QPoint colouredHeading(port.left() + view->columnWidth(0) + view->columnWidth(1) + view->columnWidth(2) - 4,
                                 port.top() + view->rowHeight(0) - 4);
    EXPECT_EQ(test::cellShownAt(view, colouredHeading), "0,2");
    QWidget* heading = view->childAt(colouredHeading);
    ASSERT_NE(heading, nullptr);
    const QImage shot = heading->grab().toImage();
    const QPoint inHeading = heading->mapFrom(view, colouredHeading) * heading->devicePixelRatio();
    EXPECT_EQ(shot.pixelColor(inHeading), QColor(0xFF, 0xFF, 0xC0));
}

// A click on a fixed cell is a click on the grid, as on any other cell.
TEST_F(GridViewTest, AClickOnAFixedCellIsAClickOnTheGrid) {
    showGrid(view, sheet(50, 10));
    std::vector<std::string> clicked;
    QObject::connect(view, &QAbstractItemView::clicked,
                     [&](const QModelIndex& index) { clicked.push_back(index.data().toString().toStdString()); });
    const QRect port = view->viewport()->geometry();
    const QPoint caption(port.left() + 5, port.top() + view->rowHeight(0) * 3 + 3);
    QWidget* there = view->childAt(caption);
    ASSERT_NE(there, nullptr);
    ASSERT_NE(there, view->viewport());  // a view over the table draws the caption column
    const QPoint local = there->mapFrom(view, caption);
    mouse(there, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
    mouse(there, QEvent::MouseButtonRelease, local, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicked, std::vector<std::string>{"3,0"});
}

// Columns are as wide as their headings in the view's font; the designed width stays
// the least; the user widens a column by dragging its edge in the heading row.
TEST_F(GridViewTest, ColumnsHoldTheirHeadingsAndWidenByDragging) {
    GridModel g("sheet", 30, 4, 1, 1);
    g.setText(0, 1, "予想順位");
    g.setText(0, 2, "ペース(スタートから3F地点）影響速度");
    g.setText(0, 3, "ハンデKg");
    g.colWidths = {600, 300, 300, 3000};
    showGrid(view, g);
    EXPECT_EQ(test::cutHeadings(view), std::vector<std::string>{});
    EXPECT_EQ(view->columnWidth(0), 40);   // designed, no heading
    EXPECT_EQ(view->columnWidth(3), 200);  // designed, wider than its heading
    EXPECT_GT(view->columnWidth(2), view->columnWidth(1));

    // A data cell too narrow for its text shows the whole text as its tooltip; one that
    // fits shows none.
    g.setText(5, 1, "1371.5 準本線 1 点目");
    g.setText(6, 1, "5");
    showGrid(view, g);
    auto tipAt = [&](int row, int col) {
        QToolTip::hideText();
        const QModelIndex index = view->model()->index(row, col);
        view->scrollTo(index);
        const QPoint at = view->visualRect(index).center();
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        // A cell that fits leaves the event to go on (no tooltip of its own).
        return help.isAccepted() ? QToolTip::text().toStdString() : std::string("<none>");
    };
    EXPECT_EQ(tipAt(5, 1), "1371.5 準本線 1 点目");
    EXPECT_EQ(tipAt(6, 1), "<none>");
    EXPECT_EQ(tipAt(0, 2), "<none>");
    QToolTip::hideText();

    // The right edge of column 1, dragged 200 pixels right in the heading row: the cut
    // cell now fits.
    view->scrollTo(view->model()->index(1, 1));
    const QRect port = view->viewport()->geometry();
    const int before = view->columnWidth(1);
    const QPoint edge(port.left() + view->columnViewportPosition(1) + before - 1, port.top() + view->rowHeight(0) / 2);
    QWidget* heading = view->childAt(edge);
    ASSERT_NE(heading, nullptr);
    const QPoint local = heading->mapFrom(view, edge);
    mouse(heading, QEvent::MouseButtonPress, local, Qt::LeftButton, Qt::LeftButton);
    mouse(heading, QEvent::MouseMove, local + QPoint(200, 0), Qt::NoButton, Qt::LeftButton);
    mouse(heading, QEvent::MouseButtonRelease, local + QPoint(200, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->columnWidth(1), before + 200);
    EXPECT_EQ(tipAt(5, 1), "<none>");
    QToolTip::hideText();
}

// A grid placed at a fixed spot grows to hold its columns, headings widened, and its
// window with it; the widget to its right moves along; shown again, it grows no further.
TEST_F(GridViewTest, APlacedGridGrowsToHoldItsColumns) {
    view->setGeometry(10, 10, 200, 150);
    QWidget beside(&window);
    beside.setGeometry(220, 10, 50, 50);
    beside.show();
    window.resize(280, 170);
    GridModel g("sheet", 3, 2, 1, 0);
    g.setText(0, 0, "上がり(ゴール前3F）影響速度");
    g.colWidths = {600, 3000};  // 40 + 200 pixels: the grid scrolls sideways as designed
    showGrid(view, g);
    ASSERT_GT(view->columnWidth(0), 40);
    const int full = 2 * view->frameWidth() + view->columnWidth(0) + 200;
    EXPECT_EQ(view->width(), full);
    EXPECT_EQ(beside.x(), 220 + full - 200);
    EXPECT_EQ(window.width(), 280 + full - 200);
    showGrid(view, g);
    EXPECT_EQ(view->width(), full);
    EXPECT_EQ(window.width(), 280 + full - 200);
}

// A grid placed on a tab page, not the one shown, of a tab control placed at a fixed
// spot: the tab control grows to hold the grid's columns, the widget to its right
// moves along, and the window grows with them, up to the screen.
TEST(GridOnATabPage, GrowsItsTabControlAndWindowUpToTheScreen) {
    struct Case {
        const char* name;
        int cols;
        bool screenWide;
    };
    for (const Case& k : {Case{"a grid the screen holds", 6, false}, Case{"a grid wider than the screen", 30, true}}) {
        SCOPED_TRACE(k.name);
        QWidget window;
        window.resize(400, 260);
        auto* tabs = new QTabWidget(&window);
        tabs->setGeometry(10, 10, 250, 240);
        auto* beside = new QWidget(&window);
        beside->setGeometry(270, 10, 50, 50);
        tabs->addTab(new QWidget, "first");
        auto* page = new QWidget;
        tabs->addTab(page, "grid");
        QTableView* view = makeGridView(page, "grid");
        view->setGeometry(5, 5, 200, 150);
        window.show();
        QApplication::processEvents();

        showGrid(view, wideSheet(k.cols));
        const int grown = tabs->width() - 250;
        EXPECT_GT(grown, 0);
        EXPECT_EQ(beside->x(), 270 + grown);
        EXPECT_EQ(tabs->x(), 10);
        if (k.screenWide) {
            EXPECT_TRUE(test::asWideAsTheScreen(&window)) << window.frameGeometry().width();
        } else {
            // The window keeps the room it had right of its widgets, no more than it has left of them.
            EXPECT_EQ(window.width(), beside->geometry().right() + 1 + 10);
        }
        tabs->setCurrentWidget(page);
        QApplication::processEvents();
        EXPECT_TRUE(page->rect().contains(view->geometry())) << view->geometry().right() << " past " << page->width();
        EXPECT_TRUE(test::withinWindow(tabs));
        EXPECT_TRUE(test::withinWindow(beside));
        EXPECT_EQ(test::columnsPastView(view).empty(), !k.screenWide);
    }
}

// A grid in a layout asks it for all its columns' width: its window grows to hold it,
// up to the screen, whether it is shown yet or not. A window the user narrowed stays
// so while its grids are no wider than before. A window grown to the screen's width
// stays on the screen.
TEST(GridInALayout, ItsWindowGrowsToHoldItsColumnsUpToTheScreen) {
    for (const bool shownFirst : {false, true}) {
        SCOPED_TRACE(shownFirst ? "window shown" : "window not shown yet");
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        row->addWidget(new QListWidget(&window), 1);
        auto* tabs = new QTabWidget(&window);
        row->addWidget(tabs, 4);
        auto* page = new QWidget;
        QTableView* view = makeGridView(page, "grid");
        (new QVBoxLayout(page))->addWidget(view);
        tabs->addTab(page, "grid");
        window.resize(500, 300);
        if (shownFirst) window.show();

        showGrid(view, wideSheet(9));
        window.show();
        QApplication::processEvents();
        EXPECT_GT(window.width(), 900);
        EXPECT_EQ(test::columnsPastView(view), std::vector<int>{});
        EXPECT_TRUE(test::withinWindow(view));

        window.resize(500, 300);
        QApplication::processEvents();
        showGrid(view, wideSheet(9));
        EXPECT_EQ(window.width(), 500);

        // Grown to the screen's width, it moves left to stay on the screen.
        window.move(600, 0);
        showGrid(view, wideSheet(30));
        QApplication::processEvents();
        EXPECT_TRUE(test::asWideAsTheScreen(&window)) << window.frameGeometry().width();
        EXPECT_TRUE(window.screen()->availableGeometry().contains(window.frameGeometry())) << window.frameGeometry().x();
        EXPECT_TRUE(test::withinWindow(view));
    }
}

} // namespace
} // namespace tq
