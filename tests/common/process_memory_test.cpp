#include "common/process_memory.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

std::optional<std::string> variable(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void setVariable(const char* name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

// The program restarted for large pages hands on the environment it was first started
// with: what it starts (a browser, another program) must not inherit the setting.
TEST(ProcessMemory, TheRestartedProgramGetsItsOriginalEnvironmentBack) {
    struct Case {
        const char* before;                    // as the first start left it
        const char* tunablesNow;               // as the restart was given
        std::optional<std::string> expected;  // GLIBC_TUNABLES afterwards
    } cases[] = {
        {"-", "glibc.malloc.hugetlb=1", std::nullopt},
        {"=", "glibc.malloc.hugetlb=1", std::string()},
        {"=glibc.malloc.check=0", "glibc.malloc.check=0:glibc.malloc.hugetlb=1", std::string("glibc.malloc.check=0")},
    };
    const auto savedTunables = variable("GLIBC_TUNABLES");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        ::setenv("TORQAVE_TUNABLES_BEFORE", c.before, 1);
        ::setenv("GLIBC_TUNABLES", c.tunablesNow, 1);
        tq::useLargePagesForTheHeap(nullptr);
        EXPECT_EQ(variable("GLIBC_TUNABLES"), c.expected);
        EXPECT_EQ(variable("TORQAVE_TUNABLES_BEFORE"), std::nullopt);
    }
    setVariable("GLIBC_TUNABLES", savedTunables);
}

// Without a program to start again nothing changes.
TEST(ProcessMemory, WithoutArgumentsTheProgramGoesOnAsStarted) {
    const auto savedTunables = variable("GLIBC_TUNABLES");
    ::unsetenv("TORQAVE_TUNABLES_BEFORE");
    ::setenv("GLIBC_TUNABLES", "glibc.malloc.check=0", 1);
    tq::useLargePagesForTheHeap(nullptr);
    EXPECT_EQ(variable("GLIBC_TUNABLES"), std::optional<std::string>("glibc.malloc.check=0"));
    EXPECT_EQ(variable("TORQAVE_TUNABLES_BEFORE"), std::nullopt);
    setVariable("GLIBC_TUNABLES", savedTunables);
}

} // namespace
