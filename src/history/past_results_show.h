#pragma once
// `torqave-stage show pastresults [KEY]`: the past-results window without a display.
#include <cstdio>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/stage_host.h"

namespace tq {

// Runs the window's load between the button's start and end texts (status texts to
// `host`) and prints List1 as a one-column grid; with a DayCourseKey it then
// shows that key's entry as a click would and prints the day view's controls in order
// (texts as one-cell grids). Returns 1 when no entry has the key.
int showPastResults(const fs::path& appDir, StageHost& host, const std::vector<std::string>& args, std::FILE* out);

} // namespace tq
