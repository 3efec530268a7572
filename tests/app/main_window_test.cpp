#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>

#include <atomic>
#include <future>
#include <map>
#include <thread>

#include "app/stages.h"
#include "app/startup.h"
#include "common/folder_lock.h"
#include "common/text_files.h"
#include "demo/demo_week.h"
#include "flash/flash_menu_window.h"
#include "jvlink/download_progress_window.h"
#include "jvlink/jv_records.h"
#include "jvlink/odds_set_window.h"
#include "jvlink/store_settings_dialog.h"
#include "jvlink/weekly_download.h"
#include "jvlink/weekly_odds_window.h"
#include "week/prediction_window.h"
#include "structure/expanded_window.h"
#include "structure/structure_window.h"
#include "history/hit_list_window.h"
#include "history/past_results_window.h"
#include "support/folder_refusal.h"
#include "support/main_window_frame.h"
#include "support/odds_records.h"
#include "support/qt_text.h"
#include "support/recorded_dialogs.h"
#include "support/scripted_jvlink.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::ScriptedJvLink;
using M = MainWindow;

using test::str;

// A main window on a temporary application folder, with scripted JV-Links, recorded
// dialogs and a program end that only counts.
class MainWindowTest : public ::testing::Test {
protected:
    void TearDown() override { window.reset(); }
    // Scripted JV-Links, kept in `links` in the order they are made.
    WindowJvLinkFactory scriptedLinks() {
        return [this](QWidget*, const fs::path&) -> std::unique_ptr<JvLink> {
            auto jv = std::make_unique<ScriptedJvLink>();
            links.push_back(jv.get());
            return jv;
        };
    }
    MainWindow& make() { return make(dialogs.dialogs()); }
    MainWindow& make(Dialogs shown) {
        MainWindow::Services s;
        s.endProgram = [this] { ++ended; };
        s.openUrl = [this](const QUrl& url) {
            urls.push_back(str(url.toString()));
            return browserStarts;
        };
        s.now = [] { return std::chrono::system_clock::now(); };
        s.launcher = launcher;
        s.dialogs = std::move(shown);
        s.makeJvLink = scriptedLinks();
        window = std::make_unique<MainWindow>(dir.path(), s);
        return *window;
    }
    ScriptedJvLink& mainLink() { return *links.at(0); }
    std::string text(QPlainTextEdit* t) { return str(t->toPlainText()); }

    test::TempDir dir;
    test::RecordedDialogs dialogs;
    std::vector<ScriptedJvLink*> links;
    std::vector<std::string> urls;
    bool browserStarts = true;
    int ended = 0;
    std::shared_ptr<NoProgramLauncher> launcher = std::make_shared<NoProgramLauncher>();
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, ShowsEveryControlWithItsCaption) {
    MainWindow& w = make();
    w.show();
    EXPECT_EQ(str(w.windowTitle()), "TORQAVEVQXKS グラフ　今週予想    Ver.2025.6.20 (2019.1.1-2025.3.31　BASE)");
    const std::pair<const char*, const char*> buttons[] = {
        {"Command1", "設定"},
        {"Command14", "回収率・的中率の検証ブログ"},
        {"Command16", "最新予想因子ウエイトへの更新サイト"},
        {"Command2", "①　　今週開催取得"},
        {"Command4", "②　構造・中止処理"},
        {"Command6", "③ 拡大構造体展開"},
        {"Command11", "過去予想成績"},
        {"Command15", "万馬券リスト"},
        {"Command5", "芝予想因子ウエイト"},
        {"Command9", "ダート予想因子ウエイト"},
        {"Command10", "障害予想因子ウエイト"},
        {"Command8", "⑥　***　予想・結果　***"},
        {"Command3", "今週オッズ取得"},
        {"Command7", "オッズ処理"},
        {"Command12", "Ⅰ　速報情報(一括）"},
        {"Command13", "Ⅳ　速報処理(一括）"},
    };
    for (const auto& [name, caption] : buttons) {
        auto* b = w.findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(str(b->text()), caption) << name;
    }
    EXPECT_EQ(str(w.Option1->text()), " 中止処理を選択。通常は何もしないでください。");
    for (const char* name : {"Text1", "Text3", "Text4", "Text5", "Text6"})
        EXPECT_EQ(text(w.findChild<QPlainTextEdit*>(name)), name);
    EXPECT_EQ(w.Label1->palette().color(QPalette::Window), QColor(0xFF, 0x80, 0xFF));
    EXPECT_TRUE(w.Label1->wordWrap());
    EXPECT_FALSE(w.Picture1->pixmap().isNull());
    for (const char* title : {"今週の予想  (金曜12時以降）", "今週の結果　(月曜14時以降）", "随時  (予想支援の参考として使用）",
                              "今週のオッズ （月曜14時以降）", "　注：オッズ情報が必要であれば行う",
                              "速報　（予想・結果表示後使用）"}) {
        bool found = false;
        for (QWidget* child : w.findChildren<QWidget*>()) {
            QString t = child->property("title").toString();
            if (t.isEmpty()) t = child->property("text").toString();
            if (str(t) == title) found = true;
        }
        EXPECT_TRUE(found) << title;
    }
}

TEST_F(MainWindowTest, ButtonsOfWindowsNotYetProvidedAreDisabledWithATooltip) {
    MainWindow& w = make();
    for (QPushButton* b : {w.Command4, w.Command6, w.Command8, w.Command11, w.Command15, w.Command5, w.Command9,
                           w.Command10, w.Command12}) {
        EXPECT_FALSE(b->isEnabled()) << str(b->objectName());
        EXPECT_EQ(str(b->toolTip()), "まだ使えません");
    }
    for (QPushButton* b : {w.Command1, w.Command2, w.Command3, w.Command7, w.Command13, w.Command14, w.Command16})
        EXPECT_TRUE(b->isEnabled()) << str(b->objectName());
    w.setStageWindow(StageWindow::FactorTurf, [](MainWindow&) {});
    EXPECT_TRUE(w.Command5->isEnabled());
    EXPECT_TRUE(w.Command5->toolTip().isEmpty());
}

