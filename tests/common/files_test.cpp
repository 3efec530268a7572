#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/keys.h"
#include "common/record_file.h"
#include "common/settings.h"
#include "common/text_files.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::TempDir;

// A file holds bytes only when it has exactly them: no byte more or less, none other,
// also past the first piece that is compared.
TEST(FileHolds, OnlyTheSameBytesWholly) {
    const std::string big(200000, 'x');
    std::string bigLastOther = big;
    bigLastOther.back() = 'y';
    struct Case { const char* what; std::string onDisk; std::string bytes; bool holds; };
    const Case cases[] = {
        {"same", "abc\r\n", "abc\r\n", true},
        {"empty", "", "", true},
        {"one byte other", "abd\r\n", "abc\r\n", false},
        {"longer", "abc\r\nd", "abc\r\n", false},
        {"shorter", "abc", "abc\r\n", false},
        {"large, same", big, big, true},
        {"large, last byte other", bigLastOther, big, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        test::writeBytes(dir / "f.dat", c.onDisk);
        EXPECT_EQ(fileHolds(dir / "f.dat", c.bytes), c.holds) << c.what;
    }
    EXPECT_FALSE(fileHolds(dir / "missing.dat", ""));
    ASSERT_TRUE(ensureFolder(dir / "folder"));
    EXPECT_FALSE(fileHolds(dir / "folder", ""));
}

TEST(AppFile, BackslashNamesAreSubfolders) {
    EXPECT_EQ(appFile("/app", "OPTION1N\\KYOSOBA.dat"), fs::path("/app/OPTION1N/KYOSOBA.dat"));
    EXPECT_EQ(appFile("/app", "RATHISWEEKN.dat"), fs::path("/app/RATHISWEEKN.dat"));
    EXPECT_EQ(appFile("/", "KAIME\\x.dat"), fs::path("/KAIME/x.dat"));
}

// Texts name a file of the application folder in the program's own form, whatever the
// folder's spelling; any other file by its full path.
TEST(AppFileText, FilesOfTheFolderByTheirRelativeNames) {
    struct Case { const char* folder; const char* file; const char* text; };
    for (const Case& c : {Case{"/app", "/app/RACE/202511020511.dat", "RACE\\202511020511.dat"},
                          Case{"/app/", "/app/RATHISWEEKN.dat", "RATHISWEEKN.dat"},
                          Case{"/app/./", "/app/KAIME/../TEKICHU/x.txt", "TEKICHU\\x.txt"},
                          Case{"/app", "/store/0B12/20251102.jvd", "/store/0B12/20251102.jvd"},
                          Case{"/app", "/application/x.dat", "/application/x.dat"},
                          Case{"/app", "/app", "/app"}}) {
        EXPECT_EQ(appFileText(c.folder, c.file), c.text) << c.folder << " " << c.file;
        EXPECT_EQ(fileReadFailedText(c.folder, c.file), std::string(c.text) + " を読み込めませんでした。");
    }
    // A relative name given with "\\" comes back as it was, not joined to a full path.
    EXPECT_EQ(appFileText("/app", appFile("/app", "RACE\\202511020511.dat")), "RACE\\202511020511.dat");
    // A failure names an unreadable file so; any other says its own what().
    const FileReadError unread(appFile("/app", "KAIME\\x.dat"));
    EXPECT_EQ(failureText("/app", unread), "KAIME\\x.dat を読み込めませんでした。");
    EXPECT_EQ(failureText("/app", std::runtime_error("壊れています")), "壊れています");
}

TEST(RecordCount, RoundsHalvesToEven) {
    struct Case { std::uintmax_t size; std::size_t expected; };
    for (auto c : {Case{0, 0}, Case{10, 1}, Case{15, 2}, Case{25, 2}, Case{35, 4}, Case{14, 1}, Case{16, 2}})
        EXPECT_EQ(recordCount(c.size, 10), c.expected) << c.size;
}

TEST(FixedRecordFile, NumbersFromOneAppendsAtCountPlusOne) {
    TempDir dir;
    const fs::path file = dir / "R.dat";
    {
        FixedRecordFile f(file, 6, FixedRecordFile::Mode::ReadWrite);
        ASSERT_TRUE(f.isOpen());
        EXPECT_EQ(f.count(), 0u);
        EXPECT_FALSE(f.write(0, "xx"));
        EXPECT_FALSE(f.write(2, "xx"));  // beyond count+1
        EXPECT_TRUE(f.append("ab\r\n"));
        EXPECT_TRUE(f.append("cdefghij"));  // cut at the length
        EXPECT_TRUE(f.write(1, "AB"));      // replaced in place, blank-padded
        EXPECT_EQ(f.count(), 2u);
        std::string r;
        EXPECT_TRUE(f.read(2, r));
        EXPECT_EQ(r, "cdefgh");
        EXPECT_FALSE(f.read(3, r));
        EXPECT_FALSE(f.read(0, r));
    }
    EXPECT_EQ(test::readBytes(file), "AB    cdefgh");
}

TEST(FixedRecordFile, ReadOnlyOpenOfMissingFileCreatesNothing) {
    TempDir dir;
    FixedRecordFile f(dir / "missing.dat", 10, FixedRecordFile::Mode::ReadOnly);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.count(), 0u);
    EXPECT_TRUE(RecordSet::load(dir / "missing.dat", 10).empty());
    EXPECT_FALSE(fileExists(dir / "missing.dat"));
}

