#pragma once
// The speed-index files of past days for the outside speed-index program (TGF):
// SOKUDO\RACEID.txt with the RaceId of every race found, and per race date
// SOKUDO\HR<yyyymmdd>.csv with one line per race, in the weekly run's line layout.
// The past-results window rebuilds them from the days' results files
// (TEKICHU\<DayCourseKey>lupRCM.txt) each time it loads.
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/stage_host.h"

namespace tq {

struct SpeedIndexRebuild {
    std::vector<std::string> failedFiles;      // could not be written (relative names)
    std::vector<std::string> unreadableFiles;  // results files there but unreadable, passed over
};

// Rebuilds the files over `keys` (DayCourseKeys, newest date first, as the past-results
// list holds them). Each race's predicted speeds and ranks come from its HS lines; a
// key whose results file is missing, or cannot be read, is passed over. RACEID.txt is
// built whole and replaced; each date met gets its file built whole and replaced;
// other dates' files stay as they are, and so does a file that already holds its new
// bytes. Status texts go to Text6.
SpeedIndexRebuild RebuildSpeedIndexFiles(const fs::path& appDir, const std::vector<std::string>& keys,
                                         StageHost& host);

// A horse's predicted speed in metres per hour from its estimated time (m.ss.hh) over
// `distance` metres: ⌊distance × 3600 / seconds⌋ with the seconds in single precision.
// 0 when the time is not of that form or is 0 seconds.
long long speedFromEstimatedTime(std::string_view estimatedTime, long long distance);

} // namespace tq