TEST_F(MainWindowTest, LoadPreparesTheFolderAndShowsThePackageState) {
    for (const char* f : kFlashFiles) test::writeBytes(dir / f, "x");
    MainWindow& w = make();
    w.Form_Load();
    EXPECT_EQ(dialogs.said.size(), 1u);  // the package is missing
    EXPECT_EQ(str(w.Label1->text()),
              "まだ、予想因子ウエイトが展開されていません。自己解凍EXEにある展開先の指定をクリックして起動させて下さい。");
    EXPECT_EQ(w.Label1->palette().color(QPalette::Window), QColor(0xFF, 0x80, 0xFF));
    EXPECT_EQ(text(w.Text2), "今週の結果は必ず前に今週の予想の3つの操作を行って下さい。");
    for (const char* f : kFlashFiles) EXPECT_FALSE(fileExists(dir / f));
    EXPECT_TRUE(fs::is_directory(dir / "KAIME"));

    test::writeBytes(dir / kWeightsMasterFile, "x");
    dialogs.said.clear();
    w.Form_Load();
    EXPECT_TRUE(dialogs.said.empty());
    EXPECT_EQ(w.Label1->palette().color(QPalette::Window), QColor(0x80, 0xFF, 0x80));
    EXPECT_EQ(str(w.Label1->text()).rfind("予想因子ウエイトは展開されています。作成日は ", 0), 0u);
}

TEST_F(MainWindowTest, WeeklyDownloadRunsTheProgressWindowThenReads) {
    test::writeBytes(dir / "OPTION1N\\STALLION.dat", "x");
    MainWindow& w = make();
    RecordBuilder ra(deliveredLayout(JvKind::RA));
    ra.set("record_kind", "RA").set("data_kind", "2");
    mainLink().openResults = {{0, 3, 3}};
    mainLink().statusResults = {0, 1, 3};
    mainLink().reads = {ScriptedJvLink::record(ra.bytes())};
    w.Command2->click();
    EXPECT_EQ(test::readBytes(dir / "RATHISWEEKN.dat"), ra.bytes());
    EXPECT_EQ(text(w.Text1), "今週開催取得終了");
    EXPECT_EQ(w.download.DownloadCount, 3);
    EXPECT_EQ(w.download.DialogResult, 0);
    EXPECT_EQ(mainLink().count("GetDownloadStatus"), 3);
    EXPECT_TRUE(dialogs.said.empty());
    EXPECT_TRUE(w.Command2->isEnabled());
}

TEST_F(MainWindowTest, ProgressWindowCountsFailsAndCancels) {
    ScriptedJvLink jv;
    {
        jv.statusResults = {1, 2};
        DownloadProgressWindow p(nullptr, jv, 5, dialogs.dialogs());
        EXPECT_EQ(str(p.windowTitle()), "TQVF2THISWEEKN:ダウンロード 2024.8.12A");
        p.Timer1_Timer();
        p.Timer1_Timer();
        EXPECT_EQ(str(p.findChild<QLabel*>("Label1")->text()), "2 / 5");
        EXPECT_EQ(p.findChild<QTimer*>("Timer1")->interval(), 10);
        p.findChild<QPushButton*>("Command1")->click();  // キャンセル
        EXPECT_EQ(p.dialogResult(), kDialogCancelled);
        EXPECT_EQ(jv.count("CancelDownload"), 1);
    }
    {
        jv.statusResults = {-5};
        DownloadProgressWindow p(nullptr, jv, 5, dialogs.dialogs());
        p.Timer1_Timer();
        EXPECT_EQ(dialogs.said, std::vector<std::string>{"ダウンロード失敗。RC=-5"});
        EXPECT_EQ(p.dialogResult(), 0);  // the owner reads what was fetched
    }
}

TEST_F(MainWindowTest, SettingsAndWebPageButtons) {
    Settings s;
    s.blogPageAddress = "https://example.org/blog";
    s.weightsUpdatePageAddress = "https://example.org/weights";
    ASSERT_TRUE(s.save(dir.path()));
    MainWindow& w = make();
    w.Command14->click();
    w.Command16->click();
    EXPECT_EQ(urls, (std::vector<std::string>{"https://example.org/blog", "https://example.org/weights"}));
    mainLink().settingsDialogResult = -1;
    w.Command1->click();
    EXPECT_EQ(dialogs.said, std::vector<std::string>{"エラーのためJV-Linkの設定に失敗しました。"});
    EXPECT_EQ(mainLink().count("ShowSettingsDialog"), 1);
}

// Without a browser to start, the web-page buttons say so and give the address.
TEST_F(MainWindowTest, AWebPageButtonWithoutABrowserGivesTheAddress) {
    Settings s;
    s.blogPageAddress = "https://example.org/blog";
    s.weightsUpdatePageAddress = "https://example.org/weights";
    ASSERT_TRUE(s.save(dir.path()));
    browserStarts = false;
    MainWindow& w = make();
    w.Command14->click();
    w.Command16->click();
    EXPECT_EQ(urls, (std::vector<std::string>{"https://example.org/blog", "https://example.org/weights"}));
    EXPECT_EQ(dialogs.said, (std::vector<std::string>{
                            "ブラウザを起動できませんでした。次のアドレスをブラウザで開いて下さい。\nhttps://example.org/blog",
                            "ブラウザを起動できませんでした。次のアドレスをブラウザで開いて下さい。\nhttps://example.org/weights"}));
}

TEST_F(MainWindowTest, StructureButtonSetsZansaFlagFromTheOption) {
    MainWindow& w = make();
    std::vector<std::string> opened;
    w.setStageWindow(StageWindow::Structure, [&](MainWindow& m) { opened.push_back("structure " + std::to_string(m.ZansaFlag)); });
    w.Command4->click();
    EXPECT_EQ(w.ZansaFlag, 1);
    EXPECT_EQ(opened, std::vector<std::string>{"structure 1"});
    opened.clear();
    w.Option1->click();
    w.Command4->click();
    EXPECT_EQ(w.ZansaFlag, 0);
    EXPECT_EQ(opened, (std::vector<std::string>{"structure 0"}));
}

TEST_F(MainWindowTest, PredictionButtonWritesItsTextsAroundTheWindowAndClearsTheOption) {
    MainWindow& w = make();
    std::string duringRun;
    w.setStageWindow(StageWindow::Prediction, [&](MainWindow& m) {
        duringRun = text(m.Text5);
        m.statusHost().status("Text5", "20250621札幌1R予想中");
        m.statusHost().status("Text5", "予想･結果終了 (the run's own end text)");
        EXPECT_FALSE(m.Command8->isEnabled());  // the running stage cannot start again
    });
    w.Option1->click();
    ASSERT_TRUE(w.Option1->isChecked());
    w.Command8->click();
    EXPECT_EQ(duringRun, "予想･結果を開始しました。しばらくお待ちください。。数分かかります。");
    EXPECT_EQ(text(w.Text5), "予想･結果終了 (the run's own end text)");
    EXPECT_FALSE(w.Option1->isChecked());
    EXPECT_TRUE(w.Command8->isEnabled());
}

