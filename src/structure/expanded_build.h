#pragma once
// The expanded-structure build: every listed horse's run history becomes its file of
// expanded run records, UMAGOTOEXTHISWEEKN\<horse id>EX.dat. Each run is joined with
// its race's details, the horse's master record (with the horse's place among its
// dam's foals) and the jockey's master record; the factor calculation completes the
// records afterwards.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "structure/weights_package.h"
#include "common/files.h"
#include "common/stage_host.h"

namespace tq {

// The 2-character foal order of a horse master record: "01" to "21".
std::string GetFoalOrderCode(const DamFoalList& foals, std::string_view damId, std::string_view horseId);

struct [[nodiscard]] ExpandedBuildResult {
    std::size_t horses = 0;   // listed horses whose file was completed (written, or already held the bytes)
    std::size_t records = 0;  // expanded records written in all
    std::vector<std::string> failed;  // ids that are not horse ids, or whose file could not be written
};

// Completes a horse's expanded records in memory before its file is written: the
// horse's place in the list and its records (whole records, in file order), changed in
// place. False: the horse is not completed, and its file keeps what it held before.
// It may run on any thread of the build.
using CompleteExpandedRecords = std::function<bool(std::size_t horse, std::string& records)>;

// Builds the expanded records of every horse of `horseIds`, completes them through
// `complete` (when given) and writes the horse's file in `folder` (empty: the expanded
// folder) once, through a temporary file, unless it already holds those bytes. Moves
// "ProgressBar3"; runs on `threads` threads (one: in list order; the files are the same
// either way). A horse that fails is counted and the others go on; its file keeps what
// it held before. Every history is read before any file is written: one that cannot
// be read throws FileReadError (the first such horse in list order) and no file is
// replaced; `complete` throwing FileReadError fails the build the same way, though
// files written by then stay. `beforeWrites`, when given, is called once every input is
// read and before the first file is written (to write what must be in place first);
// when it returns false, no file is written and the result counts no horse.
// `alongside`, when given, is work the caller needs done before the first horse (to
// ready `complete`), run on any thread of the build while the build reads its inputs:
// what it throws leaves the build before any input's failure, and when it returns
// false the build stops there, reporting no input's failure, writing no file and
// counting no horse. Meanwhile the build says nothing to the host.
ExpandedBuildResult BuildExpandedStructure(const fs::path& appDir, const std::vector<std::string>& horseIds,
                                           StageHost& host, const fs::path& folder = {}, unsigned threads = 1,
                                           const CompleteExpandedRecords& complete = {},
                                           const std::function<bool()>& beforeWrites = {},
                                           const std::function<bool()>& alongside = {});

} // namespace tq
