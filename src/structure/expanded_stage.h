#pragma once
// Stage ③ of the week, the expanded-structure window's calculation button ⑤ without
// the window: this week's extracts of the weights package, the empty expanded files,
// the expanded-structure build and the steps that complete it.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/stage_host.h"

namespace tq {

struct [[nodiscard]] ExtractResult {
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
struct [[nodiscard]] ExpandedStepResult {
    ExpandedStepResult(bool ok) : ok(ok) {}  // NOLINT: a plain bool is a result without text
    ExpandedStepResult(bool ok, std::string text) : ok(ok), text(std::move(text)) {}
    bool ok;
    std::string text;
};

// This week's extracts of the package as the run is about to write them (the bytes of
// OPTION1N\KYOSOBATHISWEEK.dat and HAHAUMATHISWEEK.dat). The files are written only
// once every input is read, after the steps start: a step that needs them takes them here.
struct ThisWeekExtracts {
    std::string_view horses;
    std::string_view dams;
};

// What a step does in one run of button ⑤: its work on each horse's expanded records
// in memory, right after the horse's build (the horse's place in the list and its
// records, whole and in file order, changed in place; false: the horse could not be
// completed and keeps the file of the last good run; it may run on any thread of the
// build; none: nothing per horse), and, once every horse is done, whether it ran
// through and its text (none: it ran through).
struct ExpandedStepRun {
    std::function<bool(std::size_t horse, std::string& records)> horse;
    std::function<ExpandedStepResult()> finish;
};

// A step that completes the expanded records after the build. `start` is given this
// week's horse ids in list order and this week's extracts (valid while it runs) before
// any horse is built, and is told the threads the horses are built on. It runs while
// the build reads its inputs, on any thread of the build (the build says nothing to
// the host meanwhile); the work it returns reports through the host ("ProgressBar4").
struct ExpandedStep {
    std::string name;
    std::function<ExpandedStepRun(const fs::path& appDir, const std::vector<std::string>& horseIds,
                                  const ThisWeekExtracts& extracts, StageHost& host, unsigned threads)>
        start;
};

// The steps that follow BuildExpandedStructure on button ⑤, in order (the factor
// calculation). Defined in expanded_steps.cpp.
std::vector<ExpandedStep> stepsAfterExpandedBuild();

// What button ⑤ says in "Text3" when KETTONUMTHISWEEKN.dat is missing or cannot be
// read: it stops there and changes no file.
std::string expandedRefusalText();

// Button ⑤: without the horse list, the refusal above. Otherwise "Text3" start text;
// the dam and horse extracts built in memory; BuildExpandedStructure of the listed
// horses, the steps `after` started while it reads its inputs: once every input is
// read and every step started the two extracts
// are written together (a file that already holds its bytes is left as it is), then
// each horse's records go through every step's work in order in memory before its file
// UMAGOTOEXTHISWEEKN\<id>EX.dat is written once, through a temporary file (not at all
// when it already holds those bytes); then every step's finish. So an expanded file is
// only ever replaced by a whole, completed one, and a horse that a step could not
// complete keeps its last file. When a step fails to start or an extract cannot be
// written, no extract or expanded file changes. Listed ids that are not 10 digits are
// passed over and counted.
// "Text3" = "計算終了" (followed by the steps' notes, and a line counting the
// passed-over ids), or a text that counts the horses whose file could not be written,
// naming the first five files, and names the steps that failed. An input
// that cannot be read fails the run before any expanded file is replaced, and "Text3"
// names it. The horses are built on up to `threads` threads. True when nothing failed.
[[nodiscard]]
bool RunExpandedCalculation(const fs::path& appDir, StageHost& host, unsigned threads,
                            const std::vector<ExpandedStep>& after = stepsAfterExpandedBuild());

} // namespace tq