TEST_F(MainWindowTest, HistoryButtonsWriteText6) {
    MainWindow& w = make();
    std::vector<std::string> during;
    w.setStageWindow(StageWindow::PastResults, [&](MainWindow& m) { during.push_back(text(m.Text6)); });
    w.setStageWindow(StageWindow::HitList, [&](MainWindow& m) { during.push_back(text(m.Text6)); });
    w.Command11->click();
    EXPECT_EQ(text(w.Text6), "過去の予想成績終了");
    w.Command15->click();
    EXPECT_EQ(text(w.Text6), "過去の的中リスト終了");
    EXPECT_EQ(during, (std::vector<std::string>{"過去の予想成績を開始しました。しばらくお待ちください。。。。。。。",
                                                "過去の的中リストを開始しました。しばらくお待ちください。。。。。。。"}));
}

TEST_F(MainWindowTest, ExpandedStageEndsTheProgramWithoutThePackage) {
    MainWindow& w = make();
    int opened = 0;
    w.setStageWindow(StageWindow::Expanded, [&](MainWindow&) { ++opened; });
    w.Command6->click();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(dialogs.said, std::vector<std::string>{appPathText(dir.path()) +
                                                 "に参照場所(展開フォルダ）に初回予想因子ウエイトが有りませんので、ソフトを終了します。"});
    test::writeBytes(dir / kWeightsMasterFile, "x");
    w.Command6->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w.Label1->palette().color(QPalette::Window), QColor(0x80, 0xFF, 0x80));
}

std::string o2Line(int race, const char* odds) { return test::oddsRecord(JvKind::O2, race, {{"0102", odds}}); }

TEST_F(MainWindowTest, OddsSetRunsOnceWhileItsWindowIsOpen) {
    for (const char* f : {"O6THISWEEKN.dat", "O5THISWEEKN.dat", "O4THISWEEKN.dat"}) test::writeBytes(dir / f, "");
    test::writeBytes(dir / "O2THISWEEKN.dat", o2Line(1, "000011"));
    MainWindow& w = make();
    w.Command7->click();
    EXPECT_EQ(text(w.Text2), "今週のオッズ処理終了");
    const fs::path table = dir / "KAIME\\202412010501UMARENODDS.dat";
    EXPECT_EQ(readRawLines(table)[19 + 2], "1.1");
    auto* oddsWindow = w.findChild<OddsSetWindow*>("TORQAVEODDSN");
    ASSERT_NE(oddsWindow, nullptr);
    EXPECT_TRUE(oddsWindow->isVisible());
    EXPECT_EQ(str(oddsWindow->windowTitle()), "2024.6.29Z");

    test::writeBytes(dir / "O2THISWEEKN.dat", o2Line(1, "000022"));
    w.Command7->click();  // still open: texts only
    EXPECT_EQ(text(w.Text2), "今週のオッズ処理終了");
    EXPECT_EQ(readRawLines(table)[19 + 2], "1.1");

    oddsWindow->findChild<QPushButton*>("Command1")->click();  // オッズセット終了
    EXPECT_FALSE(oddsWindow->isVisible());
    w.Command7->click();
    EXPECT_EQ(readRawLines(table)[19 + 2], "2.2");
    oddsWindow->close();

    // Flash odds: none fetched in this run, so Ⅳ refuses: Text3 holds the refusal alone
    // and the odds-set window stays closed.
    w.Command13->click();
    EXPECT_EQ(text(w.Text3), oddsSetRefusalText(1));
    EXPECT_FALSE(oddsWindow->isVisible());
    EXPECT_EQ(readRawLines(table)[19 + 2], "2.2");
}

// On a freshly prepared folder the odds set has no odds files to read: Text2 holds the
// refusal alone, no odds-set window opens and no file changes, the tables of an
// earlier week included.
TEST_F(MainWindowTest, OddsSetBeforeTheOddsDownloadShowsOnlyTheRefusal) {
    test::writeBytes(dir / "KAIME\\202411300501UMARENODDS.dat", "1.1\r\n");
    MainWindow& w = make();
    w.Form_Load();
    const auto before = test::filesBesidesStore(dir.path());
    w.Command7->click();
    EXPECT_EQ(text(w.Text2), oddsSetRefusalText(0));
    auto* oddsWindow = w.findChild<OddsSetWindow*>("TORQAVEODDSN");
    EXPECT_TRUE(!oddsWindow || !oddsWindow->isVisible());
    EXPECT_EQ(test::filesBesidesStore(dir.path()), before);
    EXPECT_TRUE(w.Command7->isEnabled());
}

// オッズ処理 and Ⅳ, their load refused by the folder's lock: each click says why in a
// message, opens no odds-set window, changes no file and leaves the button's status line
// as it was, no end text standing there, also at a click after a refused one. Once the
// cause is lifted, the next click runs the load as the first one would.
struct RefusedOddsSet {
    QPushButton* MainWindow::*button;
    QPlainTextEdit* MainWindow::*text;
    test::Refusal why;
    Mark mark;  // the stage stopped halfway
    const char* endText;
};

void PrintTo(const RefusedOddsSet& row, std::ostream* os) {
    *os << (row.button == &M::Command7 ? "Command7 " : "Command13 ") << test::refusalName(row.why, row.mark);
}

class OddsSetRefusal : public MainWindowTest, public ::testing::WithParamInterface<RefusedOddsSet> {};

