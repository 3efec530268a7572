#include "app/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>
#include <vector>

#include "app/stages.h"
#include "app/startup.h"
#include "history/hit_list.h"
#include "history/past_results.h"
#include "jvlink/download_progress_window.h"
#include "jvlink/odds_set.h"
#include "jvlink/odds_set_window.h"
#include "jvlink/weekly_download.h"
#include "jvlink/weekly_odds_window.h"
#include "ui/launcher_qt.h"
#include "ui/text_qt.h"

namespace tq {

namespace {

const char* const kNotYet = "まだ使えません";
const char* const kBrowserNotStartedText = "ブラウザを起動できませんでした。次のアドレスをブラウザで開いて下さい。\n";
const char* const kCloseWhileRunningText =
    "処理を実行中です。処理を中止して終了しますか？\n"
    "ファイルは処理前のものか、書き終えたもののどちらかのまま残ります。";
const char* const kStoppingText = "処理を中止しています。しばらくお待ちください。";

// The picture of the main window: a racecourse seen from above, with the program's name.
QPixmap racecoursePicture() {
    QPixmap pm(240, 132);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, pm.height());
    sky.setColorAt(0, QColor(0x1E, 0x4D, 0x8C));
    sky.setColorAt(1, QColor(0x0B, 0x24, 0x45));
    p.setBrush(sky);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(pm.rect(), 10, 10);
    const QRectF outer(16, 22, 208, 92);
    p.setBrush(QColor(0x2E, 0x8B, 0x3A));  // turf
    p.drawRoundedRect(outer, 46, 46);
    p.setBrush(QColor(0xB9, 0x8A, 0x55));  // dirt
    p.drawRoundedRect(outer.adjusted(14, 12, -14, -12), 34, 34);
    p.setBrush(QColor(0x49, 0xA2, 0x50));  // infield
    p.drawRoundedRect(outer.adjusted(26, 22, -26, -22), 24, 24);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(outer.adjusted(1, 1, -1, -1), 45, 45);  // outer rail
    // Three runners on the home straight.
    const QColor silks[] = {QColor(0xE5, 0x39, 0x35), QColor(0xFD, 0xD8, 0x35), QColor(0xFF, 0xFF, 0xFF)};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(silks[i]);
        p.drawEllipse(QPointF(92 + i * 22 - (i == 1 ? 6 : 0), 104 + (i % 2) * 3), 4.5, 4.5);
    }
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(17);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 40, pm.width(), 30), Qt::AlignCenter, QStringLiteral("TORQAVE"));
    f.setPointSize(8);
    f.setBold(false);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    p.setFont(f);
    p.drawText(QRectF(0, 66, pm.width(), 18), Qt::AlignCenter, u("今週予想"));
    return pm;
}

// Clicks on the picture.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> onClick) : QObject(parent), onClick_(std::move(onClick)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            onClick_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClick_;
};

// The services as given, with the desktop's dialogs and JV-Links in place of those left
// empty.
MainWindow::Services withDefaults(MainWindow::Services services) {
    services.dialogs = services.dialogs.orDesktop();
    if (!services.makeJvLink) services.makeJvLink = standInJvLinks(services.dialogs);
    return services;
}

// Where a button stands: the row along the top, or the buttons of a group.
enum class Place { Top, Week, Anytime, Predict, Odds, Flash };

// The main window's buttons, in the order they are made: the control, its object name
// and caption, its click handler, where it stands (in the 随時 group's grid, at its row
// and column), and whether it starts a stage (disabled while one runs).
struct ButtonRow {
    QPushButton* MainWindow::*button;
    const char* name;
    const char* caption;
    void (MainWindow::*click)();
    Place place;
    bool stage;
    int row = 0, column = 0;
};

