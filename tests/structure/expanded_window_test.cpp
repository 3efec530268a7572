/*
 * Drives ExpandedStructureWindow through its named child widgets: the Command1/2/3 buttons, the
 * Text1/Text3 labels and the ProgressBar1/ProgressBar4 bars. structureBuilt lays out a one-horse
 * week: a quoted id list, one SE history, one RA early-entry race and an empty KYOSOBA master.
 * With that, the day-before button (Command3) and the calculation button (Command1) can finish.
 * Steps are injected through the constructor, so a test can act on the window while the
 * calculation is inside a step. The last test opens windows from MainWindow's Command6 and closes
 * one with Command2.
 */
#include "structure/expanded_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "app/main_window.h"
#include "jvlink/jv_records.h"
#include "support/test_support.h"

namespace tq {
namespace {

// Looks the label up by object name and dereferences the result, so the named label has to exist.
QString text(const QWidget& w, const char* name) { return w.findChild<QLabel*>(QString::fromLatin1(name))->text(); }
QPushButton* button(const QWidget& w, const char* name) { return w.findChild<QPushButton*>(QString::fromLatin1(name)); }

// A week after the structure build: one horse, one history, one early-entry race, the package.
void structureBuilt(const test::TempDir& dir) {
    // One horse id, quoted and ended by CR LF, as the list file holds it.
    test::writeBytes(dir / "KETTONUMTHISWEEKN.dat", "\"2019100001\"\r\n");
    // Builds records in the delivered SE and RA layouts. Fields left unset keep whatever
    // RecordBuilder starts them with.
    RecordBuilder run(deliveredLayout(JvKind::SE));
    run.set("record_kind", "SE").set("data_kind", "2").set("year", "2024").set("monthday", "0601").set("course", "05")
        .set("race_number", "01").set("horse_id", "2019100001").set("time_diff", "0012");
    test::writeBytes(dir / "UMAGOTOTHISWEEKN\\2019100001.dat", run.bytes());
    RecordBuilder race(deliveredLayout(JvKind::RA));
    race.set("record_kind", "RA").set("data_kind", "1").set("year", "2024").set("monthday", "0601").set("course", "05")
        .set("race_number", "01");
    test::writeBytes(dir / "RATHISWEEKNNEW.dat", race.bytes());
    test::writeBytes(dir / "OPTION1N\\KYOSOBA.dat", "");
}

TEST(ExpandedStructureWindow, ShowsItsControls) {
    test::TempDir dir;
    ExpandedStructureWindow w(dir.path(), {});
    w.show();
    EXPECT_EQ(w.windowTitle().toStdString(), "拡大構造体展開　Ver.2024.8.12AZ");
    EXPECT_EQ(button(w, "Command3")->text().toStdString(), "④　　　　　　　前日固定");
    EXPECT_EQ(button(w, "Command1")->text().toStdString(), "⑤　計算(約１0分）");
    EXPECT_EQ(button(w, "Command2")->text().toStdString(), "拡大構造体処理終了");
}

TEST(ExpandedStructureWindow, DayBeforeButtonReportsWhatHappened) {
    test::TempDir dir;
    ExpandedStructureWindow w(dir.path(), {});
    w.show();
    // Clicked with no structure build yet, Text1 gets a message naming step ② instead of the
    // finish text.
    button(w, "Command3")->click();  // before the structure build
    EXPECT_NE(text(w, "Text1").toStdString(), "前日固定終了");
    EXPECT_TRUE(text(w, "Text1").contains(QString::fromUtf8("②")));
    structureBuilt(dir);
    button(w, "Command3")->click();
    EXPECT_EQ(text(w, "Text1").toStdString(), "前日固定終了");
    EXPECT_EQ(w.findChild<QProgressBar*>("ProgressBar1")->value(), 100);
    EXPECT_TRUE(button(w, "Command3")->isEnabled());
}

TEST(ExpandedStructureWindow, ASecondClickWhileRunningDoesNothing) {
    test::TempDir dir;
    structureBuilt(dir);
    int runs = 0;
    ExpandedStructureWindow* window = nullptr;
    bool buttonsDisabled = false;
    // The step runs while the calculation is active. It records whether both buttons are disabled,
    // then tries to start both actions again through the slots and through a click.
    std::vector<ExpandedStep> steps = {{"calc", [&](const fs::path&, const std::vector<std::string>&, const ThisWeekExtracts&, StageHost&, unsigned) {
                                            ++runs;
                                            buttonsDisabled = !button(*window, "Command1")->isEnabled() &&
                                                              !button(*window, "Command3")->isEnabled();
                                            window->Command1_Click();
                                            window->Command3_Click();
                                            button(*window, "Command1")->click();
                                            return ExpandedStepRun{};
                                        }}};
    ExpandedStructureWindow w(dir.path(), steps);
    // Set before the click, because the step reads `window` only once it runs.
    window = &w;
    w.show();
    // The checks below assume the calculation and its steps have finished by the time click()
    // returns.
    button(w, "Command1")->click();
    // A single run proves the nested calls and click started nothing.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(buttonsDisabled);
    EXPECT_EQ(text(w, "Text3").toStdString(), "計算終了");
    // The records' bar, which no step moved here, is full once the calculation has ended.
    EXPECT_EQ(w.findChild<QProgressBar*>("ProgressBar4")->value(), 100);
    // "Text1" is the label's own initial text, so the day-before action never wrote to it.
    EXPECT_EQ(text(w, "Text1").toStdString(), "Text1");  // ④ did not run either
    EXPECT_TRUE(fileExists(dir / "UMAGOTOEXTHISWEEKN\\2019100001EX.dat"));
    EXPECT_TRUE(button(w, "Command1")->isEnabled());
}

TEST(ExpandedStructureWindow, MainWindowButtonOpensANewWindowOnEveryClick) {
    test::TempDir dir;
    MainWindow::Services services;
    int ended = 0;
    // Counts requests to end the program; opening and closing stage windows must not make any.
    services.endProgram = [&] { ++ended; };
    services.now = [] { return std::chrono::system_clock::now(); };
    services.launcher = std::make_shared<NoProgramLauncher>();
    MainWindow main(dir.path(), services);
    connectStageWindows(main);
    ASSERT_TRUE(main.Command6->isEnabled());
    test::writeBytes(dir / "OPTION1N\\KYOSOBA.dat", "");

    main.Command6->click();
    main.Command6->click();
    auto windows = main.findChildren<ExpandedStructureWindow*>();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_TRUE(windows[0]->isVisible() && windows[1]->isVisible());
    EXPECT_EQ(ended, 0);
    // QPointer becomes null once the window it tracks is destroyed.
    QPointer<ExpandedStructureWindow> first = windows[0];
    button(*first, "Command2")->click();
    // Processes pending deferred deletions, so a window scheduled for deletion on close is gone
    // before the checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(main.findChildren<ExpandedStructureWindow*>().size(), 1);
}

} // namespace
} // namespace tq
