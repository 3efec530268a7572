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
    const std::vector<Case> cases = {
        {{TORQAVE_STAGE_EXE, "--help"}, {}, 0, "usage: torqave-stage"},
        {{TORQAVE_BENCH_EXE, "--repeat", "0"}, {}, 2, "usage: torqave-bench"},
    };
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