// Missing reads as nothing; there but unreadable is an error that names the file.
TEST(ReadingAFile, MissingIsNothingAndUnreadableIsAnError) {
    test::TempDir dir;
    const fs::path missing = dir / "NONE.dat", underAFile = dir / "A.dat/B.dat", folder = dir / "RA.dat";
    test::writeBytes(dir / "A.dat", "x");
    fs::create_directory(folder);
    for (const fs::path& p : {missing, underAFile}) {
        EXPECT_FALSE(readFile(p).has_value()) << p;
        std::string buffer;
        EXPECT_FALSE(readFileInto(p, buffer).has_value()) << p;
        EXPECT_FALSE(checkReadable(p)) << p;
        EXPECT_FALSE(readableFileSize(p).has_value()) << p;
        EXPECT_TRUE(RecordSet::load(p, 4).empty()) << p;
        EXPECT_EQ(RecordStream(p, 4).count(), 0u) << p;
        EXPECT_FALSE(RecordStream(p, 4).next().has_value()) << p;
    }
    EXPECT_EQ(readableFileSize(dir / "A.dat"), std::optional<std::uintmax_t>(1));
    EXPECT_FALSE(fileExists(missing));
    try {
        readFile(folder);
        ADD_FAILURE() << "a folder in the file's place read as a file";
    } catch (const FileReadError& e) {
        EXPECT_EQ(e.file(), folder);
        EXPECT_EQ(std::string(e.what()), folder.string() + " を読み込めませんでした。");
    }
    std::string buffer;
    EXPECT_THROW(readFileInto(folder, buffer), FileReadError);
    EXPECT_THROW(checkReadable(folder), FileReadError);
    EXPECT_THROW(readableFileSize(folder), FileReadError);
    EXPECT_THROW(RecordSet::load(folder, 4), FileReadError);
    EXPECT_THROW(RecordStream(folder, 4), FileReadError);
    EXPECT_THROW(FixedRecordFile(folder, 4, FixedRecordFile::Mode::ReadOnly), FileReadError);
}

// One buffer reused for file after file gives each file's bytes alone, whatever the
// files read into it before.
TEST(ReadingAFile, IntoAKeptBufferGivesEachFilesOwnBytes) {
    test::TempDir dir;
    std::string buffer;
    const std::string files[] = {"a longer first file\r\n", "short", "", std::string(70000, 'x') + "end", "ab"};
    for (const std::string& bytes : files) {
        test::writeBytes(dir / "H.dat", bytes);
        const std::optional<std::string_view> got = readFileInto(dir / "H.dat", buffer);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, bytes);
    }
}

// A file whose size the system gives as 0 while it has bytes (as under /proc) is read
// on to its end, whole, by both reads.
TEST(ReadingAFile, AFileWithoutASizeIsReadToItsEnd) {
    const std::optional<std::string> whole = readFile("/proc/self/mountinfo");
    ASSERT_TRUE(whole.has_value());
    EXPECT_NE(whole->find(" / "), std::string::npos);
    EXPECT_EQ(whole->back(), '\n');
    std::string buffer;
    const std::optional<std::string_view> kept = readFileInto("/proc/self/mountinfo", buffer);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->back(), '\n');
}

