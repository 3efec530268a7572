/*
 * Opens the flash menu window through the main window's Command12 and checks its three buttons:
 * the captions and size, the odds fetch by Command1, the results window loaded by Command2 and the
 * settings dialog shown by Command3. The fixture builds a connected main window in a temporary
 * folder, and the factory it passes in records each ScriptedJvLink it makes together with its
 * owner's object name, so linkOf finds the link a given window was given. Dialog texts are
 * recorded rather than shown. Other tests check the refusal texts given before the races are
 * written, disabled buttons while a StageRunner hold is alive, and refusals while the folder lock
 * is held or stuck.
 */
#include "flash/flash_menu_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/main_window.h"
#include "common/folder_lock.h"
#include "jvlink/odds_set.h"
#include "jvlink/store_settings_dialog.h"
#include "structure/cancellation.h"
#include "structure/week_files.h"
#include "structure/week_records.h"
#include "support/folder_refusal.h"
#include "support/main_window_frame.h"
#include "support/odds_records.h"
#include "support/qt_text.h"
#include "support/scripted_jvlink.h"
#include "ui/stage_runner_qt.h"

namespace tq {
namespace {

using test::ScriptedJvLink;

using test::str;

// The main window with the program's stage windows, scripted JV-Links (the main
// window's first, then one per window in the order they are made) and recorded dialogs.
class FlashMenuWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory keeps a raw pointer to each link while the unique_ptr goes to the caller;
        // links and owners grow together, so index i of one matches index i of the other.
        main = test::connectedMainWindow(
            dir.path(), dialogs.dialogs(), [this](QWidget* owner, const fs::path&) -> std::unique_ptr<JvLink> {
                auto jv = std::make_unique<ScriptedJvLink>();
                links.push_back(jv.get());
                // A link made without an owner is recorded under an empty name, which no linkOf
                // query in these tests asks for.
                owners.push_back(owner ? owner->objectName().toStdString() : std::string());
                return jv;
            });
    }
    // Ends the main window and its child windows here, before the fixture's other members are torn
    // down.
    void TearDown() override { main.reset(); }
    // Looks the menu up by object name among the main window's children; it is null until
    // Command12 has made it.
    FlashMenuWindow* menu() { return main->findChild<FlashMenuWindow*>("TQVP2RIALTIME"); }
    // The JV-Link made for the window of that name.
    ScriptedJvLink* linkOf(const std::string& window) {
        // Returns the first link made for that window, or null when none was made.
        for (std::size_t i = 0; i < links.size(); ++i)
            if (owners[i] == window) return links[i];
        return nullptr;
    }

    test::TempDir dir;
    test::RecordedDialogs dialogs;
    std::vector<ScriptedJvLink*> links;
    std::vector<std::string> owners;
    std::unique_ptr<MainWindow> main;
};

// Opening the menu makes its link but calls nothing on it and writes no odds file; a second click
// of Command12 still leaves a single menu window.
TEST_F(FlashMenuWindowTest, ButtonOneShowsTheOneMenuWhichDoesNothingOnLoad) {
    ASSERT_TRUE(main->Command12->isEnabled());
    main->Command12->click();
    FlashMenuWindow* w = menu();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(str(w->windowTitle()), "速報 Ver.2024.7.8");
    EXPECT_EQ(str(w->Command3->text()), "設定ODDS");
    EXPECT_EQ(str(w->Command1->text()), "Ⅱ　速報オッズ情報");
    EXPECT_EQ(str(w->Command2->text()), "Ⅲ　速報着順等情報");
    EXPECT_EQ(str(w->Text1->toPlainText()), "Text1");
    EXPECT_EQ(w->size(), QSize(312, 276));
    EXPECT_EQ(w->Command2->geometry(), QRect(40, 144, 177, 41));
    ASSERT_NE(linkOf("TQVP2RIALTIME"), nullptr);
    EXPECT_EQ(linkOf("TQVP2RIALTIME")->calls, std::vector<std::string>{});
    EXPECT_FALSE(fileExists(dir / "O2RIALTIME.dat"));
    main->Command12->click();
    EXPECT_EQ(main->findChildren<FlashMenuWindow*>().size(), 1u);
}

// Command1 writes the O5 record scripted for the race's key to O5RIALTIME.dat, initialising the
// menu's link with its own id, and Command12 is enabled again afterwards. A settings dialog result
// of -1 makes Command3 report the failure through the recorded dialogs.
TEST_F(FlashMenuWindowTest, ButtonTwoFetchesTheFlashOddsWithItsOwnJvLink) {
    test::writeBytes(dir / kSortedRaceFile, test::raceRecord("20241201", '2', "05", 11));
    main->Command12->click();
    FlashMenuWindow* w = menu();
    ScriptedJvLink& jv = *linkOf("TQVP2RIALTIME");
    const std::string o5 = test::oddsRecord(JvKind::O5, 11, {{"010203", "0000789"}});
    // The key is 0B30, a slash and the RaceId of the race record written above.
    jv.realtime["0B30/2024120105020711"] = {ScriptedJvLink::record(o5)};
    w->Command1->click();
    EXPECT_EQ(test::readBytes(dir / "O5RIALTIME.dat"), o5);
    EXPECT_EQ(jv.count("JVInit(SA730912/SD159283/TORQAVE/ver.2020.3.2)"), 1);
    EXPECT_EQ(str(w->Text1->toPlainText()), "速報オッズ取得完了");
    EXPECT_EQ(main->Command12->isEnabled(), true);

    jv.settingsDialogResult = -1;
    w->Command3->click();
    EXPECT_EQ(dialogs.said, std::vector<std::string>{"エラーのためJV-Linkの設定に失敗しました。"});
}

