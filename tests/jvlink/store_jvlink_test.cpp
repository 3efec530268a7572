/*
 * Tests StoreJvLink, a JvLink that serves records from a folder of .jvd files kept per data id.
 * Open lists the id's non-empty files in name order, and each read returns one line with its CR
 * LF, -1 after each file and 0 at the end. A clock passed in decides how many files count as
 * downloaded, and a named damaged file reads as -403 once. Settings decide the store folder, fetch
 * time and damaged file, and each open takes them anew. Store builds options in a temporary folder
 * and makes links whose clock is its adjustable now. readAll and open drive the link the way the
 * download code does.
 */
#include "jvlink/store_jvlink.h"

#include <gtest/gtest.h>

#include "common/record_file.h"
#include "jvlink/download_progress.h"
#include "jvlink/weekly_download.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::TempDir;
using Clock = std::chrono::steady_clock;

struct Store {
    TempDir dir;
    Clock::time_point now{};
    StoreJvLink::Options options;
    // With a fetch time of 0, open reports no files still to download (downloadCount 0) unless a
    // test raises it.
    Store() {
        options.storeFolder = dir / "JVSTORE";
        options.fetchMilliseconds = 0;
        fs::create_directories(options.storeFolder);
    }
    void put(const std::string& relative, std::string_view bytes) { test::writeBytes(options.storeFolder / relative, bytes); }
    // The clock reads now through this, so a test moves time by advancing s.now; the Store must
    // outlive every link it makes.
    StoreJvLink link() { return StoreJvLink(options, [this] { return now; }); }
};

// Every answer of a read loop until 0 (or an error), records as their bytes.
std::vector<std::string> readAll(JvLink& jv) {
    std::vector<std::string> out;
    std::string rec, file;
    // The guard stops a link that never returns 0 or an error from hanging the test. A positive rc
    // is the record's length, -1 moves on to the next file, and any other code ends the loop after
    // it is recorded.
    for (int guard = 0; guard < 1000; ++guard) {
        int rc = jv.JVRead(rec, kJvBufferSize, file);
        if (rc > 0) {
            EXPECT_EQ(static_cast<std::size_t>(rc), rec.size());
            out.push_back(file + ":" + rec);
        } else {
            out.push_back(file + ":" + std::to_string(rc));
            if (rc != kJvReadFileEnd) break;
        }
    }
    return out;
}

// Opens from the all-zero time with option 2; the returned timestamp is dropped.
int open(JvLink& jv, const std::string& dataId, int& readCount, int& downloadCount) {
    std::string ts;
    return jv.JVOpen(dataId, "00000000000000", 2, readCount, downloadCount, ts);
}

TEST(StoreJvLink, ServesTheDataIdsFilesInNameOrderOneRecordALine) {
    Store s;
    s.put("TOKURACETCVNRCVN/b.jvd", "RA2\r\n\r\nRA3");  // blank line skipped, last line given its CR LF
    s.put("TOKURACETCVNRCVN/a.jvd", "SE1\r\nUM1\r\n");
    s.put("TOKURACETCVNRCVN/c.jvd", "KS4");  // shorter than the file before it: nothing of that one shows
    s.put("TOKURACETCVNRCVN/empty.jvd", "");
    s.put("TOKURACETCOVRCOV/o.jvd", "O2\r\n");
    StoreJvLink jv = s.link();
    int readCount = -1, downloadCount = -1;
    // Opening before JVInit is refused.
    EXPECT_EQ(open(jv, "TOKURACETCVNRCVN", readCount, downloadCount), kJvNotInitialised);
    ASSERT_EQ(jv.JVInit("id"), 0);
    ASSERT_EQ(open(jv, "TOKURACETCVNRCVN", readCount, downloadCount), 0);
    // Four files are stored but the empty one is not counted, and it never appears in the reads.
    EXPECT_EQ(readCount, 3);
    EXPECT_EQ(downloadCount, 0);
    EXPECT_EQ(readAll(jv), (std::vector<std::string>{"a.jvd:SE1\r\n", "a.jvd:UM1\r\n", "a.jvd:-1", "b.jvd:RA2\r\n",
                                                     "b.jvd:RA3\r\n", "b.jvd:-1", "c.jvd:KS4\r\n", "c.jvd:-1",
                                                     "c.jvd:0"}));
    // A second open while one is still open is refused until CloseData.
    EXPECT_EQ(open(jv, "TOKURACETCOVRCOV", readCount, downloadCount), kJvAlreadyOpen);
    jv.CloseData();
    EXPECT_EQ(open(jv, "TOKURACETCOVRCOV", readCount, downloadCount), 0);
    EXPECT_EQ(readCount, 1);
}

