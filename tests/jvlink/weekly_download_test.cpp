/*
 * Runs the weekly race download against a scripted JVLink and checks what it leaves behind. Each
 * test sets the fake's open results and queued reads, calls runWeeklyRaceDownload through the
 * Download fixture, then inspects the per-kind .dat files in a temporary folder, the host's
 * messages and statuses, how often progress was shown and the fake's call log. Records come from
 * rec, so two records of one kind differ only by data kind and serial. The cases cover which kinds
 * are kept and in what order, reopening after a damaged file, failures that must keep last week's
 * files byte for byte, all-or-nothing replacement, a runner file left untouched when it already
 * matches, and warnings that let the download go on.
 */
#include "jvlink/weekly_download.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "common/record_file.h"
#include "support/scripted_jvlink.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::ScriptedJvLink;
using test::TempDir;

// A record of a kind with a recognisable number in it.
std::string rec(JvKind kind, char dataKind, int serial) {
    // The builder starts from the kind's delivered layout, so the record has that kind's full
    // length even though only three fields are set.
    RecordBuilder b(deliveredLayout(kind));
    b.set("record_kind", jvKindName(kind)).set("data_kind", std::string(1, dataKind));
    // Serial 3 gives created_year 2023, so records of the same kind and data kind still differ and
    // their order in a file can be checked.
    b.num("created_year", 2020 + serial);
    return b.bytes();
}

// Its members are passed by reference to runWeeklyRaceDownload. A test sets jv, progress or
// settings before run() and reads state, host and launcher after it. A second run() reuses the
// same folder and state.
struct Download {
    TempDir dir;
    ScriptedJvLink jv;
    test::ScriptedProgress progress;
    NoProgramLauncher launcher;
    RecordingStageHost host;
    DownloadState state;
    Settings settings;

    // With this file present the missing-weights warning stays off; the test for that warning
    // removes it first.
    Download() { test::writeBytes(dir / "OPTION1N\\STALLION.dat", "x"); }
    WeeklyDownloadResult run() {
        return runWeeklyRaceDownload(dir.path(), settings, host, jv, progress, launcher, state);
    }
    // Reads a stored file as fixed-length records of len bytes, so tests can count records or take
    // one by number.
    RecordSet file(const char* name, std::size_t len) const { return RecordSet::load(dir / name, len); }
    bool anyFile() const {
        for (const auto& f : kWeeklyRecordFiles)
            if (fileExists(dir / f.name)) return true;
        return false;
    }
};

TEST(WeeklyDownload, StoresEachKeptKindInArrivalOrderAndIgnoresOthers) {
    Download d;
    const std::string ra1 = rec(JvKind::RA, '2', 1), ra2 = rec(JvKind::RA, '7', 2), se = rec(JvKind::SE, '2', 3),
                      um = rec(JvKind::UM, '4', 4), ks = test::fixtureRecord("KS.jvd"), hr = rec(JvKind::HR, '2', 5);
    // Besides the six kept records, the queue holds an O1 record, a line of unknown kind, a
    // one-byte record and code -1. None of these reaches a file, and the reads after -1 are still
    // stored; code 0 ends the reading.
    d.jv.reads = {ScriptedJvLink::record(ra1), ScriptedJvLink::record(rec(JvKind::O1, '5', 6)),
                  ScriptedJvLink::record("ZZunknown kind\r\n"), ScriptedJvLink::record("R"),
                  ScriptedJvLink::code(-1), ScriptedJvLink::record(se), ScriptedJvLink::record(um),
                  ScriptedJvLink::record(ks), ScriptedJvLink::record(hr), ScriptedJvLink::record(ra2),
                  ScriptedJvLink::code(0)};
    WeeklyDownloadResult r = d.run();
    EXPECT_TRUE(r.ok());
    // The two RA records share one file in arrival order, although four other reads came between
    // them.
    EXPECT_EQ(test::readBytes(d.dir / "RATHISWEEKN.dat"), ra1 + ra2);
    EXPECT_EQ(test::readBytes(d.dir / "SETHISWEEKN.dat"), se);
    EXPECT_EQ(test::readBytes(d.dir / "UMTHISWEEKN.dat"), um);
    EXPECT_EQ(test::readBytes(d.dir / "HRTHISWEEKN.dat"), hr);
    // The KS record is not stored as read: it is parsed and written back through
    // CopyJockeyRecordToFile.
    EXPECT_EQ(test::readBytes(d.dir / "KSTHISWEEKN.dat"), CopyJockeyRecordToFile(ParseRecordKS(ks)));
    // Six: ra1, se, um, ks, hr and ra2; the ignored reads add nothing.
    EXPECT_EQ(r.stored.total(), 6u);
    EXPECT_TRUE(d.host.messages().empty());
    EXPECT_EQ(d.host.statuses("Text1"),
              (std::vector<std::string>{kWeeklyDownloadStartText, kWeeklyDownloadEndText}));
    EXPECT_EQ(d.jv.calls.front(), "JVInit(SA730912/SD159283/TORQAVE/ver.2020.7.21)");
    EXPECT_EQ(d.jv.calls[1], "JVOpen(TOKURACETCVNRCVN,00000000000000,2)");
    EXPECT_EQ(d.jv.calls.back(), "CloseData");
}

