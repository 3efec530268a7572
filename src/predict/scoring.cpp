/*
 * Scores and ranks one race's runners and writes its two sort files. ScoreRace slices the runner
 * bytes into records, puts each in CurrentRunner and lets scoreRunner copy its score and display
 * values into tables indexed by horse number from 1. The spread and ranking are then computed from
 * those tables, and the sort lines come last because they include the predicted rank. Fixed tables
 * stop at kMaxHorseNumber. ScoreAndRankRunners takes a ranking done ahead when there is one, else
 * reads the held runner file or the folder's copy.
 */
#include "predict/scoring.h"

#include <functional>
#include <stdexcept>
#include <vector>

#include "common/app_files.h"
#include "common/cp932.h"
#include "common/keys.h"
#include "common/quicksort.h"
#include "common/record_file.h"
#include "common/text_files.h"
#include "predict/combination_text.h"
#include "predict/race_step.h"
#include "predict/ranked_race_ahead.h"

namespace tq {

namespace {

using EF = RaceRunnerRecord::EntryField;
using RF = RaceRunnerRecord::RunnerField;

// A text field as the tables show it: bytes never filled (zero bytes) become blanks.
std::string shown(std::string_view field) {
    std::string s(field);
    for (char& c : s)
        if (c == '\0') c = ' ';
    return s;
}

void addOptional(ItemLine& line, const std::optional<float>& value) {
    if (value)
        line.single(*value);
    else
        line.none();
}

// Returns one shared default value for an index past the end, so a short table gives an empty item
// instead of failing.
template <class T>
const T& at(const std::vector<T>& table, std::size_t i) {
    static const T empty{};
    return i < table.size() ? table[i] : empty;
}

// Items 1 to 8, shared by both sort files.
ItemLine sortLineHead(const PredictionFormState& s, std::size_t h) {
    ItemLine line;
    // rankRunners must have run for this race first, so that the rank item is this race's.
    line.integer(static_cast<std::int64_t>(h))
        .text(at(s.BracketNo, h))
        .text(rightAlign2(static_cast<long long>(h)))
        .text(h <= kMaxHorseNumber ? s.PredRank[h] : std::string())
        .text(at(s.SexMark, h))
        .text(runner_text::wholeNumberRightAligned2(at(s.Age, h)))
        .text(cp932::firstChars(at(s.HorseName, h), 9))
        .text(at(s.WeightCarried, h));
    return line;
}

void scoreRunner(PredictionFormState& s, const CodeTable& codes, std::size_t h) {
    // Reads the runner ScoreRace has just put in CurrentRunner, so the record must be set before
    // each call.
    const RaceRunnerRecord& r = s.CurrentRunner;
    const float base = r.speedResult(0, speed_item::kCompositeOverall);
    const float bonus = r.adjustment();
    // The score is also the speed given to FormatEstimatedTime below: a base of 58.0 plus an
    // adjustment of 0.5 gives the estimated time at 58.5 km/h.
    const float score = base + bonus;
    const float closingSpeed = r.speedResult(0, speed_item::kPredictedClosing);
    s.BaseScore[h] = base;
    s.Bonus[h] = bonus;
    s.Score[h] = score;
    s.ActualSpeed[h] = r.speedResult(0, speed_item::kMeasuredOverall);

    s.ActualTime[h] = runner_text::actualTime(shown(r.entry(EF::Time, 0)));
    s.ActualLast3F[h] = runner_text::actualLast3F(shown(r.entry(EF::Last3F, 0)));

    s.BracketNo[h] = shown(r.entry(EF::Bracket, 0));
    s.HorseName[h] = shown(r.get(RF::HorseName));
    s.TrainerName[h] = shown(r.entry(EF::TrainerName, 0));
    s.WeightCarried[h] = runner_text::weightCarried(shown(r.get(RF::WeightCarried)));
    s.JockeyName[h] = shown(r.entry(EF::JockeyName, 0));
    s.SexMark[h] = cp932::firstChars(codes.LookupCodeTable("2202", r.get(RF::Sex), 2), 1);
    s.Age[h] = shown(r.get(RF::Age));
    // Needs Reliability sized past h, which allocateRaceTables does; the at() inside throws
    // otherwise.
    GradeReliability(s, r, h);

    const std::string_view track = r.entry(EF::Track, 0);
    s.EstLast3F[h] = runner_text::estimatedLast3F(closingSpeed, track);
    s.EstTime[h] = FormatEstimatedTime(r.entry(EF::Distance, 0), score);

    // The fixed tables hold horse numbers up to 18.
    if (h <= kMaxHorseNumber) {
        s.ArrivalOrder[h] = runner_text::wholeNumberRightAligned2(r.entry(EF::Order, 0));
        s.PlacingTop5[h] = runner_text::placingTop5(r.entry(EF::Placing, 0));
        s.WinPopularity[h] = runner_text::wholeNumberRightAligned2(r.entry(EF::WinPopularity, 0));
    }
}

void allocateRaceTables(PredictionFormState& s, std::size_t n) {
    // One slot more than the runners, because index 0 is never used.
    const std::size_t runners = n + 1;
    s.BracketNo.assign(runners, {});
    s.HorseName.assign(runners, {});
    s.WeightCarried.assign(runners, {});
    s.JockeyName.assign(runners, {});
    s.TrainerName.assign(runners, {});
    s.SexMark.assign(runners, {});
    s.Age.assign(runners, {});
    s.EstTime.assign(runners, {});
    s.EstLast3F.assign(runners, {});
    s.ActualTime.assign(runners, {});
    s.ActualLast3F.assign(runners, {});
    s.BaseScore.assign(runners, {});
    s.Bonus.assign(runners, {});
    s.Score.assign(runners, {});
    s.ActualSpeed.assign(runners, {});
    s.Reliability.assign(runners, {});
    s.SortScores.assign(runners, {});
    s.RankedHorses.assign(runners, {});

    // n(n-1) and n(n-1)(n-2) entries after slot 0: 16 runners give 241 pair and 3361 trio slots;
    // with fewer than 2 or 3 runners only slot 0 remains.
    const std::size_t pairs = n >= 2 ? n * (n - 1) + 1 : 1;
    const std::size_t trios = n >= 3 ? n * (n - 1) * (n - 2) + 1 : 1;
    s.PairList.assign(pairs, {});
    s.PairListText.assign(pairs, {});
    s.PairScore.assign(pairs, {});
    s.PairBaseSum.assign(pairs, {});
    s.PairBonusSum.assign(pairs, {});
    s.TrioList.assign(trios, {});
    s.TrioListText.assign(trios, {});
    s.TrioScore.assign(trios, {});
    s.TrioBaseSum.assign(trios, {});
    s.TrioBonusSum.assign(trios, {});
    s.PairCount = 0;
    s.TrioCount = 0;
}

void rankRunners(PredictionFormState& s, std::size_t n) {
    for (std::size_t k = 1; k <= n; ++k) {
        // Horse numbers go in as two-digit text and are sorted together with their scores;
        // afterwards position k holds the horse ranked k, read back with stoul.
        s.RankedHorses[k] = twoDigits(k);
        s.SortScores[k] = s.Score[k];
    }
    QuickSortPairDescending(s.SortScores, s.RankedHorses, 1, static_cast<long>(n));
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t h = std::stoul(*s.RankedHorses[k]);
        // Rank 1 is the highest score: scores 58, 61 and 59 for horses 1 to 3 give PredRank " 3",
        // " 1" and " 2".
        if (h <= kMaxHorseNumber) s.PredRank[h] = rightAlign2(static_cast<long long>(k));
    }
}

} // namespace

