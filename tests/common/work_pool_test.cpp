#include "common/work_pool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <stdexcept>
#include <thread>

#include "common/files.h"
#include "support/test_support.h"

namespace tq {
namespace {

TEST(WorkPool, TheSettingGivesTheThreads) {
    const unsigned all = std::max(1u, std::thread::hardware_concurrency());
    const std::pair<const char*, unsigned> cases[] = {{"0", all}, {"", all}, {"x", all}, {"-2", all}, {"4x", all},
                                                      {"1", 1}, {"4", 4}};
    for (const auto& [setting, threads] : cases) EXPECT_EQ(threadsOfSetting(setting), threads) << setting;
}

// Every item runs once; what an item throws is kept at its index; the count of
// finished items is reported on the calling thread, rising to the total.
TEST(WorkPool, EveryItemRunsOnceAndNoFailureIsLost) {
    for (unsigned threads : {1u, 3u, 8u}) {
        constexpr std::size_t kItems = 200;
        std::vector<std::atomic<int>> runs(kItems);
        const auto caller = std::this_thread::get_id();
        std::vector<std::size_t> reported;
        bool offThread = false;
        const auto errors = runOnThreads(
            kItems, threads,
            [&](std::size_t i) {
                ++runs[i];
                if (i % 37 == 5) throw std::runtime_error("item " + std::to_string(i));
            },
            [&](std::size_t done) {
                offThread |= std::this_thread::get_id() != caller;
                reported.push_back(done);
            });
        ASSERT_EQ(errors.size(), kItems);
        for (std::size_t i = 0; i < kItems; ++i) {
            EXPECT_EQ(runs[i], 1) << i;
            if (i % 37 != 5) {
                EXPECT_FALSE(errors[i]) << i;
                continue;
            }
            ASSERT_TRUE(errors[i]) << i;
            try {
                std::rethrow_exception(errors[i]);
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "item " + std::to_string(i));
            }
        }
        EXPECT_FALSE(offThread);
        ASSERT_FALSE(reported.empty());
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        EXPECT_EQ(reported.back(), kItems);
    }
}

// Work handed to the pool from inside pool work ends, also when every thread is busy
// with the outer work: the caller of a call takes its items too, and what an inner
// item throws is kept at its index in the inner call.
TEST(WorkPool, CallsFromInsidePoolWorkEnd) {
    constexpr std::size_t kOuter = 16, kInner = 40;
    std::vector<std::atomic<int>> runs(kOuter * kInner);
    std::vector<std::size_t> innerFailures(kOuter, 0);
    const auto errors = runOnThreads(kOuter, kOuter, [&](std::size_t o) {
        const auto inner = runOnThreads(kInner, 8, [&](std::size_t i) {
            ++runs[o * kInner + i];
            if (i == o) throw std::runtime_error("inner");
        });
        innerFailures[o] = static_cast<std::size_t>(std::count_if(inner.begin(), inner.end(), [](const auto& e) { return e != nullptr; }));
        if (!inner[o]) throw std::logic_error("the failing item's error is not at its index");
    });
    for (std::size_t o = 0; o < kOuter; ++o) {
        EXPECT_FALSE(errors[o]) << o;
        EXPECT_EQ(innerFailures[o], 1u) << o;
    }
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), static_cast<std::ptrdiff_t>(runs.size()));
}

// A `finished` that throws (a stage cancelled while it reports) reaches the caller
// once every item has run, on several threads, and the pool serves the next call.
TEST(WorkPool, AFinishedThatThrowsLetsEveryItemRunFirst) {
    constexpr std::size_t kItems = 100;
    std::vector<std::atomic<int>> runs(kItems);
    EXPECT_THROW(runOnThreads(
                     kItems, 4, [&](std::size_t i) { ++runs[i]; },
                     [](std::size_t) { throw std::runtime_error("cancelled"); }),
                 std::runtime_error);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), static_cast<std::ptrdiff_t>(kItems));
    std::atomic<std::size_t> after{0};
    runOnThreads(kItems, 4, [&](std::size_t) { ++after; });
    EXPECT_EQ(after, kItems);
}

// Call after call, the items are run by the same few threads: no call starts threads
// of its own (threads started per call would each be new, at least one per call).
// Each call's caller waits inside its item until another thread has run one of the
// call's items, so every call has a helper.
TEST(WorkPool, CallAfterCallTheSameThreadsHelp) {
    constexpr int kCalls = 50;
    std::mutex mutex;
    std::condition_variable helpedOnce;
    std::set<pid_t> helpers;
    int helpedCalls = 0;
    for (int call = 0; call < kCalls; ++call) {
        const pid_t caller = ::gettid();
        bool helped = false;
        runOnThreads(8, 4, [&](std::size_t) {
            std::unique_lock lock(mutex);
            if (::gettid() != caller) {
                helpers.insert(::gettid());
                helped = true;
                helpedOnce.notify_all();
            } else {
                helpedOnce.wait_for(lock, std::chrono::seconds(30), [&] { return helped; });
            }
        });
        helpedCalls += helped ? 1 : 0;
    }
    EXPECT_EQ(helpedCalls, kCalls);
    EXPECT_LT(helpers.size(), static_cast<std::size_t>(kCalls) / 2);
}