// A file of several megabytes is read piece by piece: lines that cross from one piece
// into the next, and a line longer than a piece, still come whole.
TEST(StoreJvLink, LinesOfALargeFileComeWholeAcrossItsPieces) {
    Store s;
    // The last line is 1048574 E's plus CR LF, which makes exactly 1,048,576 bytes. The
    // 2,500,002-byte line is longer than any piece the test expects the reader to use.
    const std::vector<std::string> lines = {std::string(700000, 'A') + "\r\n", std::string(900000, 'B') + "\r\n",
                                            std::string(2500000, 'C') + "\r\n", std::string(5, 'D') + "\r\n",
                                            std::string(1048574, 'E') + "\r\n"};
    std::string file;
    for (const auto& line : lines) file += line;
    // A blank line follows (skipped), then F without an ending, which reads back as F plus CR LF,
    // 3 bytes.
    s.put("TOKURACETCVNRCVN/big.jvd", file + "\r\nF");
    StoreJvLink jv = s.link();
    ASSERT_EQ(jv.JVInit("id"), 0);
    int readCount = 0, downloadCount = 0;
    ASSERT_EQ(open(jv, "TOKURACETCVNRCVN", readCount, downloadCount), 0);
    std::string rec, name;
    for (const auto& line : lines) {
        // The size argument is 0, yet each whole line comes back: it does not cut records here.
        ASSERT_EQ(jv.JVRead(rec, 0, name), static_cast<int>(line.size()));
        EXPECT_TRUE(rec == line) << line.substr(0, 1);
    }
    EXPECT_EQ(jv.JVRead(rec, 0, name), 3);
    EXPECT_EQ(rec, "F\r\n");
    EXPECT_EQ(jv.JVRead(rec, 0, name), kJvReadFileEnd);
    EXPECT_EQ(jv.JVRead(rec, 0, name), kJvReadEnd);
}

TEST(StoreJvLink, MissingOrEmptyStoreGivesAnErrorOrNoData) {
    Store s;
    StoreJvLink jv = s.link();
    jv.JVInit("id");
    int readCount = -1, downloadCount = -1;
    // A missing data-id folder is not an error: open succeeds with nothing to read, while a data
    // id that climbs out of the store is refused.
    EXPECT_EQ(open(jv, "TOKURACETCVNRCVN", readCount, downloadCount), 0);  // no folder for the data id
    EXPECT_EQ(readCount, 0);
    jv.CloseData();
    s.put("TOKURACETCVNRCVN/empty.jvd", "");
    EXPECT_EQ(open(jv, "TOKURACETCVNRCVN", readCount, downloadCount), 0);
    EXPECT_EQ(readCount, 0);
    jv.CloseData();
    EXPECT_EQ(open(jv, "../TOKURACETCVNRCVN", readCount, downloadCount), kJvBadDataId);

    // A store folder that does not exist fails the open, and reading after a failed open reports
    // not open.
    s.options.storeFolder = s.dir / "nowhere";
    StoreJvLink missing = s.link();
    missing.JVInit("id");
    EXPECT_EQ(open(missing, "TOKURACETCVNRCVN", readCount, downloadCount), kJvStoreMissing);
    std::string rec, file;
    EXPECT_EQ(missing.JVRead(rec, kJvBufferSize, file), kJvNotOpen);
}