using M = MainWindow;
constexpr bool kStage = true, kNotStage = false;
const ButtonRow kButtons[] = {
    {&M::Command1, "Command1", "設定", &M::Command1_Click, Place::Top, kStage},
    {&M::Command14, "Command14", "回収率・的中率の検証ブログ", &M::Command14_Click, Place::Top, kNotStage},
    {&M::Command16, "Command16", "最新予想因子ウエイトへの更新サイト", &M::Command16_Click, Place::Top, kNotStage},
    {&M::Command2, "Command2", "①　　今週開催取得", &M::Command2_Click, Place::Week, kStage},
    {&M::Command4, "Command4", "②　構造・中止処理", &M::Command4_Click, Place::Week, kStage},
    {&M::Command6, "Command6", "③ 拡大構造体展開", &M::Command6_Click, Place::Week, kStage},
    {&M::Command11, "Command11", "過去予想成績", &M::Command11_Click, Place::Anytime, kStage, 0, 0},
    {&M::Command15, "Command15", "万馬券リスト", &M::Command15_Click, Place::Anytime, kStage, 0, 1},
    {&M::Command5, "Command5", "芝予想因子ウエイト", &M::Command5_Click, Place::Anytime, kNotStage, 1, 0},
    {&M::Command9, "Command9", "ダート予想因子ウエイト", &M::Command9_Click, Place::Anytime, kNotStage, 1, 1},
    {&M::Command10, "Command10", "障害予想因子ウエイト", &M::Command10_Click, Place::Anytime, kNotStage, 2, 0},
    {&M::Command8, "Command8", "⑥　***　予想・結果　***", &M::Command8_Click, Place::Predict, kStage},
    {&M::Command3, "Command3", "今週オッズ取得", &M::Command3_Click, Place::Odds, kNotStage},
    {&M::Command7, "Command7", "オッズ処理", &M::Command7_Click, Place::Odds, kStage},
    {&M::Command12, "Command12", "Ⅰ　速報情報(一括）", &M::Command12_Click, Place::Flash, kNotStage},
    {&M::Command13, "Command13", "Ⅳ　速報処理(一括）", &M::Command13_Click, Place::Flash, kStage},
};

// Makes the buttons that stand at `place`, in the table's order, and adds each to the
// place's layout.
void addButtons(MainWindow& w, Place place, QLayout* layout) {
    for (const ButtonRow& r : kButtons) {
        if (r.place != place) continue;
        auto* b = new QPushButton(u(r.caption));
        b->setObjectName(r.name);
        b->setMinimumHeight(34);
        w.*r.button = b;
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) grid->addWidget(b, r.row, r.column);
        else qobject_cast<QBoxLayout*>(layout)->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, &w, r.click);
        if (r.stage) StageRunner::markStageButton(b);
    }
}

// The buttons that stand at `place` side by side, as a row of a group.
void addButtonRow(MainWindow& w, Place place, QVBoxLayout* group) {
    auto* row = new QHBoxLayout;
    addButtons(w, place, row);
    group->addLayout(row);
}

} // namespace

QString MainWindow::caption() {
    return u("TORQAVEVQXKS グラフ　今週予想    Ver.2025.6.20 (2019.1.1-2025.3.31　BASE)");
}

MainWindow::MainWindow(fs::path appDir, Services services, QWidget* parent)
    : QMainWindow(parent), appDir_(std::move(appDir)), services_(withDefaults(std::move(services))),
      host_(this, services_.dialogs) {
    if (!services_.endProgram)
        services_.endProgram = [] {
            QApplication::closeAllWindows();
            QCoreApplication::exit(0);
        };
    if (!services_.openUrl) services_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!services_.now) services_.now = [] { return std::chrono::system_clock::now(); };
    if (!services_.launcher) services_.launcher = std::make_shared<QtProgramLauncher>();
    runner_ = new StageRunner(this);
    // Closing was confirmed while a stage ran: the window closes once it has stopped.
    connect(runner_, &StageRunner::idle, this, [this] {
        if (closeWhenIdle_) QTimer::singleShot(0, this, [this] { close(); });
    });

    setObjectName("TQVF1THISWEEKNVQXK");
    setWindowTitle(caption());
    JVLink1 = services_.makeJvLink(this, appDir_);
    buildControls();
    updateStageButtons();
}

MainWindow::~MainWindow() = default;