// An existing record file that cannot be opened for writing is left as it is; only a
// missing one is created. Run as another user, since permissions do not stop root.
TEST(FixedRecordFileDeathTest, AnExistingFileThatDoesNotOpenIsNeverEmptied) {
    test::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path writeOnly = dir / "SERIALTIME.dat";
    test::writeBytes(writeOnly, "AB\r\nCD\r\n");
    fs::permissions(writeOnly, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(3);
            FixedRecordFile f(writeOnly, 4, FixedRecordFile::Mode::ReadWrite);
            FixedRecordFile created(dir / "NEW.dat", 4, FixedRecordFile::Mode::ReadWrite);
            std::_Exit(!f.isOpen() && created.isOpen() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    fs::permissions(writeOnly, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::readBytes(writeOnly), "AB\r\nCD\r\n");
    EXPECT_TRUE(fileExists(dir / "NEW.dat"));
}

TEST(RecordSet, PartialLastRecordIsPadded) {
    TempDir dir;
    test::writeBytes(dir / "r.dat", "1234567890abcde");  // 1.5 records of 10
    RecordSet set = RecordSet::load(dir / "r.dat", 10);
    ASSERT_EQ(set.count(), 2u);
    EXPECT_EQ(set.record(2), "abcde     ");
}

// A file read record by record gives the records that reading it whole gives: the
// count rounded to the nearest whole record (halves to even), a short last record padded
// with blanks, also across the reader's buffer, which holds a few hundred kilobytes.
TEST(RecordStream, GivesTheRecordsOfTheWholeFile) {
    std::string big;
    for (int k = 0; big.size() < 700000; ++k) big += std::to_string(100000 + k % 900000) + "\r\n";  // 8-byte records
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t length;
    };
    const Case cases[] = {
        {"whole records", "AAAABBBBCCCC", 4},
        {"half a record more counts as one, padded", "1234567890abcde", 10},
        {"less than half a record more is dropped", "AAAABBBBC", 4},
        {"half a record alone rounds to none", "AB", 4},
        {"empty", "", 4},
        {"longer than the buffer", big, 8},
        {"longer than the buffer, a short last record", big + "12345", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        test::writeBytes(dir / "r.dat", c.bytes);
        const RecordSet whole = RecordSet::load(dir / "r.dat", c.length);
        RecordStream stream(dir / "r.dat", c.length);
        EXPECT_EQ(stream.count(), whole.count());
        std::string streamed;
        std::size_t records = 0;
        while (const auto record = stream.next()) {
            EXPECT_EQ(record->size(), c.length);
            streamed += *record;
            ++records;
        }
        EXPECT_EQ(records, whole.count());
        EXPECT_TRUE(streamed == whole.bytes());
        EXPECT_FALSE(stream.next().has_value());
    }
}

TEST(AtomicFile, FailedCommitKeepsTheLastGoodCopy) {
    TempDir dir;
    const fs::path file = dir / "SETHISWEEKN.dat";
    test::writeBytes(file, "good");
    AtomicFile::failureInjector() = [&](const fs::path& p) { return p == file; };
    {
        AtomicFile out(file);
        out.write("new");
        EXPECT_FALSE(out.commit());
    }
    AtomicFile::failureInjector() = nullptr;
    EXPECT_EQ(test::readBytes(file), "good");
    EXPECT_FALSE(fileExists(dir / "SETHISWEEKN.dat.tmp~"));
    RecordFileWriter w(file, 4);
    w.add("ab");
    w.add("cdef");
    EXPECT_TRUE(w.commit());
    EXPECT_EQ(test::readBytes(file), "ab  cdef");
}

// Whole-file writes: a new file, a file replaced, a folder in the target's place and a
// missing folder (both fail and change nothing), and threads writing into one folder at
// once, several of them over the same targets: every file ends whole, as one writer
// left it, and no temporary file is left behind.
TEST(AtomicFile, WholeFilesAppearWholeAndLeaveNothingBehind) {
    TempDir dir;
    const fs::path file = dir / "RACE.dat";
    EXPECT_TRUE(writeFileAtomic(file, "first"));
    EXPECT_EQ(test::readBytes(file), "first");
    EXPECT_TRUE(writeFileAtomic(file, "second, longer"));
    EXPECT_EQ(test::readBytes(file), "second, longer");
    EXPECT_TRUE(writeFileAtomic(file, ""));
    EXPECT_EQ(test::readBytes(file), "");

    fs::create_directory(dir / "KAIME");
    EXPECT_FALSE(writeFileAtomic(dir / "KAIME", "x"));
    EXPECT_TRUE(fs::is_directory(dir / "KAIME"));
    EXPECT_FALSE(writeFileAtomic(dir / "missing" / "a.dat", "x"));
    EXPECT_FALSE(fs::exists(dir / "missing"));

    const fs::path folder = dir / "UMAGOTO";
    fs::create_directory(folder);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const std::string own = std::to_string(t) + "-" + std::to_string(i);
                if (!writeFileAtomic(folder / (own + ".dat"), std::string(1000 + i, static_cast<char>('a' + t))))
                    ++failures;
                if (!writeFileAtomic(folder / ("shared" + std::to_string(i % 5) + ".dat"), std::string(4096, static_cast<char>('a' + t))))
                    ++failures;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, 0);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files;
        const std::string name = entry.path().filename().string();
        const std::string bytes = test::readBytes(entry.path());
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(bytes, std::string(bytes.size(), bytes[0])) << name << " mixes two writes";
        if (name.rfind("shared", 0) == 0) {
            EXPECT_EQ(bytes.size(), 4096u) << name;
        }
    }
    EXPECT_EQ(files, 8u * 50u + 5u) << "a temporary file was left behind";
}

