/*
 * Checks LoadPastResults, which walks a range of dates and lists each day whose TEKICHU hit-table
 * file has a non-empty first heading item, giving keys and entry texts newest date first. Each
 * load rewrites TEKICHU\RACEIDYMDLKN.txt with the listed keys and then rebuilds the SOKUDO
 * speed-index files from those keys. Its result depends only on the folder as it stands at that
 * load. Files that cannot be written or read are gathered in failedFiles and unreadableFiles, and
 * pastResultsReport turns them into text. Status texts are captured through RecordingStageHost
 * under "Text6".
 */
#include "history/past_results.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/text_files.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::readBytes;
using test::TempDir;

// A day hit table's heading line with the given items.
std::string heading(std::initializer_list<const char*> items) {
    // Items go into one ItemLine in the order given; the listed entry text is these items run
    // together.
    ItemLine line;
    for (const char* item : items) line.textUtf8(item);
    return line.str();
}

// Several days use this heading: the key in the file name, not the heading, decides a day's place
// in the list.
const std::string kNakayama = heading({"2025年", "01月", "05日", "1回", "中山", "1日目"});

TEST(PastResults, ListsTheDaysWithAHeadingAndIndexesThemInListOrder) {
    struct Case {
        const char* key;
        std::string content;
        const char* entry;  // nullptr: not listed
    };
    // An entry is the heading's items joined, then these 18 blanks, then the key, as the check on
    // the Nakayama day spells out.
    const std::string blanks(18, ' ');
    const Case cases[] = {
        {"20250105060101", kNakayama, "2025年01月05日1回中山1日目"},
        {"20250105080101", heading({"2025年", "01月", "05日", "1回", "京都", "1日目"}), "2025年01月05日1回京都1日目"},
        {"20250105050101", heading({"2025年", "01月", "05日"}), "2025年01月05日"},  // three items: the rest empty
        {"20250106060102", "", nullptr},                                               // an empty file
        {"20250107060103", ItemLine().text("").text("01月").str(), nullptr},           // an empty first item
        {"20251231090501", heading({"2025年", "12月", "31日", "5回", "阪神", "1日目"}), "2025年12月31日5回阪神1日目"},
        {"20230105060101", kNakayama, nullptr},                                        // a year the walk leaves out
        {"20250230060101", heading({"2025年", "02月", "30日"}), "2025年02月30日"},     // not a calendar date
    };
    TempDir app;
    // Only hit-table files are written, so no race reaches the rebuild and the status texts end
    // with its start alone.
    for (const Case& c : cases) test::writeBytes(app / ("TEKICHU\\" + std::string(c.key) + "tekichu.txt"), c.content);
    // Gives the rebuild after the load a folder to write into; without it, its files are named as
    // unwritten and the report is no longer empty.
    fs::create_directories(app / "SOKUDO");

    RecordingStageHost host;
    // 2026 is the current year: the walk then runs from 2028 down to 2024, so the 2023 day is
    // never visited and every 2025 day is.
    const PastResultsList list = LoadPastResults(app.path(), host, 2026);
    // Newest date first; within a date racecourse code ascending.
    const std::vector<std::string> keys = {"20251231090501", "20250230060101", "20250105050101", "20250105060101",
                                           "20250105080101"};
    // 20250230 sorts between 20251231 and 20250105 because the walk visits day slot 30 of February
    // like any other slot, not calendar dates alone.
    EXPECT_EQ(list.keys, keys);
    // Expected entries are built in key order; a case with a null entry is never listed, so its
    // null pointer is never joined to a string.
    std::vector<std::string> entries;
    for (const auto& key : keys)
        for (const Case& c : cases)
            if (key == c.key) entries.push_back(c.entry + blanks + key);
    EXPECT_EQ(list.entries, entries);
    EXPECT_EQ(list.entries[3], "2025年01月05日1回中山1日目" + blanks + "20250105060101");
    // The index holds the listed keys in list order, each ending in CR LF.
    EXPECT_EQ(readBytes(app / "TEKICHU\\RACEIDYMDLKN.txt"),
              "20251231090501\r\n20250230060101\r\n20250105050101\r\n20250105060101\r\n20250105080101\r\n");
    EXPECT_TRUE(list.failedFiles.empty());
    // With both failure lists empty the report is the empty string.
    EXPECT_EQ(pastResultsReport(list), "");

    const auto texts = host.statuses("Text6");
    // 1860 = 5 years (2028 to 2024) × 12 months × 31 day slots, so index 1859 is the last date and
    // one more text is the start.
    ASSERT_EQ(texts.size(), 1861u);  // a text per date, then the rebuild's start (no results files)
    EXPECT_EQ(texts.front(), "2028年12月31日検索中");
    EXPECT_EQ(texts[1859], "2024年01月01日検索中");
    EXPECT_EQ(texts.back(), "TGFの外部指数作成開始");
}

