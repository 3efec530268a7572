#pragma once
// What a step of the weekly run works on: the run (application folder, host, the
// prediction window's state, the files it builds) and the slot a step is called from.
// The frame that calls the steps in their order is week/weekly_run.h.
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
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
#include "predict/ranked_race_ahead.h"

namespace tq {

// A runner as the set-up seeds it into its race's runner file: entry 0's bracket number,
// horse number and horse id and the horse name, as the week's runner record gives them.
struct RunnerSeed {
    std::string bracket;
    std::string horseNumber;
    std::string horseId;
    std::string horseName;
};

// A race's runner file before pass 1 fills it: its relative name and its seeded runners,
// horse number h at index h - 1, up to the highest seeded number (a number no runner has
// is empty: a record of zero bytes).
struct SeededRunnerFile {
    std::string name;
    std::vector<std::optional<RunnerSeed>> runners;
};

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
    // Steps that failed, in order, as "<step's name>: <what>" texts (weeklyRunStepName),
    // a file named relative to the application folder (appFileText).
    std::vector<std::string> failures;
    // Of those, the steps that failed on the week's data (WriterError): every run on the
    // same files fails them alike, and they leave every file as the run's end leaves it.
    std::size_t dataFailures = 0;
    // Whether every failure (if any) was one on the week's data: the run's files are what a
    // run to its end leaves.
    bool onlyDataFailures() const { return failures.size() == dataFailures; }
    // The run could not start (its set-up failed, failures.front() says why): it predicted
    // no race. weekRaces: the races of the week it had listed by then (0: none yet).
    bool setUpFailed = false;
    std::size_t weekRaces = 0;
};