// The descriptors of this process open on anything inside `folder`.
std::vector<std::string> openInside(const fs::path& folder) {
    std::vector<std::string> open;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string to = fs::read_symlink(fd.path(), ec).string();
        if (!ec && to.rfind(folder.string(), 0) == 0) open.push_back(to);
    }
    return open;
}

// A file replaced keeps its old content until it is let go off the writer's thread:
// once that is settled, the new bytes are in place and nothing of the old file, or of a
// folder that was in the way of a write, is held open.
TEST(AtomicFile, WhatAReplacedFileHeldIsLetGoOnceSettled) {
    const std::string big(3 << 20, 'o');
    struct Case {
        const char* what;
        bool folderInTheWay, streamed;
    };
    const Case cases[] = {
        {"a whole file replaced", false, false},
        {"a streamed file replaced", false, true},
        {"a folder in the target's place", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path target = dir / "RATHISWEEKNNEW.dat";
        if (c.folderInTheWay) {
            fs::create_directories(target / "inside");
        } else {
            test::writeBytes(target, big);
        }
        bool written = false;
        for (int round = 0; round < 3; ++round) {
            const std::string bytes(1000 + round, static_cast<char>('a' + round));
            if (c.streamed) {
                AtomicFile out(target);
                out.stream();
                out.write(bytes);
                out.pass();
                written = out.commit();
            } else {
                written = writeFileAtomic(target, bytes);
            }
            settleReplacedFiles();
            EXPECT_EQ(openInside(dir.path()), std::vector<std::string>{}) << "round " << round;
            if (c.folderInTheWay) {
                EXPECT_FALSE(written);
                EXPECT_TRUE(fs::is_directory(target / "inside"));
            } else {
                EXPECT_TRUE(written);
                EXPECT_EQ(test::readBytes(target), bytes);
            }
        }
    }
}

// A set of files committed together: a file that already holds its bytes is left as it
// is (not replaced), and when one file of the set cannot be replaced (a folder in its
// place, or its write fails) no file of the set changes and nothing is left beside them.
TEST(AtomicFile, ASetIsReplacedWholeOrNotAtAll) {
    TempDir dir;
    const fs::path ra = dir / "RATHISWEEKN.dat", se = dir / "SETHISWEEKN.dat", hr = dir / "HRTHISWEEKN.dat";
    auto commit = [&](const std::string& bytes) {
        std::vector<std::unique_ptr<AtomicFile>> outs;
        std::vector<AtomicFile*> files;
        for (const fs::path& f : {ra, se, hr}) {
            outs.push_back(std::make_unique<AtomicFile>(f));
            outs.back()->write(bytes + " of " + f.filename().string());
            files.push_back(outs.back().get());
        }
        const std::optional<fs::path> failed = AtomicFile::commitTogether(files);
        return failed ? failed->filename().string() : std::string();
    };
    auto everything = [&] {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path()))
            out[e.path().filename().string()] = e.is_regular_file() ? test::readBytes(e.path()) : "(folder)";
        return out;
    };

    EXPECT_EQ(commit("first"), "");
    EXPECT_EQ(test::readBytes(se), "first of SETHISWEEKN.dat");

    // SETHISWEEKN.dat unchanged, the others changed: it keeps its inode.
    test::writeBytes(ra, "older");
    struct stat before {};
    ::stat(se.c_str(), &before);
    EXPECT_EQ(commit("first"), "");
    struct stat after {};
    ::stat(se.c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino) << "an unchanged file was replaced";
    EXPECT_EQ(test::readBytes(ra), "first of RATHISWEEKN.dat");

    struct Case {
        const char* what;
        std::function<void()> damage, repair;
        std::string failed;
    };
    const Case cases[] = {
        {"a folder in the last file's place",
         [&] {
             fs::remove(hr);
             fs::create_directory(hr);
         },
         [&] {
             fs::remove(hr);
             test::writeBytes(hr, "first of HRTHISWEEKN.dat");
         },
         "HRTHISWEEKN.dat"},
        {"the second file's write fails",
         [&] { AtomicFile::failureInjector() = [&](const fs::path& p) { return p == se; }; },
         [&] { AtomicFile::failureInjector() = nullptr; }, "SETHISWEEKN.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        const auto was = everything();
        EXPECT_EQ(commit("second"), c.failed);
        EXPECT_EQ(everything(), was);
        c.repair();
    }
    EXPECT_EQ(commit("second"), "");
    EXPECT_EQ(test::readBytes(hr), "second of HRTHISWEEKN.dat");
    EXPECT_EQ(everything().size(), 3u) << "a temporary file was left behind";
}

