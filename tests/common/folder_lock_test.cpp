#include "common/folder_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/test_support.h"

namespace tq {
namespace {

TEST(FolderLock, OneHolderAtATimeAndTheFileGoesWithTheLock) {
    test::TempDir dir;
    std::string why;
    {
        std::optional<FolderLock> first = FolderLock::take(dir.path(), &why);
        ASSERT_TRUE(first);
        EXPECT_TRUE(fileExists(dir / kFolderLockFile));
        EXPECT_FALSE(FolderLock::take(dir.path(), &why));  // a second holder, even in this process
        EXPECT_EQ(why, appPathText(dir.path()) + " では別の処理が実行中です。その処理が終わってから実行して下さい。");
        // Moving the lock keeps it held.
        FolderLock moved = std::move(*first);
        first.reset();
        EXPECT_FALSE(FolderLock::take(dir.path()));
    }
    EXPECT_FALSE(fs::exists(dir / kFolderLockFile));
    EXPECT_TRUE(FolderLock::take(dir.path()));

    why.clear();
    EXPECT_FALSE(FolderLock::take(dir / "no such folder", &why));
    EXPECT_EQ(why, appPathText(dir / "no such folder") + " に torqave.lock を作れません。");
}

// Two writers of one target at the same time each write and rename a temporary file
// of their own: every commit succeeds, the target is one writer's whole content and no
// temporary file is left.
TEST(AtomicFile, WritersOfOneTargetNeverRenameEachOthersTemporaryFile) {
    test::TempDir dir;
    const fs::path target = dir / "T.dat";
    const std::string contents[2] = {std::string(100000, 'a'), std::string(50000, 'b')};
    std::atomic<int> failures{0};
    auto writer = [&](int k) {
        for (int i = 0; i < 200; ++i)
            if (!writeFileAtomic(target, contents[k])) ++failures;
    };
    std::thread t0(writer, 0), t1(writer, 1);
    t0.join();
    t1.join();
    EXPECT_EQ(failures.load(), 0);
    const std::string bytes = test::readBytes(target);
    EXPECT_TRUE(bytes == contents[0] || bytes == contents[1]);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"T.dat"});
}

} // namespace
} // namespace tq