// From 2029 on the walk starts in the current year: a day of 2030 is listed in 2030.
TEST(PastResults, ADayOfTheCurrentYearPast2028IsListed) {
    TempDir app;
    fs::create_directories(app / "SOKUDO");
    test::writeBytes(app / "TEKICHU\\20300105060101tekichu.txt",
                     heading({"2030年", "01月", "05日", "1回", "中山", "1日目"}));
    test::writeBytes(app / "TEKICHU\\20250105060101tekichu.txt", kNakayama);
    RecordingStageHost host;
    // With current year 2026 the walk starts at 2028 and never reaches the 2030 file; with 2030 it
    // starts there and that day leads the list.
    EXPECT_EQ(LoadPastResults(app.path(), host, 2026).keys, std::vector<std::string>{"20250105060101"});
    const PastResultsList list = LoadPastResults(app.path(), host, 2030);
    EXPECT_EQ(list.keys, (std::vector<std::string>{"20300105060101", "20250105060101"}));
    EXPECT_EQ(list.entries.front(), "2030年01月05日1回中山1日目" + std::string(18, ' ') + "20300105060101");
    EXPECT_EQ(readBytes(app / "TEKICHU\\RACEIDYMDLKN.txt"), "20300105060101\r\n20250105060101\r\n");
}

TEST(PastResults, EachLoadStartsAfreshAndFindsADayAddedBetween) {
    TempDir app;
    fs::create_directories(app / "SOKUDO");
    RecordingStageHost host;
    // An empty folder: no entries, an empty index.
    fs::create_directories(app / "TEKICHU");
    // A stale index naming a day with no file: the load overwrites it rather than merging, and it
    // ends up empty.
    test::writeBytes(app / "TEKICHU\\RACEIDYMDLKN.txt", "20200101010101\r\n");
    PastResultsList list = LoadPastResults(app.path(), host);
    EXPECT_TRUE(list.entries.empty());
    EXPECT_EQ(readBytes(app / "TEKICHU\\RACEIDYMDLKN.txt"), "");

    // Later loads use the same folder and host; each finds the file added just before it, so
    // nothing from an earlier load is reused.
    test::writeBytes(app / "TEKICHU\\20250105060101tekichu.txt", kNakayama);
    list = LoadPastResults(app.path(), host);
    EXPECT_EQ(list.keys, std::vector<std::string>{"20250105060101"});
    test::writeBytes(app / "TEKICHU\\20250112060104tekichu.txt", kNakayama);
    list = LoadPastResults(app.path(), host);
    // Both days share one heading; 20250112 is the newer date and comes first.
    EXPECT_EQ(list.keys, (std::vector<std::string>{"20250112060104", "20250105060101"}));
    EXPECT_EQ(readBytes(app / "TEKICHU\\RACEIDYMDLKN.txt"), "20250112060104\r\n20250105060101\r\n");
}