// Command2 loads the results window with its own link and shows it, leaving the menu's link
// unused. A click while that window is visible fetches nothing but writes Text1 again, and after
// the window is closed with its own button the next click loads again into the same single child
// window.
TEST_F(FlashMenuWindowTest, ButtonThreeLoadsTheResultsWindowOnceWhileItIsOpen) {
    test::writeBytes(dir / kSortedRaceFile, test::raceRecord("20241201", '2', "05", 11));
    main->Command12->click();
    FlashMenuWindow* w = menu();
    w->Command2->click();
    FlashResultsWindow* results = w->resultsWindow();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->isVisible());
    EXPECT_EQ(str(results->windowTitle()), "2024.6.29Z");
    EXPECT_EQ(str(results->Label1->text()), "速報払戻・単勝･着順取得");
    EXPECT_EQ(str(results->Command1->text()), "速報払戻単勝着順所得完了");
    EXPECT_EQ(str(w->Text1->toPlainText()), "速報払戻等取得及び処理完了　速報データはありませんでした。");
    ScriptedJvLink& jv = *linkOf("TQVHRRIALTIME");
    EXPECT_EQ(jv.count("OpenRealtime(0B12,20241201)"), 1);
    EXPECT_EQ(jv.count("JVInit(SA730912/SD159283/TORQAVETHISWEEKN/ver.2020.3.2)"), 1);
    EXPECT_EQ(linkOf("TQVP2RIALTIME")->calls, std::vector<std::string>{});

    // Open: only brought forward, nothing fetched, both texts written.
    w->Text1->setPlainText("x");
    // Text1 is set first so that the check below proves this click wrote its text again rather
    // than leaving the earlier one.
    w->Command2->click();
    // count without arguments also matches calls that carry them, so 1 means no second open took
    // place.
    EXPECT_EQ(jv.count("OpenRealtime"), 1);
    EXPECT_EQ(str(w->Text1->toPlainText()), "速報払戻等取得及び処理完了");

    // Closed with its button, the next click loads it again.
    results->Command1->click();
    EXPECT_FALSE(results->isVisible());
    w->Command2->click();
    EXPECT_EQ(jv.count("OpenRealtime(0B12,20241201)"), 2);
    EXPECT_EQ(w->findChildren<FlashResultsWindow*>().size(), 1u);
}

// Before this week's races are there, Ⅱ and Ⅲ refuse: Text1 holds the refusal alone,
// nothing is requested, the results window is not shown and no file changes. Once the
// races are there, Ⅲ loads and shows it.
TEST_F(FlashMenuWindowTest, ButtonsTwoAndThreeBeforeTheRacesShowOnlyTheRefusal) {
    // A file from an earlier fetch must survive both refusals, as the listing taken before the
    // clicks shows.
    test::writeBytes(dir / "O2RIALTIME.dat", "last fetch");
    main->Command12->click();
    FlashMenuWindow* w = menu();
    const auto before = test::filesBesidesStore(dir.path());
    w->Command1->click();
    EXPECT_EQ(str(w->Text1->toPlainText()), flash_text::kOddsRefusal);
    w->Command2->click();
    EXPECT_EQ(str(w->Text1->toPlainText()), flash_text::kResultsRefusal);
    // A refused Command2 still leaves a results window object, but it is never shown.
    ASSERT_NE(w->resultsWindow(), nullptr);
    EXPECT_FALSE(w->resultsWindow()->isVisible());
    EXPECT_EQ(linkOf("TQVP2RIALTIME")->calls, std::vector<std::string>{});
    EXPECT_EQ(linkOf("TQVHRRIALTIME")->calls, std::vector<std::string>{});
    EXPECT_EQ(test::filesBesidesStore(dir.path()), before);
    EXPECT_TRUE(dialogs.said.empty());

    // Writing the races is enough: Command2 then loads without the menu being opened again.
    test::writeBytes(dir / kSortedRaceFile, test::raceRecord("20241201", '2', "05", 11));
    w->Command2->click();
    EXPECT_TRUE(w->resultsWindow()->isVisible());
    EXPECT_EQ(linkOf("TQVHRRIALTIME")->count("OpenRealtime(0B12,20241201)"), 1);
}

