#pragma once
// The demo week's factor-weights package: the files under OPTION1N in the
// package's own layouts.
#include <string>
#include <vector>

#include "demo/demo_world.h"

namespace tq::demo {

struct OutFile {
    std::string name;   // relative to the application folder, "\" between folders
    std::string bytes;
};

// Masters, dam-foal list, snapshots and the three surfaces' factor tables.
void addPackageFiles(const DemoWeek& week, std::vector<OutFile>& files);

} // namespace tq::demo
