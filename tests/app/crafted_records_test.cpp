// Journals and marks are outside input: the package folder comes from a download, and a
// user or another program may put any file in the application folder. A journal that is
// not exactly one the program could have written there, or a mark, a sweep note or a lock
// file that is not a plain file, is left as it is: the step refuses naming it, nothing in
// the folder or outside it is created, read, changed or deleted on its word, and no step
// hangs on it or runs out of memory (each runs under a time limit and, but in the
// sanitizer build, a memory limit). A journal of the program's is used: its set goes
// back as it was before the set.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/app_files.h"
#include "common/files.h"
#include "support/run_program.h"
#include "support/test_support.h"

namespace tq {
namespace {

// Everything under `folder` by relative name, never followed through a link nor read
// where it is not a plain file.
std::map<std::string, std::string> everything(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        const fs::file_status st = e.symlink_status();
        if (fs::is_symlink(st)) out[name] = "(link to " + fs::read_symlink(e.path()).string() + ")";
        else if (fs::is_regular_file(st)) out[name] = test::readBytes(e.path());
        else if (fs::is_directory(st)) out[name] = "(folder)";
        else out[name] = "(other)";
    }
    return out;
}

// A set's journal as the program writes it, relative to its folder: the set's journals,
// then target, kept and temporary name of each file ("" where nothing was kept).
struct Journal {
    std::vector<std::string> journals;
    std::vector<std::array<std::string, 3>> files;
    bool whole = true;

    std::string bytes() const {
        std::string text = std::string("torqave set journal") + '\0' + std::to_string(journals.size()) + '\0';
        for (const std::string& j : journals) text += j + '\0';
        for (const auto& f : files)
            for (const std::string& name : f) text += name + '\0';
        if (whole) text += std::string("end") + '\0';
        return text;
    }
};

constexpr const char* kJournal = "set.7-9.set~";

// The two files of a set in each folder that holds sets: the first replaced (its last
// content kept), the second new.
std::array<std::string, 2> setFilesOf(std::string_view folder) {
    if (folder.empty()) return {"RATHISWEEKN.dat", "SETHISWEEKN.dat"};
    if (folder == kRaceFolder) return {"202511010101.dat", "202511010102.dat"};
    return {"KYOSOBATHISWEEK.dat", "HAHAUMATHISWEEK.dat"};
}

// A journal of the program's, in `folder`, for its two files, from the process 7: the
// files under `prefix` (names relative to the journal's folder).
Journal programJournal(std::string_view folder, const std::string& prefix = "") {
    const auto [first, second] = setFilesOf(folder);
    return {{kJournal},
            {{prefix + first, prefix + first + ".7-1.tmp~", prefix + first + ".7-2.tmp~"},
             {prefix + second, "", prefix + second + ".7-3.tmp~"}}};
}

// A week's folder as a set killed after both its renames left it: in the set's folder,
// the first file new with its last content kept, the second new; then the journal.
struct Week {
    test::TempDir root;
    const fs::path app = root / "app", outside = root / "outside";

