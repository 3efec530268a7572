#pragma once
// `torqave-stage show pastresults [KEY]`: the past-results window without a display.
#include <cstdio>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/stage_host.h"

namespace tq {

// Runs the window's load between the button's start and end texts (status texts to
// `host`), under the folder's lock, and prints List1 as a one-column grid; with a
// DayCourseKey it then shows that key's entry as a click would and prints the day
// view's controls in order (texts as one-cell grids). Returns ShowNoSuchItem when no
// entry has the key, found by the load's scan before it writes anything; ShowFailed
// when the folder is busy, or when a file could not be written or read (named under
// the end text; the rest is shown).
int showPastResults(const fs::path& appDir, StageHost& host, const std::vector<std::string>& args, std::FILE* out);

} // namespace tq