TEST_P(OddsSetRefusal, ShowsTheRefusalAndNoWindowAndTheNextClickLoads) {
    const RefusedOddsSet& row = GetParam();
    for (const char* f : {"O6THISWEEKN.dat", "O5THISWEEKN.dat", "O4THISWEEKN.dat", "O6RIALTIME.dat",
                          "O5RIALTIME.dat", "O4RIALTIME.dat"})
        test::writeBytes(dir / f, "");
    test::writeBytes(dir / "O2THISWEEKN.dat", o2Line(1, "000011"));
    test::writeBytes(dir / "O2RIALTIME.dat", o2Line(1, "000011"));
    MainWindow& w = make();
    QPushButton* button = w.*row.button;
    QPlainTextEdit* status = w.*row.text;
    const std::string before = text(status);
    test::RefusedFolder refused(dir.path(), row.why, row.mark);
    const auto files = test::filesBesidesStore(dir.path());
    auto oddsWindowShown = [&] {
        auto* oddsWindow = w.findChild<OddsSetWindow*>("TORQAVEODDSN");
        return oddsWindow && oddsWindow->isVisible();
    };
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE("click " + std::to_string(click));
        button->click();
        EXPECT_EQ(dialogs.said, std::vector<std::string>(click, refused.text()));
        EXPECT_FALSE(oddsWindowShown());
        EXPECT_EQ(text(status), before);
        EXPECT_TRUE(button->isEnabled());
    }
    EXPECT_EQ(test::filesBesidesStore(dir.path()), files);

    refused.lift();
    button->click();
    EXPECT_TRUE(oddsWindowShown());
    EXPECT_EQ(text(status), row.endText);
    const std::vector<std::string> table = readRawLines(dir / "KAIME\\202412010501UMARENODDS.dat");
    ASSERT_GT(table.size(), 19u + 2);
    EXPECT_EQ(table[19 + 2], "1.1");
    EXPECT_EQ(dialogs.said.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, OddsSetRefusal,
    ::testing::Values(RefusedOddsSet{&M::Command7, &M::Text2, test::Refusal::AnotherHolder, Mark::Prepare, "今週のオッズ処理終了"},
                      RefusedOddsSet{&M::Command7, &M::Text2, test::Refusal::CutSetStuck, Mark::Prepare, "今週のオッズ処理終了"},
                      RefusedOddsSet{&M::Command13, &M::Text3, test::Refusal::AnotherHolder, Mark::Prepare, "速報オッズ処理終了"},
                      RefusedOddsSet{&M::Command13, &M::Text3, test::Refusal::StoppedHalfway, Mark::Prepare, "速報オッズ処理終了"}),
    [](const ::testing::TestParamInfo<RefusedOddsSet>& info) {
        return std::string(info.param.button == &M::Command7 ? "OddsSet_" : "FlashOddsSet_") +
               test::refusalName(info.param.why, info.param.mark);
    });

// The start-up refused when the program started runs at the next click of a stage
// button, first; when the click's own load is then refused (a stage whose files it reads
// stands stopped halfway), the start-up's texts stay, the refusal is said in a message, no
// window opens and the button's status line shows what it showed before the click, no
// end text standing there.
struct RefusedAfterStartUp {
    QPushButton* MainWindow::*button;
    QPlainTextEdit* MainWindow::*text;
    Mark mark;  // stopped halfway, it stops the button's load
    bool (*windowOpened)(MainWindow&);
};

template <class Window> bool opened(MainWindow& w) { return !w.findChildren<Window*>().isEmpty(); }

void PrintTo(const RefusedAfterStartUp& row, std::ostream* os) { *os << markFileName(row.mark); }

class LoadRefusedAfterStartUp : public MainWindowTest, public ::testing::WithParamInterface<RefusedAfterStartUp> {};

TEST_P(LoadRefusedAfterStartUp, KeepsTheStartUpsTextsAndPutsBackTheButtons) {
    const RefusedAfterStartUp& row = GetParam();
    test::writeBytes(dir / kWeightsMasterFile, "x");
    MainWindow& w = make();
    connectStageWindows(w);
    {
        std::optional<FolderLock> other = FolderLock::take(dir.path(), Step{});
        ASSERT_TRUE(other);
        w.Form_Load();
    }
    ASSERT_TRUE(w.runner().startupPending());
    test::RefusedFolder stopped(dir.path(), test::Refusal::StoppedHalfway, row.mark);
    QPlainTextEdit* status = w.*row.text;
    const std::string before = text(status);
    (w.*row.button)->click();
    EXPECT_FALSE(w.runner().startupPending());
    EXPECT_EQ(str(w.Label1->text()).rfind("予想因子ウエイトは展開されています。作成日は ", 0), 0u);
    EXPECT_EQ(text(w.Text2), "今週の結果は必ず前に今週の予想の3つの操作を行って下さい。");
    // The start-up says which stage stands stopped halfway, then the load is refused for it.
    EXPECT_EQ(dialogs.said, (std::vector<std::string>{folderBusyText(dir.path()), markText(row.mark), markText(row.mark)}));
    EXPECT_EQ(text(status), before);
    EXPECT_FALSE(row.windowOpened(w));
    EXPECT_TRUE((w.*row.button)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, LoadRefusedAfterStartUp,
    ::testing::Values(RefusedAfterStartUp{&M::Command11, &M::Text6, Mark::Predict, opened<PastResultsWindow>},
                      RefusedAfterStartUp{&M::Command15, &M::Text6, Mark::Predict, opened<HitListWindow>},
                      RefusedAfterStartUp{&M::Command8, &M::Text5, Mark::Expand, opened<PredictionWindow>}),
    [](const ::testing::TestParamInfo<RefusedAfterStartUp>& info) {
        return info.param.button == &M::Command11 ? "PastResults" : info.param.button == &M::Command15 ? "HitList" : "Prediction";
    });

TEST_F(MainWindowTest, WeeklyOddsWindowDownloadsWithItsOwnJvLink) {
    MainWindow& w = make();
    w.Command3->click();
    auto* odds = w.findChild<WeeklyOddsWindow*>("TQVFOTHISWEEKNVQXK");
    ASSERT_NE(odds, nullptr);
    EXPECT_EQ(str(odds->windowTitle()), "今週のオッズ Ver.2024.8.12A");
    ASSERT_EQ(links.size(), 2u);
    ScriptedJvLink& jv = *links[1];
    RecordBuilder o6(deliveredLayout(JvKind::O6));
    o6.set("record_kind", "O6");
    jv.openResults = {{0, 1, 1}};
    jv.reads = {ScriptedJvLink::record(o6.bytes())};
    odds->findChild<QPushButton*>("Command3")->click();  // 今週の3連単
    EXPECT_EQ(test::readBytes(dir / "O6THISWEEKN.dat"), o6.bytes());
    EXPECT_EQ(str(odds->findChild<QPlainTextEdit*>("Text1")->toPlainText()), "3連単オッズ取得完了");
    EXPECT_EQ(odds->state.DownloadCount, 1);
    EXPECT_EQ(mainLink().count("JVOpen"), 0);
    jv.settingsDialogResult = -1;
    odds->findChild<QPushButton*>("Command1")->click();
    EXPECT_EQ(dialogs.said, std::vector<std::string>{"エラーのためJV-Linkの設定に失敗しました。"});
    w.Command3->click();  // exists once
    EXPECT_EQ(links.size(), 2u);
    EXPECT_EQ(w.findChildren<WeeklyOddsWindow*>().size(), 1);
}

TEST_F(MainWindowTest, OtherWindowsWriteTheStatusLinesAndAClickOnThePictureEnds) {
    MainWindow& w = make();
    w.statusHost().status("Text4", "構造体作成中");
    w.statusHost().status("Label1", "label");
    EXPECT_EQ(text(w.Text4), "構造体作成中");
    EXPECT_EQ(str(w.Label1->text()), "label");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w.Picture1, &press);
    QApplication::sendEvent(w.Picture1, &release);
    EXPECT_EQ(ended, 1);
}