// While a StageRunner hold on the main window is alive, all three buttons are disabled and their
// handlers do nothing; once the hold's scope ends they are enabled again. A folder lock held by
// someone else makes Command2 fail with the folder-busy message.
TEST_F(FlashMenuWindowTest, ItsButtonsWaitForTheRunningStageAndAFolderHeldElsewhereFailsThree) {
    test::writeBytes(dir / kSortedRaceFile, test::raceRecord("20241201", '2', "05", 11));
    main->Command12->click();
    FlashMenuWindow* w = menu();
    ScriptedJvLink& jv = *linkOf("TQVP2RIALTIME");
    {
        // The hold lasts to the closing brace; the handlers are called directly because click()
        // does nothing on a disabled button.
        StageRunner::Hold otherStage(StageRunner::of(main.get()));
        for (QPushButton* b : {w->Command1, w->Command2, w->Command3}) EXPECT_FALSE(b->isEnabled());
        w->Command1_Click();
        w->Command2_Click();
        w->Command3_Click();
    }
    EXPECT_EQ(jv.calls, std::vector<std::string>{});
    EXPECT_EQ(w->resultsWindow(), nullptr);
    for (QPushButton* b : {w->Command1, w->Command2, w->Command3}) EXPECT_TRUE(b->isEnabled());

    // Another process holds the folder: the load is refused, said in a message, and Ⅲ
    // shows no end text.
    std::optional<FolderLock> other = FolderLock::take(dir.path(), Step{});
    // This lock stays held to the end of the test, so the load's own attempt to take it fails.
    ASSERT_TRUE(other.has_value());
    w->Command2->click();
    EXPECT_EQ(dialogs.said, std::vector<std::string>{folderBusyText(dir.path())});
    EXPECT_EQ(str(w->Text1->toPlainText()), "速報払戻等取得に失敗しました。");
    EXPECT_EQ(linkOf("TQVHRRIALTIME")->calls, std::vector<std::string>{});
}

// Ⅲ, its load refused by the folder's lock: each click says why in a message, shows no
// results window, requests and changes nothing, and Text1 says the load failed, also at a
// click after a refused one. Once the cause is lifted, the next click loads the window and
// shows it.
struct RefusedResults {
    test::Refusal why;
    Mark mark;  // the stage stopped halfway
};

// Gives each parameter row a readable name in failure output.
void PrintTo(const RefusedResults& row, std::ostream* os) { *os << test::refusalName(row.why, row.mark); }

class FlashResultsRefusal : public FlashMenuWindowTest, public ::testing::WithParamInterface<RefusedResults> {};

// Two refused clicks in a row each add one message and leave Text1 at the failure text; after lift
// the third click loads and shows the window, and the message count stays at two.
TEST_P(FlashResultsRefusal, ShowsTheRefusalAndNoWindowAndTheNextClickLoads) {
    test::writeBytes(dir / kSortedRaceFile, test::raceRecord("20241201", '2', "05", 11));
    main->Command12->click();
    FlashMenuWindow* w = menu();
    test::RefusedFolder refused(dir.path(), GetParam().why, GetParam().mark);
    const auto files = test::filesBesidesStore(dir.path());
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE("click " + std::to_string(click));
        w->Command2->click();
        // The recorded messages grow by one per click, each holding the refusal's own text.
        EXPECT_EQ(dialogs.said, std::vector<std::string>(click, refused.text()));
        ASSERT_NE(w->resultsWindow(), nullptr);
        EXPECT_FALSE(w->resultsWindow()->isVisible());
        EXPECT_EQ(str(w->Text1->toPlainText()), "速報払戻等取得に失敗しました。");
        EXPECT_EQ(linkOf("TQVHRRIALTIME")->calls, std::vector<std::string>{});
    }
    EXPECT_EQ(test::filesBesidesStore(dir.path()), files);

    refused.lift();
    w->Command2->click();
    EXPECT_TRUE(w->resultsWindow()->isVisible());
    EXPECT_EQ(linkOf("TQVHRRIALTIME")->count("OpenRealtime(0B12,20241201)"), 1);
    EXPECT_EQ(str(w->Text1->toPlainText()), "速報払戻等取得及び処理完了　速報データはありませんでした。");
    EXPECT_EQ(dialogs.said.size(), 2u);
}

// Each row pairs a refusal cause with the stage mark it uses; the name generator reuses
// refusalName so that test names match what PrintTo prints.
INSTANTIATE_TEST_SUITE_P(Causes, FlashResultsRefusal,
                         ::testing::Values(RefusedResults{test::Refusal::AnotherHolder, Mark::Prepare},
                                           RefusedResults{test::Refusal::CutSetStuck, Mark::Prepare},
                                           RefusedResults{test::Refusal::StoppedHalfway, Mark::Structure},
                                           RefusedResults{test::Refusal::StoppedHalfway, Mark::Predict}),
                         [](const ::testing::TestParamInfo<RefusedResults>& info) {
                             return test::refusalName(info.param.why, info.param.mark);
                         });

} // namespace
} // namespace tq
