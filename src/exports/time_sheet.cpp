/*
 * Writes the time-sheet day file race by race through the shared day-file helpers. It reuses the
 * hit-check RC and runner lines. For a results race with its own payout record, it adds the group
 * hit lines and the payout lines. Unlike the race card's, its AT lines cover trifecta matches too
 * and name the kind in words.
 */
#include "exports/time_sheet.h"

#include "common/app_files.h"
#include "common/cp932.h"
#include "exports/group_bet_hits.h"
#include "exports/hit_check.h"
#include "exports/tagged_lines.h"
#include "predict/combination_text.h"
#include "predict/race_writers.h"
#include "predict/runner_texts.h"

namespace tq {

namespace {

const char* kindName(HitKind kind) {
    switch (kind) {
    case HitKind::Quinella: return "馬連";
    case HitKind::Wide: return "ワイド";
    case HitKind::Exacta: return "馬単";
    case HitKind::Trio: return "3連複";
    case HitKind::Trifecta: return "3連単";
    }
    // Reached only for a value outside the five listed kinds; the empty text then goes through E
    // as the kind name.
    return "";
}

} // namespace

void WriteTimeSheetRunnerHeadings(std::string& out, const PredictionFormState& s) {
    WriteRunnerHeadings(out, s, {"連番", "枠番", "馬番", "予順"}, {"人気", "入線"});
}

void WriteTimeSheetHitLines(std::string& out, const PredictionFormState& s) {
    WalkGroupBetMatches(s, s.CurrentPayout, [&](const GroupBetMatch& m) {
        if (!m.group) return;
        auto combination = GroupBetCombinationText(m);
        // The combination is checked before the payout, so a bad combination is the one reported
        // when both are bad.
        if (!combination) throw WriterError("払戻の組番 \"" + std::string(m.combination) + "\" が数字ではありません");
        auto payout = FormatPayout(m.payout);
        if (!payout) throw WriterError("払戻の払戻金 \"" + std::string(m.payout) + "\" が数字ではありません");
        WriteTaggedLine(out, "AT", {std::to_string(m.hitNumber), E(kindName(m.kind)), GroupBetHitText(m), *combination,
                                    *payout});
    });
}

void WriteTimeSheetExport(WeeklyRun& run) {
    PredictionFormState& s = run.state;
    const std::string raceId = currentRaceId(s);
    const bool results = s.ResultsMode == 1;
    const DayFiles files =
        OpenDayFile(run, kHitFolder, {results ? kTimeSheetResultsSuffix : kTimeSheetSuffix}, s.LastKeyTimeSheet);
    std::vector<std::string> buffers;
    AddDayChunks(run, files, buffers, [&] {
        std::string& lines = buffers[0];
        if (files.isNew) WriteDayHeadLines(lines, raceId, s.CodeTable);
        WriteRaceInfoLine(lines, currentRaceInfoRow(s), RaceInfoForm::HitCheck, results);
        WriteTimeSheetRunnerHeadings(lines, s);
        WriteHitCheckRunnerLines(lines, s);
        // Returning ends only the build step; AddDayChunks still adds the RC and runner lines
        // built so far.
        if (!results || !payoutBelongsToRace(s.CurrentPayout, raceId)) return;
        WriteTimeSheetHitLines(lines, s);
        WritePayoutLines(lines, s.CurrentPayout);
    });
}

} // namespace tq
