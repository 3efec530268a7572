// The command lines of the benchmarks, run as a user runs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::TempDir;

struct Case {
    const char* program;
    const char* usage;
    std::vector<std::string> args;
};

// A number out of range, an unknown stage or size, or an argument without its value
// ends a benchmark with exit code 2 and its usage, before it lays out a week (it lays
// them out under TMPDIR).
TEST(BenchArguments, BadArgumentsExitTwoWithTheUsageAndLayOutNothing) {
    // Both paths come from build-time macros, so the test runs the benchmarks as built rather than
    // any copy on PATH.
    const char* bench = TORQAVE_BENCH_EXE;
    const char* factors = TORQAVE_FACTOR_BENCH_EXE;
    // Each case holds one bad argument and otherwise valid ones. The numbers sit just past a
    // range: 4294967296 is 2^32, 18446744073709551616 is 2^64 and 2147483648 is 2^31. The last
    // torqave-bench case gives --threads with no value after it.
    const Case cases[] = {
        {bench, "usage: torqave-bench", {"--threads", "-1"}},
        {bench, "usage: torqave-bench", {"--threads", "abc"}},
        {bench, "usage: torqave-bench", {"--threads", ""}},
        {bench, "usage: torqave-bench", {"--threads", "4294967296"}},
        {bench, "usage: torqave-bench", {"--stages", ""}},
        {bench, "usage: torqave-bench", {"--stages", ","}},
        {bench, "usage: torqave-bench", {"--stages", "bogus"}},
        {bench, "usage: torqave-bench", {"--stages", "prepare,bogus"}},
        {bench, "usage: torqave-bench", {"--seed", "-1"}},
        {bench, "usage: torqave-bench", {"--seed", "18446744073709551616"}},
        {bench, "usage: torqave-bench", {"--repeat", "0"}},
        {bench, "usage: torqave-bench", {"--repeat", "-1"}},
        {bench, "usage: torqave-bench", {"--repeat", "3x"}},
        {bench, "usage: torqave-bench", {"--repeat", "2147483648"}},
        {bench, "usage: torqave-bench", {"--size", ""}},
        {bench, "usage: torqave-bench", {"--size", "huge"}},
        {bench, "usage: torqave-bench", {"--size", "tiny,huge"}},
        {bench, "usage: torqave-bench", {"--app", "/nonexistent", "--size", "tiny"}},
        {bench, "usage: torqave-bench", {"--size", "tiny", "--threads"}},
        {bench, "usage: torqave-bench", {"--bogus", "1"}},
        {factors, "usage: factor-calculation-bench", {"--seed", "-1"}},
        {factors, "usage: factor-calculation-bench", {"--seed", "abc"}},
        {factors, "usage: factor-calculation-bench", {"--limit", "abc"}},
        {factors, "usage: factor-calculation-bench", {"--limit", "0"}},
        {factors, "usage: factor-calculation-bench", {"--limit", "-1"}},
        {factors, "usage: factor-calculation-bench", {"--limit", "inf"}},
        {factors, "usage: factor-calculation-bench", {"--limit", "1s"}},
        {factors, "usage: factor-calculation-bench", {"--bogus"}},
    };
    TempDir tmp;
    // This folder becomes TMPDIR for every run, so anything a benchmark lays out lands here and
    // the emptiness check below can see it.
    const fs::path scratch = tmp.path() / "tmp";
    fs::create_directories(scratch);
    for (const Case& c : cases) {
        // The program path goes first as argv[0], followed by the case's arguments.
        std::vector<std::string> args = {c.program};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string trace = fs::path(c.program).filename().string();
        // Each argument is quoted in the trace so that an empty argument shows up as '' when a
        // case fails.
        for (const std::string& a : c.args) trace += " '" + a + "'";
        SCOPED_TRACE(trace);
        // The child's stderr is captured through a file in the temporary folder, and the only
        // variable added to its environment is TMPDIR pointing at the scratch folder.
        const test::ProgramRun run = test::runProgram(args, tmp.path() / "stderr.txt", {"TMPDIR=" + scratch.string()});
        EXPECT_EQ(run.exitCode, 2);
        // The usage only has to appear somewhere in stderr, and the whole stderr is printed when
        // it is missing.
        EXPECT_NE(run.err.find(c.usage), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // The folder is checked after every case, so a benchmark that laid out a week before
        // rejecting its argument fails on that case.
        EXPECT_TRUE(fs::is_empty(scratch));
    }
}

// The edges of the ranges are taken: the largest seed, one thread, one round.
TEST(BenchArguments, TheEdgesOfTheRangesAreTaken) {
    TempDir tmp;
    const fs::path scratch = tmp.path() / "tmp";
    fs::create_directories(scratch);
    // 18446744073709551615 is 2^64−1. The run is limited to the tiny size and the prepare stage so
    // that it stays short while still covering a full run.
    const test::ProgramRun run = test::runProgram({TORQAVE_BENCH_EXE, "--size", "tiny", "--stages", "prepare", "--seed",
                                                   "18446744073709551615", "--threads", "1", "--repeat", "1"},
                                                  tmp.path() / "stderr.txt", {"TMPDIR=" + scratch.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\nweek: first run "), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_empty(scratch));  // the bench's folder is removed
}

} // namespace
} // namespace tq
