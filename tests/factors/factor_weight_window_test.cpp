/*
 * Tests the factor-weight viewer window that makeFactorWeightViewer builds for each surface from a
 * package written into a temporary directory. Each test writes the package first, then builds the
 * window with a RecordingStageHost that collects any load messages. It then finds widgets by
 * object name: the thirty-row SSTab1 list with its SSTab1Pages stack, the inner tabs, the item
 * grids, the legend grid and the two age charts. Where a unique_ptr owns the window,
 * WA_DeleteOnClose is turned off so that a close never also schedules a delete. The last test
 * drives the viewer through MainWindow's Command10 button.
 */
#include "factors/factor_weight_window.h"

#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QValueAxis>

#include "app/main_window.h"
#include "support/factor_package.h"
#include "support/grid_view_checks.h"
#include "support/main_window_frame.h"
#include "support/qt_text.h"
#include "support/test_support.h"
#include "ui/widget_stage_host_qt.h"

namespace tq {
namespace {

using test::str;
// Converts by pointer and length, so a view that is not null-terminated still converts whole.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A package of each surface with item 12 long enough for both charts and a few other items.
void writePackage(const test::TempDir& dir, Surface s) {
    // Item 12 gets 66 categories because the female chart reads from category 34 onward; item 2's
    // four categories are checked as five grid rows below.
    test::FactorPackage p;
    p.fill(2, 4).fill(12, 66).fill(30, 1);
    // Category 1 of item 12 is the male chart's first point, so this value comes back at the end
    // of the first test for turf and dirt.
    p.items[12][0].closing = "3.1";
    p.write(dir.path(), s);
}

TEST(FactorWeightViewer, EachVariantOpensOnItsTabWithItsChartsAndGrids) {
    for (Surface s : {Surface::Turf, Surface::Dirt, Surface::Hurdle}) {
        const FactorWeightViewerVariant& v = factorWeightViewerVariant(s);
        SCOPED_TRACE(std::string(v.window));
        test::TempDir dir;
        writePackage(dir, s);
        RecordingStageHost host;
        std::unique_ptr<FactorWeightViewer> w(makeFactorWeightViewer(dir.path(), s, host));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        // An empty message list means the package loaded without error.
        EXPECT_TRUE(host.messages().empty());
        EXPECT_EQ(str(w->windowTitle()), v.caption);
        EXPECT_EQ(str(w->objectName()), v.window);

        // All thirty captions, the opening tab and inner tab.
        ASSERT_EQ(w->SSTab1->count(), 30);
        // Rows are zero-based and tabs are numbered from 1, so row 23 holds tab 24.
        EXPECT_EQ(str(w->SSTab1->item(23)->text()), factorItemTab(s, 24).caption);
        // openingTab counts from 1, hence the minus one against the list's zero-based current row.
        EXPECT_EQ(w->SSTab1->currentRow(), v.openingTab - 1);
        EXPECT_EQ(w->SSTab1Pages->currentWidget(), w->page(v.openingTab));
        EXPECT_EQ(str(w->innerTabs->objectName()), v.innerTabs);
        EXPECT_EQ(w->innerTabs->currentIndex(), v.openingInnerTab);
        EXPECT_EQ(str(w->innerTabs->tabText(2)), v.innerCaptions[2]);
        // Uses row 0's size hint for every row; the list must be tall enough for all thirty
        // captions without scrolling.
        EXPECT_GE(w->SSTab1->height(), w->SSTab1->sizeHintForRow(0) * 30) << "every caption in view";

        // The arrow keys step through the tabs.
        w->SSTab1->setFocus();
        // Sent straight to the list; the stack following the list's current row shows that the
        // pages are tied to it.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(w->SSTab1, &down);
        EXPECT_EQ(w->SSTab1Pages->currentWidget(), w->page(v.openingTab + 1));

        // Grids: item 2 with its four categories, item 12 on the third inner tab.
        auto* kijun = w->page(2)->findChild<QTableView*>(q(factorItemTab(s, 2).grid));
        ASSERT_NE(kijun, nullptr);
        // One header row plus item 2's four categories.
        EXPECT_EQ(kijun->model()->rowCount(), 5);
        // The item-2 model gives column 0 a width of 1200, and the view shows it divided by 15.
        EXPECT_EQ(kijun->columnWidth(0), 1200 / 15);
        // Item 12's grid sits inside the third inner tab, not directly on page 12; 67 rows are the
        // header plus 66 categories.
        auto* barei = w->innerTabs->widget(2)->findChild<QTableView*>(q(factorItemTab(s, 12).grid));
        ASSERT_NE(barei, nullptr);
        EXPECT_EQ(barei->model()->rowCount(), 67);
        // Item 1 has no categories in this package, so only its header row is left.
        EXPECT_EQ(w->page(1)->findChild<QTableView*>(q(factorItemTab(s, 1).grid))->model()->rowCount(), 1);

        // Headings show whole; the legend's texts too, and the legend is as wide as its columns.
        EXPECT_EQ(test::cutHeadings(kijun), std::vector<std::string>{});
        EXPECT_EQ(test::cutHeadings(barei), std::vector<std::string>{});
        EXPECT_EQ(test::cutCells(w->legendGrid, 2), std::vector<std::string>{});
        // The four legend columns must fit the viewport together, so no horizontal scrolling is
        // needed to read them.
        int legendWidth = 0;
        for (int c = 0; c < 4; ++c) legendWidth += w->legendGrid->columnWidth(c);
        EXPECT_GE(w->legendGrid->viewport()->width(), legendWidth);
        // The legend's coloured cells.
        EXPECT_EQ(str(w->legendGrid->objectName()), v.legendGrid);
        // The model names this cell "lightgreen", which the palette turns into pure green.
        EXPECT_EQ(w->legendGrid->model()->data(w->legendGrid->model()->index(0, 1), Qt::BackgroundRole).value<QBrush>().color(),
                  QColor(0, 255, 0));

        // The charts: R months, three coloured series, the fixed axis.
        for (std::string_view name : {v.maleChart, v.femaleChart}) {
            auto* view = w->findChild<QChartView*>(q(name));
            ASSERT_NE(view, nullptr) << name;
            QChart* chart = view->chart();
            const auto series = chart->series();
            ASSERT_EQ(series.size(), 3);
            // Red, green, blue in series order, matching the legend's first three cells.
            const QColor colours[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};
            for (int i = 0; i < 3; ++i) {
                auto* line = qobject_cast<QLineSeries*>(series[i]);
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(line->color(), colours[i]);
                EXPECT_EQ(str(line->name()), kAgeSeriesNames[static_cast<std::size_t>(i)]);
                // One point per chart row, which is also the number of month labels checked below.
                EXPECT_EQ(line->count(), v.chartRows);
            }
            EXPECT_TRUE(chart->legend()->isVisible());
            auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
            ASSERT_NE(axis, nullptr);
            // The axis stays at ±2.5 with 11 ticks (10 divisions), even though the package holds
            // 3.1.
            EXPECT_EQ(axis->min(), -2.5);
            EXPECT_EQ(axis->max(), 2.5);
            EXPECT_EQ(axis->tickCount(), 11);
            auto* months = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
            ASSERT_NE(months, nullptr);
            EXPECT_EQ(months->count(), v.chartRows);
            // Hurdle months start at 40; turf and dirt months start at 27.
            EXPECT_EQ(str(months->at(0)), s == Surface::Hurdle ? "40" : "27");
        }
        auto* male = qobject_cast<QLineSeries*>(w->findChild<QChartView*>(q(v.maleChart))->chart()->series()[0]);
        // Hurdle reads one whole-race weight, so its value is the package's default of 1/8 + 0.25
        // rather than the 3.1 set as the closing weight.
        EXPECT_FLOAT_EQ(male->at(0).y(), s == Surface::Hurdle ? 1 / 8.0f + 0.25f : 3.1f);
    }
}

// Every item grid, its tab shown, shows all its columns.
TEST(FactorWeightViewer, EveryItemGridShowsAllItsColumns) {
    for (Surface s : {Surface::Turf, Surface::Dirt, Surface::Hurdle}) {
        SCOPED_TRACE(std::string(factorWeightViewerVariant(s).window));
        test::TempDir dir;
        writePackage(dir, s);
        RecordingStageHost host;
        std::unique_ptr<FactorWeightViewer> w(makeFactorWeightViewer(dir.path(), s, host));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        // Selecting the third inner tab first keeps item 12's grid visible once tab 12 comes up in
        // the loop.
        w->innerTabs->setCurrentIndex(2);
        for (int k = 1; k <= 30; ++k) {
            w->SSTab1->setCurrentRow(k - 1);
            // Lets pending show and layout events run before visibility and geometry are measured.
            QCoreApplication::processEvents();
            auto* grid = w->page(k)->findChild<QTableView*>(q(factorItemTab(s, k).grid));
            ASSERT_NE(grid, nullptr) << k;
            ASSERT_TRUE(grid->isVisible()) << k;
            EXPECT_EQ(test::columnsPastView(grid), std::vector<int>{}) << k;
            EXPECT_TRUE(test::withinWindow(grid)) << k;
        }
    }
}

TEST(FactorWeightViewer, NoteBoxesHoldTheirNotes) {
    test::TempDir dir;
    writePackage(dir, Surface::Turf);
    RecordingStageHost host;
    std::unique_ptr<FactorWeightViewer> w(makeFactorWeightViewer(dir.path(), Surface::Turf, host));
    // Turf item 1 uses a single-line box that stays editable.
    auto* single = w->page(1)->findChild<QLineEdit*>("Text11");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(str(single->text()), factorNote(1));
    EXPECT_FALSE(single->isReadOnly());
    auto* wrapped = w->page(2)->findChild<QPlainTextEdit*>("Text5");
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(str(wrapped->toPlainText()), factorNote(2));
    EXPECT_EQ(wrapped->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Turf tab 22 has a box but note 0, so the box is empty.
    EXPECT_EQ(str(w->page(22)->findChild<QPlainTextEdit*>("Text23")->toPlainText()), "");
    // Turf and dirt keep F12's box under the inner tabs; the hurdle viewer on the third inner tab.
    EXPECT_EQ(w->page(12)->findChild<QPlainTextEdit*>("Text6")->parentWidget(), w->page(12));

    // Writes the hurdle package into the same directory, and the window built next reads it.
    writePackage(dir, Surface::Hurdle);
    std::unique_ptr<FactorWeightViewer> h(makeFactorWeightViewer(dir.path(), Surface::Hurdle, host));
    EXPECT_EQ(h->innerTabs->widget(2)->findChild<QLineEdit*>("Text16")->parentWidget(), h->innerTabs->widget(2));
    // Hurdle tab 15 has no note box of either kind.
    EXPECT_TRUE(h->page(15)->findChildren<QLineEdit*>().isEmpty());
    EXPECT_TRUE(h->page(15)->findChildren<QPlainTextEdit*>().isEmpty());
}

TEST(FactorWeightViewer, ABrokenPackageGivesOneMessageAndOpensWithWhatWasRead) {
    test::TempDir dir;
    test::FactorPackage p;
    // Item 5 category 2 gets a count that does not parse, so loading stops there.
    p.fill(1, 3).fill(5, 2);
    p.items[5][1].count = "abc";
    p.write(dir.path(), Surface::Dirt);
    RecordingStageHost host;
    std::unique_ptr<FactorWeightViewer> w(makeFactorWeightViewer(dir.path(), Surface::Dirt, host));
    // Exactly one message, naming the dirt category-count file.
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_NE(host.messages()[0].find("OPTION1N\\DirtItemCategoryCount201901N2025.dat"), std::string::npos);
    // Item 1 was read before the bad entry: three categories plus the header.
    EXPECT_EQ(w->page(1)->findChild<QTableView*>("YearDirtFG")->model()->rowCount(), 4);
    // Item 5 keeps the one category read before the bad one, plus its header.
    EXPECT_EQ(w->page(5)->findChild<QTableView*>("RuikeiHonshokinDirtFG")->model()->rowCount(), 2);
    // The window still opens with row 1, tab F2, selected.
    EXPECT_EQ(w->SSTab1->currentRow(), 1);
}

// The main window's button: one viewer at a time, brought forward while open, read
// anew after it was closed.
TEST(FactorWeightViewer, TheMainWindowButtonShowsOneViewerAndReloadsAfterClosing) {
    test::TempDir dir;
    test::RecordedDialogs dialogs;
    const auto mainWindow = test::connectedMainWindow(dir.path(), dialogs.dialogs());
    MainWindow& main = *mainWindow;
    // The three factor buttons start enabled and carry no tooltip.
    for (QPushButton* b : {main.Command5, main.Command9, main.Command10}) {
        EXPECT_TRUE(b->isEnabled());
        EXPECT_TRUE(b->toolTip().isEmpty());
    }
    test::FactorPackage p;
    p.fill(7, 3);
    p.write(dir.path(), Surface::Hurdle);

    main.Command10->click();
    // A second click while the viewer is open must not make a second one.
    main.Command10->click();
    auto viewers = main.findChildren<FactorWeightViewer*>();
    ASSERT_EQ(viewers.size(), 1);
    // QPointer turns null when the viewer is deleted, which the close step below relies on.
    QPointer<FactorWeightViewer> first = viewers[0];
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->variant().surface, Surface::Hurdle);
    auto rows = [](FactorWeightViewer* v) {
        return v->page(7)->findChild<QTableView*>("KishuFukushoHurdFG")->model()->rowCount();
    };
    // Three categories of item 7 plus the header.
    EXPECT_EQ(rows(first), 4);

    p.fill(7, 2);  // the package changes while the viewer is open: nothing is read again
    p.write(dir.path(), Surface::Hurdle);
    main.Command10->click();
    EXPECT_EQ(rows(first), 4);

    // This viewer keeps WA_DeleteOnClose, so closing only queues a deferred delete; sending the
    // posted DeferredDelete events carries it out.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // Item 7 was filled with 3 and then 2 more categories, so the fresh viewer reads 5 and shows 6
    // rows.
    main.Command10->click();
    viewers = main.findChildren<FactorWeightViewer*>();
    ASSERT_EQ(viewers.size(), 1);
    EXPECT_EQ(rows(viewers[0]), 6);
    viewers[0]->close();
    // Deletes the second viewer inside the test too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace tq
