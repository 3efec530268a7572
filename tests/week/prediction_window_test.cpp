#include "week/prediction_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QValueAxis>

#include "common/app_files.h"
#include "predict/race_runner_record.h"
#include "support/folder_refusal.h"
#include "support/grid_view_checks.h"
#include "support/recorded_dialogs.h"
#include "support/test_support.h"
#include "ui/stage_runner_qt.h"
#include "views/past_runs.h"
#include "views/past_runs_window.h"
#include "week/week_fixture.h"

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
    test::RecordedDialogs dialogs;
    std::vector<bool> secondClickRefused;
    std::vector<bool> windowVisible;

    void status(std::string_view control, std::string_view text) override {
        RecordingStageHost::status(control, text);
        if (control != "Text5") return;
        bool visible = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<PredictionWindow*>(w) && w->isVisible()) visible = true;
        windowVisible.push_back(visible);
        secondClickRefused.push_back(Command8_Click(appDir, *this, dialogs.dialogs(), nullptr) == nullptr);
    }
};

// Two races, the second with three runners, one of them with a past run.
void layOutTwoRacesWithRunners(Week& w) {
    w.races({race("2025010506010201"), race("2025010506010202")});
    w.runners({test::runnerEntry("2025010506010202", "01", "2021100001"),
               test::runnerEntry("2025010506010202", "02", "2021100002"),
               test::runnerEntry("2025010506010202", "03", "2021100003")});
    w.expanded("2021100001", {test::expandedRun("2024120106050201")});
}

// A prediction window over a week that `layOut` lays out, loaded as ⑥ loads it.
struct LoadedWindow {
    Week w;
    RecordingStageHost host;
    test::RecordedDialogs dialogs;
    PredictionWindow window;

    explicit LoadedWindow(void (*layOut)(Week&)) : window(laidOut(w, layOut), dialogs.dialogs()) {
        window.Form_Load(host);
    }

private:
    static fs::path laidOut(Week& w, void (*layOut)(Week&)) {
        layOut(w);
        return w.dir.path();
    }
};

TEST(PredictionWindow, RunsTheWeekOnLoadAndShowsTheRaceListWhenDone) {
    Week w;
    w.races({race("2025010506010201"), race("2025010506010202")});
    ClickingHost host;
    host.appDir = w.dir.path();

    PredictionWindow* window = Command8_Click(w.dir.path(), host, host.dialogs.dialogs(), nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "予想・結果  Ver.2024.8.12A");
    EXPECT_TRUE(window->isVisible());
    // The window is shown once the run has ended, before the end text; every second
    // click did nothing. (The window shows the latest of the texts said while it was
    // busy, so some race texts may never reach it.)
    ASSERT_GE(host.windowVisible.size(), 2u);
    EXPECT_EQ(host.windowVisible.back(), true);
    EXPECT_EQ(std::count(host.windowVisible.begin(), host.windowVisible.end(), true), 1);
    EXPECT_EQ(std::count(host.secondClickRefused.begin(), host.secondClickRefused.end(), false), 0);
    EXPECT_FALSE(predictionRunGoing());

    ASSERT_EQ(window->List1->count(), 2);
    EXPECT_EQ(window->List1->item(0)->text().toStdString(), "2025年01月05日06中山01回02日01R         202501050601");
    EXPECT_EQ(window->List1->item(1)->text().toStdString(), "2025年01月05日06中山01回02日02R         202501050602");
    EXPECT_EQ(window->List1->currentRow(), -1);
    // The start text, texts of the races in their order, and the end text.
    const std::vector<std::string> all{weeklyRunStartText(), "20250105中山01R予想中", "20250105中山02R予想中",
                                       "予想･結果終了\n予想したレース 0/2、過去走が使えない馬 0/0頭、出力を省いたレース 2"};
    const std::vector<std::string> shown = host.statuses("Text5");
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front(), all.front());
    EXPECT_EQ(shown.back(), all.back());
    auto next = all.begin();
    for (const std::string& text : shown) {
        next = std::find(next, all.end(), text);
        ASSERT_NE(next, all.end()) << text << " out of order or not said";
        ++next;
    }

    // Every click makes a new window with a new state.
    PredictionWindow* again = Command8_Click(w.dir.path(), host, host.dialogs.dialogs(), nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, window);
    EXPECT_EQ(again->List1->count(), 2);
    window->close();
    again->close();
}

