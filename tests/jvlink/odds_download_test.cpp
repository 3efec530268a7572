/*
 * Tests runWeeklyOddsDownload against a scripted JV-Link. Each test queues the link's reads
 * (records or return codes) and, where needed, its open results and the progress dialog's result.
 * It then runs one of the two download kinds and checks three things: which week files were
 * rewritten, what status text and message boxes the host recorded, and which calls reached the
 * link. OddsRun gives every case a fresh temporary folder, fake link, progress, host, state and
 * default settings, so no case sees another's files or calls.
 */
#include "jvlink/odds_download.h"

#include <gtest/gtest.h>

#include "common/text_files.h"
#include "jvlink/odds_set.h"
#include "support/odds_records.h"
#include "support/scripted_jvlink.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::oddsRecord;
using test::ScriptedJvLink;
using test::TempDir;

struct OddsRun {
    TempDir dir;
    ScriptedJvLink jv;
    test::ScriptedProgress progress;
    RecordingStageHost host;
    DownloadState state;
    Settings settings;
    OddsDownloadResult run(OddsDownload which) {
        return runWeeklyOddsDownload(dir.path(), settings, host, jv, progress, state, which);
    }
    std::string file(const char* name) const { return test::readBytes(dir / name); }
};

// One record of each odds kind, with a second O2 after a -1 file-end code and a closing 0. A run
// that keeps O2 must write both O2 records in read order across the file boundary, and a run that
// keeps other kinds must skip them.
std::deque<ScriptedJvLink::Read> allKinds() {
    return {ScriptedJvLink::record(oddsRecord(JvKind::O1, 1)), ScriptedJvLink::record(oddsRecord(JvKind::O2, 1)),
            ScriptedJvLink::record(oddsRecord(JvKind::O4, 1)), ScriptedJvLink::code(-1),
            ScriptedJvLink::record(oddsRecord(JvKind::O5, 1)), ScriptedJvLink::record(oddsRecord(JvKind::O6, 1)),
            ScriptedJvLink::record(oddsRecord(JvKind::O2, 2)), ScriptedJvLink::code(0)};
}

TEST(WeeklyOddsDownload, QuinellaExactaTrioTouchesOnlyItsThreeFiles) {
    OddsRun d;
    // A file of a kind this run does not keep must survive as it is, while the stale O2 file must
    // be replaced, not appended to.
    test::writeBytes(d.dir / "O6THISWEEKN.dat", "kept");
    test::writeBytes(d.dir / "O2THISWEEKN.dat", "old");
    d.jv.reads = allKinds();
    EXPECT_TRUE(d.run(OddsDownload::QuinellaExactaTrio).ok());
    EXPECT_EQ(d.file("O2THISWEEKN.dat"), oddsRecord(JvKind::O2, 1) + oddsRecord(JvKind::O2, 2));
    EXPECT_EQ(d.file("O4THISWEEKN.dat"), oddsRecord(JvKind::O4, 1));
    EXPECT_EQ(d.file("O5THISWEEKN.dat"), oddsRecord(JvKind::O5, 1));
    EXPECT_EQ(d.file("O6THISWEEKN.dat"), "kept");
    EXPECT_EQ(d.host.lastStatus("Text1"), kOddsDownloadEndText);
    // The two download kinds initialise the link differently: this one with its own id string, the
    // trifecta run with UNKNOWN.
    EXPECT_EQ(d.jv.calls.front(), "JVInit(SA730912/SD159283/TORQAVETHISWEEKN/ver.2020.3.2)");
    EXPECT_EQ(d.jv.calls[1], "JVOpen(TOKURACETCOVRCOV,00000000000000,2)");
    // Read back line by line: each record without its CR LF.
    auto lines = readRawLines(d.dir / "O2THISWEEKN.dat");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], oddsRecord(JvKind::O2, 2).substr(0, kLenO2 - 2));
}