TEST(StoreJvLink, FilesArriveOverTimeWhileTheDownloadRuns) {
    Store s;
    // At 50 ms a file, all 3 files are still to download at open. After 120 ms the status is 2
    // (120 / 50, rounded down), and after 10 s more all 3 are in.
    s.options.fetchMilliseconds = 50;
    for (const char* f : {"1.jvd", "2.jvd", "3.jvd"}) s.put(std::string("TOKURACETCOVRCOV/") + f, "O6\r\n");
    StoreJvLink jv = s.link();
    jv.JVInit("id");
    int readCount = 0, downloadCount = 0;
    ASSERT_EQ(open(jv, "TOKURACETCOVRCOV", readCount, downloadCount), 0);
    EXPECT_EQ(downloadCount, 3);
    EXPECT_EQ(jv.GetDownloadStatus(), 0);
    s.now += std::chrono::milliseconds(120);
    EXPECT_EQ(jv.GetDownloadStatus(), 2);
    s.now += std::chrono::seconds(10);
    EXPECT_EQ(jv.GetDownloadStatus(), 3);
    // pollDownload treats the status reaching downloadCount as complete.
    EXPECT_EQ(pollDownload(jv, downloadCount).outcome, ProgressPoll::Outcome::Complete);
}

TEST(StoreJvLink, DamagedFileReadsAsDamagedOnceAndIsServedWholeAfterTheReopen) {
    Store s;
    s.options.damagedFile = "TOKURACETCVNRCVN/2.jvd";
    s.put("TOKURACETCVNRCVN/1.jvd", "RA1\r\n");
    s.put("TOKURACETCVNRCVN/2.jvd", "RA2\r\n");
    s.put("TOKURACETCVNRCVN/3.jvd", "RA3\r\n");
    StoreJvLink jv = s.link();
    jv.JVInit("id");
    int readCount = 0, downloadCount = 0;
    open(jv, "TOKURACETCVNRCVN", readCount, downloadCount);
    EXPECT_EQ(readAll(jv), (std::vector<std::string>{"1.jvd:RA1\r\n", "1.jvd:-1", "2.jvd:-403"}));
    EXPECT_EQ(jv.DeleteDownloadedFile("2.jvd"), 0);
    jv.CloseData();
    open(jv, "TOKURACETCVNRCVN", readCount, downloadCount);
    // The reopen lists only the files not yet read, 2.jvd and 3.jvd, and this time 2.jvd is served
    // whole.
    EXPECT_EQ(readCount, 2);
    EXPECT_EQ(readAll(jv), (std::vector<std::string>{"2.jvd:RA2\r\n", "2.jvd:-1", "3.jvd:RA3\r\n", "3.jvd:-1",
                                                     "3.jvd:0"}));
    EXPECT_TRUE(fileExists(s.options.storeFolder / "TOKURACETCVNRCVN/2.jvd"));  // the store keeps its files
}

TEST(StoreJvLink, FlashDataByRaceIdAndByDate) {
    Store s;
    s.put("0B30/2024120105050201.jvd", "O1a\r\nO2a\r\n");
    StoreJvLink jv = s.link();
    jv.JVInit("id");
    // Realtime data is found by the data id's folder and a file named after the key.
    EXPECT_EQ(jv.OpenRealtime("0B30", "2024120105050201"), 0);
    EXPECT_EQ(readAll(jv), (std::vector<std::string>{"2024120105050201.jvd:O1a\r\n", "2024120105050201.jvd:O2a\r\n",
                                                     "2024120105050201.jvd:-1", "2024120105050201.jvd:0"}));
    jv.CloseData();
    // A day key with no file opens as -1, and reads then give file end and end.
    EXPECT_EQ(jv.OpenRealtime("0B12", "20241201"), -1);  // nothing for that day
    std::string rec, file;
    EXPECT_EQ(jv.JVRead(rec, kJvBufferSize, file), kJvReadFileEnd);
    EXPECT_EQ(jv.JVRead(rec, kJvBufferSize, file), kJvReadEnd);
    jv.CloseData();
    // A key that climbs out of the folder, or one of 7 digits, is refused.
    EXPECT_EQ(jv.OpenRealtime("0B30", "../../etc/passwd"), kJvBadDataId);
    EXPECT_EQ(jv.OpenRealtime("0B12", "2024120"), kJvBadDataId);
}

