// The command line of torqave-demo, run as a user runs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::TempDir;

// A number out of range or an unknown size ends the generator with exit code 2 and its
// usage, before anything is laid out.
TEST(DemoMain, BadArgumentsExitTwoWithTheUsageAndLayOutNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {"--seed", "-1"},         {"--seed", "18446744073709551616"}, {"--seed", "99999999999999999999999"},
        {"--seed", ""},           {"--seed", "1x"},                   {"--seed", " 1"},
        {"--seed", "+1"},         {"--seed"},                         {"--size", "huge"},
        {"--size", ""},           {"--size", "week,large"},           {"--bogus"},
    };
    TempDir tmp;
    const fs::path out = tmp.path() / "week";
    for (const auto& c : cases) {
        std::vector<std::string> args = {TORQAVE_DEMO_EXE, "--out", out.string()};
        args.insert(args.end(), c.begin(), c.end());
        SCOPED_TRACE(c.front() + (c.size() > 1 ? " '" + c[1] + "'" : ""));
        const test::ProgramRun run = test::runProgram(args, tmp.path() / "stderr.txt");
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("usage: torqave-demo"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(DemoMain, TakesTheLargestSeed) {
    TempDir tmp;
    const fs::path out = tmp.path() / "week";
    const test::ProgramRun run = test::runProgram(
        {TORQAVE_DEMO_EXE, "--out", out.string(), "--size", "tiny", "--seed", "18446744073709551615"}, tmp.path() / "err");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("(tiny, seed 18446744073709551615)"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(out / "settings.ini"));
}

} // namespace
} // namespace tq
