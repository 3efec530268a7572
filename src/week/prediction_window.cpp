#include "week/prediction_window.h"

#include <algorithm>
#include <utility>

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include "ui/grid_table_model_qt.h"
#include "ui/stage_runner_qt.h"
#include "ui/text_qt.h"
#include "ui/twips_qt.h"
#include "ui/widget_stage_host_qt.h"
#include "views/past_runs_window.h"

namespace tq {

namespace {
bool runGoing = false;

// Clears the run flag however the run ends.
struct RunGoing {
    RunGoing() { runGoing = true; }
    ~RunGoing() { runGoing = false; }
    RunGoing(const RunGoing&) = delete;
    RunGoing& operator=(const RunGoing&) = delete;
};

QLabel* label(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(u(text), parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

// A tab page holding `grid` above an optional caption.
QWidget* gridPage(QWidget* grid, QLabel* caption = nullptr) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(grid, 1);
    if (caption) layout->addWidget(caption);
    return page;
}

void applyChart(QChartView* view, const GridModel& model) {
    auto* chart = new QChart;
    auto* predicted = new QBarSet(u("予想順"));
    auto* popularity = new QBarSet(u("人気順"));
    QStringList categories;
    for (int r = 0; r < model.rows; ++r) {
        predicted->append(QString::fromStdString(model.text(r, kChartPredicted)).toDouble());
        popularity->append(QString::fromStdString(model.text(r, kChartPopularity)).toDouble());
        QString third = QString::fromStdString(model.text(r, kChartLabel1 + 2));
        // Category names must differ: a category no runner labels shows its number.
        if (third.isEmpty()) third = QString::fromStdString(model.text(r, kChartCategory));
        // The axis draws its labels as rich text: "<br>" breaks the three label lines
        // (a "\n" would join them into one line, cut short under a narrow bar).
        categories << QString::fromStdString(model.text(r, kChartLabel1)).toHtmlEscaped() + "<br>" +
                          QString::fromStdString(model.text(r, kChartLabel1 + 1)).toHtmlEscaped() + "<br>" +
                          third.toHtmlEscaped();
    }
    auto* series = new QBarSeries;
    series->append(predicted);
    series->append(popularity);
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(categories);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto* axisY = new QValueAxis;
    axisY->setRange(0, 150);
    axisY->setTickCount(11);  // 10 divisions
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

// Notes, as a mouse press reaches a list, whether it falls on the item already selected:
// such a press changes no selection, so only the list's pressed signal tells of it.
class PressOnSelected : public QObject {
public:
    explicit PressOnSelected(QListWidget* list) : QObject(list), list_(list) { list->viewport()->installEventFilter(this); }
    // Whether the latest press fell on the selected item; asked once per press.
    bool take() { return std::exchange(onSelected_, false); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            const QListWidgetItem* item = list_->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            onSelected_ = item && item->isSelected();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QListWidget* list_;
    bool onSelected_ = false;
};
} // namespace

QString PredictionWindow::caption() { return QString::fromUtf8("予想・結果  Ver.2024.8.12A"); }

PredictionWindow::PredictionWindow(fs::path appDir, Dialogs dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), appDir_(std::move(appDir)), dialogs_(std::move(dialogs)) {
    setObjectName("YOSOKEKKATHISWEEKNVQXK");
    setWindowTitle(caption());
    auto* layout = new QHBoxLayout(this);
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    layout->addWidget(List1, 1);

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 4);
    auto* top = new QHBoxLayout;
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName("Text1");
    Text1->setReadOnly(true);
    Text1->setMaximumHeight(60);
    top->addWidget(Text1, 1);
    Command1 = new QPushButton(u("買い目"), this);
    Command1->setObjectName("Command1");
    top->addWidget(Command1);
    right->addLayout(top);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");
    right->addWidget(SSTab1, 1);

    const char* nameHint = "馬名をクリックすればその馬の全過去走の予想因子詳細がご覧になれます。";
    RACEDETAILGrid1 = makeGridView(nullptr, "RACEDETAILGrid1");
    RACEDETAILGrid2 = makeGridView(nullptr, "RACEDETAILGrid2");
    Label1[0] = label(this, "Label1_0", nameHint);
    Label1[1] = label(this, "Label1_1", nameHint);
    Label2 = label(this, "Label2",
                   "信頼度はサンプル数を表しAが一番多くFはゼロ、左端より騎手・調教師・父馬・母父馬・生産牧場の信頼度となります");
    auto* factorPage = gridPage(RACEDETAILGrid1, Label1[0]);
    factorPage->layout()->addWidget(Label2);
    SSTab1->addTab(factorPage, u("因子"));
    SSTab1->addTab(gridPage(RACEDETAILGrid2, Label1[1]), u("残差"));

    auto* pairPage = new QWidget;
    UMARENGrid1 = makeGridView(pairPage, "UMARENGrid1");
    UMARENGrid1->setGeometry(twipsRect(120, 480, 3735, 6015));
    UMATANGrid2 = makeGridView(pairPage, "UMATANGrid2");
    UMATANGrid2->setGeometry(twipsRect(4080, 480, 5055, 6015));
    SSTab1->addTab(pairPage, u("馬連･馬単"));
    auto* trioPage = new QWidget;
    SANRENGrid3 = makeGridView(trioPage, "SANRENGrid3");
    SANRENGrid3->setGeometry(twipsRect(360, 480, 3495, 6015));
    SSTab1->addTab(trioPage, u("3連複"));
    auto* trifectaPage = new QWidget;
    SANTANGrid4 = makeGridView(trifectaPage, "SANTANGrid4");
    SANTANGrid4->setGeometry(twipsRect(240, 600, 8895, 4935));
    Label3 = label(trifectaPage, "Label3",
                   "買い目及び順目は馬番A,B,Cが予想順位から得られた場合,第1順の買い目はA→B→Cとなり、買い目に表示されているものと一致"
                   "します。第2順はA→C→B,第3順はB→A→C,第4順はB→C→A、第5順はC→A→B,第6順はC→B→Aとなります。順序を問わない場合は"
                   "A,B,Cの3連単ボックスと同一になります。なお、準本線3点目第6順目までの買い目60点は上位5頭3連単ボックス買いの60点とは"
                   "等価では有りません。理論的にはより最適化された買い目となります。");
    // Its given four lines are too few for the text in the program's font: the label
    // takes the lines the text needs at its width (the tab has room below it).
    const QRect label3 = twipsRect(360, 5760, 8775, 975);
    Label3->setGeometry(label3.adjusted(0, 0, 0, std::max(0, Label3->heightForWidth(label3.width()) - label3.height())));
    SSTab1->addTab(trifectaPage, u("3連単"));
    HAITOGrid1 = makeGridView(nullptr, "HAITOGrid1");
    SSTab1->addTab(gridPage(HAITOGrid1), u("配当"));
    YNjunMSChart = new QChartView;
    YNjunMSChart->setObjectName("YNjunMSChart");
    Label4 = label(this, "Label4", "最上段は予想順位による馬番、中段段は着順  最下段は順位　縦軸は単勝オッズ");
    SSTab1->addTab(gridPage(YNjunMSChart, Label4), u("予順・人気"));

    resize(1200, 760);
    // The grids as the window opens, before any click: the window grows to hold them.
    for (auto [view, model] : {std::pair{RACEDETAILGrid1, &models_.RACEDETAILGrid1}, {RACEDETAILGrid2, &models_.RACEDETAILGrid2},
                               {UMARENGrid1, &models_.bets.UMARENGrid1}, {UMATANGrid2, &models_.bets.UMATANGrid2},
                               {SANRENGrid3, &models_.bets.SANRENGrid3}, {SANTANGrid4, &models_.bets.SANTANGrid4},
                               {HAITOGrid1, &models_.HAITOGrid1}})
        showGrid(view, *model);

    // A race shows once the user selects it: the list taking the focus makes its first
    // item current without selecting it, and that shows nothing. A mouse press on the
    // race already selected shows it afresh (its files may have changed since: odds set,
    // flash results); a press on another race shows it once, by selecting it.
    connect(List1, &QListWidget::itemSelectionChanged, this, &PredictionWindow::List1_Click);
    auto* pressOnSelected = new PressOnSelected(List1);
    connect(List1, &QListWidget::itemPressed, this, [this, pressOnSelected] {
        if (pressOnSelected->take()) List1_Click();
    });
    connect(RACEDETAILGrid1, &QTableView::clicked, this, &PredictionWindow::RACEDETAILGrid1_Click);
    connect(RACEDETAILGrid2, &QTableView::clicked, this, &PredictionWindow::RACEDETAILGrid2_Click);
}

WeeklyRunCounters PredictionWindow::Form_Load(StageHost& mainStatus) {
    WeeklyRunCounters counters;
    outcome_ = StageRunner::of(this).run(appDir_, steps::kRaceView, mainStatus, [&](StageHost& h) {
        const Settings settings = Settings::load(appDir_);
        WeeklyRun run(appDir_, h, state_, settings, threadsOfSetting(settings.threads));
        RunWeeklyPrediction(run);
        counters = run.counters;
        items_ = std::move(run.raceListItems);
        refusal_ = std::move(run.refusal);
        return refusal_.empty() && counters.onlyDataFailures();
    });
    const QSignalBlocker quiet(List1);
    List1->clear();
    for (const std::string& item : items_) List1->addItem(QString::fromStdString(item));
    List1->setCurrentRow(-1);
    return counters;
}

void PredictionWindow::List1_Click() {
    const QList<QListWidgetItem*> selected = List1->selectedItems();
    if (selected.isEmpty()) return;
    const int row = List1->row(selected.front());
    if (row < 0 || static_cast<std::size_t>(row) >= items_.size()) return;
    // A click reads the week's files and rewrites RACETHISWEEKN.dat: during a stage it is
    // dropped, and it holds the folder's lock as a stage does (refused, a message says why).
    // The list then goes back to the race on screen, so it never marks another.
    StageRunner& runner = StageRunner::of(this);
    if (runner.busy()) {
        selectShownRace();
        return;
    }
    WidgetStageHost host(this, dialogs_);
    std::optional<FolderLock> lock = runner.holdFolder(appDir_, steps::kRaceClick, host);
    if (!lock) {
        selectShownRace();
        return;
    }
    const RaceClickCalls calls =
        tq::List1_Click(state_, appDir_, items_[static_cast<std::size_t>(row)], static_cast<std::size_t>(row), models_);
    shownRow_ = row;
    runner.endHold(*lock, calls.failure.empty(), host);
    applyModels();
    if (!calls.failure.empty()) dialogs_.warning(this, QString::fromStdString(calls.failure));
}

// Selects, and makes current, the row of the race shown (no row before any), quietly:
// nothing is shown again.
void PredictionWindow::selectShownRace() {
    const QSignalBlocker quiet(List1);
    List1->setCurrentRow(shownRow_);
}

void PredictionWindow::applyModels() {
    const GridCell& heading = models_.Text1.at(0, 0);
    Text1->setPlainText(QString::fromStdString(heading.text));
    std::uint32_t rgb = 0xFFFFFF;
    paletteColour(heading.back, rgb);
    Text1->setStyleSheet(QString("QPlainTextEdit { background-color: #%1; }").arg(rgb, 6, 16, QLatin1Char('0')));
    showGrid(RACEDETAILGrid1, models_.RACEDETAILGrid1);
    showGrid(RACEDETAILGrid2, models_.RACEDETAILGrid2);
    showGrid(UMARENGrid1, models_.bets.UMARENGrid1);
    showGrid(UMATANGrid2, models_.bets.UMATANGrid2);
    showGrid(SANRENGrid3, models_.bets.SANRENGrid3);
    showGrid(SANTANGrid4, models_.bets.SANTANGrid4);
    showGrid(HAITOGrid1, models_.HAITOGrid1);
    applyChart(YNjunMSChart, models_.YNjunMSChart);
}

void PredictionWindow::RACEDETAILGrid1_Click(const QModelIndex& index) {
    openPastRunsOfCell(index.data().toString(), appDir_, this);
}

void PredictionWindow::RACEDETAILGrid2_Click(const QModelIndex& index) {
    openPastRunsOfCell(index.data().toString(), appDir_, this);
}

PredictionWindow* Command8_Click(const fs::path& appDir, StageHost& mainStatus, const Dialogs& dialogs,
                                 QWidget* parent) {
    if (runGoing) return nullptr;
    RunGoing going;
    mainStatus.status("Text5", weeklyRunStartText());
    mainStatus.yield();
    auto* window = new PredictionWindow(appDir, dialogs, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    const WeeklyRunCounters counters = window->Form_Load(mainStatus);
    if (window->outcome() != StageRunner::Outcome::Done || !window->refusal().empty()) {
        // Run out of order, the text says which stage comes first; not run, a message
        // said why; stopped, nothing more is said. No window is shown.
        if (!window->refusal().empty()) mainStatus.status("Text5", window->refusal());
        delete window;
        return nullptr;
    }
    window->show();
    mainStatus.status("Text5", weeklyRunEndText(counters, static_cast<std::size_t>(window->List1->count())));
    return window;
}

bool predictionRunGoing() { return runGoing; }

} // namespace tq
