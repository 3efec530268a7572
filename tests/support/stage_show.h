#pragma once
// Runs torqave-stage --app DIR STAGE or show ..., as a script would, for the engine tests
// (torqave_tests defines TORQAVE_STAGE_EXE).
#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "common/files.h"

namespace tq::test {

struct ShowRun {
    int exitCode = -1;  // -1: it did not start or did not exit
    std::string out;
    std::string err;
};

// `args` after the folder (a stage, or "show" and a window), as the shell reads them;
// standard error goes through a file in the application folder.
inline ShowRun runStage(const fs::path& app, const std::string& args) {
    const fs::path errFile = appFile(app, "stderr.txt");
    const std::string cmd = std::string("'") + TORQAVE_STAGE_EXE + "' --app '" + app.string() + "' " + args + " 2>'" +
                            errFile.string() + "'";
    ShowRun r;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readFile(errFile).value_or("");
    return r;
}

// `args` after "show".
inline ShowRun runShow(const fs::path& app, const std::string& args) { return runStage(app, "show " + args); }

} // namespace tq::test
