#pragma once
// `torqave-stage show hitlist`: the big-payout hit list without a display.
#include <cstdio>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/stage_host.h"

namespace tq {

// Runs the window's load between the button's start and end texts (status texts to
// `host`; it writes TEKICHU\ATARILIST.txt as opening the window does, under the
// folder's lock) and prints tekichuFG, all its rows, then Label1 as a one-cell grid.
// Returns ShowFailed when the folder is busy, or when a file could not be written or
// read (the report under the end text names them).
int showHitList(const fs::path& appDir, StageHost& host, const std::vector<std::string>& args, std::FILE* out);

} // namespace tq