ino_t inodeOf(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A streamed file hands its bytes on piece by piece: a target that holds them all is left
// as it is; any other gets exactly the bytes, those found the same before the first
// difference included, and no temporary file stays behind.
TEST(AtomicFile, AStreamedFileIsLeftAloneOrGetsExactlyItsBytes) {
    std::string bytes;
    for (int i = 0; i < 30000; ++i) bytes += "record " + std::to_string(i) + "\r\n";  // about 400 KB
    std::string otherInTheMiddle = bytes;
    otherInTheMiddle[250000] = '#';
    std::string otherAtTheStart = bytes;
    otherAtTheStart[0] = '#';
    struct Case {
        const char* what;
        std::optional<std::string> before;  // the target's bytes, none: no target
        bool held;                          // held until the commit
        bool replaced;
    };
    const Case cases[] = {
        {"the same bytes", bytes, false, false},
        {"the same bytes, held", bytes, true, false},
        {"no target", std::nullopt, false, true},
        {"one byte other in the middle", otherInTheMiddle, false, true},
        {"one byte other in the middle, held", otherInTheMiddle, true, true},
        {"one byte other at the start", otherAtTheStart, false, true},
        {"the bytes and more", bytes + "more\r\n", false, true},
        {"the first bytes only", bytes.substr(0, 300000), false, true},
        {"empty", std::string(), false, true},
    };
    for (const Case& c : cases) {
        for (bool together : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (together ? ", committed with another file" : ", committed alone"));
            TempDir dir;
            const fs::path target = dir / "SE.dat";
            if (c.before) test::writeBytes(target, *c.before);
            const ino_t inode = inodeOf(target);
            AtomicFile out(target), other(dir / "RA.dat");
            out.stream();
            out.hold(c.held);
            for (std::size_t at = 0; at < bytes.size(); at += 70000) {
                out.write(std::string_view(bytes).substr(at, 70000));
                out.pass();
            }
            other.write("ra");
            const bool committed = together ? !AtomicFile::commitTogether({&out, &other}) : out.commit();
            EXPECT_TRUE(committed);
            EXPECT_TRUE(test::readBytes(target) == bytes) << "the target holds other bytes";
            if (c.before) {
                EXPECT_EQ(inodeOf(target) != inode, c.replaced);
            }
            for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().extension(), ".dat");
        }
    }
}

