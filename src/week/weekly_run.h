#pragma once
// The weekly run of the prediction-and-results window: code table, mode, the week's
// race list, the runner files seeded (in memory) from the week's runner records, the
// race information read back, then three passes over the race list:
//   pass 1   every race's runner records filled from the horses' expanded past runs
//            (FillRunnerRecords, runner_records.h), in memory;
//   between  every runner file written, once; pass 2 reads them back from the folder;
//            every race's score file KAIME\<RaceKey>.dat created anew, empty;
//   pass 2   race by race, the steps of raceSteps() below, in their order.
// Then run.files is written, once. Each file of the run is written once per run, and
// not at all when it already holds exactly its new bytes. A run that is stopped
// (StageCancelled from host.yield()) still writes what it holds on the way out.
//
// How to plug a stage of pass 2 in
// ---------------------------------
// A stage is a plain function `void Stage(WeeklyRun& run)`. When it is called,
// run.state.CurrentRace is the race being handled (1..RaceCount), run.raceKey() its
// RaceKey (12 digits, already checked), and run.state holds everything the earlier
// steps of the same race left. Files are named with run.file("KAIME\\...").
// To plug a stage in, include its header in weekly_run.cpp and put the function into
// its slot of raceStepTable() or raceWriterTable() there; every other slot stays as
// it is. A slot holding nullptr is a stage not built yet: the frame skips it.
//
// pass 2, for each race, in this order (raceStepTable):
//   1 "payout"           ReadRacePayout (built here): the race's PayoutRecord into
//                        state.CurrentPayout. In results mode it is the payout record
//                        the race was listed from, in prediction mode record i of
//                        HRTHISWEEKN.dat (empty text when there is none). The scoring
//                        stage does not read it again.
//   2 "day counters"     ResetDayCounters (day_statistics.h): clears the day counters
//                        when the payout record is of race number "01" or of another
//                        day and course than the one they were kept for.
//   3 "scores"           ScoreAndRankRunners: from opening the race's runner file on.
//   4 "pairs and trios"  RankPairsAndTrios. It calls ShowRaceProgress(run) after the
//                        ranked pair list is written and before the first bet file.
//   5 "race writers"     RunRaceWriters (race_writers.h): settles the race's identity
//                        (state.CurrentRaceId), then the eleven writers of
//                        raceWriterTable(), in this order: race card, hit check,
//                        formation-bet hit check, time sheet, rank-1 report, rank-2
//                        report, win bet file, race web page, WordPress text, printable
//                        page, speed index. A writer is a RaceStep too; it names its
//                        files from state.CurrentRaceId and adds whole chunks to
//                        run.files (run_files.h), never writing a per-day or per-date
//                        file of its own.
//   6 "day statistics"   UpdateDayStatistics (day_statistics.h); it does nothing
//                        outside results mode.
//
// Failures. A stage that fails throws (any std::exception): the frame notes the
// failure for the end status and goes on with the next step; the rest of the failed
// stage is abandoned. A stage that wants to go on after a failure of its own (a file
// it could not write) calls run.failed(...) and carries on. Stages report nothing
// through run.host except the texts they are meant to show.
//
// Names in file names: keys are checked digits before a path is built (keys.h);
// a racecourse name from the code table goes through run.venueForFileName(code),
// which keeps path separators and other unsafe characters out of it.
#include <array>
#include <cstddef>
#include <memory>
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
// window: Text5), the window's state, and what the run builds besides the state.
struct WeeklyRun {
    WeeklyRun(fs::path appDir, StageHost& host, PredictionFormState& state)
        : appDir(std::move(appDir)), host(host), state(state), files(this->appDir) {}

    fs::path appDir;
    StageHost& host;
    PredictionFormState& state;
    WeeklyRunCounters counters;
    // settings.ini as the set-up read it (the site texts of the web pages).
    Settings settings;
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
    // writeRunnerFiles() writes them and empties the list.
    std::vector<std::pair<std::string, std::string>> runnerFiles;
    // The run's writers (set by RunWeeklyPrediction), each write's step and relative
    // name, and how many of them finishWrites() has looked at.
    std::unique_ptr<BackgroundWrites> writes;
    std::vector<std::pair<std::string, std::string>> writeNames;
    std::size_t writesReported = 0;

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
    // Writes the runner files the run holds (a failure is one of "runner files") and
    // lets them go; they are on disk when it returns (pass 2 reads them back).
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
    RaceStep step;  // nullptr: not built yet, skipped
};

// The steps of pass 2 in their order, and the eleven per-race writers in theirs.
const std::array<RaceStepSlot, 6>& raceStepTable();
const std::array<RaceStepSlot, 11>& raceWriterTable();

// The whole run (the window's load). The state must be new (empty).
void RunWeeklyPrediction(WeeklyRun& run);

// Runs one step under its own error boundary: a step that throws is noted as
// "<step name>: <context><what>" and the run goes on. An empty slot is passed over.
void runStep(WeeklyRun& run, const RaceStepSlot& slot, std::string_view context = {});

// Pass-2 steps built here.
void ReadRacePayout(WeeklyRun& run);

// Yields to the window system, then sets the main window's Text5 to the race's
// progress text: yyyymmdd, racecourse name, race number, "R予想中".
void ShowRaceProgress(WeeklyRun& run);

// The texts the main window shows around the run (Text5).
std::string weeklyRunStartText();
// "予想･結果終了" with the counts when every step went well; otherwise a text that
// says the run did not fully succeed, with the counts and the first failure.
std::string weeklyRunEndText(const WeeklyRunCounters& counters, std::size_t raceCount);

} // namespace tq
