#pragma once
// Stage ② of the week, the structure build: this week's race, runner and horse
// record files in arrival order become sorted, de-duplicated files with working
// copies, the horse and dam lists, and one run history per listed horse.
#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "structure/week_files.h"
#include "common/files.h"
#include "common/program_launcher.h"
#include "common/record_file.h"
#include "common/stage_host.h"

namespace tq {

// The structure window's own text box, as a status control of the stage host.
inline constexpr std::string_view kStructureWindowText = "KOUZOUTAIVQXK.Text1";

// Keys of the build, cut from stored records (texts of bytes).
std::string RaceSortKey(std::string_view raceRecord);      // 13: year, month-day, data kind, course, race number
std::string RunnerSortKey(std::string_view runnerRecord);  // 25: the race sort key, horse number, horse id
std::string HistoryKey(std::string_view runnerRecord);     // 30: creation date, year, month-day, race, horse number, id
std::string HorseIdOfMaster(std::string_view horseRecord);
std::string DamIdOfMaster(std::string_view horseRecord);
std::string HorseIdOfRunner(std::string_view runnerRecord);
inline char DataKind(std::string_view record) { return record.size() > 2 ? record[2] : ' '; }

// The records of `records`, ordered ascending by `keyOf` with the paired quicksort,
// one per distinct key: of records with equal keys the one received last (the
// highest record number) is kept. Returns record numbers.
std::vector<std::size_t> SortedDistinctRecords(const RecordSet& records,
                                               const std::function<std::string(std::string_view)>& keyOf);

// A record file read whole. A missing file is an empty set; nullopt when the file
// is there but could not be read (a failure, not an empty week: FileReadError).
std::optional<RecordSet> LoadRecordInput(const fs::path& file, std::size_t length);

// One run history per horse: the runner records are taken in order; a record replaces
// the first stored record of the same run (characters 9 to 30 of the history key)
// whose creation date is not newer than its own, and is appended otherwise. The
// builder keeps views of the records it is given: they must outlive it.
class HistoryBuilder {
public:
    // Lists a horse; its history starts empty. Ids are kept as given.
    void listHorse(const std::string& horseId);
    // Files the record under its horse when the horse is listed; false otherwise.
    bool add(std::string_view runnerRecord);
    // Listed horses in list order, with their records.
    const std::vector<std::string>& horses() const { return order_; }
    const std::vector<std::string_view>& history(const std::string& horseId) const;

private:
    // A run: year, month-day, race number, horse number and horse id, as the history
    // key holds them.
    struct RunKey {
        std::array<char, 32> bytes{};
        std::size_t size = 0;
        bool operator==(const RunKey& o) const {
            return size == o.size && std::equal(bytes.begin(), bytes.begin() + size, o.bytes.begin());
        }
    };
    static RunKey runKey(std::string_view runnerRecord);
    struct History {
        // The records in history order, and the run of each. A horse has a handful of
        // records, so a run's records are found by looking through them in order.
        std::vector<std::string_view> records;
        std::vector<RunKey> runs;
    };
    std::vector<std::string> order_;
    std::unordered_map<std::string, History> histories_;
};

// What a history rebuild did.
struct [[nodiscard]] HistoryWriteResult {
    bool ok = true;
    std::size_t written = 0;
    std::size_t unchanged = 0;   // files that already held their new bytes: not rewritten
    std::size_t skippedIds = 0;  // listed ids that are not 10 digits: no file made for them
    std::vector<std::string> failedFiles;
};

// Rebuilds UMAGOTOTHISWEEKN\<id>.dat of every listed horse from the runner records,
// in their order (each file built in memory and written once, or not at all when it
// already holds those bytes; the files are written on up to `threads` threads). Ids
// that are not 10 digits get no file and are counted. Histories of horses not listed
// stay as they are.
//
// `alsoHeld`, when given, names the histories a file may hold instead and be left as
// it is: those of its `horses`, rebuilt the same way from its `runners`.
struct OtherHistories {
    RecordSet runners;
    std::unordered_set<std::string> horses;
};
HistoryWriteResult RebuildHistories(const fs::path& appDir, const std::vector<std::string>& horseIds,
                                    const RecordSet& runners, StageHost& host, unsigned threads = 1,
                                    const OtherHistories* alsoHeld = nullptr);

struct [[nodiscard]] StructureBuildResult {
    bool ok = false;                  // every step ran and every file was written
    bool refused = false;             // not started: RATHISWEEKN.dat holds no race
    std::size_t horseMasterCount = 0; // records of UMTHISWEEKN.dat, duplicates included
    std::size_t races = 0, runners = 0, horses = 0, dams = 0;
    std::size_t filteredOutRunners = 0;  // runner records of data kind "1" dropped
    std::size_t skippedHorseIds = 0;
    std::vector<std::string> failedFiles;
};

// What the build says, in Text4 and its window's text, when RATHISWEEKN.dat holds no
// race (the weekly download has not run): it stops there and changes no file.
std::string structureRefusalText();

// The whole build (the structure window's load). Writes the main window's Label1 and
// Text4 and the structure window's own text through `host`. `launcher` starts the
// weights archive when the weights are missing. The histories are written on up to
// `threads` threads.
StructureBuildResult RunStructureBuild(const fs::path& appDir, StageHost& host, ProgramLauncher& launcher,
                                       unsigned threads);

} // namespace tq