TEST(WeeklyDownload, CancelledHorseIsNeitherStoredNorCounted) {
    Download d;
    // um9 has data kind '9' and is dropped. The file holds um1 then um3, and the count is 2.
    const std::string um1 = rec(JvKind::UM, '4', 1), um9 = rec(JvKind::UM, '9', 2), um3 = rec(JvKind::UM, '1', 3);
    d.jv.reads = {ScriptedJvLink::record(um1), ScriptedJvLink::record(um9), ScriptedJvLink::record(um3)};
    WeeklyDownloadResult r = d.run();
    EXPECT_EQ(test::readBytes(d.dir / "UMTHISWEEKN.dat"), um1 + um3);  // the third takes number 2
    EXPECT_EQ(r.stored[JvKind::UM], 2u);
    // Every file exists after a read, empty when nothing of its kind came.
    EXPECT_EQ(test::readBytes(d.dir / "RATHISWEEKN.dat"), "");
}

TEST(WeeklyDownload, DamagedFileIsDeletedAndReopenedAndLaterRecordsFollow) {
    // Both damaged codes must take the same delete, close and reopen path.
    for (int damaged : {kJvReadDamaged402, kJvReadDamaged403}) {
        SCOPED_TRACE(damaged);
        Download d;
        const std::string a = rec(JvKind::SE, '2', 1), b = rec(JvKind::SE, '2', 2), c = rec(JvKind::SE, '2', 3);
        // One entry per JVOpen. The second serves the reopen, and its last value, 5, is what
        // DownloadCount holds afterwards.
        d.jv.openResults = {{0, 3, 0}, {0, 2, 5}};
        d.jv.reads = {ScriptedJvLink::record(a, "f1"), ScriptedJvLink::record(b, "f2"),
                      ScriptedJvLink::code(damaged, "f2"), ScriptedJvLink::record(c, "f3")};
        WeeklyDownloadResult r = d.run();
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(test::readBytes(d.dir / "SETHISWEEKN.dat"), a + b + c);
        EXPECT_EQ(d.jv.count("DeleteDownloadedFile(f2)"), 1);
        EXPECT_EQ(d.jv.count("JVOpen"), 2);
        EXPECT_EQ(d.progress.shown, 0);  // no progress window for the reopening
        EXPECT_EQ(d.state.DownloadCount, 5);  // renewed by the reopening
        EXPECT_TRUE(d.host.messages().empty());
        // Delete, close, reopen, in that order.
        auto del = std::find(d.jv.calls.begin(), d.jv.calls.end(), "DeleteDownloadedFile(f2)");
        ASSERT_NE(del, d.jv.calls.end());
        EXPECT_EQ(*(del + 1), "CloseData");
        // rfind with position 0 is true only when the call starts with this JVOpen prefix.
        EXPECT_EQ((del + 2)->rfind("JVOpen(TOKURACETCVNRCVN", 0), 0u);
    }
}