TEST(WeeklyOddsDownload, TrifectaTouchesOnlyItsFile) {
    OddsRun d;
    for (const char* f : {"O2THISWEEKN.dat", "O4THISWEEKN.dat", "O5THISWEEKN.dat"}) test::writeBytes(d.dir / f, "kept");
    d.jv.reads = allKinds();
    EXPECT_TRUE(d.run(OddsDownload::Trifecta).ok());
    EXPECT_EQ(d.file("O6THISWEEKN.dat"), oddsRecord(JvKind::O6, 1));
    for (const char* f : {"O2THISWEEKN.dat", "O4THISWEEKN.dat", "O5THISWEEKN.dat"}) EXPECT_EQ(d.file(f), "kept");
    EXPECT_EQ(d.host.lastStatus("Text1"), kTrifectaDownloadEndText);
    // The trifecta run does not pass the id string the other kind sends.
    EXPECT_EQ(d.jv.calls.front(), "JVInit(UNKNOWN)");
}

// A -403 read is recovered: the named file is deleted, the data is opened again and reading goes
// on, so both records land. A -402 read ends the run with a message instead.
TEST(WeeklyOddsDownload, Damaged403IsRecoveredButDamaged402EndsTheDownload) {
    OddsRun d;
    d.jv.reads = {ScriptedJvLink::record(oddsRecord(JvKind::O6, 1)), ScriptedJvLink::code(-403, "f2"),
                  ScriptedJvLink::record(oddsRecord(JvKind::O6, 2))};
    EXPECT_TRUE(d.run(OddsDownload::Trifecta).ok());
    EXPECT_EQ(d.file("O6THISWEEKN.dat"), oddsRecord(JvKind::O6, 1) + oddsRecord(JvKind::O6, 2));
    EXPECT_EQ(d.jv.count("DeleteDownloadedFile(f2)"), 1);
    // One open at the start and one more after the damaged file was deleted.
    EXPECT_EQ(d.jv.count("JVOpen"), 2);

    OddsRun e;
    test::writeBytes(e.dir / "O6THISWEEKN.dat", "last week");
    e.jv.reads = {ScriptedJvLink::record(oddsRecord(JvKind::O6, 1)), ScriptedJvLink::code(-402, "f2"),
                  ScriptedJvLink::record(oddsRecord(JvKind::O6, 2))};
    EXPECT_FALSE(e.run(OddsDownload::Trifecta).ok());
    EXPECT_EQ(e.host.messages(), std::vector<std::string>{"JVReadエラー。 RC=-402"});
    // The record read before the error is not written, so the old file stays untouched until a run
    // succeeds.
    EXPECT_EQ(e.file("O6THISWEEKN.dat"), "last week");
    EXPECT_EQ(e.jv.count("JVOpen"), 1);
    EXPECT_EQ(e.host.lastStatus("Text1"), std::string(kTrifectaDownloadFailedText) + "JVReadエラー。 RC=-402");
}

TEST(WeeklyOddsDownload, FailuresKeepLastWeeksFilesAndSayWhy) {
    struct Case {
        const char* name;
        ScriptedJvLink::Open open;
        int progressResult;
        std::vector<std::string> messages;
        const char* cause;
    };
    // Three ways to fail: the progress dialog reports cancel, JVOpen returns -504, or the open
    // finds nothing. Only the last two show a message box, but all three put their cause after the
    // failed-download text.
    const Case cases[] = {
        {"cancelled", {0, 3, 3}, kDialogCancelled, {}, kDownloadCancelledText},
        {"open fails", {-504, 0, 0}, 0, {"JVOpenエラー。RC=-504"}, "JVOpenエラー。RC=-504"},
        {"no data", {0, 0, 0}, 0, {"該当するデータがありません。"}, "該当するデータがありません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OddsRun d;
        for (const char* f : {"O2THISWEEKN.dat", "O4THISWEEKN.dat", "O5THISWEEKN.dat"})
            test::writeBytes(d.dir / f, std::string("last week ") + f);
        d.jv.openResults = {c.open};
        d.jv.reads = {ScriptedJvLink::record(oddsRecord(JvKind::O2, 1))};
        d.progress.result = c.progressResult;
        EXPECT_FALSE(d.run(OddsDownload::QuinellaExactaTrio).ok());
        for (const char* f : {"O2THISWEEKN.dat", "O4THISWEEKN.dat", "O5THISWEEKN.dat"})
            EXPECT_EQ(d.file(f), std::string("last week ") + f);
        EXPECT_EQ(d.host.messages(), c.messages);
        EXPECT_EQ(d.host.lastStatus("Text1"), std::string(kOddsDownloadFailedText) + c.cause);
        // Every failure path ends by closing the data.
        EXPECT_EQ(d.jv.calls.back(), "CloseData");
    }
}

} // namespace
} // namespace tq