// The days of a race that its per-day files of run.files belong to (RunFiles), from its
// RaceId or its RaceKey, which both begin with the date and the racecourse code: its day
// at its racecourse, and its date.
inline std::string_view courseDayOf(std::string_view raceIdOrKey) { return raceIdOrKey.substr(0, 10); }
inline std::string_view dateOf(std::string_view raceIdOrKey) { return raceIdOrKey.substr(0, 8); }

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
    // Every per-day and per-date file the writers add to; written once the run is past
    // their date (RunFiles::handOver) or at its end (flushFiles).
    RunFiles files;
    // The races' runner files (RACE\<RaceKey>.dat), one per distinct listed race, in list
    // order, with the runners the set-up seeded into them; race i's is
    // runnerFiles[runnerFileOfRace[i]] (kNoRunnerFile: none).
    std::vector<SeededRunnerFile> runnerFiles;
    std::vector<std::size_t> runnerFileOfRace;
    static constexpr std::size_t kNoRunnerFile = static_cast<std::size_t>(-1);
    // The filled runner files of the races on hand, from pass 1 of a race (which fills its
    // file and hands it to the writers) to the end of its pass 2 (which reads it here):
    // race i's relative name and bytes.
    std::map<std::int32_t, std::pair<std::string, std::shared_ptr<const std::string>>> filledRunnerFiles;
    // The race being handled's scores and pair and trio rankings when they were made
    // ahead (ranked_race_ahead.h); the scoring and the pair and trio steps take them.
    std::unique_ptr<RankedRaceAhead> rankedAhead;
    // The run's writers (set by RunWeeklyPrediction), the files the steps handed them
    // (each write's number, step and relative name), and how many of those
    // finishWrites() has looked at.
    std::unique_ptr<BackgroundWrites> writes;
    // The writers of the files of run.files the run hands over once it is past their
    // date (set by RunWeeklyPrediction): writers of their own, so that a runner file,
    // which the run waits for, never queues behind a date's files.
    std::unique_ptr<BackgroundWrites> dateWrites;
    struct HandedWrite {
        std::size_t number;
        std::string step;
        std::string name;
    };
    std::vector<HandedWrite> writeNames;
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
    // Notes a failed step for the end status; `onTheData`: it failed on the week's data
    // (counters.dataFailures).
    void failed(std::string_view step, std::string_view what, bool onTheData = false);
    // Writes a whole file of the run (relative name) through a temporary file, unless
    // it already holds exactly these bytes; a file that cannot be written is noted as
    // a failure of `step`. With `writes` (the whole run), the file is kept back until
    // handOverWrites() (with one thread, handed over at once) and then written on the
    // pool while the run goes on; the run reads none of these files back before
    // finishWrites(), which notes the failures.
    void writeOutput(std::string_view step, std::string_view relativeName, std::string bytes);
    // Hands every file kept back so far to `writes`, the runner files first, the others
    // in the order they were given: the files of a race go to the writers together, so
    // that a writer woken for them finds several to write rather than one.
    // finishWrites(), runnerFileWritten() and flushFiles() hand them over first themselves.
    void handOverWrites();
    // Waits for every file handed to writeOutput so far and notes those that failed,
    // in the order they were handed over.
    void finishWrites();
    // The bytes of a filled runner file the run holds for a race on hand (relative name);
    // nullptr when not held.
    const std::string* heldRunnerFile(std::string_view relativeName) const;
    // Hands race i's filled runner file to the writers (as writeOutput, kept back until
    // handOverWrites(), a failure being one of "runner files"), once per run: a race
    // listed twice fills the same bytes again. The run holds the bytes for the race's
    // pass 2 (filledRunnerFiles).
    void writeRunnerFile(std::int32_t race, std::string bytes);
    // Whether race i's runner file was written (or already held its bytes); waits for
    // its write. A race without a runner file counts as written.
    bool runnerFileWritten(std::int32_t race);
    // Finishes the writes, then writes what `files` holds that changed on all the run's
    // threads (the writes are only a few writers, and `files` most of a day's files at
    // once; no file of `files` is one of theirs); a file of `files` that
    // cannot be written is noted, after the failures of the other writes, as a failure
    // of the step whose file it is ("day statistics" for the day's recovery tables,
    // "race writers" for every other).
    void flushFiles();
    // Puts counters.failures in the order of the run's parts, as a run that filled every
    // runner file before it handled the first race notes them: the set-up's and the
    // filling's, the race lists' and runner files' writes, the steps of pass 2, their
    // writes, then the files written at the end; each part's failures in the order noted.
    void orderFailures();

    WeeklyRun(const WeeklyRun&) = delete;
    WeeklyRun& operator=(const WeeklyRun&) = delete;
    // A run given up half-way still writes the files it kept back.
    ~WeeklyRun();

private:
    void noteFailure(int part, std::string text);
    // "<step's name>: <relative name> を書き込めませんでした".
    std::string unwrittenText(std::string_view step, std::string_view relativeName) const;
    // A file kept back for the writers: where it goes, its bytes, and what takes its
    // write number when it is handed over (writeNames[handed], and for a runner file
    // also runnerFileWrite_[runnerFile]).
    struct KeptWrite {
        fs::path file;
        std::shared_ptr<const std::string> bytes;
        std::size_t handed;
        std::size_t runnerFile;
    };
    std::vector<KeptWrite> kept_;
    // The part of counters.failures[k] (orderFailures).
    std::vector<int> failureParts_;
    // The write numbers of the runner files handed over (by index in runnerFiles).
    std::map<std::size_t, std::size_t> runnerFileWrite_;
};

// The name a failure text gives a step of the run ("race card" gives "出馬表"), by the
// step's name in the tables of pass 2 or the name it hands its files over under.
std::string weeklyRunStepName(std::string_view step);

using RaceStep = void (*)(WeeklyRun&);

struct RaceStepSlot {
    const char* name;
    RaceStep step;
};

// Runs one step under its own error boundary: a step that throws is noted as
// "<step's name>: <context><what>" and the run goes on.
void runStep(WeeklyRun& run, const RaceStepSlot& slot, std::string_view context = {});

// Yields to the window system, then sets the main window's Text5 to the race's
// progress text: yyyymmdd, racecourse name, race number, "R予想中".
void ShowRaceProgress(WeeklyRun& run);

} // namespace tq
