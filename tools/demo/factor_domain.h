#pragma once
// Every code the 30 factor procedures can give a run of one surface, so that the
// demo package has a category for each of them.
#include <string>
#include <vector>

#include "demo/demo_world.h"

namespace tq::demo {

// The codes of factor item k (1..30) for runs on the surface's tracks (turf 10-22,
// dirt 23-29, hurdle 50-59), unpadded, each once, in the order the tables list them.
// All-blank codes are left out: a blank category would catch every run without codes.
// Item 12 also lists "240", which no run gets, so that the age charts find every month.
std::vector<std::string> factorCodeDomain(int item, Surface surface);

// The margin codes the demo week uses for a horse beaten by less than a tenth.
const std::vector<std::string>& closeMarginCodes();

} // namespace tq::demo
