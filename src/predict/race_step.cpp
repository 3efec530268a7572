/*
 * Keeps the bookkeeping a weekly run shares across its steps: failures noted with the part of the
 * run they belong to, output files written either at once or through background writers, and the
 * outcomes of those writes. Output is kept back in kept_ and handed to the writers in batches,
 * runner files first. Each handed write's number is recorded in writeNames and, for runner files,
 * in runnerFileWrite_, which the later waits and outcome checks read. failureParts_ runs parallel
 * to counters.failures, so orderFailures can regroup the texts by part; runStep wraps each step in
 * an error boundary.
 */
#include "predict/race_step.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "common/cp932.h"
#include "common/keys.h"
#include "predict/day_statistics.h"
#include "predict/race_writers.h"

namespace tq {

// ---- WeeklyRun -----------------------------------------------------------------

const std::string& WeeklyRun::raceKey() const {
    // at throws std::out_of_range when CurrentRace is not an index into RaceKeys; a negative value
    // becomes a huge size_t and throws too.
    return state.RaceKeys.at(static_cast<std::size_t>(state.CurrentRace));
}

std::string WeeklyRun::venueForFileName(std::string_view courseCode) const {
    // Column 4 of code table 2001 is read as CP932 bytes, decoded to UTF-8, then made safe for a
    // file name.
    return safeFileNamePart(cp932::decode(codes().LookupCodeTable("2001", courseCode, 4)));
}

namespace {
// The parts of a run whose failures counters.failures keeps apart (orderFailures).
enum FailurePart : int { kSetUpAndFilling, kListAndRunnerWrites, kSteps, kStepWrites, kEndWrites };

// The part of a write's failure, by the step that handed the file over.
int writePart(std::string_view step) {
    // Only the race list and the runner files belong to the list-and-runner part; every other
    // step's write sorts as a step write.
    return step == "race list" || step == "runner files" ? kListAndRunnerWrites : kStepWrites;
}
} // namespace

std::string weeklyRunStepName(std::string_view step) {
    static const std::pair<std::string_view, std::string_view> kNames[] = {
        {"set-up", "準備"},
        {"runner records", "出走馬レコード"},
        {"runner files", "出走馬ファイル"},
        {"race list", "レース一覧"},
        {"payout", "払戻"},
        {"day counters", "日別集計"},
        {"scores", "得点"},
        {"pairs and trios", "組み合わせ"},
        {"race writers", "出力ファイル"},
        {"day statistics", "回収率表"},
        {"race card", "出馬表"},
        {"hit check", "的中チェック"},
        {"formation-bet hit check", "フォーメーション的中"},
        {"time sheet", "タイムシート"},
        {"rank-1 report", "単複1位"},
        {"rank-2 report", "単複2位"},
        {"win bet file", "単勝買い目"},
        {"race web page", "Webページ"},
        {"WordPress text", "WordPressテキスト"},
        {"printable page", "印刷ページ"},
        {"speed index", "速度指数"},
        {"day files", "日別ファイル"},
    };
    for (const auto& [name, shown] : kNames)
        if (name == step) return std::string(shown);
    // An unknown step falls through to its own name, so a step missing from the table still gives
    // a readable failure text.
    return std::string(step);
}

std::string WeeklyRun::unwrittenText(std::string_view step, std::string_view relativeName) const {
    return weeklyRunStepName(step) + ": " + std::string(relativeName) + " を書き込めませんでした";
}

void WeeklyRun::noteFailure(int part, std::string text) {
    counters.failures.push_back(std::move(text));
    // Failures pushed straight onto counters.failures have no part; padding them with kSteps keeps
    // failureParts_[k] aligned with failures[k] before this failure's part is added.
    failureParts_.resize(counters.failures.size() - 1, kSteps);
    failureParts_.push_back(part);
}

void WeeklyRun::failed(std::string_view step, std::string_view what, bool onTheData) {
    if (onTheData) ++counters.dataFailures;
    std::string text = weeklyRunStepName(step);
    text += ": ";
    text += what;
    // Only the set-up and the filling of runner records form the first part; every other failed
    // step sorts as kSteps.
    noteFailure(step == "set-up" || step == "runner records" ? kSetUpAndFilling : kSteps, std::move(text));
}

WeeklyRun::~WeeklyRun() {
    // A destructor must not throw, so any error while handing over the kept writes is swallowed.
    try {
        handOverWrites();
    } catch (...) {
    }
}

void WeeklyRun::writeOutput(std::string_view step, std::string_view relativeName, std::string bytes) {
    if (writes) {
        // The write number is unknown until handOverWrites, so writeNames gets 0 as a placeholder
        // and the kept entry remembers its index there to fill it in.
        kept_.push_back({file(relativeName), std::make_shared<const std::string>(std::move(bytes)), writeNames.size(),
                         kNoRunnerFile});
        writeNames.push_back({0, std::string(step), std::string(relativeName)});
        if (threads <= 1) handOverWrites();  // written at once: there is no writer to wake
        return;
    }
    // Without background writers the file is written synchronously and a failure is noted at once.
    if (!writeFileIfChanged(file(relativeName), bytes)) {
        noteFailure(writePart(step), unwrittenText(step, relativeName));
        unwritten.emplace(relativeName);
    }
}

void WeeklyRun::handOverWrites() {
    if (!writes) return;
    // Runner files first: the run waits for the next one before it handles its race,
    // and for the other files only at its end. No other file has a runner file's name.
    std::stable_partition(kept_.begin(), kept_.end(), [](const KeptWrite& k) { return k.runnerFile != kNoRunnerFile; });
    for (KeptWrite& k : kept_) {
        const std::size_t number = writes->write(std::move(k.file), std::move(k.bytes));
        writeNames[k.handed].number = number;
        if (k.runnerFile != kNoRunnerFile) runnerFileWrite_[k.runnerFile] = number;
    }
    kept_.clear();
}

void WeeklyRun::finishWrites() {
    if (!writes) return;
    handOverWrites();
    const std::vector<FileWrite>& outcome = writes->finish();
    // Starting at writesReported means a write checked by an earlier call is never noted twice;
    // outcome is indexed by the numbers write() returned.
    for (std::size_t i = writesReported; i < writeNames.size(); ++i) {
        const HandedWrite& w = writeNames[i];
        if (outcome[w.number] == FileWrite::Failed) {
            noteFailure(writePart(w.step), unwrittenText(w.step, w.name));
            unwritten.insert(w.name);
        }
    }
    writesReported = writeNames.size();
}

const std::string* WeeklyRun::heldRunnerFile(std::string_view relativeName) const {
    // A linear scan by name, since the map is keyed by race rather than by file name.
    for (const auto& [race, held] : filledRunnerFiles)
        if (held.first == relativeName) return held.second.get();
    return nullptr;
}

void WeeklyRun::writeRunnerFile(std::int32_t race, std::string bytes) {
    const std::size_t f = runnerFileOfRace.at(static_cast<std::size_t>(race));
    const std::string& name = runnerFiles.at(f).name;
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    // Stored on every call, so a race listed again still has its bytes for pass 2 even though its
    // file is not written again.
    filledRunnerFiles[race] = {name, shared};
    if (runnerFileWrite_.count(f)) return;  // written once: a race listed again fills the same bytes
    if (!writes) {
        // The 0 entry marks the file as handled before writeOutput, so a later call for the same
        // file returns early.
        runnerFileWrite_[f] = 0;
        writeOutput("runner files", name, *shared);
        return;
    }
    // A placeholder until handOverWrites replaces it with the real write number.
    runnerFileWrite_[f] = 0;
    kept_.push_back({file(name), std::move(shared), writeNames.size(), f});
    writeNames.push_back({0, "runner files", name});
    if (threads <= 1) handOverWrites();
}

bool WeeklyRun::runnerFileWritten(std::int32_t race) {
    // Handing over first gives a kept runner file its real number, so the wait below is never made
    // on the 0 placeholder.
    handOverWrites();
    const std::size_t f = runnerFileOfRace.at(static_cast<std::size_t>(race));
    if (f == kNoRunnerFile) return true;
    const std::string& name = runnerFiles.at(f).name;
    auto it = runnerFileWrite_.find(f);
    // Without writers the file was written synchronously, and a failure has already put its name
    // in unwritten.
    if (writes && it != runnerFileWrite_.end() && writes->wait(it->second) == FileWrite::Failed) unwritten.insert(name);
    return !unwritten.count(name);
}

void WeeklyRun::flushFiles() {
    handOverWrites();
    if (writes) static_cast<void>(writes->finish());  // only a wait: finishWrites reads the outcomes
    // files is flushed only after the writers are drained; finishWrites runs before these names
    // are noted, so the writers' failures come first.
    const std::vector<std::string> failedNames = files.flush(threads);
    finishWrites();
    for (const std::string& name : failedNames) {
        // A file that notWhole reports was left unwritten on purpose and gets its own text; the
        // others are write failures attributed by their name.
        if (files.notWhole(name))
            noteFailure(kEndWrites, weeklyRunStepName("day files") + ": " + name +
                                        " は扱えなかったレースがあるため書き換えていません");
        else
            noteFailure(kEndWrites, unwrittenText(isDayRecoveryTableName(name) ? "day statistics" : "race writers", name));
    }
}

void WeeklyRun::orderFailures() {
    // Pads failures noted outside noteFailure with kSteps, so every text has a part before
    // sorting.
    failureParts_.resize(counters.failures.size(), kSteps);
    std::vector<std::size_t> order(counters.failures.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    // stable_sort keeps the noted order within a part; parts follow the FailurePart values, set-up
    // first and end writes last.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return failureParts_[a] < failureParts_[b]; });
    std::vector<std::string> failures;
    std::vector<int> parts;
    for (std::size_t k : order) {
        failures.push_back(std::move(counters.failures[k]));
        parts.push_back(failureParts_[k]);
    }
    counters.failures = std::move(failures);
    failureParts_ = std::move(parts);
}

void runStep(WeeklyRun& run, const RaceStepSlot& slot, std::string_view context) {
    try {
        slot.step(run);
    } catch (const WriterError& e) {
        // WriterError is tried first, so it is noted as a data failure with its own text.
        run.failed(slot.name, std::string(context) + e.what(), true);
    } catch (const std::exception& e) {
        // Other exceptions are described through failureText and do not count as data failures.
        run.failed(slot.name, std::string(context) + failureText(run.appDir, e));
    } catch (const StageCancelled&) {
        // Cancellation is passed on so it ends the run instead of being noted as a failed step.
        throw;
    } catch (...) {
        run.failed(slot.name, std::string(context) + "原因不明の失敗");
    }
}

void ShowRaceProgress(WeeklyRun& run) {
    run.host.yield();
    const std::string& key = run.raceKey();
    // A RaceKey holds 8 digits of date, 2 of racecourse code and 2 of race number; a key ending in
    // 11 shows the date, the course name, then 11R予想中.
    std::string text = key.substr(0, 8);
    text += cp932::decode(run.codes().LookupCodeTable("2001", key.substr(8, 2), 4));
    text += key.substr(10, 2);
    text += "R予想中";
    run.host.status("Text5", text);
}

} // namespace tq