void GradeReliability(PredictionFormState& state, const RaceRunnerRecord& record, std::size_t h) {
    const std::array<std::string_view, 5> counts{
        record.get(RF::JockeySamples), record.get(RF::TrainerSamples), record.get(RF::SireSamples),
        record.get(RF::DamSireSamples), record.get(RF::BreederSamples)};
    state.Reliability.at(h) = runner_text::reliabilityGrades(record.entry(EF::Track, 0), counts);
}

std::string raceScoreRunnerLines(const PredictionFormState& s, std::string_view raceKey) {
    std::string out;
    for (std::size_t h = 1; h <= static_cast<std::size_t>(s.RunnerCount); ++h) {
        ItemLine line;
        line.text(raceKey).integer(static_cast<std::int64_t>(h));
        // A horse number past the table, or a missing score, becomes an empty item through
        // addOptional.
        addOptional(line, at(s.Score, h));
        addOptional(line, at(s.BaseScore, h));
        addOptional(line, at(s.Bonus, h));
        out += line.str();
    }
    return out;
}

void ScoreRace(PredictionFormState& s, const CodeTable& codes, std::string_view key, std::string_view runners,
               std::string& spread, const std::function<void(std::string, std::string)>& write) {
    // A trailing part shorter than one record is ignored.
    const std::size_t n = runners.size() / RaceRunnerRecord::kLength;
    s.RunnerCount = static_cast<std::int32_t>(n);
    allocateRaceTables(s, n);

    for (std::size_t h = 1; h <= n; ++h) {
        s.CurrentRunner = RaceRunnerRecord(runners.substr((h - 1) * RaceRunnerRecord::kLength, RaceRunnerRecord::kLength));
        scoreRunner(s, codes, h);
    }

    std::vector<float> scores(n + 1, 0.0f);
    // A missing score counts as 0 in the spread.
    for (std::size_t h = 1; h <= n; ++h) scores[h] = s.Score[h].value_or(0.0f);
    spread = runner_text::spreadText(ScoreStdDev(scores, n));

    rankRunners(s, n);

    std::string sortLines;
    std::string lupSortLines;
    for (std::size_t h = 1; h <= n; ++h) {
        ItemLine sort = sortLineHead(s, h);
        const auto& grades = s.Reliability[h];
        // Only the first four of the five grades are used; with the 8 head items, jockey,
        // estimated time and metres per minute the line has 15 items.
        sort.text(grades[0]).text(grades[1]).text(grades[2]).text(grades[3]);
        sort.text(cp932::firstChars(s.JockeyName[h], 4))
            .text(s.EstTime[h])
            .text(runner_text::metresPerMinute(s.Score[h].value_or(0.0f)));
        sortLines += sort.str();

        ItemLine lup = sortLineHead(s, h);
        // The 8 head items plus jockey, trainer, estimated time and estimated last 3F make 12.
        lup.text(cp932::firstChars(s.JockeyName[h], 4))
            .text(cp932::firstChars(s.TrainerName[h], 4))
            .text(s.EstTime[h])
            .text(s.EstLast3F[h].value_or(std::string()));
        lupSortLines += lup.str();
    }
    write(keyedFileName(kBetFolder, key, kRunnerSortSuffix), std::move(sortLines));
    write(keyedFileName(kBetFolder, key, kRunnerTimeSortSuffix), std::move(lupSortLines));
}

