#include "common/run_files.h"

#include <gtest/gtest.h>

#include <functional>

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

} // namespace
} // namespace tq
