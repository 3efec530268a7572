#pragma once
// `torqave-stage show race [--flash] K [K ...]`: the weekly run as stage "predict" runs
// it (its texts go to the context's host), with --flash then the load of the flash
// results window as stage "flash-results" runs it, then a click on List1 item K for each
// K in turn, each printed as "## List1 K" followed by the race view's models.
#include <cstdio>
#include <string>
#include <vector>

#include "app/stages.h"

namespace tq {

// K is a List1 position counted from 1 or a 12-digit RaceKey (the first item ending
// in it). The show holds the folder's lock (ShowFailed when another stage holds it).
// Returns ShowOk when every click was shown, ShowNoSuchItem when the list that the
// run would make has no item K, ShowBadArguments for no K or a K of another form; in
// these cases nothing is run. ShowFailed when the run or the load reported a failure, or
// a click could not write a file: such a click still prints its race and says so on the
// host (as the window's message box does).
int showRace(StageContext& ctx, const std::vector<std::string>& args, std::FILE* out);

} // namespace tq