void ScoreAndRankRunners(WeeklyRun& run) {
    PredictionFormState& s = run.state;
    const std::string key = run.raceKey();
    const auto runnerFile = raceRunnerFileName(key);
    if (!runnerFile) throw std::invalid_argument("race key is not 12 digits");
    // When the race was ranked ahead, nothing below runs; a bad key still throws first.
    if (TakeScoresRankedAhead(run)) return;

    // The runner file as the run wrote it (one the run does not hold, from the folder).
    const std::string* held = run.heldRunnerFile(*runnerFile);
    const RecordSet loaded = held ? RecordSet() : RecordSet::load(run.file(*runnerFile), RaceRunnerRecord::kLength);
    // runners views either the held bytes or loaded's bytes; both stay alive until ScoreRace
    // returns.
    const std::string_view runners = held ? std::string_view(*held) : std::string_view(loaded.bytes());
    // The spread of the race's scores goes into the race's row of the race table.
    const auto i = static_cast<std::size_t>(s.CurrentRace);
    std::string unused;
    // When CurrentRace has no row in RaceInfo, the spread goes into a local and is discarded.
    ScoreRace(s, s.CodeTable, key, runners, i < s.RaceInfo.size() ? s.RaceInfo[i][10] : unused,
              [&](std::string name, std::string bytes) { run.writeOutput("scores", name, std::move(bytes)); });
}

} // namespace tq
