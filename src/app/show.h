#pragma once
// `torqave-stage --app DIR show <window> [args]`: builds a window's grids, charts and
// texts as the window would and prints them (formatGridModel), so that every window can
// be checked without a display. Each window adds one entry to allShows().
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/stages.h"
#include "common/folder_lock.h"
#include "common/grid_model.h"

namespace tq {

struct ShowEntry {
    std::string name;
    std::string arguments;    // as --help shows them, e.g. "K [K ...]"
    std::string description;
    // Prints the window's models to `out`; status texts of any stage it runs go to the
    // context's host (standard error from torqave-stage).
    std::function<int(StageContext& ctx, const std::vector<std::string>& args, std::FILE* out)> run;
    // Whether it runs on the context's settings: with settings.ini unreadable such a
    // window is not shown (torqave-stage names the file and exits 1).
    bool readsSettings = false;
};

const std::vector<ShowEntry>& allShows();
const ShowEntry* findShow(const std::string& name);

// The line torqave-stage prints on standard error when a show refuses its arguments:
// "usage: torqave-stage --app DIR show <name> <arguments>".
std::string showUsageLine(const ShowEntry& show);

} // namespace tq