TEST(PastResults, FilesThatCannotBeWrittenAreNamedAndTheRebuildStillGetsTheListedDays) {
    TempDir app;
    test::writeBytes(app / "TEKICHU\\20250105060101tekichu.txt", kNakayama);
    test::writeBytes(app / "TEKICHU\\20250105060101lupRCM.txt",
                     "\"RC\",1,\"10:00\",\"01\",\"\",\"a\",\"b\",\"\",\"T\",1000,\"SD\",\"c\"\r\n"
                     "\"HS\",1,1,\" 1\",\" 1\",\" 1\",\" 1\",\"s\",\"3\",\"n\",\"55\",\"j\",\"t\",\"0.59.80\",\"\",\"\",\"\"\r\n");
    fs::create_directories(app / "SOKUDO");
    // The injector is a shared setting returned by reference: every AtomicFile write to a file
    // named RACEIDYMDLKN.txt fails until it is reset right after the load, which keeps later
    // tests' writes from failing.
    AtomicFile::failureInjector() = [](const fs::path& p) { return p.filename() == "RACEIDYMDLKN.txt"; };
    RecordingStageHost host;
    const PastResultsList list = LoadPastResults(app.path(), host);
    AtomicFile::failureInjector() = nullptr;
    // The failed index write does not drop the day from the list.
    EXPECT_EQ(list.entries.size(), 1u);
    // The rebuild still runs on the listed key: 1000 m in 59.80 s gives 1000 × 3600 / 59.8 =
    // 60200.67, written as 60200 after the race id, the key plus race number 01.
    EXPECT_EQ(readBytes(app / "SOKUDO\\HR20250105.csv"), "2025010506010101,60200,01\r\n");
    // Only the unwritten file is named, by its path under the app folder.
    EXPECT_EQ(pastResultsReport(list), "書き込めなかったファイル: TEKICHU\\RACEIDYMDLKN.txt");
}

// A results file of one race whose one runner gives the speed-index line
// "<key>01,60200,01".
const std::string kOneRaceResults =
    "\"RC\",1,\"10:00\",\"01\",\"\",\"a\",\"b\",\"\",\"T\",1000,\"SD\",\"c\"\r\n"
    "\"HS\",1,1,\" 1\",\" 1\",\" 1\",\" 1\",\"s\",\"3\",\"n\",\"55\",\"j\",\"t\",\"0.59.80\",\"\",\"\",\"\"\r\n";

// A file that is there but cannot be read (a folder in its place) is passed over as a
// missing one, and the load goes on with the other days and names it.
TEST(PastResults, UnreadableFilesArePassedOverAndNamedAndTheOtherDaysLoad) {
    TempDir app;
    fs::create_directories(app / "SOKUDO");
    test::writeBytes(app / "TEKICHU\\20250112060104tekichu.txt", kNakayama);
    test::writeBytes(app / "TEKICHU\\20250112060104lupRCM.txt", kOneRaceResults);
    // The day's hit table cannot be read, so the day is dropped from the list and the file is
    // named.
    fs::create_directories(app / "TEKICHU\\20250105060101tekichu.txt");  // the day's hit table
    test::writeBytes(app / "TEKICHU\\20250105060101lupRCM.txt", kOneRaceResults);
    test::writeBytes(app / "TEKICHU\\20250105080101tekichu.txt", kNakayama);
    // This day stays listed, but it adds no race to RACEID.txt or to its date's speed file.
    fs::create_directories(app / "TEKICHU\\20250105080101lupRCM.txt");  // the day's results
    test::writeBytes(app / "SOKUDO\\HR20250105.csv", "kept\r\n");

    RecordingStageHost host;
    const PastResultsList list = LoadPastResults(app.path(), host);
    // 20250105060101 is missing because its hit table could not be read.
    EXPECT_EQ(list.keys, (std::vector<std::string>{"20250112060104", "20250105080101"}));
    // The hit-table failure comes before the results failure.
    EXPECT_EQ(list.unreadableFiles, (std::vector<std::string>{"TEKICHU\\20250105060101tekichu.txt",
                                                              "TEKICHU\\20250105080101lupRCM.txt"}));
    EXPECT_TRUE(list.failedFiles.empty());
    // Names within one line are joined by 、.
    EXPECT_EQ(pastResultsReport(list),
              "読み込めなかったファイル: TEKICHU\\20250105060101tekichu.txt、TEKICHU\\20250105080101lupRCM.txt");
    EXPECT_EQ(readBytes(app / "TEKICHU\\RACEIDYMDLKN.txt"), "20250112060104\r\n20250105080101\r\n");
    // Only the 20250112 race was read, so RACEID.txt holds its one race id.
    EXPECT_EQ(readBytes(app / "SOKUDO\\RACEID.txt"), "2025011206010401\r\n");
    EXPECT_EQ(readBytes(app / "SOKUDO\\HR20250112.csv"), "2025011206010401,60200,01\r\n");
    EXPECT_EQ(readBytes(app / "SOKUDO\\HR20250105.csv"), "kept\r\n");  // no race of its date was read
}

