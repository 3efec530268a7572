/*
 * Builds, race by race, the PC hit-check day file and, in results mode, the day hit table, using
 * the shared day-file helpers. WritePcHitCheckExport opens the files. Inside AddDayChunks it
 * writes the head lines when the files are new, then the RC line, the runner headings, one runner
 * line per horse in predicted order and the bet lines. When the stored payout is this race's own,
 * JudgePcBetHits first fills the per-kind stats in the state, and WritePcDayHitRows then reads
 * them.
 */
#include "exports/pc_hit_check.h"

#include "common/app_files.h"
#include "common/cp932.h"
#include "common/text_files.h"
#include "exports/hit_check.h"
#include "exports/pc_bets.h"
#include "exports/tagged_lines.h"
#include "predict/combination_text.h"
#include "predict/day_statistics.h"
#include "predict/race_writers.h"
#include "predict/runner_texts.h"

namespace tq {

namespace {

const PcBetStat& stat(const PredictionFormState& s, PcBetKind k) { return s.PcBetStats[static_cast<std::size_t>(k)]; }

// Every kind except the two win and two place kinds counts as a combination; only combinations
// print their points count, and the four single-horse kinds print "1".
bool isCombination(PcBetKind k) {
    return k != PcBetKind::Win1 && k != PcBetKind::Win2 && k != PcBetKind::Place1 && k != PcBetKind::Place2;
}

} // namespace

void WritePcRunnerHeadings(std::string& out, bool results) {
    std::vector<LineItem> items;
    auto add = [&](std::initializer_list<const char*> heads) {
        for (const char* h : heads) items.emplace_back(E(h));
    };
    // Prediction mode gives ten heads after the tag, four then six; results mode adds two after 予
    // and the actual-time head, thirteen in all.
    add({"n", "w", "馬", "予"});
    if (results) add({"人", "入"});
    add({"性", "齢", "馬名　　　　　　　", "負担", "騎手名　", "推定タイム"});
    if (results) add({"実タイム"});
    WriteTaggedLine(out, "RR", items);
}

// The estimated time follows the shared head items, and the actual time is added in results mode;
// perHorse throws WriterError before WriteTaggedLine runs, so no partial HS line reaches out.
void WritePcRunnerLine(std::string& out, const PredictionFormState& s, std::int64_t k, std::int64_t h) {
    std::vector<LineItem> items = RunnerLineHead(s, k, h);
    items.emplace_back(perHorse(s.EstTime, h));
    if (s.ResultsMode == 1) items.emplace_back(perHorse(s.ActualTime, h));
    WriteTaggedLine(out, "HS", items);
}

void WritePcDayHitTableHead(std::string& out, std::string_view raceId, const CodeTable& codes) {
    out += DayHeadingLine(raceId, codes);
    std::vector<LineItem> items;
    for (const char* c : {"単勝1", "複勝1", "単勝2", "複勝2", "馬連F", "馬連B", "馬単F", "  3連複B", "  3連単12",
                          "  3連単23", "  3連単13"})
        items.emplace_back(E(c));
    WriteTaggedLine(out, E(" R番号"), items);
}

void WritePcDayHitRows(std::string& out, const PredictionFormState& s, std::string_view raceId) {
    ItemLine points;
    // Characters 14-15 of the race id are the part that payoutBelongsToRace matches against the
    // payout's race number, and they lead the points row.
    points.text(std::string(raceId.substr(14, 2)) + E("R点数  "));
    for (PcBetKind k : kPcBetPrintOrder) {
        if (isCombination(k)) {
            points.integer(stat(s, k).Points);
        } else {
            points.text("1");
        }
    }
    out += points.str();
    ItemLine hits, payouts;
    hits.textUtf8("  的中目");
    payouts.textUtf8("  配当");
    for (PcBetKind k : kPcBetPrintOrder) {
        hits.text(stat(s, k).HitText);
        payouts.text(stat(s, k).PayoutText);
    }
    out += hits.str();
    out += payouts.str();
}

void WritePcHitCheckExport(WeeklyRun& run) {
    PredictionFormState& s = run.state;
    const std::string raceId = currentRaceId(s);
    const bool results = s.ResultsMode == 1;
    // Results mode names two files, the hit-check lines going to buffers[0] and the day table to
    // buffers[1]; prediction mode has only buffers[0], which is why buffers[1] is written only
    // under results.
    const DayFiles files =
        results ? OpenDayFile(run, kHitFolder, {kPcHitCheckResultsSuffix, kPcDayHitTableSuffix}, s.LastKeyPcHitCheck)
                : OpenDayFile(run, kHitFolder, {kPcHitCheckSuffix}, s.LastKeyPcHitCheck);
    std::vector<std::string> buffers;
    AddDayChunks(run, files, buffers, [&] {
        std::string& lines = buffers[0];
        if (files.isNew) {
            if (results) WritePcDayHitTableHead(buffers[1], raceId, s.CodeTable);
            WriteDayHeadLines(lines, raceId, s.CodeTable);
        }
        WriteRaceInfoLine(lines, currentRaceInfoRow(s), RaceInfoForm::RaceCard, results);
        WritePcRunnerHeadings(lines, results);
        for (const auto& [k, h] : RunnersInPredictedOrder(s)) WritePcRunnerLine(lines, s, k, h);
        WritePcBetLines(lines, s);
        if (results && payoutBelongsToRace(s.CurrentPayout, raceId)) {
            JudgePcBetHits(s);
            WritePcDayHitRows(buffers[1], s, raceId);
        }
    });
}

} // namespace tq