// Ways a download fails: last week's five files stay byte for byte, the failure text
// names the cause in place of the end text, and the download is not ok.
TEST(WeeklyDownload, AFailedDownloadKeepsLastWeeksFiles) {
    // progressResult is what the progress window returns; cause is the text expected after
    // kWeeklyDownloadFailedText; progressShown is how often the window must appear.
    struct Case {
        const char* name;
        ScriptedJvLink::Open open;
        std::deque<ScriptedJvLink::Read> reads;
        int progressResult;
        std::vector<std::string> messages;
        const char* cause;
        int progressShown;
    };
    const std::string ra = rec(JvKind::RA, '2', 1);
    const Case cases[] = {
        {"open fails", {-301, 1, 0}, {}, 0, {"JVOpenエラー。RC=-301"}, "JVOpenエラー。RC=-301", 0},
        {"no data", {0, 0, 0}, {}, 0, {"該当するデータがありません。"}, "該当するデータがありません。", 0},
        {"cancelled at 3 of 6", {0, 6, 6}, {}, kDialogCancelled, {}, kDownloadCancelledText, 1},
        {"read error part-way",
         {0, 3, 0},
         {ScriptedJvLink::record(ra), ScriptedJvLink::code(-502), ScriptedJvLink::record(ra)},
         0,
         {"JVReadエラー。 RC=-502"},
         "JVReadエラー。 RC=-502",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Download d;
        // Each file gets different text, so a file rewritten or swapped with another also fails
        // the comparison.
        for (const auto& f : kWeeklyRecordFiles) test::writeBytes(d.dir / f.name, std::string("last week ") + f.name);
        d.jv.openResults = {c.open};
        // Cases without reads still queue an RA record, so a run that went on wrongly would have
        // something to write.
        d.jv.reads = c.reads.empty() ? std::deque<ScriptedJvLink::Read>{ScriptedJvLink::record(ra)} : c.reads;
        d.progress.result = c.progressResult;
        WeeklyDownloadResult r = d.run();
        EXPECT_FALSE(r.ok());
        for (const auto& f : kWeeklyRecordFiles)
            EXPECT_EQ(test::readBytes(d.dir / f.name), std::string("last week ") + f.name);
        EXPECT_EQ(d.host.messages(), c.messages);
        EXPECT_EQ(d.progress.shown, c.progressShown);
        EXPECT_EQ(d.host.lastStatus("Text1"), std::string(kWeeklyDownloadFailedText) + c.cause);
        // Every failure path still ends with CloseData.
        EXPECT_EQ(d.jv.calls.back(), "CloseData");
        if (c.progressResult == kDialogCancelled) {
            EXPECT_EQ(d.jv.count("JVRead"), 0);
            EXPECT_EQ(d.jv.count("CancelDownload"), 1);
            EXPECT_EQ(d.state.DialogResult, kDialogCancelled);
        }
    }
}

// The five files are replaced together: one that cannot be written (a full disk)
// leaves all five as they were, and no temporary file behind.
TEST(WeeklyDownload, AFileThatCannotBeWrittenFailsTheDownloadAndReplacesNone) {
    Download d;
    for (const auto& f : kWeeklyRecordFiles) test::writeBytes(d.dir / f.name, std::string("last week ") + f.name);
    // The injector is a global hook that makes the write of UMTHISWEEKN.dat fail. It is reset
    // right after run so later tests write normally.
    AtomicFile::failureInjector() = [](const fs::path& p) { return p.filename() == "UMTHISWEEKN.dat"; };
    d.jv.reads = {ScriptedJvLink::record(rec(JvKind::RA, '2', 1)), ScriptedJvLink::record(rec(JvKind::SE, '2', 1))};
    WeeklyDownloadResult r = d.run();
    AtomicFile::failureInjector() = nullptr;
    EXPECT_FALSE(r.ok());
    const std::string cause = "UMTHISWEEKN.dat を書き込めませんでした。";
    EXPECT_EQ(d.host.messages(), std::vector<std::string>{cause});
    EXPECT_EQ(d.host.lastStatus("Text1"), std::string(kWeeklyDownloadFailedText) + cause);
    for (const auto& f : kWeeklyRecordFiles)
        EXPECT_EQ(test::readBytes(d.dir / f.name), std::string("last week ") + f.name);
    // A leftover ".tmp~" file would mean the failed replacement left a temporary file behind.
    for (const auto& e : fs::directory_iterator(d.dir.path()))
        EXPECT_EQ(e.path().string().find(".tmp~"), std::string::npos) << e.path();
}

// The structure build takes the runners of the early entry lists (data kind "1") out of
// the runner file. A re-run that finds the file as the structure build left it, or as
// the download wrote it, leaves it as it is; any other runner file gets every runner.
// The week's runners span several pieces of the file, and the entry lists come between
// the runners of past races and this week's.
TEST(WeeklyDownload, ARunnerFileLeftAsTheStructureBuildLeavesItStaysAsItIs) {
    std::vector<std::string> runners;
    // The order is 700 records of data kind '7', then 300 of '1', then 300 of '2', so the '1'
    // records sit between the other two groups.
    for (int i = 0; i < 700; ++i) runners.push_back(rec(JvKind::SE, '7', i));
    for (int i = 0; i < 300; ++i) runners.push_back(rec(JvKind::SE, '1', 1000 + i));
    for (int i = 0; i < 300; ++i) runners.push_back(rec(JvKind::SE, '2', 2000 + i));
    std::string all, filtered;
    for (const std::string& r : runners) {
        all += r;
        // The test takes byte 2 as the data kind. filtered drops the 300 '1' records and keeps
        // 1000.
        if (r[2] != '1') filtered += r;
    }
    auto changed = [](std::string bytes, std::size_t at) {
        bytes[at] = '#';
        return bytes;
    };
    struct Case {
        const char* what;
        std::optional<std::string> before;
        bool stays;
    };
    const Case cases[] = {
        {"as the structure build leaves it", filtered, true},
        {"as the download wrote it", all, true},
        {"no runner file", std::nullopt, false},
        {"a byte other among the past races", changed(filtered, 200 * kLenSE + 30), false},
        {"a byte other among this week's runners", changed(filtered, 850 * kLenSE + 30), false},
        {"a byte other in the last runner", changed(filtered, filtered.size() - 3), false},
        {"the past races only", filtered.substr(0, 700 * kLenSE), false},
        {"without this week's last runner", filtered.substr(0, filtered.size() - kLenSE), false},
        {"a runner more", filtered + runners.back(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Download d;
        const fs::path file = d.dir / "SETHISWEEKN.dat";
        if (c.before) test::writeBytes(file, *c.before);
        struct stat st {};
        // A missing file gets inode 0. Comparing inodes tells a file left in place from one
        // replaced by another file with equal bytes.
        const ino_t inode = ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
        d.jv.reads.clear();
        for (const std::string& r : runners) d.jv.reads.push_back(ScriptedJvLink::record(r));
        d.jv.reads.push_back(ScriptedJvLink::code(0));
        EXPECT_TRUE(d.run().ok());
        // When the file does not stay, it must hold every record read, the '1' records included.
        EXPECT_TRUE(test::readBytes(file) == (c.stays ? *c.before : all)) << "the runner file holds other bytes";
        if (c.stays) {
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_ino, inode) << "replaced";
        }
        for (const auto& e : fs::directory_iterator(d.dir.path()))
            EXPECT_EQ(e.path().string().find(".tmp~"), std::string::npos) << e.path();
    }
}

TEST(WeeklyDownload, ReadsAtOnceWithoutProgressWhenNothingIsToFetch) {
    Download d;
    // Zero files to fetch: the records are read at once and the progress window is never shown.
    d.jv.openResults = {{0, 2, 0}};
    d.jv.reads = {ScriptedJvLink::record(rec(JvKind::HR, '2', 1))};
    EXPECT_TRUE(d.run().ok());
    EXPECT_EQ(d.progress.shown, 0);
    EXPECT_EQ(d.file("HRTHISWEEKN.dat", kLenHR).count(), 1u);

    Download f;  // with files to fetch, the progress runs first and reading follows
    // Three files to fetch: progress is shown once, DownloadCount takes 3, and DialogResult 0
    // leaves reading to follow.
    f.jv.openResults = {{0, 2, 3}};
    f.jv.reads = {ScriptedJvLink::record(rec(JvKind::HR, '2', 1))};
    EXPECT_TRUE(f.run().ok());
    EXPECT_EQ(f.progress.shown, 1);
    EXPECT_EQ(f.state.DownloadCount, 3);
    EXPECT_EQ(f.state.DialogResult, 0);
    EXPECT_EQ(f.file("HRTHISWEEKN.dat", kLenHR).count(), 1u);
}

TEST(WeeklyDownload, InitFailureIsReportedAndTheDownloadGoesOn) {
    Download d;
    // JVInit returns -101. The error is reported, but the RA record is still stored and the run is
    // ok.
    d.jv.initResults = {-101};
    d.jv.reads = {ScriptedJvLink::record(rec(JvKind::RA, '2', 1))};
    EXPECT_TRUE(d.run().ok());
    EXPECT_EQ(d.host.messages(), std::vector<std::string>{"JVInitエラー。RC=-101"});
    EXPECT_EQ(d.file("RATHISWEEKN.dat", kLenRA).count(), 1u);
}

TEST(WeeklyDownload, SecondDownloadAfterAFailedOneStartsFromEmptyFiles) {
    Download d;
    // The first run fails at -502 after one RA record. The second run's file must hold only its
    // own record, so nothing from the failed run carries over.
    d.jv.reads = {ScriptedJvLink::record(rec(JvKind::RA, '2', 1)), ScriptedJvLink::code(-502)};
    EXPECT_FALSE(d.run().ok());
    d.jv.reads = {ScriptedJvLink::record(rec(JvKind::RA, '2', 2))};
    EXPECT_TRUE(d.run().ok());
    EXPECT_EQ(test::readBytes(d.dir / "RATHISWEEKN.dat"), rec(JvKind::RA, '2', 2));
}

TEST(WeeklyDownload, MissingWeightsPackageWarnsStartsTheArchiveAndGoesOn) {
    Download d;
    fs::remove(d.dir / "OPTION1N\\STALLION.dat");
    // The archive exists, so the launcher is asked to start it, exactly once.
    test::writeBytes(d.dir / "NEWSFX.EXE", "MZ");
    d.jv.reads = {ScriptedJvLink::record(rec(JvKind::RA, '2', 1))};
    EXPECT_TRUE(d.run().ok());
    const std::string app = appPathText(d.dir.path());
    ASSERT_GE(d.host.messages().size(), 1u);
    EXPECT_EQ(d.host.messages()[0],
              app + "に参照場所(展開フォルダ）に合わせてOKをクリックして初回予想因子パラメータをセットして下さい。");
    EXPECT_EQ(d.host.lastStatus("Label1"),
              "まだ、予想因子ウエイトが展開されていません。タスクバーにある展開先の指定をクリックして自己解凍EXEを起動させて下さい。");
    EXPECT_EQ(d.launcher.asked, std::vector<fs::path>{d.dir / "NEWSFX.EXE"});
    EXPECT_EQ(d.file("RATHISWEEKN.dat", kLenRA).count(), 1u);

    // Without the weights file or the archive, a second message names NEWSFX.EXE as not found and
    // nothing is launched.
    Download m;  // no archive either: the message says it is missing
    fs::remove(m.dir / "OPTION1N\\STALLION.dat");
    EXPECT_TRUE(m.run().ok());
    ASSERT_EQ(m.host.messages().size(), 2u);
    EXPECT_NE(m.host.messages()[1].find("NEWSFX.EXE が見つかりません"), std::string::npos);
    EXPECT_TRUE(m.launcher.asked.empty());
}

TEST(WeeklyDownload, RecordsOfAnotherLengthAreStoredPaddedAndReported) {
    Download d;
    const std::string old = test::fixtureRecord("UM-old-1577.jvd");
    const std::string now = test::fixtureRecord("UM.jvd");
    d.jv.reads = {ScriptedJvLink::record(old), ScriptedJvLink::record(now)};
    WeeklyDownloadResult r = d.run();
    EXPECT_TRUE(r.ok());
    RecordSet um = d.file("UMTHISWEEKN.dat", kLenUM);
    ASSERT_EQ(um.count(), 2u);
    // RecordSet numbers records from 1. The shorter record is padded with spaces to kLenUM instead
    // of being dropped or cut.
    EXPECT_EQ(um.record(1), old + std::string(kLenUM - old.size(), ' '));
    EXPECT_EQ(um.record(2), now);
    EXPECT_EQ(r.mismatched[JvKind::UM], 1u);
    const std::string text = d.host.lastStatus("Text1");
    // The end text must come first, followed by a line break; the count of off-length records per
    // kind comes after it.
    EXPECT_EQ(text.rfind(std::string(kWeeklyDownloadEndText) + "\n", 0), 0u) << text;
    EXPECT_NE(text.find("UM 1件"), std::string::npos) << text;
}

} // namespace
} // namespace tq