TEST(PredictionWindow, AClickOnARaceFillsTheWidgetsFromTheRaceViewModels) {
    LoadedWindow loaded(layOutTwoRacesWithRunners);
    auto& [w, host, dialogs, window] = loaded;
    ASSERT_EQ(window.List1->count(), 2);
    window.List1->setCurrentRow(1);

    const RaceViewModels& m = window.raceView();
    EXPECT_EQ(window.Text1->toPlainText().toStdString(), m.Text1.text(0, 0));
    EXPECT_NE(m.Text1.text(0, 0).find("202501050602"), std::string::npos);
    EXPECT_EQ(m.RACEDETAILGrid1.text(3, 0).substr(m.RACEDETAILGrid1.text(3, 0).size() - 2), "03");
    struct Grid { QTableView* view; const GridModel* model; };
    for (const Grid& g : {Grid{window.RACEDETAILGrid1, &m.RACEDETAILGrid1}, Grid{window.RACEDETAILGrid2, &m.RACEDETAILGrid2},
                          Grid{window.UMARENGrid1, &m.bets.UMARENGrid1}, Grid{window.UMATANGrid2, &m.bets.UMATANGrid2},
                          Grid{window.SANRENGrid3, &m.bets.SANRENGrid3}, Grid{window.SANTANGrid4, &m.bets.SANTANGrid4},
                          Grid{window.HAITOGrid1, &m.HAITOGrid1}}) {
        SCOPED_TRACE(g.model->name);
        EXPECT_EQ(test::cutHeadings(g.view), std::vector<std::string>{});
        QAbstractItemModel* model = g.view->model();
        ASSERT_EQ(model->rowCount(), g.model->rows);
        ASSERT_EQ(model->columnCount(), g.model->cols);
        for (int r : {0, 1, 3})
            for (int c = 0; c < std::min(g.model->cols, 8); ++c)
                EXPECT_EQ(model->index(r, c).data().toString().toStdString(), g.model->text(r, c)) << r << "," << c;
    }
    EXPECT_EQ(window.RACEDETAILGrid1->model()->index(1, 6).data().toString().toStdString(), m.RACEDETAILGrid1.text(1, 6));
    EXPECT_EQ(window.SANTANGrid4->model()->rowCount(), 817);
    EXPECT_EQ(window.UMARENGrid1->model()->index(1, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 255));

    // The tabs and the chart: two series over the race's three runners, a fixed scale.
    ASSERT_EQ(window.SSTab1->count(), 7);
    // The note under the trifecta grid shows whole: the label is as tall as its text.
    EXPECT_GE(window.Label3->height(), window.Label3->heightForWidth(window.Label3->width()));
    EXPECT_EQ(window.SSTab1->tabText(6).toStdString(), "予順・人気");
    QChart* chart = window.YNjunMSChart->chart();
    ASSERT_EQ(chart->series().size(), 1);
    auto* series = qobject_cast<QBarSeries*>(chart->series().front());
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->barSets().size(), 2);
    EXPECT_EQ(series->barSets()[0]->label().toStdString(), "予想順");
    EXPECT_EQ(series->barSets()[1]->label().toStdString(), "人気順");
    EXPECT_EQ(series->barSets()[0]->count(), 3);
    auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).front());
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->min(), 0);
    EXPECT_EQ(axis->max(), 150);
    EXPECT_EQ(axis->tickCount(), 11);
    auto* categories = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).front());
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->count(), 3);
    // Each category shows its three labels (horse number, finish, rank) as three lines
    // under its bars, not joined into one line and cut short.
    window.resize(1200, 800);
    window.SSTab1->setCurrentIndex(6);
    window.show();
    QApplication::processEvents();
    QStringList drawn;
    for (QGraphicsItem* item : window.YNjunMSChart->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item)) {
            QStringList lines = text->toPlainText().split('\n');
            for (QString& line : lines) line = line.trimmed();  // blanks collapse when drawn
            drawn << lines.join('\n');
        }
    for (int r = 0; r < m.YNjunMSChart.rows; ++r) {
        const QString third = QString::fromStdString(m.YNjunMSChart.text(r, kChartLabel1 + 2));
        const QStringList lines{QString::fromStdString(m.YNjunMSChart.text(r, kChartLabel1)).trimmed(),
                                QString::fromStdString(m.YNjunMSChart.text(r, kChartLabel1 + 1)).trimmed(),
                                third.isEmpty() ? QString::fromStdString(m.YNjunMSChart.text(r, kChartCategory)) : third};
        EXPECT_TRUE(drawn.contains(lines.join('\n')))
            << r << ": " << lines.join('|').toStdString() << " not among " << drawn.join('|').toStdString();
    }

    // A click on a horse-name cell of either runner grid opens that horse's past runs.
    window.RACEDETAILGrid2_Click(window.RACEDETAILGrid2->model()->index(2, 5));
    Kakoso* pastRuns = window.findChild<Kakoso*>();
    ASSERT_NE(pastRuns, nullptr);
    EXPECT_EQ(pastRuns->horseText(), m.RACEDETAILGrid2.text(2, 5));
    EXPECT_EQ(pastRuns->horseText().substr(pastRuns->horseText().size() - 16), "2021100002EX.dat");
    pastRuns->close();
}

