// The programs' start, run as a user starts them.
#include <elf.h>
#include <link.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::TempDir;

#ifdef TORQAVE_EXE
const std::string kNoDisplayLine =
    "torqave: 窓を開ける画面がありません。デスクトップのセッションで起動するか、窓なしで "
    "torqave-stage --app DIR STAGE（段階の実行）と torqave-stage --app DIR show WINDOW（窓の中身）を使ってください。\n";
#endif

// The dynamic loader that started this test, as named in its executable.
std::string dynamicLoader() {
    std::string path;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_INTERP) {
                    *static_cast<std::string*>(out) =
                        reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
                    return 1;
                }
            return 0;
        },
        &path);
    return path;
}

// Without a display it can use, the program says so in one line and exits 1: Qt is not
// left to abort it. With a display it cannot reach, Qt's own warnings may come first.
TEST(Mains, TheProgramWithoutADisplayItCanUseSaysSoAndExitsOne) {
#ifndef TORQAVE_EXE
    GTEST_SKIP() << "built without the windows";
#else
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        std::vector<std::string> args;
        bool lineAlone;
    };
    const std::vector<std::string> noDisplay = {"-DISPLAY", "-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM"};
    const Case cases[] = {
        {"no display", noDisplay, {}, true},
        {"no display, the check alone", noDisplay, {"--check-display"}, true},
        {"empty names", {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, {"--check-display"}, true},
        {"an X display that is not there", {"DISPLAY=:5917", "-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM"}, {"--check-display"}, false},
        {"a Wayland display alone", {"-DISPLAY", "WAYLAND_DISPLAY=torqave-none", "-QT_QPA_PLATFORM"}, {"--check-display"}, false},
    };
    TempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {TORQAVE_EXE};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const test::ProgramRun run = test::runProgram(args, tmp.path() / "stderr.txt", c.environment);
        EXPECT_EQ(run.exitCode, 1);
        if (c.lineAlone)
            EXPECT_EQ(run.err, kNoDisplayLine);
        else
            EXPECT_TRUE(run.err.ends_with(kNoDisplayLine)) << run.err;
    }
    // A platform chosen passes the check.
    const test::ProgramRun offscreen = test::runProgram({TORQAVE_EXE, "--check-display"}, tmp.path() / "stderr.txt",
                                                        {"-DISPLAY", "-WAYLAND_DISPLAY", "QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(offscreen.exitCode, 0) << offscreen.err;
#endif
}

// Each program starts as itself, without starting itself again: started through the
// dynamic loader, as valgrind and other tools start a program, it runs as it does when
// started directly (a program that started /proc/self/exe again would start the loader
// without the program).
TEST(Mains, EachProgramRunsAsItselfWhenStartedThroughTheDynamicLoader) {
    const std::string loader = dynamicLoader();
    ASSERT_FALSE(loader.empty());
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> environment;
        int exitCode;
        std::string inErr;
    };
    std::vector<Case> cases = {
        {{TORQAVE_STAGE_EXE, "--help"}, {}, 0, "usage: torqave-stage"},
        {{TORQAVE_BENCH_EXE, "--repeat", "0"}, {}, 2, "usage: torqave-bench"},
    };
#ifdef TORQAVE_EXE
    cases.push_back({{TORQAVE_EXE}, {"-DISPLAY", "-WAYLAND_DISPLAY", "-QT_QPA_PLATFORM"}, 1, kNoDisplayLine});
#endif
    TempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        for (bool throughLoader : {false, true}) {
            std::vector<std::string> args = c.args;
            if (throughLoader) args.insert(args.begin(), loader);
            const test::ProgramRun run = test::runProgram(args, tmp.path() / "stderr.txt", c.environment);
            EXPECT_EQ(run.exitCode, c.exitCode) << throughLoader << run.out << run.err;
            EXPECT_NE(run.err.find(c.inErr), std::string::npos) << throughLoader << run.err;
        }
    }
}

} // namespace
} // namespace tq