// A streamed file whose commit fails leaves its target as it was and nothing behind,
// whether its bytes went into the temporary file while it was written or at its commit.
TEST(AtomicFile, AStreamedFileThatFailsLeavesItsTargetAsItWas) {
    for (bool held : {false, true}) {
        TempDir dir;
        const fs::path target = dir / "SE.dat";
        test::writeBytes(target, "last week");
        AtomicFile::failureInjector() = [&](const fs::path& p) { return p == target; };
        {
            AtomicFile out(target);
            out.stream();
            out.hold(held);
            out.write(std::string(300000, 'x'));
            out.pass();
            EXPECT_FALSE(out.commit());
        }
        AtomicFile::failureInjector() = nullptr;
        EXPECT_EQ(test::readBytes(target), "last week");
        for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename(), "SE.dat");
    }
}

// What a killed run left: "<name>.<process>-<write>.tmp~". Only those of the files
// named go (or all when none is named); other files, whatever their names, stay.
// A patch overwrites its bytes where they stand, in the same file; one that cannot be
// made (no such file, bytes that do not replace as many, or that reach past the end, a
// failing write) returns false and leaves the file as it was, creating nothing.
TEST(PatchFileInPlace, OverwritesOnlyItsBytesOrNothing) {
    struct Case {
        const char* what;
        bool present;
        std::uintmax_t at;
        const char* bytes;
        const char* before;
        bool failing;
        bool ok;
        const char* after;
    };
    const Case cases[] = {
        {"the last record", true, 5, "XYZ\r\n", "ghi\r\n", false, true, "abc\r\nXYZ\r\n"},
        {"the first record", true, 0, "XYZ\r\n", "abc\r\n", false, true, "XYZ\r\nghi\r\n"},
        {"past the end", true, 8, "XYZ\r\n", "i\r\n...", false, false, "abc\r\nghi\r\n"},
        {"not as many bytes", true, 5, "XYZW\r\n", "ghi\r\n", false, false, "abc\r\nghi\r\n"},
        {"a failing write", true, 5, "XYZ\r\n", "ghi\r\n", true, false, "abc\r\nghi\r\n"},
        {"no file", false, 0, "XYZ\r\n", "abc\r\n", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path file = dir / "H.dat";
        if (c.present) test::writeBytes(file, "abc\r\nghi\r\n");
        struct stat before {};
        if (c.present) {
            ASSERT_EQ(::stat(file.c_str(), &before), 0);
        }
        AtomicFile::failureInjector() = [&](const fs::path&) { return c.failing; };
        const bool ok = patchFileInPlace(file, c.at, c.bytes, c.before);
        AtomicFile::failureInjector() = nullptr;
        EXPECT_EQ(ok, c.ok);
        if (!c.after) {
            EXPECT_FALSE(fs::exists(file));
            continue;
        }
        EXPECT_EQ(test::readBytes(file), c.after);
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

TEST(StrayTemporaries, OnlyTheNamedFilesTemporariesGo) {
    TempDir dir;
    const std::vector<std::string> names = {
        "RATHISWEEKN.dat.4242-7.tmp~", "HRTHISWEEKN.dat.1-123.tmp~", "O6THISWEEKN.dat.4242-8.tmp~",
        "RATHISWEEKN.dat",             "notes.tmp~",                 "RATHISWEEKN.dat.42x-7.tmp~",
        "RATHISWEEKN.dat.4242.tmp~",   "RATHISWEEKN.dat.4242-7.tmp",
    };
    auto left = [&] {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir.path())) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const auto& n : names) test::writeBytes(dir / n, "x");
    removeStrayTemporaries(dir.path(), {"RATHISWEEKN.dat", "HRTHISWEEKN.dat"});
    EXPECT_EQ(left(), (std::vector<std::string>{"O6THISWEEKN.dat.4242-8.tmp~", "RATHISWEEKN.dat",
                                                "RATHISWEEKN.dat.4242-7.tmp", "RATHISWEEKN.dat.4242.tmp~",
                                                "RATHISWEEKN.dat.42x-7.tmp~", "notes.tmp~"}));
    removeStrayTemporaries(dir.path());
    EXPECT_EQ(left(), (std::vector<std::string>{"RATHISWEEKN.dat", "RATHISWEEKN.dat.4242-7.tmp",
                                                "RATHISWEEKN.dat.4242.tmp~", "RATHISWEEKN.dat.42x-7.tmp~",
                                                "notes.tmp~"}));
    removeStrayTemporaries(dir / "missing");  // no folder: nothing to do

    // While a set's journal stands in the folder, its kept copies are temporary files
    // that must stay: nothing goes.
    test::writeBytes(dir / "RATHISWEEKN.dat.4242-9.tmp~", "kept");
    test::writeBytes(dir / "set.4242-1.set~", "journal");
    removeStrayTemporaries(dir.path());
    EXPECT_TRUE(fs::exists(dir / "RATHISWEEKN.dat.4242-9.tmp~"));
}

TEST(ItemLine, WritesTextsNumbersAndEmptyItems) {
    EXPECT_EQ(ItemLine().text("a,b").integer(12).none().str(), "\"a,b\",12,\r\n");
    EXPECT_EQ(ItemLine().single(1234.5f).single(0.0f).single(57.0f).integer(-3).str(), "1234.5,0,57,-3\r\n");
    EXPECT_EQ(ItemLine().single(1.0f / 3.0f).dbl(1.0 / 3.0).str(), "0.3333333,0.333333333333333\r\n");
    EXPECT_EQ(ItemLine().single(60.25f).dbl(-0.5).str(), "60.25,-0.5\r\n");
}

TEST(ItemReader, ReadsBackItemByItem) {
    ItemReader r(ItemLine().text("a,b").integer(12).none().str());
    EXPECT_EQ(r.next(), "a,b");
    EXPECT_EQ(r.nextNumber(), 12.0);
    EXPECT_EQ(r.next(), "");
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.next(), std::nullopt);
}

