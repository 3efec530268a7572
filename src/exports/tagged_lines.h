#pragma once
// The tagged-line day files of the exports: one file per day and racecourse, every
// line a comma-separated list of items whose first item is a tag naming the kind of
// line (DY, PL, RC, HS, ...). The race-card and hit-check exports write them, and so
// do the formation-bet and time-sheet exports; the past-results window reads the
// hit-check files back item by item.
//
// How a writer uses these pieces, race by race:
//   1. OpenDayFile names the race's files from state.CurrentRaceId and tells whether
//      the run touches them for the first time (then their head lines are due).
//   2. The writer builds the race's lines into one buffer per file, the head lines
//      first when the files are new; its callees append to the same buffers.
//   3. AddDayChunks adds every buffer to run.files once, also when a step failed half
//      way: the complete lines built before the failure stay, then the failure goes on
//      to the writer's error boundary. A line is always built whole before it is
//      appended, so no file ever holds part of a line.
// The files go through run.files, so a day and course whose races are not handed
// over one after another keeps all its lines and gets its head lines once.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "predict/code_table.h"
#include "predict/prediction_state.h"
#include "predict/race_step.h"
#include "predict/race_writers.h"

namespace tq {

// One item after the tag: a text (CP932 bytes, written between double quotes as it
// stands, "" for the empty text) or, without a value, an absent item (nothing
// between its two commas).
using LineItem = std::optional<std::string>;

// The files of one writer for the current race.
struct DayFiles {
    std::vector<std::string> names;  // relative names, one per suffix, in the order given
    bool isNew = false;              // the run has not touched them yet: head lines are due
    std::string day;                 // their DayCourseKey
};

// Names folder\<DayCourseKey><suffix> for each suffix (keyedFileName), the DayCourseKey
// taken from state.CurrentRaceId (throws WriterError when that is not a RaceId), and
// stores the key as the writer's remembered key `lastKey`. All files of one call are
// new or not together: the decision is taken from the first name.
DayFiles OpenDayFile(WeeklyRun& run, std::string_view folder, const std::vector<std::string_view>& suffixes,
                     std::string& lastKey);

// Runs `build`, which fills buffers[k] for files.names[k], and adds each buffer to
// run.files. When `build` throws, the buffers as far as they got are added first and
// the failure is thrown on. An empty buffer is not added, so a file that got no line
// stays new and the next race still writes its head lines.
void AddDayChunks(WeeklyRun& run, const DayFiles& files, std::vector<std::string>& buffers,
                  const std::function<void()>& build);

// Appends one line: the tag as a text, then the items, CR LF.
void WriteTaggedLine(std::string& out, std::string_view tag, const std::vector<LineItem>& items);

// The DY line ("DY", "1", year and month-day) and the PL line ("PL", "1", meeting
// number without leading zeros, course name of code table 2001 column 4 or an
// absent item, day number without leading zeros, "11"). Throws WriterError when
// `raceId` is not a RaceId.
void WriteDayHeadLines(std::string& out, std::string_view raceId, const CodeTable& codes);

// The two forms of the RC line.
enum class RaceInfoForm {
    RaceCard,  // "RC" and columns 1-11; in results mode also the empty text (12 or 13 items)
    HitCheck,  // "RC", columns 1-3, "", the race name or else kind and condition joined,
               // kind and condition joined, columns 7-11 (12 items in both modes)
};
// Appends the RC line of `row`, a row of state.RaceInfo (columns 1-11 used).
void WriteRaceInfoLine(std::string& out, const std::array<std::string, kRaceInfoColumns>& row, RaceInfoForm form,
                       bool resultsMode);

// The RaceInfo row of state.CurrentRace; throws WriterError when there is none.
const std::array<std::string, kRaceInfoColumns>& currentRaceInfoRow(const PredictionFormState& state);

// True when `payout` (a stored PayoutRecord) has the year, month-day, racecourse code
// and race number of `raceId`; meeting and day numbers are not compared.
bool payoutBelongsToRace(std::string_view payout, std::string_view raceId);

// Horse h's entry of a per-horse table of the state; throws WriterError for a horse
// beyond the table.
template <class T>
const T& perHorse(const std::vector<T>& table, std::int64_t h) {
    if (h < 0 || static_cast<std::size_t>(h) >= table.size())
        throw WriterError("馬番 " + std::to_string(h) + " が出走馬の表の範囲外です");
    return table[static_cast<std::size_t>(h)];
}

} // namespace tq
