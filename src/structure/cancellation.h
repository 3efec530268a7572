#pragma once
// The cancellation processing: flash race data of the week's last race dates is
// fetched through JV-Link and kept in the flash record files; cancelled races and
// runners are marked in the structure build's working copies, the sorted race and
// runner files are rebuilt from them without early entry lists and cancellations,
// and every listed horse's run history is rebuilt.
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_files.h"
#include "common/files.h"
#include "common/record_file.h"
#include "common/settings.h"
#include "common/stage_host.h"
#include "jvlink/jvlink.h"

namespace tq {


// The cancellation window's own text box, as a status control of the stage host.
inline constexpr std::string_view kCancellationWindowText = "CHUSIRIALTIME.Text1";

// A flash read gives up after this many failed reads in a row.
inline constexpr int kMaxFlashReadErrors = 100;

// Keys: course, year, meeting, day, race number (12); the runner key adds the horse
// number (14). The race date is year and month-day (8).
std::string CancelRaceKey(std::string_view raceRecord);
std::string CancelRunnerKey(std::string_view runnerRecord);
std::string RaceDate(std::string_view raceRecord);

// The working copy as the processing marks it: each record of `records` whose key
// (CancelRaceKey or CancelRunnerKey) has a cancellation, a "9" record of `records`
// or then of `flash`, the later one winning, is replaced by that record. `marked`
// counts the records replaced.
std::string MarkCancelledRecords(const RecordSet& records, const RecordSet& flash,
                                 std::string (*keyOf)(std::string_view), std::size_t& marked);

// Whether `copy` is what the processing made of the working copy `records` (whole
// records of the same length): `records` marked with the cancellations they and
// `copy` hold. The structure build leaves such a copy as it is.
bool IsMarkedCopyOf(std::string_view copy, const RecordSet& records, std::string (*keyOf)(std::string_view));

// The sorted file the processing rebuilds from a marked working copy: its records
// without early entry lists (data kind "1") and cancellations ("9").
std::string WithoutCancelledRecords(std::string_view markedCopy, std::size_t length);

// The one to three latest race dates of the sorted race file, newest first: the date
// of the last record, then each earlier date met walking back over at most the last
// 98 records, and never before record 1. No records, no dates.
std::vector<std::string> CancellationRaceDates(const RecordSet& sortedRaces);

// The records of the flash race data fetched, in their stored forms, each kind in the
// order received.
struct FlashRecords {
    std::vector<std::string> races, runners, payouts;
};

struct FlashFetchResult {
    bool initFailed = false;   // JVInit did not answer 0: the date was skipped
    bool readFailed = false;   // the read gave up after repeated errors
    std::size_t races = 0, runners = 0, payouts = 0;
};

// Fetches the flash race data ("0B12") of one date and adds every race, runner and
// payout record received to `into`; writes no file. A store file that is there but
// cannot be read throws FileReadError (the data closed first).
FlashFetchResult FetchFlashRaceResults(JvLink& jv, const std::string& softwareId, const std::string& date,
                                       StageHost& host, FlashRecords& into);

// The three flash record files as a run leaves them: each file's bytes as read, then
// the records fetched, each as record count + 1. A torn record at a file's end (left
// by an older program) is cut off before records are appended to it, so that it never
// shifts the records after it.
class FlashRecordFiles {
public:
    // Reads the three files; a missing one is empty. One that is there but cannot be
    // read throws FileReadError.
    explicit FlashRecordFiles(const fs::path& appDir);
    void append(const FlashRecords& records);
    std::string_view races() const { return files_[0].bytes; }
    std::string_view runners() const { return files_[1].bytes; }
    std::string_view payouts() const { return files_[2].bytes; }
    // The files that gained records, to be written whole (each one's old bytes and
    // the new records) and swapped in, so that an append never leaves a torn file.
    std::vector<std::unique_ptr<AtomicFile>> changedFiles() const;

private:
    struct File {
        std::string_view name;
        std::size_t length;
        std::string bytes;
        bool grown = false;
    };
    fs::path appDir_;
    std::array<File, 3> files_;
};

struct [[nodiscard]] CancellationResult {
    bool ok = false;  // every step ran and every file was written
    std::vector<std::string> dates;
    std::size_t racesMarked = 0, runnersMarked = 0;  // working-copy records overwritten
    std::size_t races = 0, runners = 0;              // records of the rebuilt sorted files
    std::size_t skippedHorseIds = 0;
    std::vector<std::string> failedFiles;
};

// What the processing says, in place of its end text, when it runs before the structure
// build: the race working copy holds no race.
std::string cancellationRefusalText();

// The whole processing (the cancellation window's load). The cancellation window's own
// text goes through `host`; the main window's status texts are not written. The
// software id is the settings' weekly-odds id, which the cancellation shares. Every
// input, the store's flash files among them, is read before any file is written: one
// that cannot be read fails the processing with no file changed. A failing write ends
// the processing there, keeping the last good files; the flash record files are
// appended to last, once everything else is written, together with the sorted race
// file that the race dates are taken from (replaced all together or not at all, also
// across a kill), so a failed run never leaves records there that the next run would
// append a second time, nor dates that would make it fetch others. The histories are
// written on up to `threads` threads.
CancellationResult ProcessCancellations(const fs::path& appDir, const Settings& settings, JvLink& jv,
                                        StageHost& host, unsigned threads);

} // namespace tq
