#include "common/run_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/work_pool.h"

#include "support/test_support.h"

namespace tq {
namespace {

using test::readBytes;
using test::TempDir;

// The two ways a run flushes: on threads of their own, or handed to the writers already
// at work on the run's other files (one for the whole run), which take the bytes and
// give them back.
struct Flusher {
    const char* name;
    std::function<std::vector<std::string>(RunFiles&)> flush;
};
std::vector<Flusher> flushers(BackgroundWrites& writes) {
    return {{"threads", [](RunFiles& files) { return files.flush(4); }},
            {"background writes", [&writes](RunFiles& files) { return files.flush(writes); }}};
}

TEST(RunFiles, FirstTouchReplacesAnEarlierRunsFileAndLaterPiecesAppend) {
    BackgroundWrites writes(4);
    for (const Flusher& flusher : flushers(writes)) {
        SCOPED_TRACE(flusher.name);
        auto flush = [&](RunFiles& f) { return flusher.flush(f); };
        TempDir dir;
        test::writeBytes(dir / "TANFUKU\\A.csv", "left by the last run\r\n");
        test::writeBytes(dir / "TANFUKU\\B.csv", "left by the last run\r\n");
        RunFiles files(dir.path());

        EXPECT_TRUE(files.isNew("TANFUKU\\A.csv"));
        files.append("TANFUKU\\A.csv", "head\r\nrace 1\r\n");
        EXPECT_FALSE(files.isNew("TANFUKU\\A.csv"));
        EXPECT_TRUE(flush(files).empty());
        EXPECT_EQ(readBytes(dir / "TANFUKU\\A.csv"), "head\r\nrace 1\r\n");
        ASSERT_NE(files.content("TANFUKU\\A.csv"), nullptr);
        EXPECT_EQ(*files.content("TANFUKU\\A.csv"), "head\r\nrace 1\r\n");

        // Another key in between does not start A over again.
        files.append("TANFUKU\\B.csv", "head\r\nrace 2\r\n");
        flush(files);
        files.append("TANFUKU\\A.csv", "race 3\r\n");
        flush(files);
        EXPECT_EQ(readBytes(dir / "TANFUKU\\A.csv"), "head\r\nrace 1\r\nrace 3\r\n");
        EXPECT_EQ(readBytes(dir / "TANFUKU\\B.csv"), "head\r\nrace 2\r\n");

        // A table rewritten whole.
        files.replace("TANFUKU\\A.csv", "table\r\n");
        flush(files);
        EXPECT_EQ(readBytes(dir / "TANFUKU\\A.csv"), "table\r\n");

        // A page changed where it stands is written again; one not touched yet starts
        // anew, empty.
        files.edit("TANFUKU\\A.csv") += "closing\r\n";
        test::writeBytes(dir / "TANFUKU\\D.csv", "left by the last run\r\n");
        EXPECT_EQ(files.edit("TANFUKU\\D.csv"), "");
        files.edit("TANFUKU\\D.csv") += "page\r\n";
        flush(files);
        EXPECT_EQ(readBytes(dir / "TANFUKU\\A.csv"), "table\r\nclosing\r\n");
        EXPECT_EQ(readBytes(dir / "TANFUKU\\D.csv"), "page\r\n");

        // An untouched name with nothing added yet still starts anew, empty.
        test::writeBytes(dir / "TANFUKU\\C.csv", "old\r\n");
        files.append("TANFUKU\\C.csv", "");
        flush(files);
        EXPECT_EQ(readBytes(dir / "TANFUKU\\C.csv"), "");

        // A second run starts every file it touches anew.
        RunFiles second(dir.path());
        second.append("TANFUKU\\A.csv", "second run\r\n");
        flush(second);
        EXPECT_EQ(readBytes(dir / "TANFUKU\\A.csv"), "second run\r\n");
        EXPECT_EQ(readBytes(dir / "TANFUKU\\B.csv"), "head\r\nrace 2\r\n");
    }
}

TEST(RunFiles, AFailedWriteKeepsTheLastFlushedContentAndIsRetriedWhole) {
    BackgroundWrites writes(4);
    for (const Flusher& flusher : flushers(writes)) {
        SCOPED_TRACE(flusher.name);
        auto flush = [&](RunFiles& f) { return flusher.flush(f); };
        TempDir dir;
        RunFiles files(dir.path());
        // A missing folder is not created: the file fails, once reported.
        files.append("SOKUDO\\HR20240525.csv", "line 1\r\n");
        EXPECT_EQ(flush(files), std::vector<std::string>{"SOKUDO\\HR20240525.csv"});
        files.append("SOKUDO\\HR20240525.csv", "line 2\r\n");
        EXPECT_TRUE(flush(files).empty());  // still failing, not reported again
        EXPECT_FALSE(fs::exists(dir / "SOKUDO"));
        EXPECT_EQ(files.failedFiles().size(), 1u);

        // Once the folder is there, the whole content is written.
        ASSERT_TRUE(ensureFolder(dir / "SOKUDO"));
        EXPECT_TRUE(flush(files).empty());
        EXPECT_EQ(readBytes(dir / "SOKUDO\\HR20240525.csv"), "line 1\r\nline 2\r\n");

        // A write that fails later leaves what was flushed before.
        AtomicFile::failureInjector() = [](const fs::path&) { return true; };
        files.append("SOKUDO\\HR20240525.csv", "line 3\r\n");
        flush(files);
        AtomicFile::failureInjector() = nullptr;
        EXPECT_EQ(readBytes(dir / "SOKUDO\\HR20240525.csv"), "line 1\r\nline 2\r\n");
        flush(files);
        EXPECT_EQ(readBytes(dir / "SOKUDO\\HR20240525.csv"), "line 1\r\nline 2\r\nline 3\r\n");
    }
}

// Files handed over while the run goes on are written once, as the flush would have
// written them, and the flush tells their failures among its own.
TEST(RunFiles, FilesOfPartsThatAreDoneAreHandedOverAndWrittenOnce) {
    for (unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        TempDir dir;
        std::mutex mutex;  // the writers call it from their threads
        std::vector<std::string> writes;
        std::set<std::string> failing;
        AtomicFile::failureInjector() = [&](const fs::path& target) {
            std::lock_guard lock(mutex);
            writes.push_back(target.filename().string());
            return failing.count(target.filename().string()) > 0;
        };
        struct Restore {
            ~Restore() { AtomicFile::failureInjector() = nullptr; }
        } restore;
        BackgroundWrites background(threads);
        RunFiles files(dir.path());
        auto doneUpTo = [](std::string_view last) {
            return [last](std::string_view part) { return part <= last; };
        };

        files.append("before any part.csv", "a\r\n");
        files.setPart("day 1");
        files.append("day 1.csv", "1\r\n");
        files.append("days 1 and 2.csv", "1\r\n");
        files.append("touched again.csv", "1\r\n");
        files.append("failing.csv", "1\r\n");
        failing = {"failing.csv", "z failing at the end.csv"};
        files.setPart("day 2");
        files.append("days 1 and 2.csv", "2\r\n");
        files.handOver(doneUpTo("day 1"), background);
        static_cast<void>(background.finish());  // only a wait: the run learns the outcomes at its flush
        EXPECT_EQ(std::set<std::string>(writes.begin(), writes.end()),
                  (std::set<std::string>{"day 1.csv", "touched again.csv", "failing.csv"}));
        EXPECT_EQ(readBytes(dir / "day 1.csv"), "1\r\n");
        ASSERT_NE(files.content("day 1.csv"), nullptr);
        EXPECT_EQ(*files.content("day 1.csv"), "1\r\n");

        // A file touched again after all keeps what it held and is written again, whole.
        files.append("touched again.csv", "2\r\n");
        files.append("z failing at the end.csv", "2\r\n");
        writes.clear();
        EXPECT_EQ(files.flush(threads), (std::vector<std::string>{"failing.csv", "z failing at the end.csv"}));
        EXPECT_EQ(std::set<std::string>(writes.begin(), writes.end()),
                  (std::set<std::string>{"before any part.csv", "days 1 and 2.csv", "touched again.csv",
                                         "z failing at the end.csv"}));
        EXPECT_EQ(writes.size(), 4u);
        EXPECT_EQ(readBytes(dir / "touched again.csv"), "1\r\n2\r\n");
        EXPECT_EQ(readBytes(dir / "days 1 and 2.csv"), "1\r\n2\r\n");
        EXPECT_FALSE(fs::exists(dir / "failing.csv"));

        // The failed file is still pending, whole.
        failing.clear();
        EXPECT_TRUE(files.flush(threads).empty());
        EXPECT_EQ(readBytes(dir / "failing.csv"), "1\r\n");
    }
}

// The files of a day that is not whole, touched before it is found so and after, are
// neither handed over nor flushed: each keeps its last content and the flush names it
// among the failures, in name order, once. Other days' files and files of no day are
// written as always.
TEST(RunFiles, TheFilesOfADayThatIsNotWholeKeepTheirLastContentAndAreNamed) {
    BackgroundWrites writes(3);
    for (const Flusher& flusher : flushers(writes)) {
        SCOPED_TRACE(flusher.name);
        TempDir dir;
        for (const char* name : {"a day 1.csv", "b day 1 table.csv", "c date.csv", "d day 2.csv", "e race.csv"})
            test::writeBytes(dir / name, "left by the last run\r\n");
        RunFiles files(dir.path());
        files.setPart("date");
        files.append("a day 1.csv", "head\r\nrace 1\r\n", "day 1");
        files.append("c date.csv", "race 1\r\n", "date");
        files.append("d day 2.csv", "head\r\nrace 1\r\n", "day 2");
        files.dayNotWhole("day 1");  // its race 2 could not be handled
        files.dayNotWhole("date");
        files.dayNotWhole("day 1");
        files.append("a day 1.csv", "race 3\r\n", "day 1");
        files.replace("b day 1 table.csv", "table\r\n", "day 1");
        files.append("e race.csv", "race 3\r\n");
        files.handOver([](std::string_view) { return true; }, writes);
        EXPECT_TRUE(files.notWhole("a day 1.csv"));
        EXPECT_FALSE(files.notWhole("d day 2.csv"));
        EXPECT_FALSE(files.notWhole("e race.csv"));

        EXPECT_EQ(flusher.flush(files), (std::vector<std::string>{"a day 1.csv", "b day 1 table.csv", "c date.csv"}));
        for (const char* name : {"a day 1.csv", "b day 1 table.csv", "c date.csv"})
            EXPECT_EQ(readBytes(dir / name), "left by the last run\r\n") << name;
        EXPECT_EQ(readBytes(dir / "d day 2.csv"), "head\r\nrace 1\r\n");
        EXPECT_EQ(readBytes(dir / "e race.csv"), "race 3\r\n");
        EXPECT_TRUE(flusher.flush(files).empty());
        EXPECT_EQ(files.failedFiles().size(), 3u);
    }
}

} // namespace
} // namespace tq