// Runs `check` on the window thread while a stage blocks, once `ready` says so; the
// timer fires inside the runner's wait, as a user's events would.
void whileRunning(const std::function<bool()>& ready, const std::function<void()>& check) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ready, check] {
        if (!ready()) return;
        timer->stop();
        check();
        timer->deleteLater();
    });
    timer->start();
}

void clickWithTheMouse(QWidget* w) {
    const QPointF at(4, 4);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// ② runs a stage that blocks on the worker until released. Meanwhile the window
// repaints with the stage's text; ③, ⑤ and ⑥ (and the others) are disabled, and
// clicks on them, by mouse or by call, run nothing, then or later.
TEST_F(MainWindowTest, WhileAStageRunsNoOtherStartsAndClicksAreDropped) {
    test::writeBytes(dir / kWeightsMasterFile, "x");
    MainWindow& w = make();
    w.show();
    int structureRuns = 0, predictions = 0;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> blocked{false};
    w.setStageWindow(StageWindow::Structure, [&](MainWindow& m) {
        m.runner().run(m.appDir(), Step{}, m.statusHost(), [&](StageHost& h) {
            ++structureRuns;
            h.status("Text4", "構造体作成中");
            blocked = true;
            released.wait();
            return true;
        });
    });
    w.setStageWindow(StageWindow::Prediction, [&](MainWindow&) { ++predictions; });
    w.setStageWindow(StageWindow::Expanded, [](MainWindow& m) { showExpandedStructureWindow(m.appDir(), m.dialogs(), &m); });
    w.Command6->click();  // ③ first: its window is open when ② starts
    auto* expanded = w.findChild<ExpandedStructureWindow*>();
    ASSERT_NE(expanded, nullptr);
    auto* five = expanded->findChild<QPushButton*>("Command1");
    auto* four = expanded->findChild<QPushButton*>("Command3");
    auto* text3 = expanded->findChild<QLabel*>("Text3");

    int paints = 0;
    class PaintCounter : public QObject {
    public:
        explicit PaintCounter(int& n) : n_(n) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++n_;
            return false;
        }
        int& n_;
    } counter(paints);
    w.Text4->viewport()->installEventFilter(&counter);

    bool checked = false;
    whileRunning([&] { return blocked.load(); }, [&] {
        // The stage's text arrives and is painted while the stage still blocks.
        paints = 0;
        w.Text4->viewport()->update();
        for (int i = 0; i < 200 && (text(w.Text4) != "構造体作成中" || paints == 0); ++i) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(text(w.Text4), "構造体作成中");
        EXPECT_GT(paints, 0);
        for (QPushButton* b : {w.Command1, w.Command2, w.Command4, w.Command6, w.Command7, w.Command8, w.Command13, five, four})
            EXPECT_FALSE(b->isEnabled()) << str(b->objectName());
        EXPECT_TRUE(w.Command14->isEnabled());  // not a stage
        for (QPushButton* b : {w.Command6, five, w.Command8, w.Command4}) {
            clickWithTheMouse(b);
            b->click();
        }
        w.Command6_Click();
        expanded->Command1_Click();
        expanded->Command3_Click();
        w.Command8_Click();
        w.Command4_Click();
        w.Command2_Click();
        QCoreApplication::processEvents();
        checked = true;
        release.set_value();
    });
    w.Command4->click();  // ②
    ASSERT_TRUE(checked);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();  // nothing was kept to replay
    EXPECT_EQ(structureRuns, 1);
    EXPECT_EQ(predictions, 0);
    EXPECT_EQ(str(text3->text()), "Text3");  // ⑤ never started
    EXPECT_EQ(mainLink().count("JVOpen"), 0);
    EXPECT_TRUE(dialogs.said.empty());
    for (QPushButton* b : {w.Command2, w.Command4, w.Command6, w.Command8, five, four})
        EXPECT_TRUE(b->isEnabled()) << str(b->objectName());
    expanded->close();
}

TEST_F(MainWindowTest, AMessageFromTheWorkerWaitsForItsOK) {
    MainWindow& w = make(Dialogs::desktop());  // a real message box
    std::atomic<bool> after{false};
    std::string shown;
    bool waited = false;
    whileRunning([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        shown = str(box->text());
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        waited = !after;
        box->accept();
    });
    const auto outcome = w.runner().run(dir.path(), Step{}, w.statusHost(), [&](StageHost& h) {
        h.message("前日固定終了");
        after = true;
        return true;
    });
    EXPECT_EQ(outcome, StageRunner::Outcome::Done);
    EXPECT_EQ(shown, "前日固定終了");
    EXPECT_TRUE(waited);
    EXPECT_TRUE(after);
}

// A stage may say tens of thousands of texts: the window shows the latest of each
// control, and what was said before a message box is shown before the box.
TEST_F(MainWindowTest, TextsOfTheWorkerReachTheWindowLatestFirstAndBeforeAMessage) {
    std::vector<std::string> textsAtMessage;
    Dialogs shown = dialogs.dialogs();
    shown.message = [&](QWidget*, const QString&) {
        textsAtMessage = {str(window->Text3->toPlainText()), str(window->Text4->toPlainText())};
    };
    MainWindow& w = make(shown);
    const auto outcome = w.runner().run(dir.path(), Step{}, w.statusHost(), [&](StageHost& h) {
        for (int i = 1; i <= 20000; ++i) {
            h.status("Text3", "horse " + std::to_string(i));
            if (i % 1000 == 0) h.status("Text4", "block " + std::to_string(i / 1000));
        }
        h.message("done");
        h.status("Text3", "after the message");
        return true;
    });
    EXPECT_EQ(outcome, StageRunner::Outcome::Done);
    EXPECT_EQ(textsAtMessage, (std::vector<std::string>{"horse 20000", "block 20"}));
    EXPECT_EQ(str(w.Text3->toPlainText()), "after the message");
    EXPECT_EQ(str(w.Text4->toPlainText()), "block 20");
}

