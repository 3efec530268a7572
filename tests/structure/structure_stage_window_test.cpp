#include "structure/structure_stage_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include <optional>

#include "common/folder_lock.h"

#include "structure/week_records.h"
#include "support/test_launcher.h"
#include "support/scripted_jvlink.h"

namespace tq {
namespace {

using test::horseRecord;
using test::joined;
using test::raceRecord;
using test::runnerRecord;
using test::ScriptedJvLink;
using test::writeBytes;

const std::string kHorseA = "2021100446";

// The main window's host. The build runs on the worker thread; its texts reach this
// host on the window thread while it runs, which is where a second click can come.
class MainHost : public RecordingStageHost {
public:
    std::function<void()> onStatus;
    void status(std::string_view control, std::string_view text) override {
        RecordingStageHost::status(control, text);
        if (onStatus) onStatus();
    }
};

class StructureStageWindows : public ::testing::Test {
protected:
    test::TempDir app;
    MainHost host;
    ScriptedJvLink jv;
    StructureStage stage{app.path(), host, jv};
    test::CountingLauncher launcher;

    void SetUp() override {
        stage.setLauncher(launcher);
        writeBytes(app / "RATHISWEEKN.dat", joined({raceRecord("20240616", '2', "05", 11, "card"),
                                                     raceRecord("20240616", '2', "05", 12, "card")}));
        writeBytes(app / "SETHISWEEKN.dat", runnerRecord("20240616", '2', "05", 11, 3, kHorseA));
        writeBytes(app / "UMTHISWEEKN.dat", joined({horseRecord(kHorseA, "1"), horseRecord(kHorseA, "1")}));
    }
    void TearDown() override {
        delete stage.structureWindow();
        delete stage.cancellationWindow();
    }
};

TEST_F(StructureStageWindows, WithoutTheOptionOnlyTheStructureWindowRuns) {
    std::int16_t zansaFlag = -1;
    ASSERT_TRUE(stage.Command4_Click(false, zansaFlag));
    EXPECT_EQ(zansaFlag, 1);
    StructureWindow* w = stage.structureWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle().toStdString(), "Ver.2024.8.12A　構造体");
    EXPECT_EQ(w->text1().toStdString(), "中止処理を選択した場合、中止処理終了が出ますので暫くお待ち下さい。");
    EXPECT_EQ(host.lastStatus("Text4"), "構造体処理終了  2");
    EXPECT_EQ(stage.cancellationWindow(), nullptr);
    EXPECT_TRUE(jv.calls.empty());
    EXPECT_EQ(launcher.started.size(), 0u);  // NEWSFX.EXE is missing: only the messages say so
    ASSERT_EQ(host.messages().size(), 2u);     // unpack the package; the archive is missing

    auto* close = w->findChild<QPushButton*>("Command1");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text().toStdString(), "構造体処理終了");
    close->click();
    EXPECT_FALSE(w->isVisible());
}

TEST_F(StructureStageWindows, WithTheOptionTheCancellationWindowRunsAfterTheBuild) {
    jv.realtime["0B12/20240616"] = {ScriptedJvLink::record(raceRecord("20240616", '9', "05", 12, "cancelled"))};
    std::int16_t zansaFlag = -1;
    ASSERT_TRUE(stage.Command4_Click(true, zansaFlag));
    EXPECT_EQ(zansaFlag, 0);
    CancellationWindow* c = stage.cancellationWindow();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isVisible());
    EXPECT_EQ(c->windowTitle().toStdString(), "中止処理 Ver.2024.6.29Z");
    EXPECT_EQ(c->text1().toStdString(), "中止処理終了コマンドボタンはソフトを完全に終了する時まではクリックしないで下さい。");
    EXPECT_EQ(c->result().racesMarked, 1u);
    EXPECT_EQ(jv.count("OpenRealtime(0B12,20240616)"), 1);
    // The cancellation writes no status line of the main window.
    EXPECT_EQ(host.lastStatus("Text4"), "構造体処理終了  2");
    EXPECT_EQ(c->findChild<QPushButton*>("Command1")->text().toStdString(), "触れないで");
}

TEST_F(StructureStageWindows, ASecondClickWhileTheBuildRunsDoesNothing) {
    QPushButton button;
    stage.setButton(&button);
    int reentered = 0;
    bool disabledMeanwhile = false;
    std::int16_t zansaFlag = -1;
    host.onStatus = [&] {
        disabledMeanwhile = !button.isEnabled();
        std::int16_t flag = 7;
        if (!stage.Command4_Click(true, flag)) ++reentered;
        EXPECT_EQ(flag, 7);
    };
    // Each build writes the sorted race file once; the window shows the latest of the
    // texts said while it was busy, so they do not count builds.
    int builds = 0;
    AtomicFile::failureInjector() = [&](const fs::path& target) {
        if (target.filename() == "RATHISWEEKNNEWd.dat") ++builds;
        return false;
    };
    ASSERT_TRUE(stage.Command4_Click(false, zansaFlag));
    host.onStatus = nullptr;
    AtomicFile::failureInjector() = nullptr;
    EXPECT_GT(reentered, 0);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_FALSE(stage.running());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(stage.cancellationWindow(), nullptr);
}

TEST_F(StructureStageWindows, AFailedBuildShowsItsFailureAndStartsNoCancellation) {
    AtomicFile::failureInjector() = [](const fs::path& target) { return target.filename() == "RATHISWEEKNNEWd.dat"; };
    std::int16_t zansaFlag = -1;
    ASSERT_TRUE(stage.Command4_Click(true, zansaFlag));
    AtomicFile::failureInjector() = nullptr;
    const std::string failure = "構造体処理に失敗しました。読み書きできなかったファイル: RATHISWEEKNNEWd.dat";
    EXPECT_EQ(stage.structureWindow()->text1().toStdString(), failure);
    EXPECT_EQ(host.lastStatus("Text4"), failure);
    EXPECT_EQ(stage.cancellationWindow(), nullptr);
    EXPECT_TRUE(jv.calls.empty());
}

// A stage that does not start opens no window: run before the weekly download, Text4
// says so; with the folder held by another program, a message says so and Text4 keeps
// what it showed.
TEST_F(StructureStageWindows, ABuildThatDoesNotStartOpensNoWindow) {
    std::int16_t zansaFlag = -1;
    {
        std::optional<FolderLock> other = FolderLock::take(app.path(), Step{});
        ASSERT_TRUE(other);
        ASSERT_TRUE(stage.Command4_Click(true, zansaFlag));
    }
    EXPECT_EQ(stage.structureWindow(), nullptr);
    EXPECT_EQ(stage.cancellationWindow(), nullptr);
    EXPECT_TRUE(host.statuses("Text4").empty());
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_NE(host.messages().front().find("では別の処理が実行中です。"), std::string::npos);

    writeBytes(app / "RATHISWEEKN.dat", "");
    ASSERT_TRUE(stage.Command4_Click(true, zansaFlag));
    EXPECT_EQ(stage.structureWindow(), nullptr);
    EXPECT_EQ(stage.cancellationWindow(), nullptr);
    EXPECT_EQ(host.lastStatus("Text4"),
              "構造体処理できません。RATHISWEEKN.datにレースがありません。先に①　　今週開催取得を行って下さい。");
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && (qobject_cast<StructureWindow*>(w) || qobject_cast<CancellationWindow*>(w)));
    EXPECT_TRUE(jv.calls.empty());
}

} // namespace
} // namespace tq