// Both kinds of failure, one line each.
TEST(PastResults, TheReportNamesUnwrittenThenUnreadFiles) {
    PastResultsList list;
    list.failedFiles = {"TEKICHU\\RACEIDYMDLKN.txt", "SOKUDO\\RACEID.txt"};
    list.unreadableFiles = {"TEKICHU\\20250105060101tekichu.txt"};
    // Each kind gets its own line, separated by a newline, unwritten files first.
    EXPECT_EQ(pastResultsReport(list), "書き込めなかったファイル: TEKICHU\\RACEIDYMDLKN.txt、SOKUDO\\RACEID.txt\n"
                                       "読み込めなかったファイル: TEKICHU\\20250105060101tekichu.txt");
}

// A load over the same days leaves the index and the speed-index files as they are:
// nothing is written and every file is the one the first load made.
TEST(PastResults, ASecondLoadOverUnchangedDaysReplacesNoFile) {
    TempDir app;
    fs::create_directories(app / "SOKUDO");
    for (const char* key : {"20250112060104", "20250105060101"}) {
        test::writeBytes(app / ("TEKICHU\\" + std::string(key) + "tekichu.txt"), kNakayama);
        test::writeBytes(app / ("TEKICHU\\" + std::string(key) + "lupRCM.txt"), kOneRaceResults);
    }
    const char* written[] = {"TEKICHU\\RACEIDYMDLKN.txt", "SOKUDO\\RACEID.txt", "SOKUDO\\HR20250112.csv",
                             "SOKUDO\\HR20250105.csv"};
    RecordingStageHost host;
    // The first load writes all four files.
    LoadPastResults(app.path(), host);
    std::vector<std::pair<std::uintmax_t, fs::file_time_type>> before;
    for (const char* name : written) {
        struct stat st {};
        // An inode is kept with each write time: a file replaced by another would show a new inode
        // even if its write time matched.
        ASSERT_EQ(::stat((app / name).c_str(), &st), 0) << name;
        before.emplace_back(st.st_ino, fs::last_write_time(app / name));
    }
    // The process-wide count of bytes written, taken before the second load; it must not move.
    const std::uint64_t bytesWritten = ioCounters().bytesWritten;
    const PastResultsList again = LoadPastResults(app.path(), host);
    EXPECT_EQ(pastResultsReport(again), "");
    EXPECT_EQ(ioCounters().bytesWritten, bytesWritten);
    for (std::size_t i = 0; i < std::size(written); ++i) {
        struct stat st {};
        ASSERT_EQ(::stat((app / written[i]).c_str(), &st), 0);
        EXPECT_EQ(std::pair(std::uintmax_t(st.st_ino), fs::last_write_time(app / written[i])), before[i]) << written[i];
    }
}

} // namespace
} // namespace tq
