#pragma once
// The expanded-structure build: every listed horse's run history becomes its file of
// expanded run records, UMAGOTOEXTHISWEEKN\<horse id>EX.dat. Each run is joined with
// its race's details, the horse's master record (with the horse's place among its
// dam's foals) and the jockey's master record; the factor calculation completes the
// records afterwards.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "structure/weights_package.h"
#include "common/files.h"
#include "common/stage_host.h"

namespace tq {

// The 2-character foal order of a horse master record: "01" to "21".
std::string GetFoalOrderCode(const DamFoalList& foals, std::string_view damId, std::string_view horseId);

struct ExpandedBuildResult {
    std::size_t horses = 0;   // listed horses whose file was written
    std::size_t records = 0;  // expanded records written in all
    std::vector<std::string> failed;  // ids that are not horse ids, or whose file could not be written
};

// Builds the expanded file of every horse of `horseIds` into `folder` (empty: the
// expanded folder), moving "ProgressBar3", on `threads` threads (one: in list order;
// the files are the same either way). A horse that fails is counted and the others go
// on; its file keeps what it held before. An input that cannot be read throws
// FileReadError (the first such horse in list order); with more than one thread,
// horses after it may have been built by then.
ExpandedBuildResult BuildExpandedStructure(const fs::path& appDir, const std::vector<std::string>& horseIds,
                                           StageHost& host, const fs::path& folder = {}, unsigned threads = 1);

} // namespace tq
