#pragma once
// Reading this week's id lists (KETTONUMTHISWEEKN.dat, HAHAHANNUMTHISWEEKN.dat): one
// quoted id a line.
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"

namespace tq {

// The ids of a list in file order; nullopt when the file does not exist or cannot be
// read.
std::optional<std::vector<std::string>> readIdList(const fs::path& file);

} // namespace tq