TEST(ItemReader, LineEndsSeparateLikeCommas) {
    // A 12-item reader over 11-item lines takes the first item of the second line as its twelfth.
    std::string data;
    for (int line = 0; line < 2; ++line) {
        ItemLine l;
        for (int i = 1; i <= 11; ++i) l.integer(line * 100 + i);
        data += l.str();
    }
    ItemReader r(data);
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(r.nextNumber(), i);
    EXPECT_EQ(r.nextNumber(), 101.0);
}

TEST(ItemReader, QuotesBlanksAndJunkAfterQuotes) {
    ItemReader r("  \"x y\"junk ,  7  ,abc\r\n\"q\"");
    EXPECT_EQ(r.next(), "x y");
    EXPECT_EQ(r.next(), "7");
    EXPECT_EQ(r.next(), "abc");
    EXPECT_EQ(r.next(), "q");
    EXPECT_EQ(r.next(), std::nullopt);
    EXPECT_EQ(parseNumber("abc"), std::nullopt);
    EXPECT_EQ(parseNumber(" 1.5E+02 "), 150.0);
    EXPECT_EQ(parseNumber(""), 0.0);
}

TEST(RawLines, SplitOnAnyLineEnd) {
    auto lines = splitLines("a\r\nb\nc\r\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "a");
    EXPECT_EQ(lines[2], "c");
    EXPECT_TRUE(splitLines("").empty());
    TempDir dir;
    EXPECT_TRUE(readRawLines(dir / "none.txt").empty());
    EXPECT_FALSE(fileExists(dir / "none.txt"));
}

TEST(Keys, DigitsAndSafeNames) {
    EXPECT_TRUE(isRaceKey("202309020101"));
    EXPECT_FALSE(isRaceKey("20230902010"));
    EXPECT_FALSE(isRaceKey("2023090201a1"));
    EXPECT_TRUE(isHorseId("2021100446"));
    EXPECT_FALSE(isHorseId("../../etc/x"));
    EXPECT_EQ(raceKeyOfRaceId("2023090201020701"), "202309020101");
    EXPECT_EQ(safeFileNamePart("a/b\\c:..*"), "a_b_c_.._");
    EXPECT_EQ(safeFileNamePart(".."), "_");
}

TEST(Settings, DefaultsAndRoundTrip) {
    TempDir dir;
    Settings s = Settings::load(dir.path());
    EXPECT_EQ(s.sidWeeklyRaces, "SA730912/SD159283/TORQAVE/ver.2020.7.21");
    EXPECT_EQ(s.sidWeeklyTrifecta, "UNKNOWN");
    EXPECT_FALSE(fileExists(Settings::fileIn(dir.path())));
    s.jvStoreFolder = "/data/jv";
    s.raw[{"Later", "Key"}] = "kept";
    ASSERT_TRUE(s.save(dir.path()));
    Settings back = Settings::load(dir.path());
    EXPECT_EQ(back.jvStoreFolder, "/data/jv");
    EXPECT_EQ(back.storeFolder(dir.path()), fs::path("/data/jv"));
    EXPECT_EQ((back.raw[{"Later", "Key"}]), "kept");
    EXPECT_EQ(back.sidFlashOdds, s.sidFlashOdds);
}

// A settings.ini that is there but cannot be read gives no settings, not the defaults;
// a missing one gives the defaults.
TEST(Settings, AFileThatCannotBeReadGivesNoSettings) {
    TempDir dir;
    fs::create_directory(Settings::fileIn(dir.path()));  // as root, permissions do not stop a read
    EXPECT_THROW(Settings::load(dir.path()), SettingsReadError);
    RecordingStageHost host;
    EXPECT_FALSE(loadSettingsOrSay(dir.path(), host));
    EXPECT_EQ(host.messages(), std::vector<std::string>{settingsUnreadableText()});
    EXPECT_EQ(settingsUnreadableText().rfind("settings.ini を読めません。", 0), 0u);

    fs::remove(Settings::fileIn(dir.path()));
    RecordingStageHost quiet;
    const std::optional<Settings> defaults = loadSettingsOrSay(dir.path(), quiet);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->jvStoreFolder, "JVSTORE");
    EXPECT_TRUE(quiet.messages().empty());
}

