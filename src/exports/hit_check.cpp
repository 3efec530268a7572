/*
 * Writes one race into the hit-check export: the runner headings and runner lines in predicted
 * order, then the rank-group and bet-slot lines. In results mode it also writes the group-bet
 * hits, the payout lines and the race's rows in the day hit table. WriteHitCheckExport opens the
 * day files keyed by LastKeyHitCheck and fills the race lines in buffers[0] and, in results mode,
 * the day-table rows in buffers[1]. WriteDayHitRows reads state.HitSummary, which
 * JudgeGroupBetHits fills or ResetHitSummary clears, so one of those two must run before the rows
 * are written.
 */
#include "exports/hit_check.h"

#include <map>

#include "common/app_files.h"
#include "common/cp932.h"
#include "exports/bet_slot_lines.h"
#include "exports/group_bet_hits.h"
#include "exports/payout_entries.h"
#include "exports/tagged_lines.h"
#include "predict/combination_text.h"
#include "predict/day_statistics.h"
#include "predict/race_writers.h"
#include "predict/runner_texts.h"

namespace tq {

namespace {

// A race counts as a jump race when the track code in entry 0 of CurrentRunner is not a flat-track
// code; this chooses between the 平1F and 上3F headings.
bool jumpRace(const PredictionFormState& s) {
    return !runner_text::isFlatTrack(s.CurrentRunner.entry(RaceRunnerRecord::EntryField::Track, 0));
}

using Formatter = std::optional<std::string> (*)(std::string_view);

// Appends the combination item and then the payout item for entries 1..count of one kind. Entries
// that are blank format to empty texts, while a field that is neither blank nor digits throws.
void addPairs(std::vector<LineItem>& items, std::string_view payout, PayoutKind kind, std::size_t count, Formatter format) {
    for (std::size_t j = 1; j <= count; ++j) {
        const PayoutEntry e = payoutEntry(payout, kind, j);
        auto combination = format(e.combination);
        auto paid = FormatPayout(e.payout);
        // Nothing of the failing entry has been added when this throws, and the caller's
        // WriteTaggedLine is never reached, so no part of that line is written.
        if (!combination || !paid)
            throw WriterError("払戻 \"" + std::string(e.combination) + "\", \"" + std::string(e.payout) +
                              "\" の組番か払戻金が数字ではありません");
        items.emplace_back(*combination);
        items.emplace_back(*paid);
    }
}

} // namespace

void WriteRunnerHeadings(std::string& out, const PredictionFormState& s, const std::array<const char*, 4>& numberHeads,
                         const std::array<const char*, 2>& resultHeads) {
    const bool jump = jumpRace(s);
    const bool results = s.ResultsMode == 1;
    std::vector<LineItem> items;
    auto add = [&](const char* utf8) { items.emplace_back(E(utf8)); };
    // The heading order matches the item order of RunnerLineHead and WriteHitCheckRunnerLine, and
    // the result headings appear only when those lines carry the two result items.
    for (const char* h : numberHeads) add(h);
    if (results)
        for (const char* h : resultHeads) add(h);
    for (const char* h : {"性", "齢", "馬名　　　　　　　", "負担", "騎手名　", "調教師名", "推定タイム"}) add(h);
    if (results) add("実タイム");
    add(jump ? "推定平1F" : "推定上3F");
    if (results) add(jump ? "実平1F" : "実上3F");
    WriteTaggedLine(out, "RR", items);
}

void WriteHitCheckRunnerHeadings(std::string& out, const PredictionFormState& s) {
    WriteRunnerHeadings(out, s, {"n", "w", "馬", "予"}, {"人", "入"});
}

std::vector<LineItem> RunnerLineHead(const PredictionFormState& s, std::int64_t k, std::int64_t h) {
    // The first four items are rank k, bracket, the horse number right-aligned in two characters,
    // and PredRank.
    std::vector<LineItem> items = {std::to_string(k), perHorse(s.BracketNo, h), rightAlign2(h),
                                   fixedHorseValue(s.PredRank, h)};
    if (s.ResultsMode == 1) {
        items.emplace_back(fixedHorseValue(s.WinPopularity, h));
        items.emplace_back(fixedHorseValue(s.ArrivalOrder, h));
    }
    items.emplace_back(perHorse(s.SexMark, h));
    items.emplace_back(runner_text::wholeNumberRightAligned2(perHorse(s.Age, h)));
    items.emplace_back(cp932::firstChars(perHorse(s.HorseName, h), 9));
    items.emplace_back(perHorse(s.WeightCarried, h));
    items.emplace_back(cp932::firstChars(perHorse(s.JockeyName, h), 4));
    return items;
}

void WriteHitCheckRunnerLine(std::string& out, const PredictionFormState& s, std::int64_t k, std::int64_t h) {
    const bool results = s.ResultsMode == 1;
    std::vector<LineItem> items = RunnerLineHead(s, k, h);
    // The trainer name is cut to 4 characters in results mode and 3 in prediction mode.
    items.emplace_back(cp932::firstChars(perHorse(s.TrainerName, h), results ? 4 : 3));
    items.emplace_back(perHorse(s.EstTime, h));
    if (results) items.emplace_back(perHorse(s.ActualTime, h));
    items.push_back(perHorse(s.EstLast3F, h));
    if (results) items.emplace_back(perHorse(s.ActualLast3F, h));
    WriteTaggedLine(out, "HS", items);
}

// The multimap orders entries by rank and keeps horses with equal ranks in insertion order, which
// is horse-number order. A tied rank therefore yields several pairs, and an unheld rank yields
// none. Example: with n = 3 and PredRank reading 2, 1, 2, the result is (1,2), (2,1), (2,3).
std::vector<std::pair<std::int64_t, std::int64_t>> RunnersInPredictedOrder(const PredictionFormState& s) {
    const std::int64_t n = s.RunnerCount;
    // Horses by the rank their PredRank reads as; a rank no horse holds gives no line.
    std::multimap<std::int64_t, std::int64_t> byRank;
    for (std::int64_t h = 1; h <= n; ++h) {
        auto rank = readNumber(fixedHorseValue(s.PredRank, h));
        // Only whole ranks in 1..n are kept, so an unreadable rank, 0, a rank above RunnerCount or
        // "2.5" gives no line.
        if (rank && *rank >= 1 && *rank <= static_cast<double>(n) && *rank == static_cast<double>(static_cast<std::int64_t>(*rank)))
            byRank.emplace(static_cast<std::int64_t>(*rank), h);
    }
    return {byRank.begin(), byRank.end()};
}

void WriteHitCheckRunnerLines(std::string& out, const PredictionFormState& s) {
    for (const auto& [k, h] : RunnersInPredictedOrder(s)) WriteHitCheckRunnerLine(out, s, k, h);
}

void WritePayoutLines(std::string& out, std::string_view payout) {
    struct Part {
        PayoutKind kind;
        std::size_t count;
        Formatter format;
    };
    auto line = [&](const char* tag, const char* sub, std::initializer_list<Part> parts) {
        std::vector<LineItem> items = {sub};
        for (const Part& p : parts) addPairs(items, payout, p.kind, p.count, p.format);
        WriteTaggedLine(out, tag, items);
    };
    // Each line opens with its sub-code item, followed by the item pairs. The counts here are the
    // entries written, which can be fewer than the record holds: for example, wide writes 5 of its
    // 7 entries.
    line("KK", "1", {{PayoutKind::Win, 2, FormatHorseNumber}});
    line("KK", "2", {{PayoutKind::Place, 4, FormatHorseNumber}});
    line("KK", "3", {{PayoutKind::BracketQuinella, 2, FormatBracketPair}});
    line("KK", "4", {{PayoutKind::Quinella, 2, FormatPairDash}});
    line("KK", "5", {{PayoutKind::Wide, 5, FormatPairDash}});
    line("KS", "1", {{PayoutKind::Exacta, 6, FormatPairArrow}});
    line("KS", "2", {{PayoutKind::Trio, 3, FormatTrioDash}});
    // The KS "3" line is written only when the first trifecta combination reads as a number other
    // than 0.
    if (trifectaSold(payout)) line("KS", "3", {{PayoutKind::Trifecta, 6, FormatTrioArrow}});
}

void WriteDayHitTableHead(std::string& out, std::string_view raceId, const CodeTable& codes) {
    out += DayHeadingLine(raceId, codes);
    std::vector<LineItem> items;
    for (const char* c : {"馬連", "馬単", "3連複", "3連単", "ワイド1", "ワイド2", "ワイド3"}) items.emplace_back(E(c));
    WriteTaggedLine(out, E("R番号"), items);
}

void WriteDayHitRows(std::string& out, const PredictionFormState& s, std::string_view raceId) {
    // Column k of the table reads HitSummary[kColumns[k]], so only slots 0 to 6 appear, in the
    // column order of WriteDayHitTableHead.
    static constexpr std::size_t kColumns[] = {0, 4, 5, 6, 1, 2, 3};  // 馬連, 馬単, 3連複, 3連単, ワイド1..3
    // The race number is the two characters at offset 14 of raceId. An id shorter than 14
    // characters makes substr throw std::out_of_range.
    const std::string raceNumber(raceId.substr(14, 2));
    auto row = [&](const std::string& label, auto field) {
        std::vector<LineItem> items;
        for (std::size_t k : kColumns) items.emplace_back(field(s.HitSummary[k]));
        WriteTaggedLine(out, label, items);
    };
    row(raceNumber + E("R 的中"), [](const HitSummarySlot& x) { return x.HitText; });
    row(E("    当目"), [](const HitSummarySlot& x) { return x.Combination; });
    row(E("    配当"), [](const HitSummarySlot& x) { return x.PayoutText; });
    // An unset point popularity is written as an empty text.
    row(E("    予人"), [](const HitSummarySlot& x) { return x.PointPopularity.value_or(""); });
}

void WriteHitCheckExport(WeeklyRun& run) {
    PredictionFormState& s = run.state;
    const std::string raceId = currentRaceId(s);
    const bool results = s.ResultsMode == 1;
    const DayFiles files =
        results ? OpenDayFile(run, kHitFolder, {kHitCheckResultsSuffix, kDayHitTableSuffix}, s.LastKeyHitCheck)
                : OpenDayFile(run, kHitFolder, {kHitCheckSuffix}, s.LastKeyHitCheck);
    std::vector<std::string> buffers;
    AddDayChunks(run, files, buffers, [&] {
        std::string& lines = buffers[0];
        // The day heads are written only when the file is new, so races appended to an existing
        // day file are not headed again.
        if (files.isNew) {
            if (results) WriteDayHitTableHead(buffers[1], raceId, s.CodeTable);
            WriteDayHeadLines(lines, raceId, s.CodeTable);
        }
        WriteRaceInfoLine(lines, currentRaceInfoRow(s), RaceInfoForm::HitCheck, results);
        WriteHitCheckRunnerHeadings(lines, s);
        WriteHitCheckRunnerLines(lines, s);
        WriteRankGroupLines(lines, s);
        WriteMuMsBetLines(lines, s);
        WritePuPsBetLines(lines, s);
        // Prediction mode stops here, with no hit judging, no payout lines and no day-table rows.
        if (!results) return;
        // When the stored payout record belongs to another race, the summary is reset so that the
        // day rows do not repeat that race's hits.
        if (payoutBelongsToRace(s.CurrentPayout, raceId)) {
            // Judging runs before the payout lines, so a WriterError from a bad payout field
            // leaves this race's payout lines and day rows unwritten.
            JudgeGroupBetHits(lines, s);
            WritePayoutLines(lines, s.CurrentPayout);
        } else {
            ResetHitSummary(s);
        }
        WriteDayHitRows(buffers[1], s, raceId);
    });
}

} // namespace tq
