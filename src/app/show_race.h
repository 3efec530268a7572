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
// Returns ShowOk when the run (and the load) went well and every click was shown;
// ShowFailed when any part of the run or the load failed, or a click could not write a
// file (the clicks are still shown, and the host is told what failed); ShowNoSuchItem
// when the list that the run would make has no item K, ShowBadArguments for no K or a K
// of another form: in these two cases nothing is run, but for a week with no race to
// list, where the run is left to refuse and say which stage comes first.
int showRace(StageContext& ctx, const std::vector<std::string>& args, std::FILE* out);

} // namespace tq
