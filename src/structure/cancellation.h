#pragma once
// The cancellation processing: flash race data of the week's last race dates is
// fetched through JV-Link and kept in the flash record files; cancelled races and
// runners are marked in the structure build's working copies, the sorted race and
// runner files are rebuilt from them without early entry lists and cancellations,
// and every listed horse's run history is rebuilt.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/record_file.h"
#include "common/settings.h"
#include "common/stage_host.h"
#include "jvlink/jvlink.h"

namespace tq {

inline constexpr std::string_view kFlashRaceFile = "RARIALTIME.dat";
inline constexpr std::string_view kFlashRunnerFile = "SERIALTIME.dat";
inline constexpr std::string_view kFlashPayoutFile = "HRRIALTIME.dat";

// The cancellation window's own text box, as a status control of the stage host.
inline constexpr std::string_view kCancellationWindowText = "CHUSIRIALTIME.Text1";

// A flash read gives up after this many failed reads in a row.
inline constexpr int kMaxFlashReadErrors = 100;

// Keys: course, year, meeting, day, race number (12); the runner key adds the horse
// number (14). The race date is year and month-day (8).
std::string CancelRaceKey(std::string_view raceRecord);
std::string CancelRunnerKey(std::string_view runnerRecord);
std::string RaceDate(std::string_view raceRecord);

// The one to three latest race dates of the sorted race file, newest first: the date
// of the last record, then each earlier date met walking back over at most the last
// 98 records, and never before record 1. No records, no dates.
std::vector<std::string> CancellationRaceDates(const RecordSet& sortedRaces);

struct FlashFetchResult {
    bool initFailed = false;   // JVInit did not answer 0: the date was skipped
    bool readFailed = false;   // the read gave up after repeated errors
    std::string failedFile;    // a flash file that could not be appended to
    std::size_t races = 0, runners = 0, payouts = 0;
};

// Fetches the flash race data ("0B12") of one date and appends every race, runner
// and payout record received to the flash record files.
FlashFetchResult FetchFlashRaceResults(const fs::path& appDir, JvLink& jv, const std::string& softwareId,
                                       const std::string& date, StageHost& host);

struct CancellationResult {
    bool ok = false;  // every step ran and every file was written
    std::vector<std::string> dates;
    std::size_t racesMarked = 0, runnersMarked = 0;  // working-copy records overwritten
    std::size_t races = 0, runners = 0;              // records of the rebuilt sorted files
    std::size_t skippedHorseIds = 0;
    std::vector<std::string> failedFiles;
};

// The whole processing (the cancellation window's load). The cancellation window's own
// text goes through `host`; the main window's status texts are not written. The
// software id is the settings' weekly-odds id, which the cancellation shares. A
// failing file step ends the processing there, keeping the last good files.
CancellationResult ProcessCancellations(const fs::path& appDir, const Settings& settings, JvLink& jv,
                                        StageHost& host);

} // namespace tq