TEST(StoreJvLink, SettingsDialogPicksAndSavesTheStoreFolder) {
    Store s;
    StoreJvLink jv = s.link();
    // Without a dialog set, showing the settings fails.
    EXPECT_EQ(jv.ShowSettingsDialog(), -1);  // no dialog to show
    std::string shownWith;
    std::optional<std::string> answer;
    // The dialog gets the current setting as written; returning nothing means it was closed
    // without a choice.
    jv.setSettingsDialog(
        [&](const std::string& current) {
            shownWith = current;
            return answer;
        },
        s.dir.path());
    EXPECT_EQ(jv.ShowSettingsDialog(), 0);  // closed without a choice
    EXPECT_EQ(shownWith, "JVSTORE");         // the setting as written
    // A closed dialog saves nothing, not even a settings file.
    EXPECT_FALSE(fileExists(Settings::fileIn(s.dir.path())));
    answer = "other";  // relative: it stays so in settings.ini
    EXPECT_EQ(jv.ShowSettingsDialog(), 0);
    // The relative answer is resolved against the folder given to setSettingsDialog.
    EXPECT_EQ(jv.storeFolder(), s.dir / "other");
    EXPECT_EQ(Settings::load(s.dir.path()).jvStoreFolder, "other");
    EXPECT_EQ(jv.ShowSettingsDialog(), 0);
    EXPECT_EQ(shownWith, "other");

    // Another window's JV-Link, made before the change, serves the new folder from its next open.
    s.put("../other/TOKURACETCOVRCOV/o.jvd", "O2\r\n");
    // This link is built with the old options naming JVSTORE, yet its open reads settings.ini and
    // finds the file in the new folder.
    StoreJvLink second = s.link();
    second.setSettingsDialog([](const std::string&) { return std::nullopt; }, s.dir.path());
    second.JVInit("id");
    int readCount = 0, downloadCount = 0;
    EXPECT_EQ(open(second, "TOKURACETCOVRCOV", readCount, downloadCount), 0);
    EXPECT_EQ(readCount, 1);
}

// A window's JV-Link takes every setting anew at each open: a FetchMilliseconds changed
// in settings.ini counts from the next download on.
TEST(StoreJvLink, AChangedFetchTimeCountsFromTheNextOpen) {
    Store s;
    s.put("TOKURACETCVNRCVN/1.jvd", "RA\r\n");
    s.put("TOKURACETCVNRCVN/2.jvd", "SE\r\n");
    StoreJvLink jv = s.link();
    jv.setSettingsDialog([](const std::string&) { return std::nullopt; }, s.dir.path());
    jv.JVInit("id");
    Settings st;
    // Fetch time 0 gives 0 files to download, 50 gives both files, and going back to 0 gives 0
    // again, each taking effect from that open.
    for (const auto& [ms, fetched] : std::vector<std::pair<std::string, int>>{{"0", 0}, {"50", 2}, {"0", 0}}) {
        st.jvFetchMilliseconds = ms;
        ASSERT_TRUE(st.save(s.dir.path()));
        int readCount = 0, downloadCount = 0;
        EXPECT_EQ(open(jv, "TOKURACETCVNRCVN", readCount, downloadCount), 0) << ms;
        EXPECT_EQ(downloadCount, fetched) << ms;
        jv.CloseData();
    }
}

