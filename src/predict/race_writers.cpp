/*
 * Resolves the current race's RaceId from its runner records and, once it is known, hands the race
 * to its writers, along with helpers the writers use to read and format that id. RunRaceWriters
 * stores the resolved id in state.CurrentRaceId before any writer runs; currentRaceId and
 * raceIdParts throw WriterError when that value is not a RaceId. The records come from the run's
 * held runner file when there is one, otherwise from the folder, and are scanned newest first.
 */
#include "predict/race_writers.h"

#include "common/keys.h"
#include "common/record_file.h"
#include "common/text_files.h"
#include "predict/race_runner_record.h"

namespace tq {

bool raceIdMatchesRaceKey(std::string_view raceId, std::string_view raceKey) {
    return isRaceId(raceId) && isRaceKey(raceKey) && raceKeyOfRaceId(raceId) == raceKey;
}

namespace {
// The RaceId of `raceKey` from a runner file's records (whole records, one after
// another), the last record first.
std::string raceIdOfRecords(std::string_view records, std::string_view raceKey, std::size_t* stale) {
    const Field field = RaceRunnerRecord::entryField(RaceRunnerRecord::EntryField::RaceId, 0);
    // Integer division drops any trailing partial record; with no whole record the loop never runs
    // and the result is empty.
    for (std::size_t n = records.size() / RaceRunnerRecord::kLength; n >= 1; --n) {
        const std::string_view id =
            RecordLayout::cut(records.substr((n - 1) * RaceRunnerRecord::kLength, RaceRunnerRecord::kLength), field);
        if (!isRaceId(id)) continue;
        if (raceIdMatchesRaceKey(id, raceKey)) return std::string(id);
        // Only well-formed RaceIds of another race count as stale; malformed ids are skipped
        // uncounted.
        if (stale) ++*stale;
    }
    return {};
}

const std::string* currentRaceKey(const PredictionFormState& state) {
    // Races are numbered from 1, so index 0 and any index past the key list give no key.
    if (state.CurrentRace < 1 || static_cast<std::size_t>(state.CurrentRace) >= state.RaceKeys.size()) return nullptr;
    return &state.RaceKeys[static_cast<std::size_t>(state.CurrentRace)];
}
} // namespace

std::string ResolveCurrentRaceId(const fs::path& appDir, const PredictionFormState& state, std::size_t* stale) {
    const std::string* raceKey = currentRaceKey(state);
    if (!raceKey) return {};
    auto name = raceRunnerFileName(*raceKey);
    if (!name) return {};
    return raceIdOfRecords(RecordSet::load(appFile(appDir, *name), RaceRunnerRecord::kLength).bytes(), *raceKey, stale);
}

std::string ResolveCurrentRaceId(WeeklyRun& run, std::size_t* stale) {
    const std::string* raceKey = currentRaceKey(run.state);
    if (!raceKey) return {};
    auto name = raceRunnerFileName(*raceKey);
    if (!name) return {};
    const std::string* held = run.heldRunnerFile(*name);
    // A run holding no copy of this file reads it from the folder instead.
    if (!held) return ResolveCurrentRaceId(run.appDir, run.state, stale);
    return raceIdOfRecords(*held, *raceKey, stale);
}

void RunRaceWriters(WeeklyRun& run, const std::array<RaceStepSlot, 11>& writers) {
    PredictionFormState& s = run.state;
    s.CurrentRaceId = ResolveCurrentRaceId(run, &run.counters.staleRaceIds);
    if (s.CurrentRaceId.empty()) {
        ++run.counters.racesWithoutRaceId;
        return;
    }
    // Each step gets the RaceId as a prefix, so its failure names the race.
    const std::string context = s.CurrentRaceId + ": ";
    for (const RaceStepSlot& slot : writers) runStep(run, slot, context);
}

const std::string& currentRaceId(const PredictionFormState& state) {
    if (!isRaceId(state.CurrentRaceId)) throw WriterError("レースIDがありません");
    return state.CurrentRaceId;
}

RaceIdParts raceIdParts(std::string_view raceId) {
    if (!isRaceId(raceId)) throw WriterError("\"" + std::string(raceId) + "\" はレースIDではありません");
    RaceIdParts p;
    p.year = std::string(raceId.substr(0, 4));
    p.month = std::string(raceId.substr(4, 2));
    p.day = std::string(raceId.substr(6, 2));
    p.course = std::string(raceId.substr(8, 2));
    // Meeting and day lose leading zeros, so "03" becomes "3"; the other parts keep their width.
    p.meeting = withoutLeadingZeros(raceId.substr(10, 2));
    p.dayNumber = withoutLeadingZeros(raceId.substr(12, 2));
    p.raceNumber = std::string(raceId.substr(14, 2));
    return p;
}

std::string withoutLeadingZeros(std::string_view digits) {
    std::size_t k = 0;
    while (k + 1 < digits.size() && digits[k] == '0') ++k;
    // k stops one short of the end, so "00" keeps "0" and an empty text stays empty.
    return std::string(digits.substr(k));
}

std::string twoDigitsPlus100(std::string_view text) {
    auto value = readNumber(text);
    if (!value) throw WriterError("\"" + std::string(text) + "\" は数字ではありません");
    return twoDigitRank(*value);
}

const std::string& fixedHorseValue(const std::array<std::string, kMaxHorseNumber + 1>& table, std::int64_t h) {
    // The table has kMaxHorseNumber + 1 entries, so 0 through kMaxHorseNumber are all valid
    // indexes.
    if (h < 0 || h > static_cast<std::int64_t>(kMaxHorseNumber))
        throw WriterError("馬番 " + std::to_string(h) + " が馬ごとの表の範囲外です");
    return table[static_cast<std::size_t>(h)];
}

} // namespace tq
