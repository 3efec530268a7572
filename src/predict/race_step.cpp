#include "predict/race_step.h"

#include <exception>

#include "common/cp932.h"
#include "common/keys.h"
#include "predict/day_statistics.h"

namespace tq {

// ---- WeeklyRun -----------------------------------------------------------------

const std::string& WeeklyRun::raceKey() const {
    return state.RaceKeys.at(static_cast<std::size_t>(state.CurrentRace));
}

std::string WeeklyRun::venueForFileName(std::string_view courseCode) const {
    return safeFileNamePart(cp932::decode(codes().LookupCodeTable("2001", courseCode, 4)));
}

void WeeklyRun::failed(std::string_view step, std::string_view what) {
    std::string text(step);
    text += ": ";
    text += what;
    counters.failures.push_back(std::move(text));
}

void WeeklyRun::writeOutput(std::string_view step, std::string_view relativeName, std::string_view bytes) {
    if (writes) {
        writes->write(file(relativeName), std::string(bytes));
        writeNames.emplace_back(step, relativeName);
        return;
    }
    if (!writeFileIfChanged(file(relativeName), bytes)) {
        failed(step, std::string(relativeName) + " could not be written");
        unwritten.emplace(relativeName);
    }
}

void WeeklyRun::finishWrites() {
    if (!writes) return;
    const std::vector<FileWrite>& outcome = writes->finish();
    for (std::size_t i = writesReported; i < outcome.size(); ++i)
        if (outcome[i] == FileWrite::Failed) {
            failed(writeNames[i].first, writeNames[i].second + " could not be written");
            unwritten.insert(writeNames[i].second);
        }
    writesReported = outcome.size();
}

std::string* WeeklyRun::heldRunnerFile(std::string_view relativeName) {
    for (auto& [name, bytes] : runnerFiles)
        if (name == relativeName) return &bytes;
    return nullptr;
}

void WeeklyRun::writeRunnerFiles() {
    if (runnerFilesWritten) return;
    runnerFilesWritten = true;
    for (const auto& [name, bytes] : runnerFiles) writeOutput("runner files", name, bytes);
    finishWrites();
}

void WeeklyRun::flushFiles() {
    finishWrites();
    for (const std::string& name : files.flush(threads))
        failed(isDayRecoveryTableName(name) ? "day statistics" : "race writers", name + " could not be written");
}

void runStep(WeeklyRun& run, const RaceStepSlot& slot, std::string_view context) {
    try {
        slot.step(run);
    } catch (const std::exception& e) {
        run.failed(slot.name, std::string(context) + e.what());
    } catch (const StageCancelled&) {
        throw;
    } catch (...) {
        run.failed(slot.name, std::string(context) + "unknown failure");
    }
}

void ShowRaceProgress(WeeklyRun& run) {
    run.host.yield();
    const std::string& key = run.raceKey();
    std::string text = key.substr(0, 8);
    text += cp932::decode(run.codes().LookupCodeTable("2001", key.substr(8, 2), 4));
    text += key.substr(10, 2);
    text += "R予想中";
    run.host.status("Text5", text);
}

} // namespace tq