QPlainTextEdit* MainWindow::textBox(const char* name, const char* initialText) {
    auto* t = new QPlainTextEdit;
    t->setObjectName(name);
    t->setReadOnly(true);
    t->setPlainText(u(initialText));
    t->setMinimumHeight(44);
    host_.bind(name, t);
    return t;
}

void MainWindow::buildControls() {
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    addButtons(*this, Place::Top, top);
    top->addStretch(1);
    grid->addLayout(top, 0, 0, 1, 2);

    // This week's prediction.
    auto* week = new QGroupBox(u("今週の予想  (金曜12時以降）"));
    auto* weekLayout = new QVBoxLayout(week);
    auto* resultsLabel = new QLabel(u("今週の結果　(月曜14時以降）"));
    weekLayout->addWidget(resultsLabel);
    addButtonRow(*this, Place::Week, weekLayout);
    Option1 = new QRadioButton(u(" 中止処理を選択。通常は何もしないでください。"));
    Option1->setObjectName("Option1");
    weekLayout->addWidget(Option1);
    Text1 = textBox("Text1", "Text1");
    Text4 = textBox("Text4", "Text4");
    weekLayout->addWidget(Text1);
    weekLayout->addWidget(Text4);
    grid->addWidget(week, 1, 0);

    // At any time.
    auto* anytime = new QGroupBox(u("随時  (予想支援の参考として使用）"));
    auto* anyLayout = new QGridLayout(anytime);
    addButtons(*this, Place::Anytime, anyLayout);
    anyLayout->setRowStretch(3, 1);
    grid->addWidget(anytime, 1, 1);

    // Prediction.
    auto* predict = new QGroupBox(u("予想"));
    auto* predictLayout = new QVBoxLayout(predict);
    addButtons(*this, Place::Predict, predictLayout);
    Command8->setMinimumHeight(44);
    Text5 = textBox("Text5", "Text5");
    predictLayout->addWidget(Text5);
    grid->addWidget(predict, 2, 0);

    // This week's odds.
    auto* odds = new QGroupBox(u("今週のオッズ （月曜14時以降）"));
    auto* oddsLayout = new QVBoxLayout(odds);
    oddsLayout->addWidget(new QLabel(u("　注：オッズ情報が必要であれば行う")));
    addButtonRow(*this, Place::Odds, oddsLayout);
    Text2 = textBox("Text2", "");
    oddsLayout->addWidget(Text2);
    grid->addWidget(odds, 2, 1);

    // Flash data.
    auto* flash = new QGroupBox(u("速報　（予想・結果表示後使用）"));
    auto* flashLayout = new QVBoxLayout(flash);
    addButtonRow(*this, Place::Flash, flashLayout);
    Text3 = textBox("Text3", "Text3");
    flashLayout->addWidget(Text3);
    grid->addWidget(flash, 3, 1);

    // Bottom: package status, the picture, the history viewers' status.
    Label1 = new QLabel;
    Label1->setObjectName("Label1");
    Label1->setFrameShape(QFrame::Box);
    Label1->setWordWrap(true);
    Label1->setMargin(6);
    Label1->setMinimumHeight(70);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    host_.bind("Label1", Label1);
    host_.colour("Label1", kLabelPink);
    Picture1 = new QLabel;
    Picture1->setObjectName("Picture1");
    Picture1->setPixmap(racecoursePicture());
    Picture1->setFixedSize(Picture1->pixmap().size());
    Picture1->setCursor(Qt::PointingHandCursor);
    Picture1->installEventFilter(new ClickFilter(Picture1, [this] { Picture1_Click(); }));
    Text6 = textBox("Text6", "Text6");
    auto* bottom = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(Label1, 1);
    bottom->addLayout(left, 1);
    bottom->addWidget(Picture1, 0, Qt::AlignTop);
    auto* bottomLeft = new QWidget;
    bottomLeft->setLayout(bottom);
    grid->addWidget(bottomLeft, 3, 0);
    grid->addWidget(Text6, 4, 0, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    setCentralWidget(central);
    resize(1060, 760);
}

void MainWindow::setStageWindow(StageWindow which, WindowOpener opener) {
    stageWindows_[which] = std::move(opener);
    updateStageButtons();
}

void MainWindow::updateStageButtons() {
    const std::pair<QPushButton*, StageWindow> buttons[] = {
        {Command4, StageWindow::Structure},    {Command6, StageWindow::Expanded},
        {Command8, StageWindow::Prediction},   {Command11, StageWindow::PastResults},
        {Command15, StageWindow::HitList},     {Command5, StageWindow::FactorTurf},
        {Command9, StageWindow::FactorDirt},   {Command10, StageWindow::FactorHurdle},
        {Command12, StageWindow::FlashMenu},
    };
    for (const auto& [b, w] : buttons) {
        const bool provided = stageWindows_.count(w) > 0;
        b->setEnabled(provided);
        b->setToolTip(provided ? QString() : u(kNotYet));
    }
}

bool MainWindow::openStage(StageWindow which) {
    auto it = stageWindows_.find(which);
    if (it == stageWindows_.end() || !it->second) return false;
    it->second(*this);
    return true;
}

QWidget* MainWindow::showSingle(const QString& key, const std::function<QWidget*()>& make) {
    QPointer<QWidget>& w = single_[key];
    if (!w) w = make();
    if (!w) return nullptr;
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void MainWindow::running(QPushButton* b, const std::function<void()>& work) {
    if (runner_->busy() || !b->isEnabled()) return;
    StageRunner::Hold hold(*runner_);
    // The start-up still to run goes first: its texts stand whatever becomes of the
    // click's own stage. Refused, the click does nothing more (a message said why).
    if (!runner_->runPendingStartup(host_)) return;
    const int refusals = runner_->lockRefusals();
    const int started = runner_->started();
    std::vector<std::pair<QPlainTextEdit*, QString>> texts;
    for (QPlainTextEdit* t : {Text1, Text2, Text3, Text4, Text5, Text6}) texts.emplace_back(t, t->toPlainText());
    const QString label = Label1->text();
    work();
    // Another program held the folder, so nothing ran (its message said so): the status
    // lines show again what they showed before the click, not a start text of a stage
    // that never started.
    if (runner_->lockRefusals() == refusals || runner_->started() != started) return;
    for (const auto& [t, text] : texts)
        if (t->toPlainText() != text) t->setPlainText(text);
    if (Label1->text() != label) Label1->setText(label);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!runner_->busy()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    if (closeWhenIdle_ || !services_.dialogs.question(this, u(kCloseWhileRunningText))) return;
    closeWhenIdle_ = true;
    // Until the window closes, a line under the controls says why it stays: the stage
    // texts cannot overwrite it.
    auto* stopping = new QLabel(u(kStoppingText));
    stopping->setObjectName("StoppingText");
    statusBar()->addWidget(stopping, 1);
    statusBar()->show();
    runner_->cancel();
}

void MainWindow::Form_Load() {
    const auto now = services_.now();
    // What failed is said in a warning; the window stays open all the same. Refused (the
    // message said why), the start-up runs before the first stage of this session.
    auto startup = [appDir = appDir_, now](StageHost& h) { return runStartup(appDir, h, now).ok(); };
    if (runner_->run(appDir_, steps::kPrepare, host_, startup) == StageRunner::Outcome::Refused)
        runner_->setPendingStartup(appDir_, host_, startup);
}

void MainWindow::Command1_Click() {
    if (runner_->busy()) return;  // the running stage may be using JVLink1
    // The dialog saves settings.ini: one that cannot be read is not written over.
    if (!loadSettingsOrSay(appDir_, host_)) return;
    if (JVLink1->ShowSettingsDialog() == -1) host_.message(kSettingsDialogFailedText);
}

void MainWindow::Command2_Click() {
    running(Command2, [this] {
        WindowDownloadProgress progress(this, services_.dialogs);
        runner_->run(appDir_, steps::kDownload, host_, [&](StageHost& h) {
            // The stage's own settings, read once it may run. What failed the download is said in Text1.
            return runWeeklyRaceDownload(appDir_, Settings::load(appDir_), h, *JVLink1, progress, *services_.launcher,
                                         download)
                .ok();
        });
    });
}

void MainWindow::Command3_Click() {
    showSingle(QStringLiteral("TQVFOTHISWEEKNVQXK"), [this] {
        return new WeeklyOddsWindow(appDir_, services_.dialogs, services_.makeJvLink, this);
    });
}

void MainWindow::Command4_Click() {
    running(Command4, [this] {
        ZansaFlag = Option1->isChecked() ? 0 : 1;
        // The structure stage opens the cancellation window after a good build when ZansaFlag is 0.
        openStage(StageWindow::Structure);
    });
}

void MainWindow::Command5_Click() { openStage(StageWindow::FactorTurf); }
void MainWindow::Command9_Click() { openStage(StageWindow::FactorDirt); }
void MainWindow::Command10_Click() { openStage(StageWindow::FactorHurdle); }

void MainWindow::Command6_Click() {
    if (runner_->busy()) return;
    if (!checkWeightsPackageBeforeExpansion(appDir_, host_)) {
        services_.endProgram();
        return;
    }
    openStage(StageWindow::Expanded);
}

void MainWindow::runOddsSet(const OddsSetButton& which) {
    // What failed the odds set is said in the button's status text.
    static_cast<void>(runOddsSetButton(host_, which, [this](int source) -> std::optional<OddsSetResult> {
        if (!oddsSet_) oddsSet_ = new OddsSetWindow(appDir_, services_.dialogs, this);
        if (!oddsSet_->open(source)) return std::nullopt;
        return oddsSet_->lastResult();
    }));
}

void MainWindow::Command7_Click() {
    running(Command7, [this] { runOddsSet(kOddsSetButton); });
}

void MainWindow::Command13_Click() {
    running(Command13, [this] { runOddsSet(kFlashOddsSetButton); });
}

void MainWindow::Command8_Click() {
    running(Command8, [this] {
        host_.status("Text5", menu_text::kPredictionStart);
        host_.yield();
        // The prediction window writes the end text, with the run's counts, when its run has ended.
        if (!openStage(StageWindow::Prediction)) host_.status("Text5", menu_text::kPredictionEnd);
        // A lone option button cannot be cleared while it is exclusive.
        Option1->setAutoExclusive(false);
        Option1->setChecked(false);
        Option1->setAutoExclusive(true);
    });
}

void MainWindow::openHistory(QPushButton* b, StageWindow which, const char* start, const char* end) {
    running(b, [=, this] {
        host_.status("Text6", start);
        host_.yield();
        historyReport_.clear();
        const int refusals = runner_->lockRefusals();
        openStage(which);
        // A load refused the folder's lock (a message said why) has no end text.
        if (runner_->lockRefusals() != refusals) return;
        host_.status("Text6", endTextWithReport(end, historyReport_));
    });
}

void MainWindow::Command11_Click() {
    openHistory(Command11, StageWindow::PastResults, menu_text::kPastResultsStart, menu_text::kPastResultsEnd);
}

void MainWindow::Command15_Click() {
    openHistory(Command15, StageWindow::HitList, menu_text::kHitListStart, menu_text::kHitListEnd);
}

void MainWindow::Command12_Click() { openStage(StageWindow::FlashMenu); }

void MainWindow::openPage(const std::string& address) {
    // Without a browser to start nothing would show: the message gives the address.
    if (!services_.openUrl(QUrl(QString::fromStdString(address)))) host_.message(kBrowserNotStartedText + address);
}

void MainWindow::Command14_Click() {
    if (std::optional<Settings> settings = loadSettingsOrSay(appDir_, host_)) openPage(settings->blogPageAddress);
}

void MainWindow::Command16_Click() {
    if (std::optional<Settings> settings = loadSettingsOrSay(appDir_, host_))
        openPage(settings->weightsUpdatePageAddress);
}

void MainWindow::Picture1_Click() {
    // While a stage runs the picture closes the window as its close box does: asking first.
    if (runner_->busy()) {
        close();
        return;
    }
    services_.endProgram();
}

} // namespace tq