    explicit Week(std::string_view folder = "") {
        test::writeBytes(app / "settings.ini", "[Engine]\n");
        fs::create_directories(app / "TEKICHU");
        test::writeBytes(outside / "victim.txt", "not the program's");
        test::writeBytes(outside / "RATHISWEEKN.dat", "not the program's either");
        cutSet(folder);
    }
    fs::path in(std::string_view folder) const { return appFile(app, folder); }
    void cutSet(std::string_view folder, const std::string& tag = "") const {
        const auto [first, second] = setFilesOf(folder);
        test::writeBytes(in(folder) / first, "new " + first + tag);
        test::writeBytes(in(folder) / (first + ".7-1.tmp~"), "old " + first + tag);
        test::writeBytes(in(folder) / second, "new " + second + tag);
    }
    void journal(std::string_view folder, const Journal& j, const std::string& name = kJournal) const {
        test::writeBytes(in(folder) / name, j.bytes());
    }
    // A step that takes the folder's lock, as a user runs it, within limits.
    test::ProgramRun step() const {
#if defined(__SANITIZE_ADDRESS__)
        const std::string limit;  // the sanitizers' runtime reserves more address space than any limit
#else
        const std::string limit = "ulimit -v 2000000; ";
#endif
        return test::runProgram({"/bin/sh", "-c", limit + "exec timeout 30 \"$0\" --app \"$1\" show hitlist",
                                 TORQAVE_STAGE_EXE, app.string()},
                                root / "stderr.txt");
    }
};

// The text that names a journal or a mark that is not the program's.
std::string foreignJournalText(const fs::path& app, const std::string& name) {
    return appPathText(app) + " の " + name + " は、このプログラムが書いた中断された処理の記録ではありません。";
}
std::string foreignMarkText(const fs::path& app, const std::string& name) {
    return appPathText(app) + " の " + name + " は、このプログラムが置いた処理中の印ではありません。";
}

// A journal of the program's in each folder that holds sets is used: the set goes back.
TEST(ProgramJournal, PutsItsSetBackInEachFolder) {
    for (std::string_view folder : kSetFolders) {
        SCOPED_TRACE(std::string(folder));
        Week week(folder);
        week.journal(folder, programJournal(folder));
        const auto [first, second] = setFilesOf(folder);
        const test::ProgramRun r = week.step();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(test::readBytes(week.in(folder) / first), "old " + first);
        EXPECT_FALSE(fs::exists(week.in(folder) / second));
        EXPECT_FALSE(fs::exists(week.in(folder) / kJournal));
        EXPECT_FALSE(fs::exists(week.in(folder) / (first + ".7-1.tmp~")));
    }
}

// Each row changes the journal of the program's in one way, in each folder where it
// applies ("up" is the way from the folder to the application folder).
struct Crafted {
    const char* what;
    std::function<void(const Week&, std::string_view folder, const std::string& up)> lay;
    std::vector<std::string_view> in = {kSetFolders.begin(), kSetFolders.end()};
};

void PrintTo(const Crafted& c, std::ostream* os) { *os << c.what; }

void journalWith(const Week& week, std::string_view folder, const std::function<void(Journal&)>& change) {
    Journal j = programJournal(folder);
    change(j);
    week.journal(folder, j);
}

const Crafted kCraftedJournals[] = {
    {"a target outside every set folder, with a set file's name",
     [](const Week& w, std::string_view f, const std::string& up) {
         journalWith(w, f, [&](Journal& j) {
             j.files[0] = {up + "../outside/RATHISWEEKN.dat", up + "../outside/RATHISWEEKN.dat.7-1.tmp~",
                           up + "../outside/RATHISWEEKN.dat.7-2.tmp~"};
         });
     }},
    {"an absolute target",
     [](const Week& w, std::string_view f, const std::string&) {
         journalWith(w, f, [&](Journal& j) {
             const std::string target = (w.in(f) / setFilesOf(f)[0]).string();
             j.files[0] = {target, target + ".7-1.tmp~", target + ".7-2.tmp~"};
         });
     }},
    {"a target the program never puts in a set",
     [](const Week& w, std::string_view f, const std::string& up) {
         journalWith(w, f, [&](Journal& j) {
             j.files[0] = {up + "settings.ini", up + "settings.ini.7-1.tmp~", up + "settings.ini.7-2.tmp~"};
         });
     }},
    {"a kept name outside the folder",
     [](const Week& w, std::string_view f, const std::string& up) {
         journalWith(w, f, [&](Journal& j) { j.files[0][1] = up + "../outside/victim.txt"; });
     }},
    {"a kept name not of the program's form",
     [](const Week& w, std::string_view f, const std::string&) {
         journalWith(w, f, [&](Journal& j) { j.files[0][1] = setFilesOf(f)[0] + ".bak"; });
     }},
    {"a temporary name of another target",
     [](const Week& w, std::string_view f, const std::string&) {
         journalWith(w, f, [&](Journal& j) { j.files[0][2] = setFilesOf(f)[1] + ".7-2.tmp~"; });
     }},
    {"temporary names of another process",
     [](const Week& w, std::string_view f, const std::string&) {
         journalWith(w, f, [&](Journal& j) { j.files[1][2] = setFilesOf(f)[1] + ".8-3.tmp~"; });
     }},
    {"a journal that does not list itself",
     [](const Week& w, std::string_view f, const std::string&) {
         journalWith(w, f, [&](Journal& j) { j.journals = {"set.7-8.set~"}; });
     }},
    {"one target twice, with its kept copy and without",
     [](const Week& w, std::string_view f, const std::string&) {
         journalWith(w, f, [&](Journal& j) {
             const std::string first = setFilesOf(f)[0];
             j.files[1] = {first, "", first + ".7-3.tmp~"};
         });
     }},
    {"a set of one file, which goes in by one rename",
     [](const Week& w, std::string_view f, const std::string&) {
         journalWith(w, f, [&](Journal& j) { j.files.pop_back(); });
     }},
    {"a file in a folder where the set has no journal",
     [](const Week& w, std::string_view f, const std::string&) {
         journalWith(w, f, [&](Journal& j) {
             const std::string other = f.empty() ? "RACE/202511010103.dat" : "../RATHISWEEKN.dat";
             j.files[1] = {other, "", other + ".7-3.tmp~"};
         });
     },
     {"", kRaceFolder}},
    {"without its end",
     [](const Week& w, std::string_view f, const std::string&) { journalWith(w, f, [](Journal& j) { j.whole = false; }); }},
    {"larger than any journal of the program's",
     [](const Week& w, std::string_view f, const std::string&) {
         journalWith(w, f, [](Journal&) {});
         fs::resize_file(w.in(f) / kJournal, std::uintmax_t(9) << 20);  // sparse: no disk taken
     }},
    {"a kept copy that is a link to a file outside",
     [](const Week& w, std::string_view f, const std::string&) {
         journalWith(w, f, [](Journal&) {});
         const fs::path kept = w.in(f) / (setFilesOf(f)[0] + ".7-1.tmp~");
         fs::remove(kept);
         fs::create_symlink(w.outside / "victim.txt", kept);
     }},
    {"a pipe", [](const Week& w, std::string_view f,
                  const std::string&) { ASSERT_EQ(::mkfifo((w.in(f) / kJournal).c_str(), 0644), 0); }},
    {"a link to /dev/zero",
     [](const Week& w, std::string_view f, const std::string&) { fs::create_symlink("/dev/zero", w.in(f) / kJournal); }},
    {"a link to a journal of the program's outside",
     [](const Week& w, std::string_view f, const std::string&) {
         test::writeBytes(w.outside / kJournal, programJournal(f).bytes());
         fs::create_symlink(w.outside / kJournal, w.in(f) / kJournal);
     }},
    // The package folder's sets never span another folder, nor do the week's sets span it.
    {"a package journal naming a sorted file of the week",
     [](const Week& w, std::string_view f, const std::string&) {
         journalWith(w, f, [](Journal& j) {
             j.files[0] = {"../RATHISWEEKNNEW.dat", "../RATHISWEEKNNEW.dat.7-1.tmp~", "../RATHISWEEKNNEW.dat.7-2.tmp~"};
         });
     },
     {package::kFolder}},
    {"a package journal naming a race file",
     [](const Week& w, std::string_view f, const std::string&) {
         journalWith(w, f, [](Journal& j) {
             j.files[1] = {"../RACE/202511010101.dat", "", "../RACE/202511010101.dat.7-3.tmp~"};
         });
     },
     {package::kFolder}},
    {"a package journal naming a file of the week through the race folder",
     [](const Week& w, std::string_view f, const std::string&) {
         journalWith(w, f, [](Journal& j) {
             j.files[1] = {"../RACE/../SETHISWEEKN.dat", "", "../RACE/../SETHISWEEKN.dat.7-3.tmp~"};
         });
     },
     {package::kFolder}},
    {"a journal of the week naming a package file, with a journal there",
     [](const Week& w, std::string_view f, const std::string& up) {
         journalWith(w, f, [&](Journal& j) {
             const std::string extract = up + "OPTION1N/HAHAUMATHISWEEK.dat";
             j.files[1] = {extract, "", extract + ".7-3.tmp~"};
             j.journals.push_back(up + "OPTION1N/set.7-5.set~");
         });
     },
     {"", kRaceFolder}},
};

class CraftedJournal : public ::testing::TestWithParam<Crafted> {};

TEST_P(CraftedJournal, IsLeftAloneAndNamedInEachFolder) {
    for (std::string_view folder : kSetFolders) {
        const std::vector<std::string_view>& in = GetParam().in;
        if (std::find(in.begin(), in.end(), folder) == in.end()) continue;
        SCOPED_TRACE(folder.empty() ? std::string("the application folder") : std::string(folder));
        Week week(folder);
        GetParam().lay(week, folder, folder.empty() ? "" : "../");
        const auto appBefore = everything(week.app), outsideBefore = everything(week.outside);

        const test::ProgramRun r = week.step();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        const std::string named = folder.empty() ? kJournal : std::string(folder) + "\\" + kJournal;
        EXPECT_NE(r.err.find(foreignJournalText(week.app, named)), std::string::npos) << r.err;
        EXPECT_EQ(everything(week.app), appBefore);
        EXPECT_EQ(everything(week.outside), outsideBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CraftedJournal, ::testing::ValuesIn(kCraftedJournals),
                         [](const ::testing::TestParamInfo<Crafted>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// A journal in a folder the stages write that never holds a set is not the program's, however
// it reads: every step refuses naming it, and nothing is swept from its folder meanwhile.
TEST(CraftedJournal, InAFolderThatNeverHoldsASetIsNamed) {
    for (std::string_view folder : kWorkingFolders) {
        if (std::find(kSetFolders.begin(), kSetFolders.end(), folder) != kSetFolders.end()) continue;
        SCOPED_TRACE(std::string(folder));
        Week week;
        fs::remove(week.app / "RATHISWEEKN.dat.7-1.tmp~");  // no set stands cut
        test::writeBytes(week.app / "download.running~", "");  // a stopped stage: the next step sweeps
        test::writeBytes(week.in(folder) / "202511010101.dat.7-4.tmp~", "left by a kill");
        test::writeBytes(week.in(folder) / kJournal, programJournal("").bytes());
        const auto appBefore = everything(week.app);

        const test::ProgramRun r = week.step();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(foreignJournalText(week.app, std::string(folder) + "\\" + kJournal)), std::string::npos)
            << r.err;
        EXPECT_EQ(everything(week.app), appBefore);
    }
}

// A journal that lists the journal of another set as its own, in its folder or in the
// other folder its set spans: it is left as it is and named, and the other set goes back
// by its own journal alone.
TEST(CraftedJournalOfAnotherSet, LeavesTheOtherSetToItsOwnJournal) {
    struct Case {
        const char* what;
        std::string_view folder, otherFolder;
    };
    const Case cases[] = {
        {"in its folder", package::kFolder, package::kFolder},
        {"in the other folder of its set", "", kRaceFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Week week(c.otherFolder);
        if (c.folder != c.otherFolder) week.cutSet(c.folder);
        // The other set's journal, of the program's.
        Journal other = programJournal(c.otherFolder);
        other.journals = {"set.7-8.set~"};
        week.journal(c.otherFolder, other, "set.7-8.set~");
        // The crafted one lists it, and names a file of its folder to look like one.
        Journal crafted = programJournal(c.folder);
        const std::string otherName =
            c.folder == c.otherFolder ? "set.7-8.set~" : std::string(c.otherFolder) + "/set.7-8.set~";
        crafted.journals = {kJournal, otherName};
        if (c.folder != c.otherFolder) {
            const std::string race = std::string(c.otherFolder) + "/202511010103.dat";
            crafted.files.push_back({race, "", race + ".7-4.tmp~"});
        }
        week.journal(c.folder, crafted);
        const auto craftedFolderBefore = everything(week.in(c.folder));

        const test::ProgramRun r = week.step();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        const std::string named = c.folder.empty() ? kJournal : std::string(c.folder) + "\\" + kJournal;
        EXPECT_NE(r.err.find(foreignJournalText(week.app, named)), std::string::npos) << r.err;
        const auto [first, second] = setFilesOf(c.otherFolder);
        EXPECT_EQ(test::readBytes(week.in(c.otherFolder) / first), "old " + first);
        EXPECT_FALSE(fs::exists(week.in(c.otherFolder) / second));
        EXPECT_FALSE(fs::exists(week.in(c.otherFolder) / "set.7-8.set~"));
        // Only the other set went back: the crafted journal's folder is as it was.
        auto ownFiles = [&](std::map<std::string, std::string> files) {
            std::erase_if(files, [&](const auto& f) { return f.first.starts_with(std::string(c.otherFolder)); });
            return files;
        };
        if (c.folder != c.otherFolder) EXPECT_EQ(ownFiles(everything(week.in(c.folder))), ownFiles(craftedFolderBefore));
        else EXPECT_TRUE(fs::exists(week.in(c.folder) / kJournal));
    }
}

// A mark, the sweep note or the lock file that is not a plain file: the step refuses
// naming it, and nothing is made, read or changed through it. So does a step whose own
// mark cannot be laid.
TEST(CraftedMark, StopsEveryStepNamedAndIsNeverFollowed) {
    struct Case {
        const char* what;
        std::string name;
        std::function<void(const fs::path& at, const fs::path& outside)> lay;
        // The refusal, when it is not the text that names `name` as no mark of the program's.
        std::function<std::string(const fs::path& app)> refusal = {};
        bool folderUnchangeable = false;  // the application folder made immutable after the lay
    };
    const Case cases[] = {
        {"a mark that is a link to a path outside", "download.running~",
         [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "made", at); }},
        {"a mark that is a link to a file outside", "structure.running~",
         [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "victim.txt", at); }},
        // The step's own mark, which it cannot lay.
        {"a folder in the step's mark's place", "hitlist.running~",
         [](const fs::path& at, const fs::path&) { test::writeBytes(at / "in the way", "x"); }},
        {"a mark that is a pipe", "predict.running~",
         [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
        {"the sweep note as a link to a path outside", "temporaries.sweep~",
         [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "made", at); }},
        {"the lock file as a link to a path outside", "torqave.lock",
         [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "made", at); }},
        {"the lock file as a pipe", "torqave.lock",
         [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
        // A lock file left by a holder that could not remove it, in a folder where no mark
        // can be made.
        {"the step's mark where the folder cannot be written", "torqave.lock",
         [](const fs::path& at, const fs::path&) { test::writeBytes(at, ""); },
         [](const fs::path& app) { return appPathText(app) + " に hitlist.running~ を作れません。"; }, true},
    };
    std::vector<std::string> notTried;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Week week;
        fs::remove(week.app / "RATHISWEEKN.dat.7-1.tmp~");  // no set stands cut
        c.lay(week.app / c.name, week.outside);
        std::optional<test::Immutable> unchangeable;
        if (c.folderUnchangeable && !unchangeable.emplace(week.app).made()) {
            notTried.push_back(c.what);
            continue;
        }
        const auto appBefore = everything(week.app), outsideBefore = everything(week.outside);

        const test::ProgramRun r = week.step();
        EXPECT_EQ(r.exitCode, 1) << r.err;
        const std::string text = c.refusal ? c.refusal(week.app) : foreignMarkText(week.app, c.name);
        EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
        EXPECT_EQ(everything(week.app), appBefore);
        EXPECT_EQ(everything(week.outside), outsideBefore);
    }
    if (!notTried.empty()) GTEST_SKIP() << "nothing can be made immutable here: \"" << notTried.front() << "\" not tried";
}

} // namespace
} // namespace tq
