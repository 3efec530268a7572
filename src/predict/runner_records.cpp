#include "predict/runner_records.h"

#include <optional>
#include <utility>

#include "structure/expanded_run_record.h"
#include "structure/week_files.h"
#include "common/app_files.h"
#include "common/binary_fields.h"
#include "common/keys.h"
#include "common/text_numbers.h"
#include "predict/race_runner_record.h"

namespace tq {

namespace {

using EF = RaceRunnerRecord::EntryField;
using RF = RaceRunnerRecord::RunnerField;

constexpr std::size_t kLastEntry = RaceRunnerRecord::kEntries - 1;  // 64
constexpr long kEarliestDate = 201101;

// The expanded-record fields that fill a runner record.
struct CopyFields {
    const RecordLayout& ex = ExpandedRunRecord::layout();
    // Entry e of the runner record from the expanded record that fills entry e.
    std::vector<std::pair<EF, const Field*>> perEntry = {
        {EF::Year, &ex.field("year")},
        {EF::MonthDay, &ex.field("monthday")},
        {EF::Course, &ex.field("course")},
        {EF::Meeting, &ex.field("kai")},
        {EF::Day, &ex.field("nichi")},
        {EF::RaceNumber, &ex.field("race_number")},
        {EF::Bracket, &ex.field("bracket")},
        {EF::HorseNumber, &ex.field("horse_number")},
        {EF::HorseId, &ex.field("horse_id")},
        {EF::JockeyName, &ex.field("jockey_name")},
        {EF::Distance, &ex.field("distance")},
        {EF::Track, &ex.field("track")},
        {EF::Registered, &ex.field("registered")},
        {EF::Order, &ex.field("order")},
        {EF::Placing, &ex.field("placing")},
        {EF::Time, &ex.field("time")},
        {EF::WinPopularity, &ex.field("win_popularity")},
        {EF::WinOdds, &ex.field("win_odds")},
        {EF::Last3F, &ex.field("last3f")},
        {EF::TrainerName, &ex.field("trainer_name")},
        {EF::Weather, &ex.field("weather")},
        {EF::TurfGoing, &ex.field("turf_going")},
        {EF::DirtGoing, &ex.field("dirt_going")},
    };
    // The runner's single values, from the newest record only. The breeder name of 72
    // bytes goes into a field of 70: its first 70 bytes.
    std::vector<std::pair<RF, const Field*>> single = {
        {RF::SireName, &ex.field("pedigree[1].name")},
        {RF::BreederName, &ex.field("breeder_name")},
        {RF::Sex, &ex.field("sex")},
        {RF::StartTime, &ex.field("start_time")},
        {RF::WeightCarried, &ex.field("weight_carried")},
        {RF::BodyWeight, &ex.field("body_weight")},
        {RF::BodyWeightSign, &ex.field("body_weight_sign")},
        {RF::BodyWeightChange, &ex.field("body_weight_change")},
        {RF::Abnormality, &ex.field("abnormality")},
        {RF::JockeySamples, &ExpandedRunRecord::speedField(7)},
        {RF::TrainerSamples, &ExpandedRunRecord::speedField(9)},
        {RF::SireSamples, &ExpandedRunRecord::speedField(10)},
        {RF::DamSireSamples, &ExpandedRunRecord::speedField(11)},
        {RF::BreederSamples, &ExpandedRunRecord::speedField(8)},
    };
    const Field& year = ex.field("year");
    const Field& monthDay = ex.field("monthday");
    const Field& birthYear = ex.field("birth_year");
};

const CopyFields& copyFields() {
    static const CopyFields f;
    return f;
}

// Copies expanded record `ex` into entry e of `runner`. Returns false, copying
// nothing, when the record fails the date test.
bool copyRun(RaceRunnerRecord& runner, std::string_view ex, std::size_t e) {
    const CopyFields& f = copyFields();
    std::string date(RecordLayout::cut(ex, f.year));
    date += RecordLayout::cut(ex, f.monthDay);
    const auto dateValue = trimmedWholeNumber(date);
    if (!dateValue || *dateValue < kEarliestDate) return false;

    for (const auto& [field, source] : f.perEntry) runner.setEntry(field, e, RecordLayout::cut(ex, *source));
    if (e == 0) {
        for (const auto& [field, source] : f.single) runner.set(field, RecordLayout::cut(ex, *source));
        const auto raceYear = trimmedWholeNumber(RecordLayout::cut(ex, f.year));
        const auto birthYear = trimmedWholeNumber(RecordLayout::cut(ex, f.birthYear));
        if (raceYear && birthYear) {
            const std::string age = std::to_string(*raceYear - *birthYear + 100);
            runner.set(RF::Age, age.substr(age.size() - 2));
        }
    }
    for (std::size_t j = 0; j < RaceRunnerRecord::kWeightItems; ++j) {
        runner.setClosingWeight(e, j, readFloat32LE(ex, ExpandedRunRecord::valueOffset(ExpandedRunRecord::kClosingWeights + j)));
        runner.setPaceWeight(e, j, readFloat32LE(ex, ExpandedRunRecord::valueOffset(ExpandedRunRecord::kPaceWeights + j)));
    }
    for (std::size_t j = 0; j < RaceRunnerRecord::kSpeedItems; ++j)
        runner.setSpeedResult(e, j, readFloat32LE(ex, ExpandedRunRecord::valueOffset(ExpandedRunRecord::kMeasuredClosing + j)));
    return true;
}

// Fills one runner record from its horse's expanded records; true when entry 0 was
// filled. `lastLooked` becomes the last expanded record the walk looked at (left as it
// was when the walk looked at none).
bool fillRunner(const fs::path& appDir, RaceRunnerRecord& runner, std::string& lastLooked) {
    const std::string horseId(runner.entry(EF::HorseId, 0));
    if (!isHorseId(horseId)) return false;
    const RecordSet ex = RecordSet::load(expandedFile(appDir, horseId), ExpandedRunRecord::kLength);
    const std::size_t n = ex.count();
    bool filled = false;
    std::string_view last;
    for (std::size_t k = n; k >= 1; --k) {
        const std::size_t e = n - k;
        if (e > kLastEntry) break;
        last = ex.record(k);
        if (!copyRun(runner, last, e)) break;
        if (e == 0) filled = true;
    }
    if (!last.empty()) lastLooked.assign(last);
    return filled;
}

// The race's weather and going names from entry 0 of a runner record: the dirt going
// on tracks "23" to "49", the turf going on every other code.
std::string weatherAndGoing(const CodeTable& codes, const RaceRunnerRecord& runner) {
    const std::string_view track = runner.entry(EF::Track, 0);
    const bool dirt = track >= "23" && track <= "49";
    std::string text = codes.LookupCodeTable("2011", runner.entry(EF::Weather, 0), 2);
    text += codes.LookupCodeTable("2010", runner.entry(dirt ? EF::DirtGoing : EF::TurfGoing, 0), 2);
    return text;
}

// The runner record the set-up seeds: a new record with the runner's entry-0 identity
// and name; a horse number no runner has is a record of zero bytes.
RaceRunnerRecord seededRecord(const std::optional<RunnerSeed>& seed) {
    if (!seed) {
        static const std::string zeros(RaceRunnerRecord::kLength, '\0');
        return RaceRunnerRecord(zeros);
    }
    RaceRunnerRecord runner;
    runner.setEntry(EF::Bracket, 0, seed->bracket);
    runner.setEntry(EF::HorseNumber, 0, seed->horseNumber);
    runner.setEntry(EF::HorseId, 0, seed->horseId);
    runner.set(RF::HorseName, seed->horseName);
    return runner;
}

// Fills the race's records into filled.bytes, noting in `filled` what the run's state
// and counters take from them. Throws (what it noted so far kept) when an expanded file
// cannot be read.
void fillRace(const WeeklyRun& run, const std::vector<std::optional<RunnerSeed>>& seeds, FilledRunnerFile& filled) {
    filled.bytes.reserve(seeds.size() * RaceRunnerRecord::kLength);
    bool predicted = false;
    for (const std::optional<RunnerSeed>& seed : seeds) {
        RaceRunnerRecord runner = seededRecord(seed);
        const bool seeded = isRunnerHorseNumber(runner.entry(EF::HorseNumber, 0));
        std::string lastLooked;
        const bool filledFromRuns = fillRunner(run.appDir, runner, lastLooked);
        if (!lastLooked.empty()) filled.lastExpandedRun = std::move(lastLooked);
        if (seeded) {
            ++filled.runners;
            if (!filledFromRuns) ++filled.runnersWithoutPastRuns;
        }
        predicted = predicted || filledFromRuns;
        filled.weatherAndGoing = weatherAndGoing(run.codes(), runner);
        runner.setAdjustment(0.0f);
        filled.bytes += runner.bytes();
        filled.lastRunner = std::move(runner);
    }
    filled.predicted = predicted;
}

} // namespace

void PrepareRunnerFilling() {
    copyFields();
    raceRunnerLayout();
}

FilledRunnerFile FillRunnerFile(const WeeklyRun& run, std::size_t i) {
    FilledRunnerFile filled;
    const std::size_t f = i < run.runnerFileOfRace.size() ? run.runnerFileOfRace[i] : WeeklyRun::kNoRunnerFile;
    if (f == WeeklyRun::kNoRunnerFile) return filled;
    const std::vector<std::optional<RunnerSeed>>& seeds = run.runnerFiles.at(f).runners;
    filled.held = true;
    filled.runnerCount = static_cast<std::int32_t>(seeds.size());
    try {
        fillRace(run, seeds, filled);
        return filled;
    } catch (const std::exception& e) {
        filled.failure = failureText(run.appDir, e);
    }
    // The race keeps its seeded records.
    filled.bytes.clear();
    filled.bytes.reserve(seeds.size() * RaceRunnerRecord::kLength);
    for (const std::optional<RunnerSeed>& seed : seeds) filled.bytes += seededRecord(seed).bytes();
    return filled;
}

std::optional<std::string> TakeFilledRunnerFile(WeeklyRun& run, std::size_t i, FilledRunnerFile filled) {
    PredictionFormState& s = run.state;
    s.CurrentRace = static_cast<std::int32_t>(i);
    s.RunnerCount = filled.runnerCount;
    if (!filled.held) return std::nullopt;
    run.counters.runners += filled.runners;
    run.counters.runnersWithoutPastRuns += filled.runnersWithoutPastRuns;
    if (filled.lastExpandedRun) s.CurrentExpandedRun = std::move(*filled.lastExpandedRun);
    if (filled.weatherAndGoing) s.RaceInfo.at(i)[11] = std::move(*filled.weatherAndGoing);
    if (filled.lastRunner) s.CurrentRunner = std::move(*filled.lastRunner);
    if (filled.failure) run.failed("runner records", s.RaceKeys.at(i) + ": " + *filled.failure);
    else if (filled.predicted) ++run.counters.racesPredicted;
    return std::move(filled.bytes);
}

std::optional<std::string> FillRunnerRecords(WeeklyRun& run, std::size_t i) {
    return TakeFilledRunnerFile(run, i, FillRunnerFile(run, i));
}

} // namespace tq
