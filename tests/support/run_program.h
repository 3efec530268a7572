#pragma once
// Runs a built program as a shell would, with its arguments and environment, for the
// tests of the command lines.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/files.h"

namespace tq::test {

struct ProgramRun {
    int exitCode = -1;  // 128 + the signal's number when a signal ended it; -1: not started
    std::string out;
    std::string err;
};

inline std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs `args` (the program first) with the environment changed by `environment`:
// "NAME=VALUE" sets a variable, "-NAME" removes it. Standard error goes through the
// file `errFile`.
inline ProgramRun runProgram(const std::vector<std::string>& args, const fs::path& errFile,
                             const std::vector<std::string>& environment = {}) {
    std::string cmd = "env";  // env takes the removals first
    for (const std::string& e : environment)
        if (e.starts_with("-")) cmd += " -u " + shellQuoted(e.substr(1));
    for (const std::string& e : environment)
        if (!e.starts_with("-")) cmd += " " + shellQuoted(e);
    for (const std::string& a : args) cmd += " " + shellQuoted(a);
    cmd += " 2>" + shellQuoted(errFile.string());
    ProgramRun r;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.exitCode = 128 + WTERMSIG(status);
    r.err = readFile(errFile).value_or("");
    return r;
}

} // namespace tq::test
