#include "common/folder_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>

#include "support/test_support.h"

namespace tq {
namespace {

TEST(FolderLock, OneHolderAtATimeAndTheFileGoesWithTheLock) {
    test::TempDir dir;
    std::string why;
    {
        std::optional<FolderLock> first = FolderLock::take(dir.path(), Step{}, &why);
        ASSERT_TRUE(first);
        EXPECT_TRUE(fileExists(dir / kFolderLockFile));
        EXPECT_FALSE(FolderLock::take(dir.path(), Step{}, &why));  // a second holder, even in this process
        EXPECT_EQ(why, appPathText(dir.path()) + " では別の処理が実行中です。その処理が終わってから実行して下さい。");
        // Moving the lock keeps it held.
        FolderLock moved = std::move(*first);
        first.reset();
        EXPECT_FALSE(FolderLock::take(dir.path(), Step{}));
    }
    EXPECT_FALSE(fs::exists(dir / kFolderLockFile));
    EXPECT_TRUE(FolderLock::take(dir.path(), Step{}));

    why.clear();
    EXPECT_FALSE(FolderLock::take(dir / "no such folder", Step{}, &why));
    EXPECT_EQ(why, appPathText(dir / "no such folder") + " に torqave.lock を作れません。");
}

// Taking the lock puts back a set of files that a run killed while it renamed them in
// left cut in two. When a file of it cannot be put back, the lock is refused with a text
// that names the file, and nothing is lost: once the file can be put back, the next
// taking of the lock does it.
TEST(FolderLockDeathTest, TakingItPutsBackASetCutByAKill) {
    test::TempDir dir;
    const fs::path ra = dir / "RATHISWEEKN.dat", se = dir / "SETHISWEEKN.dat";
    test::writeBytes(ra, "old RA");
    test::writeBytes(se, "old SE");
    auto killedRun = [&] {
        AtomicFile::setRenameHook() = [](std::size_t renamed) {
            if (renamed == 1) std::_Exit(9);  // as a kill would end it
        };
        AtomicFile newRa(ra), newSe(se);
        newRa.write("new RA");
        newSe.write("new SE");
        static_cast<void>(AtomicFile::commitTogether({&newRa, &newSe}));
        std::_Exit(0);
    };
    EXPECT_EXIT(killedRun(), ::testing::ExitedWithCode(9), "");
    ASSERT_EQ(test::readBytes(ra), "new RA") << "the kill came before the set was half in";

    // A folder with a file in it stands where RATHISWEEKN.dat is to be put back.
    fs::remove(ra);
    fs::create_directory(ra);
    test::writeBytes(ra / "in the way", "x");
    std::string why;
    EXPECT_FALSE(FolderLock::take(dir.path(), Step{}, &why));
    EXPECT_EQ(why, appPathText(dir.path()) +
                       " の中断された処理のファイルを元に戻せません（RATHISWEEKN.dat）。"
                       "ファイルとフォルダに書き込めるようにしてから実行して下さい。");

    fs::remove_all(ra);
    {
        const std::optional<FolderLock> lock = FolderLock::take(dir.path(), Step{});
        ASSERT_TRUE(lock);
    }
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path())) files[e.path().filename().string()] = test::readBytes(e.path());
    EXPECT_EQ(files, (std::map<std::string, std::string>{{"RATHISWEEKN.dat", "old RA"}, {"SETHISWEEKN.dat", "old SE"}}));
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
