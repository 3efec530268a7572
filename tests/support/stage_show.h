#pragma once
// Runs torqave-stage --app DIR STAGE or show ..., as a script would, for the engine tests
// (torqave_tests defines TORQAVE_STAGE_EXE).
#include <sstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "support/run_program.h"

namespace tq::test {

using ShowRun = ProgramRun;

// `args` after the folder (a stage, or "show" and a window), words apart as the shell
// splits them; standard error goes through a file in the application folder.
inline ShowRun runStage(const fs::path& app, const std::string& args) {
    std::vector<std::string> words = {TORQAVE_STAGE_EXE, "--app", app.string()};
    std::istringstream in(args);
    for (std::string word; in >> word;) words.push_back(word);
    return runProgram(words, appFile(app, "stderr.txt"));
}

// `args` after "show".
inline ShowRun runShow(const fs::path& app, const std::string& args) { return runStage(app, "show " + args); }

} // namespace tq::test
