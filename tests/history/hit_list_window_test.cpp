#include "history/hit_list_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <functional>

#include "app/main_window.h"
#include "common/text_files.h"
#include "history/hit_list.h"
#include "support/main_window_frame.h"
#include "support/qt_text.h"
#include "support/test_support.h"
#include "ui/grid_table_model_qt.h"

namespace tq {
namespace {

using test::str;

std::string resultsFile(const char* payout) {
    return ItemLine().text("RC").integer(1).text("10:05").text("01").text("").textUtf8("新馬").textUtf8("新馬").text("")
               .textUtf8("芝").integer(1600).text("SD").textUtf8("晴良").str() +
           ItemLine().text("AT").text("1").text("7").textUtf8("本線1点目 的中").text("3-7-1").text(payout).str();
}

const GridModel& shown(QTableView* view) { return qobject_cast<GridTableModel*>(view->model())->grid(); }

class HitListWindowTest : public test::MainWindowTest {
protected:
    HitListWindow* window() { return main->findChild<HitListWindow*>("TekichuListVQXK"); }
};

TEST_F(HitListWindowTest, TheButtonLoadsTheListOnceWhileOpenAndAnewAfterClosing) {
    test::writeBytes(dir / "TEKICHU\\20250105060101lupRCM.txt", resultsFile("25000"));
    MainWindow& m = make();
    ASSERT_TRUE(m.Command15->isEnabled());
    EXPECT_TRUE(m.Command15->toolTip().isEmpty());
    m.Command15->click();
    EXPECT_EQ(str(m.Text6->toPlainText()), "過去の的中リスト終了");
    QPointer<HitListWindow> first = window();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(str(first->windowTitle()), "万馬券的中リスト　Ver.2024.8.12A");
    EXPECT_EQ(str(first->Label1->text()), kHitListLabel);
    // The whole caption shows: the label is as tall as its text at its width, inside the window.
    EXPECT_GE(first->Label1->height(), first->Label1->heightForWidth(first->Label1->width()));
    EXPECT_LE(first->Label1->geometry().bottom(), first->height() - 1);
    EXPECT_EQ(shown(first->tekichuFG).text(1, 0), " 2025年 1");
    EXPECT_EQ(shown(first->tekichuFG).text(2, 0), "");
    EXPECT_EQ(first->tekichuFG->columnWidth(7), 2200 / 15);
    EXPECT_TRUE(fileExists(dir / "TEKICHU\\ATARILIST.txt"));

    // Open: brought forward, not loaded again.
    test::writeBytes(dir / "TEKICHU\\20250112060101lupRCM.txt", resultsFile("30000"));
    m.Command15->click();
    EXPECT_EQ(window(), first.data());
    EXPECT_EQ(shown(first->tekichuFG).text(2, 0), "");

    // Closed: the next click loads anew.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    m.Command15->click();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(shown(window()->tekichuFG).text(2, 0), " 2025年 2");
}

TEST_F(HitListWindowTest, AClickDuringTheLoadsYieldStartsNoSecondLoad) {
    fs::create_directories(dir / "TEKICHU");
    MainWindow& m = make();
    int clicks = 0;
    bool enabledDuringLoad = true;
    std::string textAfterClick;
    // Clicks again at the first yield of the walk (the first yield after the start text).
    std::function<void()> clickDuringWalk = [&] {
        if (!str(m.Text6->toPlainText()).ends_with("検索中")) {
            QTimer::singleShot(0, clickDuringWalk);
            return;
        }
        enabledDuringLoad = m.Command15->isEnabled();
        m.Command15->click();
        m.Command15_Click();  // the handler itself refuses too
        ++clicks;
        textAfterClick = str(m.Text6->toPlainText());
    };
    QTimer::singleShot(0, clickDuringWalk);
    m.Command15->click();
    ASSERT_EQ(clicks, 1);
    EXPECT_FALSE(enabledDuringLoad);
    // A second load would have run to its end inside the click and written the end text.
    EXPECT_TRUE(textAfterClick.ends_with("検索中")) << textAfterClick;
    EXPECT_EQ(main->findChildren<HitListWindow*>().size(), 1);
    EXPECT_EQ(str(m.Text6->toPlainText()), "過去の的中リスト終了");
    EXPECT_TRUE(m.Command15->isEnabled());
}

TEST_F(HitListWindowTest, AListThatCannotBeWrittenIsNamedUnderTheEndText) {
    fs::create_directories(dir / "TEKICHU\\ATARILIST.txt");  // a folder where the file should be
    MainWindow& m = make();
    m.Command15->click();
    EXPECT_EQ(str(m.Text6->toPlainText()), "過去の的中リスト終了\n書き込めなかったファイル: TEKICHU\\ATARILIST.txt");
    EXPECT_NE(window(), nullptr);
}

} // namespace
} // namespace tq
