#pragma once
// What a step of the weekly run works on: the run (application folder, host, the
// prediction window's state, the files it builds) and the slot a step is called from.
// The frame that calls the steps in their order is week/weekly_run.h.
#include <array>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/files.h"
#include "common/record_file.h"
#include "common/run_files.h"
#include "common/settings.h"
#include "common/stage_host.h"
#include "common/work_pool.h"
#include "predict/payout_index.h"
#include "predict/prediction_state.h"

namespace tq {

// What the run counted, for its end status.
struct WeeklyRunCounters {
    // Races of the list in which at least one runner's entry in this race was filled
    // from its expanded past runs: the races that have predictions.
    std::size_t racesPredicted = 0;
    // Runners seeded into the races' runner files (race by race of the list).
    std::size_t runners = 0;
    // Of those, runners whose entry in this race could not be filled: no 10-digit
    // horse id, no expanded past-run file, or a newest record that fails the date test.
    std::size_t runnersWithoutPastRuns = 0;
    // Records passed over because a key or horse number was not the expected digits.
    std::size_t skippedRecords = 0;
    // Races whose writers and day statistics were passed over: no runner record of
    // the race holds a 16-digit RaceId in its entry for this race (RunRaceWriters).
    std::size_t racesWithoutRaceId = 0;
    // Runner records whose entry for this race holds the RaceId of another race (date,
    // racecourse or race number not the RaceKey's): passed over when the race's
    // identity is settled.
    std::size_t staleRaceIds = 0;
    // Steps that failed, in order, as "<step>: <what>" texts.
    std::vector<std::string> failures;
};

// One weekly run: the application folder, the host that shows its texts (the main
// window: Text5), the window's state, the settings and threads its stage started
// with, and what the run builds besides the state.
struct WeeklyRun {
    WeeklyRun(fs::path appDir, StageHost& host, PredictionFormState& state, Settings settings, unsigned threads)
        : appDir(std::move(appDir)), host(host), state(state), settings(std::move(settings)), threads(threads),
          files(this->appDir) {}

    fs::path appDir;
    StageHost& host;
    PredictionFormState& state;
    WeeklyRunCounters counters;
    // settings.ini as the stage read it (the site texts of the web pages).
    Settings settings;
    // The threads the run's files are written on.
    unsigned threads;
    // Not empty when the run refused to start (no race listed, or no runner with
    // expanded records): the text to show in place of the end text. No file was written.
    std::string refusal;

    // The race list items (List1), UTF-8, race i at index i - 1.
    std::vector<std::string> raceListItems;
    // HRTHISWEEKN.dat as the run found it (loaded once, read-only).
    RecordSet payouts;
    // Race i's record number in `payouts` (index i; 0 = none).
    std::vector<std::size_t> payoutRecordOfRace;
    // The last record of `payouts` of a RaceKey, for the writers that look a race's
    // payouts up in the file.
    PayoutIndex payoutIndex{payouts};
    // Every per-day and per-date file the writers add to; written at the end of the
    // run (flushFiles).
    RunFiles files;
    // The races' runner files (RACE\<RaceKey>.dat: relative name, bytes), in list
    // order, from the set-up that seeds them through pass 1 that fills them;
    // writeRunnerFiles() writes them, and pass 2 reads them from here.
    std::vector<std::pair<std::string, std::string>> runnerFiles;
    bool runnerFilesWritten = false;
    // The run's writers (set by RunWeeklyPrediction), each write's step and relative
    // name, and how many of them finishWrites() has looked at.
    std::unique_ptr<BackgroundWrites> writes;
    std::vector<std::pair<std::string, std::string>> writeNames;
    std::size_t writesReported = 0;
    // The relative names of the files handed to writeOutput that could not be written.
    std::set<std::string, std::less<>> unwritten;

    const CodeTable& codes() const { return state.CodeTable; }
    fs::path file(std::string_view relativeName) const { return appFile(appDir, relativeName); }
    // RaceKey of the race being handled (state.CurrentRace).
    const std::string& raceKey() const;
    // The racecourse name of a code (code table 2001, column 4) made safe for a file
    // name, as UTF-8.
    std::string venueForFileName(std::string_view courseCode) const;
    // Notes a failed step for the end status.
    void failed(std::string_view step, std::string_view what);
    // Writes a whole file of the run (relative name) through a temporary file, unless
    // it already holds exactly these bytes; a file that cannot be written is noted as
    // a failure of `step`. With `writes` (the whole run), the file is handed to them
    // and written on the pool while the run goes on; the run reads none of these files
    // back before finishWrites(), which notes the failures.
    void writeOutput(std::string_view step, std::string_view relativeName, std::string_view bytes);
    // Waits for every file handed to writeOutput so far and notes those that failed,
    // in the order they were handed over.
    void finishWrites();
    // The bytes of a runner file the run holds (relative name); nullptr when not held.
    std::string* heldRunnerFile(std::string_view relativeName);
    // Writes the runner files the run holds, once (a failure is one of "runner files");
    // the run keeps them for pass 2, which reads them from memory.
    void writeRunnerFiles();
    // Finishes the writes, then writes what `files` holds that changed, on the pool; a
    // file that cannot be written is noted
    // as a failure of the step whose file it is ("day statistics" for the day's
    // recovery tables, "race writers" for every other).
    void flushFiles();
};

using RaceStep = void (*)(WeeklyRun&);

struct RaceStepSlot {
    const char* name;
    RaceStep step;
};

// Runs one step under its own error boundary: a step that throws is noted as
// "<step name>: <context><what>" and the run goes on.
void runStep(WeeklyRun& run, const RaceStepSlot& slot, std::string_view context = {});

// Yields to the window system, then sets the main window's Text5 to the race's
// progress text: yyyymmdd, racecourse name, race number, "R予想中".
void ShowRaceProgress(WeeklyRun& run);

} // namespace tq
