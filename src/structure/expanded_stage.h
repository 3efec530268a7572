#pragma once
// Stage ③ of the week, the expanded-structure window's calculation button ⑤ without
// the window: this week's extracts of the weights package, the empty expanded files,
// the expanded-structure build and the steps that complete it.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/stage_host.h"

namespace tq {

struct ExtractResult {
    bool ok = false;          // false: the extract could not be written (it keeps its last content)
    std::size_t records = 0;  // records written
};

// Writes `extract` anew with the records of `master` (records of `length` bytes) whose
// first 10 bytes are one of `ids`, in the order of the master file; a master record is
// written once for every time its id is listed. A missing master reads as empty.
ExtractResult ExtractThisWeek(const fs::path& master, std::size_t length, const std::vector<std::string>& ids,
                              const fs::path& extract);

// What a step after the build says at the end: whether it ran through, and a text of
// its own (UTF-8). On success the text is added after "計算終了" (what took defaults,
// for instance); on failure it says why, in place of the step's generic failure text.
struct ExpandedStepResult {
    ExpandedStepResult(bool ok) : ok(ok) {}  // NOLINT: a plain bool is a result without text
    ExpandedStepResult(bool ok, std::string text) : ok(ok), text(std::move(text)) {}
    bool ok;
    std::string text;
};

// A step that completes the expanded records after the build, given this week's horse
// ids in list order and the folder that holds this run's expanded files (see
// expandedFileIn). It reports through the host ("ProgressBar3", "ProgressBar4"). A
// horse whose file it could not complete must have its file removed from the folder,
// so that the horse keeps the file of the last good run.
struct ExpandedStep {
    std::string name;
    std::function<ExpandedStepResult(const fs::path& appDir, const fs::path& folder,
                                     const std::vector<std::string>& horseIds, StageHost& host)>
        run;
};

// The steps that follow BuildExpandedStructure on button ⑤, in order (the factor
// calculation). Defined in expanded_steps.cpp.
std::vector<ExpandedStep> stepsAfterExpandedBuild();

// What button ⑤ says in "Text3" when KETTONUMTHISWEEKN.dat is missing or cannot be
// read: it stops there and changes no file.
std::string expandedRefusalText();

// Button ⑤: without the horse list, the refusal above. Otherwise "Text3" start text;
// the dam and horse extracts; BuildExpandedStructure of
// the listed horses into the build folder (kExpandedBuildFolder); then `after`, in
// order, on that folder; then every file still in the build folder is moved over the
// horse's file in the expanded folder (one whose bytes that file already holds is not
// rewritten), so an expanded file is only ever replaced by
// a whole, completed one and a run that stops part-way leaves the others as they
// were (after a step that threw, no file is moved). Listed ids that are not 10 digits are passed over and counted. "Text3" =
// "計算終了" (followed by the steps' notes, and a line counting the passed-over ids),
// or a text that counts the horses and steps that failed. An input that cannot be
// read fails the run before any expanded file is replaced, and "Text3" names it.
// True when nothing failed.
bool RunExpandedCalculation(const fs::path& appDir, StageHost& host,
                            const std::vector<ExpandedStep>& after = stepsAfterExpandedBuild());

} // namespace tq