TEST(StoreJvLink, OptionsComeFromTheSettings) {
    TempDir dir;
    Settings st;
    auto o = StoreJvLink::optionsFrom(dir.path(), st);
    // Default settings give JVSTORE inside the given folder and a fetch time of 30 ms.
    EXPECT_EQ(o.storeFolder, dir / "JVSTORE");
    EXPECT_EQ(o.fetchMilliseconds, 30);
    st.jvFetchMilliseconds = "0";
    st.jvDamagedFile = "TOKURACETCVNRCVN\\x.jvd";
    st.jvStoreFolder = "/data/jv";
    o = StoreJvLink::optionsFrom(dir.path(), st);
    EXPECT_EQ(o.fetchMilliseconds, 0);
    // Backslashes in the damaged file's setting become forward slashes, and an absolute store
    // folder is kept as it is.
    EXPECT_EQ(o.damagedFile, "TOKURACETCVNRCVN/x.jvd");
    EXPECT_EQ(o.storeFolder, fs::path("/data/jv"));
    st.jvFetchMilliseconds = "fast";
    // A fetch time that is not a number falls back to 30.
    EXPECT_EQ(StoreJvLink::optionsFrom(dir.path(), st).fetchMilliseconds, 30);
}

// The real records, laid out as a store, come out of the weekly download byte for byte.
TEST(StoreJvLink, RealRecordsDownloadIntoRecordFilesByteForByte) {
    Store s;
    s.options.fetchMilliseconds = 1;
    s.options.damagedFile = "TOKURACETCVNRCVN/2.jvd";
    const std::string ra = test::fixtureRecord("RA.jvd"), se = test::fixtureRecord("SE.jvd"),
                      um = test::fixtureRecord("UM.jvd"), ks = test::fixtureRecord("KS.jvd"),
                      hr = test::fixtureRecord("HR.jvd"), o1 = test::fixtureRecord("O1.jvd");
    s.put("TOKURACETCVNRCVN/1.jvd", ra + se);
    s.put("TOKURACETCVNRCVN/2.jvd", um + ks + o1);
    s.put("TOKURACETCVNRCVN/3.jvd", hr);
    test::writeBytes(s.dir / "OPTION1N\\STALLION.dat", "x");
    // The real clock is used, so the polling progress waits for the 1 ms per-file fetches.
    StoreJvLink jv(s.options);  // the real clock: the progress polls until the files are in
    RecordingStageHost host;
    PollingDownloadProgress progress(std::chrono::milliseconds(1));
    NoProgramLauncher launcher;
    DownloadState state;
    WeeklyDownloadResult r = runWeeklyRaceDownload(s.dir.path(), Settings(), host, jv, progress, launcher, state);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(host.messages().empty());
    // The reopen after the damaged file renews the download count to the two files left.
    EXPECT_EQ(state.DownloadCount, 2);  // renewed by the reopening after the damaged file
    EXPECT_EQ(host.lastStatus("Label1"), "3 / 3");
    EXPECT_EQ(test::readBytes(s.dir / "RATHISWEEKN.dat"), ra);
    EXPECT_EQ(test::readBytes(s.dir / "SETHISWEEKN.dat"), se);
    EXPECT_EQ(test::readBytes(s.dir / "UMTHISWEEKN.dat"), um);
    EXPECT_EQ(test::readBytes(s.dir / "HRTHISWEEKN.dat"), hr);
    const std::string ksStored = test::readBytes(s.dir / "KSTHISWEEKN.dat");
    ASSERT_EQ(ksStored.size(), kLenKS);
    // The KS file is checked only for its length kLenKS, its first 1015 bytes and its closing CR
    // LF.
    EXPECT_EQ(ksStored.substr(0, 1015), ks.substr(0, 1015));
    EXPECT_EQ(ksStored.substr(kLenKS - 2), "\r\n");
}

} // namespace
} // namespace tq