// A value with a line break could not be read back from a file of one key a line: the
// save refuses it and leaves the file as it was.
TEST(Settings, AValueWithALineBreakIsNotSaved) {
    TempDir dir;
    Settings s;
    ASSERT_TRUE(s.save(dir.path()));
    const std::string saved = test::readBytes(Settings::fileIn(dir.path()));
    for (const char* value : {"a\nb", "a\rb", "a\r\n"}) {
        EXPECT_FALSE(Settings::storable(value));
        Settings t;
        t.PageTitle = value;
        EXPECT_FALSE(t.save(dir.path()));
        Settings u;
        u.raw[{"Later", "Key"}] = value;
        EXPECT_FALSE(u.save(dir.path()));
        EXPECT_EQ(test::readBytes(Settings::fileIn(dir.path())), saved);
    }
    EXPECT_TRUE(Settings::storable("a=b/c \"d\""));
}

TEST(Settings, SiteTextsKeepTheirBlanksAndQuotes) {
    TempDir dir;
    Settings s;
    EXPECT_EQ(s.SiteRightsLine, "            <br />Copyright (C) TORQAVE All Rights Reserved.</p>");
    EXPECT_EQ(s.MenuVenues, "nakayama,hanshin,chukyo");
    EXPECT_EQ(s.PageTitle, "無料競馬予想");
    s.SiteName = "\"quoted\"";
    s.AnalyticsSnippet = "<script>\\n</script> ";
    ASSERT_TRUE(s.save(dir.path()));
    const std::string ini = test::readBytes(Settings::fileIn(dir.path()));
    EXPECT_NE(ini.find("[Site]\r\n"), std::string::npos);
    EXPECT_NE(ini.find("SiteRightsLine=\"            <br />"), std::string::npos);
    const Settings back = Settings::load(dir.path());
    EXPECT_EQ(back.SiteRightsLine, s.SiteRightsLine);
    EXPECT_EQ(back.SiteName, s.SiteName);
    EXPECT_EQ(back.AnalyticsSnippet, s.AnalyticsSnippet);
    EXPECT_EQ(back.PageDescription, s.PageDescription);
    EXPECT_EQ(back.SiteBaseAddress, "https://torqave.example.jp");
}

} // namespace
} // namespace tq
