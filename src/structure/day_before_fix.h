#pragma once
// The day-before fix (button ④ of the expanded-structure window). Before race day the
// weather, the going and the body weights are not known: races of the early entry list
// (in results mode every race with a payout) get fine weather and firm going, each
// horse's latest run takes the body weight of its previous run (440 for a first run),
// its time difference is cleared and an announced change of jockey or carried weight
// is set back. Works in place on the histories and the sorted race file of the
// structure build; a second run changes nothing.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/stage_host.h"

namespace tq {

// Fixes the last record of a horse's history in place: `last` is that record,
// `previous` the record before it (none for a history of one record).
void fixLatestEntry(std::string& last, const std::string* previous);

struct [[nodiscard]] EntryFixResult {
    std::size_t fixed = 0;       // histories whose last record was written back
    std::vector<fs::path> unwritten;  // histories that could not be written, in list order
    std::size_t skippedIds = 0;  // listed ids that are not 10 digits: passed over
};

// Fixes the last record of each listed horse's history, UMAGOTOTHISWEEKN\<id>.dat.
// A missing or empty history is left alone (and not created). Every history is read
// before any is written: one that cannot be read throws FileReadError, none changed.
// The histories whose bytes change are written on up to `threads` threads.
EntryFixResult FixEntriesDayBefore(const fs::path& appDir, const std::vector<std::string>& horseIds,
                                   unsigned threads = 1);

struct [[nodiscard]] RaceFixResult {
    bool ok = false;           // false: a file could not be written (see failure)
    bool resultsMode = false;  // the last record of RATHISWEEKNNEW.dat has data kind "7"
    std::size_t fixed = 0;     // race records changed
    std::string failure;       // UTF-8, when !ok
};

// Decides the mode from the last race record, sets weather and going of the races to
// fix and, in results mode, writes RACETHISWEEKN.dat (the payout records' race keys in
// payout-file order). Moves "ProgressBar1". RATHISWEEKNNEW.dat must hold a record.
RaceFixResult FixRaceConditionsDayBefore(const fs::path& appDir, StageHost& host);

// The bytes of a sorted race file holding `races` (whole records) once the race fix has
// run on it, with the payouts of `appDir` in results mode; nothing when the fix would
// change no record (or the payouts cannot be read). For the structure build, which
// leaves a race file that already holds them as it is.
std::optional<std::string> dayBeforeFixedRaces(const fs::path& appDir, std::string_view races);

// Whether the sorted race file RATHISWEEKNNEW.dat holds `races`, or holds them as the
// race fix leaves them (dayBeforeFixedRaces): a build that would write `races` leaves
// such a file as it is, since the fix would make the same bytes of them again.
bool sortedRaceFileHolds(const fs::path& appDir, std::string_view races);

// Button ④: checks that the structure build has run (a horse list and a sorted race
// file with at least one record), runs both fixes and writes "前日固定終了" into
// "Text1" (with a line counting ids that are not 10 digits), or a failure text when a
// check, a read or a write failed; when a check or a read fails nothing is changed. The
// text names the first few histories that could not be written; every one of them is
// told as a detail of the host, "固定できなかった馬: UMAGOTOTHISWEEKN\<id>.dat".
// The histories are written on up to `threads` threads. True when the fix ran to its
// end without a failure.
[[nodiscard]] bool RunDayBeforeFix(const fs::path& appDir, StageHost& host, unsigned threads);

} // namespace tq
