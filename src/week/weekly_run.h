#pragma once
// The weekly run of the prediction-and-results window: code table, mode, the week's
// race list, the runner files seeded (in memory, as the runners of each race) from the
// week's runner records, the race information read back, then two passes over the race
// list, race by race, pass 1 one race ahead of pass 2:
//   pass 1   the race's runner records filled from the horses' expanded past runs
//            (FillRunnerRecords, runner_records.h), in memory, and its runner file
//            handed to the writers, once;
//   pass 2   once the race's runner file is written, the steps of raceStepTable() below,
//            in their order, reading the runner file from memory; then the run lets go
//            of it. A race's score file KAIME\<RaceKey>.dat is started anew by its
//            first pass 2.
// The run thus holds the runner files of two races at a time, whatever the week's size.
// A file of run.files is written once the run is past the last race of its date; those
// of the last date in the list, at its end. Each file of the run is written once per run, and not at all when it already
// holds exactly its new bytes. A race whose runner file cannot be written is not
// handled: the files of run.files of its day at its racecourse and of its date would
// miss it, so they are not replaced and are named among the failures ("日別ファイル").
// A run that is stopped (StageCancelled from host.yield())
// fills and writes the runner files of the races it did not reach and writes what it
// holds on the way out. Failures are listed as a run that fills every race before the
// first pass 2 lists them (WeeklyRun::orderFailures).
//
// The stages of pass 2
// ---------------------
// A stage is a plain function `void Stage(WeeklyRun& run)`. When it is called,
// run.state.CurrentRace is the race being handled (1..RaceCount), run.raceKey() its
// RaceKey (12 digits, already checked), and run.state holds everything the earlier
// steps of the same race left. Files are named with run.file("KAIME\\...").
// The stages are listed, in their order, in raceStepTable() and raceWriterTable() of
// weekly_run.cpp.
//
// pass 2, for each race, in this order (raceStepTable):
//   1 "payout"           ReadRacePayout (below): the race's PayoutRecord into
//                        state.CurrentPayout. In results mode it is the payout record
//                        the race was listed from, in prediction mode record i of
//                        HRTHISWEEKN.dat (empty text when there is none). The scoring
//                        stage does not read it again.
//   2 "day counters"     ResetDayCounters (day_statistics.h): takes up the day
//                        counters of the payout record's day and course, cleared when
//                        it is of race number "01".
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
#include <string>
#include <string_view>
#include <vector>

#include "predict/race_step.h"

namespace tq {

// The steps of pass 2 in their order, and the eleven per-race writers in theirs.
const std::array<RaceStepSlot, 6>& raceStepTable();
const std::array<RaceStepSlot, 11>& raceWriterTable();

// The whole run (the window's load). The state must be new (empty).
void RunWeeklyPrediction(WeeklyRun& run);

// The race list items (List1) that a run would make from the folder's present files,
// read without writing anything. Throws FileReadError for an input that is there but
// cannot be read (the run would fail its set-up).
std::vector<std::string> WeeklyRaceListItems(const fs::path& appDir, StageHost& host);

// Step 1 of pass 2 (the table at the top of this file).
void ReadRacePayout(WeeklyRun& run);

// Pass-2 step "race writers" with raceWriterTable() (RunRaceWriters, race_writers.h).
void RunRaceWriters(WeeklyRun& run);

// The texts the main window shows around the run (Text5).
std::string weeklyRunStartText();
// "予想･結果終了" with the counts when every step went well; otherwise a text that
// says the run did not fully succeed: how many steps failed, the first failure in
// full, and, when there were more, how many others and their kinds ("、ほか5件の失敗:
// 出馬表, 速度指数"), then the counts. A run whose set-up failed says that it failed and
// predicted no race, with the cause, and counts the week's races it had listed.
std::string weeklyRunEndText(const WeeklyRunCounters& counters, std::size_t raceCount);
// The kind of step a failure text ("<step's name>: <what>") is of, as the end text
// names it: the step's name (weeklyRunStepName).
std::string weeklyRunStepKind(std::string_view failure);

} // namespace tq