// A click whose race key list cannot be written (a folder in its place) shows the race and
// warns, naming the file.
TEST(PredictionWindow, AClickThatCannotWriteTheRaceKeyListShowsTheRaceAndWarns) {
    LoadedWindow loaded(layOutTwoRacesWithRunners);
    auto& [w, host, dialogs, window] = loaded;
    ASSERT_EQ(window.List1->count(), 2);
    fs::remove(w / "RACETHISWEEKN.dat");
    test::writeBytes(w / "RACETHISWEEKN.dat\\kept.dat", "x");
    window.List1->setCurrentRow(1);
    EXPECT_EQ(dialogs.warnings, std::vector<std::string>{std::string("RACETHISWEEKN.dat を書き込めませんでした。")});
    EXPECT_NE(window.Text1->toPlainText().toStdString().find("202501050602"), std::string::npos);
    EXPECT_EQ(window.RACEDETAILGrid1->model()->index(3, 0).data().toString().toStdString(),
              window.raceView().RACEDETAILGrid1.text(3, 0));
}

// A click on a race reads the week's files and rewrites RACETHISWEEKN.dat, so it holds the
// folder's lock as a stage does: refused (another holder, a cut set that cannot be put
// back, ⑥ stopped halfway), it says why and shows nothing, the file unchanged; during a
// stage it is dropped. Once the cause is gone, the next click shows the race.
TEST(PredictionWindow, AClickOnARaceHoldsTheFolderAsAStageDoes) {
    for (test::Refusal why : {test::Refusal::AnotherHolder, test::Refusal::CutSetStuck, test::Refusal::StoppedHalfway}) {
        SCOPED_TRACE(test::refusalName(why, Mark::Predict));
        LoadedWindow loaded(layOutTwoRacesWithRunners);
        auto& [w, host, dialogs, window] = loaded;
        ASSERT_EQ(window.List1->count(), 2);
        const std::string keys = test::readBytes(w / "RACETHISWEEKN.dat");
        {
            test::RefusedFolder refused(w.dir.path(), why, Mark::Predict);
            window.List1->setCurrentRow(1);
            EXPECT_EQ(dialogs.said, std::vector<std::string>{refused.text()});
            EXPECT_EQ(window.Text1->toPlainText().toStdString(), "");
            EXPECT_EQ(test::readBytes(w / "RACETHISWEEKN.dat"), keys);
            refused.lift();
        }
        {
            StageRunner::Hold stage(StageRunner::of(&window));
            window.List1->setCurrentRow(0);
            EXPECT_EQ(dialogs.said.size(), 1u);
            EXPECT_EQ(window.Text1->toPlainText().toStdString(), "");
        }
        window.List1->setCurrentRow(1);
        EXPECT_NE(window.Text1->toPlainText().toStdString().find("202501050602"), std::string::npos);
    }
}

