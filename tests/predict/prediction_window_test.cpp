#include "predict/prediction_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

#include "support/test_support.h"
#include "week_fixture.h"

namespace tq {
namespace {

using test::race;
using test::Week;

// The main window's status lines; at every text of Text5 (the run's texts reach it on
// the window thread while the run goes on) it clicks ⑥ again and notes whether any
// prediction window is visible yet.
class ClickingHost : public RecordingStageHost {
public:
    fs::path appDir;
    std::vector<bool> secondClickRefused;
    std::vector<bool> windowVisible;

    void status(std::string_view control, std::string_view text) override {
        RecordingStageHost::status(control, text);
        if (control != "Text5") return;
        bool visible = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<PredictionWindow*>(w) && w->isVisible()) visible = true;
        windowVisible.push_back(visible);
        secondClickRefused.push_back(Command8_Click(appDir, *this, nullptr) == nullptr);
    }
};

TEST(PredictionWindow, RunsTheWeekOnLoadAndShowsTheRaceListWhenDone) {
    Week w;
    w.races({race("2025010506010201"), race("2025010506010202")});
    ClickingHost host;
    host.appDir = w.dir.path();

    PredictionWindow* window = Command8_Click(w.dir.path(), host, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "予想・結果  Ver.2024.8.12A");
    EXPECT_TRUE(window->isVisible());
    // The window is shown once the run has ended, before the end text.
    EXPECT_EQ(host.windowVisible, (std::vector<bool>{false, false, false, true}));
    // The start text, one text per race and the end text; every second click did nothing.
    EXPECT_EQ(host.secondClickRefused, (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(predictionRunGoing());

    ASSERT_EQ(window->List1->count(), 2);
    EXPECT_EQ(window->List1->item(0)->text().toStdString(), "2025年01月05日06中山01回02日01R         202501050601");
    EXPECT_EQ(window->List1->item(1)->text().toStdString(), "2025年01月05日06中山01回02日02R         202501050602");
    EXPECT_EQ(window->List1->currentRow(), -1);
    EXPECT_EQ(host.statuses("Text5"),
              (std::vector<std::string>{weeklyRunStartText(), "20250105中山01R予想中", "20250105中山02R予想中",
                                        "予想･結果終了\n予想したレース 0/2、過去走が使えない馬 0/0頭、出力を省いたレース 2"}));

    // Every click makes a new window with a new state.
    PredictionWindow* again = Command8_Click(w.dir.path(), host, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, window);
    EXPECT_EQ(again->List1->count(), 2);
    window->close();
    again->close();
}

TEST(PredictionWindow, ARefusedRunShowsItsTextAndNoWindow) {
    Week w;  // no race: the structure build has not run
    RecordingStageHost host;
    EXPECT_EQ(Command8_Click(w.dir.path(), host, nullptr), nullptr);
    EXPECT_EQ(host.lastStatus("Text5"), "予想できません。今週のレースがありません。先に②　構造・中止処理を行って下さい。");
    for (QWidget* t : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<PredictionWindow*>(t) && t->isVisible());
    EXPECT_FALSE(predictionRunGoing());
}

} // namespace
} // namespace tq
