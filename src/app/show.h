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

// Exit codes of a show. A show checks its arguments before it loads or writes
// anything; ShowFailed: the folder was busy, or a file could not be read or written.
enum ShowResult : int { ShowOk = 0, ShowNoSuchItem = 1, ShowFailed = 1, ShowBadArguments = 2 };

struct ShowEntry {
    std::string name;
    std::string arguments;    // as --help shows them, e.g. "K [K ...]"
    std::string description;
    // Prints the window's models to `out`; status texts of any stage it runs go to the
    // context's host (standard error from torqave-stage).
    std::function<int(StageContext& ctx, const std::vector<std::string>& args, std::FILE* out)> run;
};

const std::vector<ShowEntry>& allShows();
const ShowEntry* findShow(const std::string& name);

// The line torqave-stage prints on standard error when a show refuses its arguments:
// "usage: torqave-stage --app DIR show <name> <arguments>".
std::string showUsageLine(const ShowEntry& show);

// A show that runs a stage or writes a file holds the folder's lock while it does, as
// the stages do: when another stage holds it, the host shows the stages' text and
// nothing is returned (the show then ends with ShowFailed).
std::optional<FolderLock> lockFolderForShow(StageContext& ctx);

// Writes a model in its printed form.
void printGrid(std::FILE* out, const GridModel& grid);

} // namespace tq