TEST_F(MainWindowTest, ClosingTheDownloadProgressWindowCancelsTheDownload) {
    test::writeBytes(dir / "OPTION1N\\STALLION.dat", "x");
    MainWindow& w = make();
    mainLink().openResults = {{0, 3, 3}};
    mainLink().statusResults = std::deque<int>(100000, 0);  // never done by itself
    whileRunning([&] { return w.findChild<DownloadProgressWindow*>() != nullptr; },
                 [&] { w.findChild<DownloadProgressWindow*>()->close(); });
    w.Command2->click();
    EXPECT_EQ(w.download.DialogResult, kDialogCancelled);
    EXPECT_EQ(mainLink().count("CancelDownload"), 1);
    EXPECT_EQ(mainLink().count("JVRead"), 0);
}

// Closing the main window while a stage runs asks; no keeps it open and the stage
// going; yes stops the stage at its next yield and closes the window then, and until
// then the window says that the stage is being stopped. The stage stopped halfway keeps
// its mark: what reads its files refuses, naming it, until it has run again.
TEST_F(MainWindowTest, ClosingWhileAStageRunsAsksThenStopsTheStageAndCloses) {
    MainWindow& w = make();
    w.show();
    std::atomic<int> yields{0};
    StageRunner::Outcome outcome = StageRunner::Outcome::Done;
    w.setStageWindow(StageWindow::Structure, [&](MainWindow& m) {
        outcome = m.runner().run(m.appDir(), steps::kStructure, m.statusHost(), [&](StageHost& h) {
            for (int i = 0; i < 20000; ++i) {
                h.yield();
                ++yields;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return true;
        });
    });
    auto stoppingText = [&]() -> std::string {
        auto* label = w.findChild<QLabel*>("StoppingText");
        return label && label->isVisible() ? str(label->text()) : std::string();
    };
    whileRunning([&] { return yields > 5; }, [&] {
        EXPECT_FALSE(w.close());  // no: the stage goes on
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(stoppingText(), "");
        dialogs.answer = true;
        EXPECT_FALSE(w.close());  // yes: it stops first, and says so meanwhile
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(stoppingText(), "処理を中止しています。しばらくお待ちください。");
        EXPECT_FALSE(w.close());  // asked once only
    });
    w.Command4->click();
    EXPECT_EQ(dialogs.questions, std::vector<std::string>(2, "処理を実行中です。処理を中止して終了しますか？\n"
                                                             "ファイルは処理前のものか、書き終えたもののどちらかのまま残ります。"));
    EXPECT_EQ(outcome, StageRunner::Outcome::Cancelled);
    EXPECT_LT(yields.load(), 20000);
    for (int i = 0; i < 5 && w.isVisible(); ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.runner().busy());
    EXPECT_FALSE(fs::exists(dir / kFolderLockFile));
    EXPECT_TRUE(fs::exists(dir / markFileName(Mark::Structure)));
    std::string why;
    EXPECT_FALSE(FolderLock::take(dir.path(), steps::kDayBefore, &why));
    EXPECT_NE(why.find(markText(Mark::Structure)), std::string::npos) << why;
}

// Errors of JV-Link reach the user as warnings, not as plain messages.
TEST_F(MainWindowTest, AJvLinkErrorOfTheDownloadIsAWarning) {
    test::writeBytes(dir / "OPTION1N\\STALLION.dat", "x");
    MainWindow& w = make();
    mainLink().openResults = {{-211, 0, 0}};
    w.Command2->click();
    EXPECT_EQ(dialogs.warnings, std::vector<std::string>{"JVOpenエラー。RC=-211"});
    EXPECT_EQ(dialogs.said, dialogs.warnings);  // no plain message
}

// A second stage on the same folder, as another program would hold it: refused with
// the message that names the folder.
TEST_F(MainWindowTest, AStageOnAFolderAnotherProgramWorksOnIsRefused) {
    MainWindow& w = make();
    std::optional<FolderLock> other = FolderLock::take(dir.path(), Step{});
    ASSERT_TRUE(other);
    bool ran = false;
    EXPECT_EQ(w.runner().run(dir.path(), Step{}, w.statusHost(), [&](StageHost&) { return ran = true; }),
              StageRunner::Outcome::Refused);
    EXPECT_FALSE(ran);
    EXPECT_EQ(dialogs.said, std::vector<std::string>{folderBusyText(dir.path())});
    EXPECT_TRUE(w.Command2->isEnabled());
}

// Another program holds the folder: ② and ⑥ open no window, and the status lines show
// what they showed before the click; the message names the folder.
TEST_F(MainWindowTest, ARefusedStageOpensNoWindowAndLeavesTheTextsAsTheyWere) {
    MainWindow& w = make();
    connectStageWindows(w);
    w.statusHost().status("Text4", "構造体処理終了 2306");
    w.statusHost().status("Text5", "予想･結果終了");
    std::optional<FolderLock> other = FolderLock::take(dir.path(), Step{});
    ASSERT_TRUE(other);
    w.Command4->click();
    w.Command8->click();
    EXPECT_EQ(text(w.Text4), "構造体処理終了 2306");
    EXPECT_EQ(text(w.Text5), "予想･結果終了");
    EXPECT_EQ(dialogs.said, std::vector<std::string>(2, folderBusyText(dir.path())));
    EXPECT_TRUE(w.findChildren<StructureWindow*>().isEmpty());
    EXPECT_TRUE(w.findChildren<PredictionWindow*>().isEmpty());
    EXPECT_TRUE(w.Command4->isEnabled());
    EXPECT_TRUE(w.Command8->isEnabled());

    // Run out of order once the folder is free, ⑥ shows why in Text5.
    other.reset();
    w.Command8->click();
    EXPECT_EQ(text(w.Text5), "予想できません。今週のレースがありません。先に②　構造・中止処理を行って下さい。");
    EXPECT_TRUE(w.findChildren<PredictionWindow*>().isEmpty());
}

// settings.ini there but unreadable: no stage starts, from the load on. Each click says
// so, naming the file, opens no window, writes nothing and leaves the status lines as
// they were; the web-page buttons open no default page and the settings dialog does not
// write over the file. Readable again, the stages run.
TEST_F(MainWindowTest, WithSettingsIniUnreadableNoStageStartsAndEachClickNamesIt) {
    fs::create_directory(Settings::fileIn(dir.path()));  // as root, permissions do not stop a read
    MainWindow& w = make();
    connectStageWindows(w);
    w.statusHost().status("Text1", "今週開催取得終了");
    w.statusHost().status("Text4", "構造体処理終了 2306");
    w.statusHost().status("Text5", "予想･結果終了");
    const auto before = test::filesBesidesStore(dir.path());
    w.Form_Load();
    w.Command2->click();
    w.Command4->click();
    w.Command8->click();
    w.Command14->click();
    w.Command16->click();
    w.Command1->click();
    bool ran = false;
    EXPECT_EQ(w.runner().run(dir.path(), Step{}, w.statusHost(), [&](StageHost&) { return ran = true; }),
              StageRunner::Outcome::Refused);
    EXPECT_FALSE(ran);
    EXPECT_EQ(dialogs.said, std::vector<std::string>(8, settingsUnreadableText()));
    EXPECT_EQ(text(w.Text1), "今週開催取得終了");
    EXPECT_EQ(text(w.Text4), "構造体処理終了 2306");
    EXPECT_EQ(text(w.Text5), "予想･結果終了");
    EXPECT_TRUE(w.findChildren<StructureWindow*>().isEmpty());
    EXPECT_TRUE(w.findChildren<PredictionWindow*>().isEmpty());
    EXPECT_TRUE(urls.empty());
    EXPECT_EQ(mainLink().count("ShowSettingsDialog"), 0);
    EXPECT_EQ(mainLink().count("JVInit"), 0);
    EXPECT_EQ(test::filesBesidesStore(dir.path()), before);
    EXPECT_FALSE(fs::is_directory(dir / "KAIME"));  // the load's working folders were not made
    EXPECT_TRUE(w.Command2->isEnabled());

    fs::remove(Settings::fileIn(dir.path()));
    dialogs.said.clear();
    w.Form_Load();
    EXPECT_TRUE(fs::is_directory(dir / "KAIME"));
    w.Command14->click();
    EXPECT_EQ(urls, std::vector<std::string>{Settings().blogPageAddress});
}

// The history windows' loads write files of the folder: beside another program's stage
// they open no window, write nothing and leave Text6 as it was.
TEST_F(MainWindowTest, HistoryWindowsBesideAnotherProgramsStageOpenNotAndWriteNothing) {
    MainWindow& w = make();
    connectStageWindows(w);
    w.statusHost().status("Text6", "過去の的中リスト終了");
    fs::create_directories(dir / "TEKICHU");
    std::optional<FolderLock> other = FolderLock::take(dir.path(), Step{});
    ASSERT_TRUE(other);
    w.Command11->click();
    w.Command15->click();
    EXPECT_EQ(text(w.Text6), "過去の的中リスト終了");
    EXPECT_EQ(dialogs.said, std::vector<std::string>(2, folderBusyText(dir.path())));
    EXPECT_TRUE(w.findChildren<PastResultsWindow*>().isEmpty());
    EXPECT_TRUE(w.findChildren<HitListWindow*>().isEmpty());
    EXPECT_FALSE(fs::exists(dir / "TEKICHU" / "ATARILIST.txt"));

    other.reset();
    w.Command15->click();
    EXPECT_EQ(w.findChildren<HitListWindow*>().size(), 1);
    EXPECT_TRUE(fs::exists(dir / "TEKICHU" / "ATARILIST.txt"));
}

// The tiny demo week with its results, in `week`, run as far as `road` takes it with
// the stages' own code; the stand-in fetches at once.
void layOutWeek(const fs::path& week, const std::vector<std::string>& road) {
    demo::layOutDemoWeek(week, {demo::DemoSize::Tiny, 7, true});
    Settings settings = Settings::load(week);
    settings.jvFetchMilliseconds = "0";
    ASSERT_TRUE(settings.save(week));
    for (const std::string& stage : road) {
        RecordingStageHost quiet;
        StageContext ctx{week, settings, quiet};
        ASSERT_TRUE(findStage(stage)->run(ctx)) << stage;
    }
}

// The files that two folders' files (test::filesBesidesStore) hold apart.
std::string differing(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::string names;
    for (const auto& [file, bytes] : a)
        if (!b.count(file) || b.at(file) != bytes) names += file + " ";
    for (const auto& [file, bytes] : b)
        if (!a.count(file)) names += file + " ";
    return names;
}

// The main window over a demo week: the stand-in JV-Links, recorded dialogs.
struct DemoSession {
    test::RecordedDialogs dialogs;
    std::unique_ptr<MainWindow> main;
    explicit DemoSession(const fs::path& app) : main(test::connectedMainWindow(app, dialogs.dialogs())) {}
    // Ⅰ, then Ⅲ of the flash menu.
    FlashMenuWindow* flashResults() {
        main->Command12->click();
        auto* menu = main->findChild<FlashMenuWindow*>("TQVP2RIALTIME");
        if (menu) menu->Command2->click();
        return menu;
    }
};

// How the start-up is refused when the program starts.
enum class StartUpRefused { AnotherHolder, SettingsUnreadable };

class PendingStartUp : public ::testing::TestWithParam<StartUpRefused> {};

// The start-up refused when the program starts runs before the first stage of the
// session, under the folder's lock: on a week whose last session left its flash files,
// Ⅰ and then Ⅲ leave every file of the folder as they leave it after a start-up that ran
// when the program started (RARIALTIME.dat holding each flash race once, as the last
// session's Ⅲ wrote it), and Label1 and Text2 show the start-up's texts.
TEST_P(PendingStartUp, RunsBeforeTheFirstStageOfTheSession) {
    test::TempDir root;
    const fs::path last = root.path() / "last";
    layOutWeek(last, {"download", "structure", "flash-results"});
    const std::string lastFlashRaces = test::readBytes(appFile(last, kFlashRaceFile));
    ASSERT_FALSE(lastFlashRaces.empty());

    const fs::path normal = root.path() / "normal", refused = root.path() / "refused";
    for (const fs::path& app : {normal, refused}) fs::copy(last, app, fs::copy_options::recursive);
    {
        DemoSession session(normal);
        session.main->Form_Load();
        FlashMenuWindow* menu = session.flashResults();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(str(menu->Text1->toPlainText()), "速報払戻等取得及び処理完了");
        EXPECT_TRUE(session.dialogs.said.empty());
    }

    DemoSession session(refused);
    std::string refusal;
    if (GetParam() == StartUpRefused::AnotherHolder) {
        std::optional<FolderLock> other = FolderLock::take(refused, Step{});
        ASSERT_TRUE(other);
        session.main->Form_Load();
        refusal = folderBusyText(refused);
    } else {
        const std::string ini = test::readBytes(Settings::fileIn(refused));
        fs::remove(Settings::fileIn(refused));
        fs::create_directory(Settings::fileIn(refused));
        session.main->Form_Load();
        fs::remove(Settings::fileIn(refused));
        test::writeBytes(Settings::fileIn(refused), ini);
        refusal = settingsUnreadableText();
    }
    EXPECT_EQ(session.dialogs.said, std::vector<std::string>{refusal});
    EXPECT_EQ(test::readBytes(appFile(refused, kFlashRaceFile)), lastFlashRaces);  // not run yet

    FlashMenuWindow* menu = session.flashResults();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(str(menu->Text1->toPlainText()), "速報払戻等取得及び処理完了");
    EXPECT_EQ(session.dialogs.said, std::vector<std::string>{refusal});
    EXPECT_EQ(str(session.main->Label1->text()).rfind("予想因子ウエイトは展開されています。作成日は ", 0), 0u);
    EXPECT_EQ(str(session.main->Text2->toPlainText()), "今週の結果は必ず前に今週の予想の3つの操作を行って下さい。");
    const auto files = test::filesBesidesStore(refused);
    EXPECT_EQ(files.at(std::string(kFlashRaceFile)), lastFlashRaces);
    EXPECT_EQ(differing(files, test::filesBesidesStore(normal)), "");
}

INSTANTIATE_TEST_SUITE_P(Refusals, PendingStartUp,
                         ::testing::Values(StartUpRefused::AnotherHolder, StartUpRefused::SettingsUnreadable),
                         [](const ::testing::TestParamInfo<StartUpRefused>& info) {
                             return info.param == StartUpRefused::AnotherHolder ? "AnotherHolder" : "SettingsUnreadable";
                         });

// The program started on a folder where ② stands stopped halfway: the start-up says so in
// a message; ④, which reads ②'s files, is refused with that text and changes no file; ②
// itself runs and takes the mark away, and ④ runs after it.
TEST(MainWindowOnAStageStoppedHalfway, SaysSoRefusesItsReadersAndRunsTheStageAgain) {
    test::TempDir app;
    layOutWeek(app.path(), {"download", "structure"});
    {
        std::optional<FolderLock> structure = FolderLock::take(app.path(), steps::kStructure);
        ASSERT_TRUE(structure);
        structure->stoppedHalfway();
    }
    DemoSession session(app.path());
    MainWindow& w = *session.main;
    w.Form_Load();
    const std::string stopped = markText(Mark::Structure);
    EXPECT_EQ(session.dialogs.said, std::vector<std::string>{stopped});

    const auto files = test::filesBesidesStore(app.path());
    w.Command6->click();
    auto* expanded = w.findChild<ExpandedStructureWindow*>();
    ASSERT_NE(expanded, nullptr);
    auto* dayBefore = expanded->findChild<QPushButton*>("Command3");
    auto* expandedText1 = expanded->findChild<QLabel*>("Text1");
    dayBefore->click();
    EXPECT_EQ(session.dialogs.said, (std::vector<std::string>{stopped, stopped}));
    EXPECT_EQ(str(expandedText1->text()), "Text1");
    EXPECT_EQ(differing(test::filesBesidesStore(app.path()), files), "");

    w.Command4->click();
    EXPECT_FALSE(fs::exists(app / markFileName(Mark::Structure)));
    ASSERT_EQ(w.findChildren<StructureWindow*>().size(), 1);
    EXPECT_TRUE(w.findChild<StructureWindow*>()->isVisible());
    dayBefore->click();
    EXPECT_EQ(str(expandedText1->text()), "前日固定終了");
    EXPECT_EQ(session.dialogs.said.size(), 2u);
    expanded->close();
}

// ④ in its window fails after it fixed the histories (the sorted race file cannot be
// written): its mark stays, so ⑤, which reads what ④ fixed, is refused with a message and
// changes no file; ④ run again to its end takes the mark away, and ⑤ runs after it.
TEST(MainWindowOnAStageThatFailedHalfway, RefusesItsReadersUntilItRunsToItsEnd) {
    test::TempDir app;
    layOutWeek(app.path(), {"prepare", "download", "structure"});
    DemoSession session(app.path());
    MainWindow& w = *session.main;
    w.Form_Load();
    w.Command6->click();
    auto* expanded = w.findChild<ExpandedStructureWindow*>();
    ASSERT_NE(expanded, nullptr);
    auto* dayBefore = expanded->findChild<QPushButton*>("Command3");
    auto* expand = expanded->findChild<QPushButton*>("Command1");
    auto* text1 = expanded->findChild<QLabel*>("Text1");

    const auto histories = [&] {
        auto files = test::filesBesidesStore(app.path());
        std::erase_if(files, [](const auto& f) { return !f.first.starts_with(kHistoryFolder); });
        return files;
    };
    const auto historiesBefore = histories();
    AtomicFile::failureInjector() = [](const fs::path& p) {
        return p.filename() == kSortedRaceFile || p.filename() == kRaceKeyList;
    };
    dayBefore->click();
    AtomicFile::failureInjector() = nullptr;
    ASSERT_NE(histories(), historiesBefore) << "④ fixed no history before it failed: it would leave no mark";
    EXPECT_NE(str(text1->text()).find("前日固定に失敗しました"), std::string::npos) << str(text1->text());
    EXPECT_TRUE(fs::exists(app / markFileName(Mark::DayBefore)));

    const auto files = test::filesBesidesStore(app.path());
    session.dialogs.said.clear();
    expand->click();
    EXPECT_EQ(session.dialogs.said, std::vector<std::string>{markText(Mark::DayBefore)});
    EXPECT_EQ(differing(test::filesBesidesStore(app.path()), files), "");

    dayBefore->click();
    EXPECT_EQ(str(text1->text()), "前日固定終了");
    EXPECT_FALSE(fs::exists(app / markFileName(Mark::DayBefore)));
    session.dialogs.said.clear();
    expand->click();
    EXPECT_TRUE(session.dialogs.said.empty());
    EXPECT_TRUE(fs::exists(app / "UMAGOTOEXTHISWEEKN"));
    expanded->close();
}

} // namespace
} // namespace tq