// The window opens on no race: the list taking the focus makes its first item current,
// and that shows nothing until the user selects a race.
TEST(PredictionWindow, NoRaceShowsUntilTheUserSelectsOne) {
    LoadedWindow loaded([](Week& w) { w.races({race("2025010506010201"), race("2025010506010202")}); });
    auto& [w, host, dialogs, window] = loaded;
    window.show();
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(window.List1, &focus);
    EXPECT_EQ(window.List1->currentRow(), 0);
    EXPECT_TRUE(window.List1->selectedItems().isEmpty());
    EXPECT_EQ(window.Text1->toPlainText().toStdString(), "");
    EXPECT_EQ(window.raceView().Text1.text(0, 0), "");

    window.List1->setCurrentRow(1);
    EXPECT_NE(window.Text1->toPlainText().toStdString().find("202501050602"), std::string::npos);
}

// A mouse click on a List1 item, as the user gives it.
void clickItem(QListWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    const QPointF local(at), global(list->viewport()->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QApplication::sendEvent(list->viewport(), &release);
}

// The race on screen is read again when it is clicked: its odds changed on disk since it
// was shown (odds set, flash results) show at once. Every click and keyboard move loads
// the race view once.
TEST(PredictionWindow, AClickOnTheRaceShownReadsItAgain) {
    LoadedWindow loaded(layOutTwoRacesWithRunners);
    auto& [w, host, dialogs, window] = loaded;
    ASSERT_EQ(window.List1->count(), 2) << host.lastStatus("Text5");
    window.show();
    QApplication::processEvents();
    int loads = 0;
    QObject::connect(window.RACEDETAILGrid1->model(), &QAbstractItemModel::modelReset, [&] { ++loads; });
    auto odds = [&](int row) { return window.RACEDETAILGrid1->model()->index(row, 5).data().toString().toStdString(); };

    clickItem(window.List1, 1);
    EXPECT_EQ(loads, 1);
    ASSERT_NE(window.Text1->toPlainText().toStdString().find("202501050602"), std::string::npos);
    EXPECT_EQ(odds(2), "0");

    // The odds of horse 2 arrive in the race's runner file.
    const fs::path runnerFile = appFile(w.dir.path(), std::string(kRaceFolder) + "\\202501050602.dat");
    std::string bytes = test::readBytes(runnerFile);
    ASSERT_EQ(bytes.size(), 3 * RaceRunnerRecord::kLength);
    RaceRunnerRecord second(std::string_view(bytes).substr(RaceRunnerRecord::kLength, RaceRunnerRecord::kLength));
    second.setEntry(RaceRunnerRecord::EntryField::WinOdds, 0, "0123");
    bytes.replace(RaceRunnerRecord::kLength, RaceRunnerRecord::kLength, second.bytes());
    test::writeBytes(runnerFile, bytes);

    clickItem(window.List1, 1);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(odds(2), "12.3");
    EXPECT_EQ(window.raceView().RACEDETAILGrid1.text(2, 5), "12.3");

    // A keyboard move shows the race moved to; a click on another race shows it once.
    window.List1->setFocus();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(window.List1, &up);
    EXPECT_EQ(loads, 3);
    EXPECT_NE(window.Text1->toPlainText().toStdString().find("202501050601"), std::string::npos);
    clickItem(window.List1, 1);
    EXPECT_EQ(loads, 4);
    EXPECT_NE(window.Text1->toPlainText().toStdString().find("202501050602"), std::string::npos);
    EXPECT_EQ(odds(2), "12.3");
}

// A click turned away (refused the folder's lock, or dropped while a stage runs) leaves
// List1 on the race shown, or on none before the first shows, so the list never marks a
// race other than the one on screen; the click says why once. Once the cause is gone, a
// click on the race turned away shows it.
TEST(PredictionWindow, AClickTurnedAwayLeavesTheListOnTheRaceShown) {
    struct Cause {
        const char* name;
        std::optional<test::Refusal> refusal;  // none: a stage runs
    };
    const Cause causes[] = {{"AnotherHolder", test::Refusal::AnotherHolder},
                            {"StoppedHalfway", test::Refusal::StoppedHalfway},
                            {"DuringAStage", std::nullopt}};
    for (const Cause& cause : causes)
        for (const int shownRow : {-1, 0}) {
            SCOPED_TRACE(std::string(cause.name) + (shownRow < 0 ? ", no race shown" : ", first race shown"));
            LoadedWindow loaded(layOutTwoRacesWithRunners);
            auto& [w, host, dialogs, window] = loaded;
            ASSERT_EQ(window.List1->count(), 2);
            window.show();
            QApplication::processEvents();
            auto selectedRows = [&] {
                std::vector<int> rows;
                for (QListWidgetItem* item : window.List1->selectedItems()) rows.push_back(window.List1->row(item));
                return rows;
            };
            if (shownRow >= 0) clickItem(window.List1, shownRow);
            const std::string heading = window.Text1->toPlainText().toStdString();
            ASSERT_EQ(heading.find("202501050601") != std::string::npos, shownRow == 0);
            {
                std::optional<test::RefusedFolder> refused;
                std::optional<StageRunner::Hold> stage;
                if (cause.refusal)
                    refused.emplace(w.dir.path(), *cause.refusal, Mark::Predict);
                else
                    stage.emplace(StageRunner::of(&window));
                clickItem(window.List1, 1);
                EXPECT_EQ(selectedRows(), shownRow < 0 ? std::vector<int>{} : std::vector<int>{shownRow});
                EXPECT_EQ(window.List1->currentRow(), shownRow);
                EXPECT_EQ(window.Text1->toPlainText().toStdString(), heading);
                EXPECT_EQ(dialogs.said.size(), refused ? 1u : 0u);
                if (refused) refused->lift();
            }
            clickItem(window.List1, 1);
            EXPECT_EQ(selectedRows(), std::vector<int>{1});
            EXPECT_NE(window.Text1->toPlainText().toStdString().find("202501050602"), std::string::npos);
        }
}

// The runner grids are wider than the screen: the window opens as wide as the screen
// allows. A race shown, every grid on every tab shows all its columns, or the window is
// as wide as the screen allows.
TEST(PredictionWindow, ItsGridsShowEveryColumnUpToTheScreen) {
    LoadedWindow loaded(layOutTwoRacesWithRunners);
    auto& [w, host, dialogs, window] = loaded;
    ASSERT_EQ(window.List1->count(), 2) << host.lastStatus("Text5");
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(test::asWideAsTheScreen(&window)) << window.frameGeometry().width();

    window.List1->item(1)->setSelected(true);
    ASSERT_NE(window.Text1->toPlainText().toStdString().find("202501050602"), std::string::npos);
    for (QTableView* view : {window.RACEDETAILGrid1, window.RACEDETAILGrid2, window.UMARENGrid1, window.UMATANGrid2,
                             window.SANRENGrid3, window.SANTANGrid4, window.HAITOGrid1}) {
        SCOPED_TRACE(view->objectName().toStdString());
        window.SSTab1->setCurrentWidget(view->parentWidget());
        QApplication::processEvents();
        ASSERT_TRUE(view->isVisible());
        EXPECT_TRUE(test::columnsPastView(view).empty() || test::asWideAsTheScreen(&window))
            << test::columnsPastView(view).size() << " columns past the view";
        EXPECT_TRUE(test::withinWindow(view));
    }
    // The bet lists hold theirs within the window as wide as the screen.
    for (QTableView* view : {window.UMARENGrid1, window.UMATANGrid2, window.SANRENGrid3, window.SANTANGrid4}) {
        window.SSTab1->setCurrentWidget(view->parentWidget());
        QApplication::processEvents();
        EXPECT_EQ(test::columnsPastView(view), std::vector<int>{}) << view->objectName().toStdString();
    }
}

TEST(PredictionWindow, ARefusedRunShowsItsTextAndNoWindow) {
    Week w;  // no race: the structure build has not run
    RecordingStageHost host;
    test::RecordedDialogs dialogs;
    EXPECT_EQ(Command8_Click(w.dir.path(), host, dialogs.dialogs(), nullptr), nullptr);
    EXPECT_EQ(host.lastStatus("Text5"), "予想できません。今週のレースがありません。先に②　構造・中止処理を行って下さい。");
    for (QWidget* t : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<PredictionWindow*>(t) && t->isVisible());
    EXPECT_FALSE(predictionRunGoing());
}

} // namespace
} // namespace tq