// Files handed to the background writers: each ends with the last bytes handed over
// for it (also when it is handed over again and again), one already holding its bytes
// is left alone, and a failed write is told by its number, on one thread and on several.
TEST(BackgroundWrites, TheLastBytesWinAndFailuresAreToldByNumber) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        test::TempDir dir;
        const fs::path same = dir / "same.dat", unchanged = dir / "unchanged.dat", failing = dir / "failing.dat";
        test::writeBytes(unchanged, "kept");
        AtomicFile::failureInjector() = [&](const fs::path& target) { return target == failing || target == unchanged; };
        std::vector<FileWrite> outcome;
        {
            BackgroundWrites writes(threads);
            for (int i = 0; i < 100; ++i) {
                writes.write(same, std::string(static_cast<std::size_t>(1 + i), 'a'));
                writes.write(dir / ("f" + std::to_string(i) + ".dat"), std::to_string(i));
            }
            writes.write(unchanged, "kept");
            writes.write(failing, "x");
            outcome = writes.finish();
        }
        AtomicFile::failureInjector() = nullptr;
        ASSERT_EQ(outcome.size(), 202u);
        EXPECT_EQ(test::readBytes(same), std::string(100, 'a'));
        for (int i = 0; i < 100; ++i) EXPECT_EQ(test::readBytes(dir / ("f" + std::to_string(i) + ".dat")), std::to_string(i));
        EXPECT_EQ(outcome[200], FileWrite::Unchanged);
        EXPECT_EQ(outcome[201], FileWrite::Failed);
        EXPECT_EQ(std::count(outcome.begin(), outcome.end(), FileWrite::Failed), 1);
        EXPECT_FALSE(fs::exists(failing));
    }
}

// Waiting for one file handed over tells what became of it once it is written, while
// later files may still be waiting; bytes shared with the caller are written as they are.
TEST(BackgroundWrites, WaitingForOneFileTellsItsOutcome) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        test::TempDir dir;
        const fs::path failing = dir / "failing.dat", unchanged = dir / "unchanged.dat";
        test::writeBytes(unchanged, "kept");
        AtomicFile::failureInjector() = [&](const fs::path& target) { return target == failing; };
        {
            BackgroundWrites writes(threads);
            const auto shared = std::make_shared<const std::string>("shared bytes");
            const std::size_t first = writes.write(dir / "shared.dat", shared);
            const std::size_t failed = writes.write(failing, "x");
            const std::size_t kept = writes.write(unchanged, "kept");
            for (int i = 0; i < 50; ++i) writes.write(dir / ("f" + std::to_string(i) + ".dat"), std::to_string(i));
            EXPECT_EQ(writes.wait(kept), FileWrite::Unchanged);
            EXPECT_EQ(writes.wait(failed), FileWrite::Failed);
            EXPECT_EQ(writes.wait(first), FileWrite::Written);
            EXPECT_EQ(test::readBytes(dir / "shared.dat"), "shared bytes");
            EXPECT_EQ(*shared, "shared bytes");
            const std::vector<FileWrite>& outcome = writes.finish();
            ASSERT_EQ(outcome.size(), 53u);
            EXPECT_EQ(outcome[failed], FileWrite::Failed);
            EXPECT_EQ(writes.wait(kept), FileWrite::Unchanged);  // also once all are finished
        }
        AtomicFile::failureInjector() = nullptr;
        EXPECT_FALSE(fs::exists(failing));
    }
}

// Background writers made inside pool work, every thread busy with it, still write
// every file: the owner writes what no worker has come for.
TEST(BackgroundWrites, WriteFromInsidePoolWork) {
    test::TempDir dir;
    constexpr std::size_t kItems = 16;
    constexpr int kFiles = 12;
    std::vector<std::vector<FileWrite>> outcome(kItems);
    std::vector<FileWrite> firstWait(kItems, FileWrite::Failed);
    runOnThreads(kItems, kItems, [&](std::size_t i) {
        const fs::path folder = dir / std::to_string(i);
        fs::create_directory(folder);
        BackgroundWrites writes(4);
        for (int f = 0; f < kFiles; ++f) writes.write(folder / (std::to_string(f) + ".dat"), std::to_string(i * 100 + f));
        firstWait[i] = writes.wait(0);
        outcome[i] = writes.finish();
    });
    for (std::size_t i = 0; i < kItems; ++i) {
        EXPECT_EQ(firstWait[i], FileWrite::Written) << i;
        EXPECT_EQ(outcome[i], std::vector<FileWrite>(kFiles, FileWrite::Written)) << i;
        for (int f = 0; f < kFiles; ++f)
            EXPECT_EQ(test::readBytes(dir / std::to_string(i) / (std::to_string(f) + ".dat")), std::to_string(i * 100 + f));
    }
}

} // namespace
} // namespace tq
