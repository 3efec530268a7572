/*
 * Writes the race-card day file race by race: the pair bet groups; with results in, the payouts,
 * the group hits and the trifecta comments; then the runners in horse-number order and the trio
 * bet groups. WriteRaceCardExport builds the S lines first because WriteTrioGroupLines also
 * refills state.TrioGroup. It holds back any failure from them until the race's other lines are in
 * the buffer. Every formatter result passes through formatted, so a combination or payout that
 * cannot be formatted stops the race with a WriterError quoting the raw text.
 */
#include "exports/race_card.h"

#include <exception>

#include "common/app_files.h"
#include "common/cp932.h"
#include "exports/bet_slot_lines.h"
#include "exports/group_bet_hits.h"
#include "exports/payout_entries.h"
#include "exports/tagged_lines.h"
#include "predict/combination_text.h"
#include "predict/race_writers.h"
#include "predict/runner_texts.h"

namespace tq {

namespace {

const std::string kNoPair = "  -  ";
const std::string kNoTrio = "  -  -  ";
const std::string kNoTrioGroup(6, ' ');

// Unwraps a formatter's result; an empty result throws before the line being built is handed to
// WriteTaggedLine, so that line never reaches the output.
std::string formatted(const std::optional<std::string>& text, std::string_view field) {
    if (!text) throw WriterError("\"" + std::string(field) + "\" は組番でも払戻金でもありません");
    return *text;
}

using Formatter = std::optional<std::string> (*)(std::string_view);

// Adds entries 1..count of one payout kind, two items each, the formatted combination and then the
// formatted payout; the item count does not depend on how many entries were paid.
void addPairs(std::vector<LineItem>& items, std::string_view payout, PayoutKind kind, std::size_t count, Formatter format) {
    for (std::size_t j = 1; j <= count; ++j) {
        const PayoutEntry e = payoutEntry(payout, kind, j);
        items.emplace_back(formatted(format(e.combination), e.combination));
        items.emplace_back(formatted(FormatPayout(e.payout), e.payout));
    }
}

} // namespace

void WritePairGroupLines(std::string& out, const PredictionFormState& s) {
    const std::size_t slots = betSlotCounts(registeredRunners(s)).pairs;
    for (std::size_t line = 0; line < 3; ++line) {
        std::vector<LineItem> items = {"1"};
        for (std::size_t i = line * 6 + 1; i <= line * 6 + 6; ++i) {
            // A slot prints only when it lies within the race's pair slots, within PairCount (a
            // negative count acts as 0) and inside PairList with a non-empty entry. Example: 10
            // slots and PairCount 8 fill K2 with slots 7-8 followed by four "  -  ", and K3 is all
            // dashes.
            const bool held = i <= slots && i <= static_cast<std::size_t>(std::max(s.PairCount, 0)) &&
                              i < s.PairList.size() && s.PairList[i] && !s.PairList[i]->empty();
            items.emplace_back(held ? formatted(FormatPairDash(*s.PairList[i]), *s.PairList[i]) : kNoPair);
        }
        WriteTaggedLine(out, "K" + std::to_string(line + 1), items);
    }
}

void WriteRaceCardPayoutLines(std::string& out, std::string_view payout) {
    std::vector<LineItem> kk = {"1"};
    addPairs(kk, payout, PayoutKind::Win, 2, FormatHorseNumber);
    addPairs(kk, payout, PayoutKind::Place, 4, FormatHorseNumber);
    addPairs(kk, payout, PayoutKind::BracketQuinella, 2, FormatBracketPair);
    addPairs(kk, payout, PayoutKind::Quinella, 2, FormatPairDash);
    addPairs(kk, payout, PayoutKind::Wide, 5, FormatPairDash);
    WriteTaggedLine(out, "KK", kk);
    std::vector<LineItem> ks = {"1"};
    addPairs(ks, payout, PayoutKind::Exacta, 6, FormatPairDash);
    addPairs(ks, payout, PayoutKind::Trio, 3, FormatTrioDash);
    WriteTaggedLine(out, "KS", ks);
}

void JudgeRaceCardHits(std::string& out, const PredictionFormState& s) {
    WalkGroupBetMatches(s, s.CurrentPayout, [&](const GroupBetMatch& m) {
        // Trifecta matches belong to the CM lines, and matches outside any group get no AT line
        // here.
        if (m.kind == HitKind::Trifecta || !m.group) return;
        if (m.kind == HitKind::Wide && m.wideMatch >= 4) return;  // its kind code would read as another kind
        static const char* const kWords[] = {"本線", "準本", "伏兵"};
        std::string text = E(kWords[static_cast<std::size_t>(*m.group)]);
        std::string kindCode;
        std::optional<std::string> combination;
        switch (m.kind) {
        case HitKind::Quinella:
        case HitKind::Wide:
            // Kind codes: quinella 1, wide wideMatch+1 (the first wide match gives 2, the third
            // 4), exacta 5, trio 6. A fourth wide match would give 5, the exacta code.
            kindCode = m.kind == HitKind::Quinella ? "1" : std::to_string(m.wideMatch + 1);
            text += std::to_string(m.slot) + E(" 的中");
            combination = FormatPairDash(m.combination);
            break;
        case HitKind::Exacta:
            kindCode = "5";
            text += E(m.order == 1 ? "正順的中" : "逆順的中");
            combination = FormatPairDash(m.combination);
            break;
        case HitKind::Trio:
            kindCode = "6";
            text += std::to_string(m.slot) + E(" 的中");
            combination = FormatTrioDash(m.combination);
            break;
        case HitKind::Trifecta: return;
        }
        // Items are hit number, kind code, hit text, combination and payout; a value that does not
        // format throws out of the callback, and the AT lines already appended stay in out.
        WriteTaggedLine(out, "AT", {std::to_string(m.hitNumber), kindCode, text, formatted(combination, m.combination),
                                    formatted(FormatPayout(m.payout), m.payout)});
    });
}

void WriteTrifectaHitComments(std::string& out, const PredictionFormState& s) {
    // Writes no CM line at all when the payout shows no trifecta sale.
    if (!trifectaSold(s.CurrentPayout)) return;
    bool hit = false;
    auto comment = [&](std::string text, std::string_view combination, std::string_view payout) {
        text += formatted(FormatTrioDash(combination), combination) + " " + formatted(FormatPayout(payout), payout) + E("円");
        WriteTaggedLine(out, "CM", {"1", text});
    };
    WalkGroupBetMatches(s, s.CurrentPayout, [&](const GroupBetMatch& m) {
        if (m.kind != HitKind::Trifecta) return;
        // Any trifecta match, inside a group or not, rules out the fallback line below; only
        // matches inside a group write their own line.
        hit = true;
        if (!m.group) return;
        static const char* const kWords[] = {"本線", "準本線", "伏兵"};
        std::string text = E(kWords[static_cast<std::size_t>(*m.group)]) + std::to_string(m.slot) + E("第") +
                           std::to_string(m.order);
        // The three endings differ only in where a blank falls: main-group lines and second orders
        // take none, other first orders take a trailing one, and the rest take one before 的中.
        if (*m.group == BetGroup::Main || m.order == 2) {
            text += E("順的中");
        } else if (m.order == 1) {
            text += E("順的中 ");
        } else {
            text += E("順 的中");
        }
        comment(text, m.combination, m.payout);
    });
    // With no trifecta match anywhere, one comment without a group text carries the first paid
    // trifecta.
    if (!hit) {
        const PayoutEntry first = payoutEntry(s.CurrentPayout, PayoutKind::Trifecta, 1);
        comment("", first.combination, first.payout);
    }
}

void WriteRaceCardRunnerLines(std::string& out, const PredictionFormState& s) {
    const bool results = s.ResultsMode == 1;
    // Horse numbers run 1..RunnerCount, so each per-horse table needs an entry at RunnerCount;
    // otherwise perHorse throws WriterError for that horse.
    for (std::int64_t h = 1; h <= s.RunnerCount; ++h) {
        std::vector<LineItem> items = {std::to_string(h), perHorse(s.BracketNo, h), rightAlign2(h),
                                       fixedHorseValue(s.PredRank, h)};
        if (results) items.emplace_back(fixedHorseValue(s.ArrivalOrder, h));
        items.emplace_back(perHorse(s.SexMark, h));
        items.emplace_back(runner_text::wholeNumberRightAligned2(perHorse(s.Age, h)));
        // firstChars cuts the horse name to 9 characters and, below, the jockey name to 4; the
        // four Reliability grades follow the weight carried.
        items.emplace_back(cp932::firstChars(perHorse(s.HorseName, h), 9));
        items.emplace_back(perHorse(s.WeightCarried, h));
        const auto& grades = perHorse(s.Reliability, h);
        for (std::size_t g = 0; g < 4; ++g) items.emplace_back(grades[g]);
        items.emplace_back(cp932::firstChars(perHorse(s.JockeyName, h), 4));
        items.emplace_back(perHorse(s.EstTime, h));
        if (results) items.emplace_back(perHorse(s.ActualTime, h));
        items.emplace_back(runner_text::metresPerMinute(perHorse(s.Score, h).value_or(0.0f)));
        if (results) items.emplace_back(runner_text::metresPerMinute(perHorse(s.ActualSpeed, h).value_or(0.0f)));
        WriteTaggedLine(out, "HS", items);
    }
}

void WriteTrioGroupLines(std::string& out, PredictionFormState& s) {
    const std::size_t slots = betSlotCounts(registeredRunners(s)).trios;
    const bool results = s.ResultsMode == 1;
    const std::size_t trios = static_cast<std::size_t>(std::max(s.TrioCount, 0));
    for (std::size_t line = 0; line < 3; ++line) {
        const std::size_t first = line * 7 + 1;
        std::vector<LineItem> items = {"1"};
        // A line past the race's trio slots writes seven "  -  -  " and leaves TrioGroup
        // untouched, so after the loop TrioGroup holds the trios of the last line that had slots.
        if (first > slots) {
            items.insert(items.end(), 7, kNoTrio);
        } else {
            for (std::size_t e = 0; e < 7; ++e) {
                const std::size_t i = first + e;
                const std::string* trio = nullptr;
                if (i <= slots && i <= trios) {
                    // Results mode reads the text list and prediction mode the optional list;
                    // either way the entry must be inside the list, non-empty, and within both the
                    // slot count and TrioCount.
                    if (results && i < s.TrioListText.size() && !s.TrioListText[i].empty()) trio = &s.TrioListText[i];
                    if (!results && i < s.TrioList.size() && s.TrioList[i] && !s.TrioList[i]->empty()) trio = &*s.TrioList[i];
                }
                // TrioGroup takes the raw trio before formatted runs, so it is filled even when
                // formatting that trio throws.
                s.TrioGroup[e + 1] = trio ? *trio : kNoTrioGroup;
                items.emplace_back(trio ? formatted(FormatTrioDash(*trio), *trio) : kNoTrio);
            }
        }
        WriteTaggedLine(out, "S" + std::to_string(line + 1), items);
    }
}

void WriteRaceCardExport(WeeklyRun& run) {
    PredictionFormState& s = run.state;
    // The web pages take this race's trio picks from TrioGroup: it is filled from this
    // race before anything of the race can fail, so it never keeps an earlier race's.
    s.TrioGroup.fill({});
    std::string trioGroupLines;
    std::exception_ptr trioGroupFailure;  // raised where the S lines belong
    try {
        WriteTrioGroupLines(trioGroupLines, s);
    } catch (const std::exception&) {
        trioGroupFailure = std::current_exception();
    }
    const std::string raceId = currentRaceId(s);
    const bool results = s.ResultsMode == 1;
    const DayFiles files =
        OpenDayFile(run, kRaceCardFolder, {results ? kRaceCardResultsSuffix : kRaceCardSuffix}, s.LastKeyRaceCard);
    std::vector<std::string> buffers;
    AddDayChunks(run, files, buffers, [&] {
        std::string& lines = buffers[0];
        if (files.isNew) WriteDayHeadLines(lines, raceId, s.CodeTable);
        WriteRaceInfoLine(lines, currentRaceInfoRow(s), RaceInfoForm::RaceCard, results);
        WritePairGroupLines(lines, s);
        if (results && payoutBelongsToRace(s.CurrentPayout, raceId)) {
            WriteRaceCardPayoutLines(lines, s.CurrentPayout);
            JudgeRaceCardHits(lines, s);
            WriteTrifectaHitComments(lines, s);
        }
        WriteRaceCardRunnerLines(lines, s);
        // The S lines go after the HS lines although they were built first; rethrowing inside
        // build lets AddDayChunks add every line of the race before the failure goes on.
        lines += trioGroupLines;
        if (trioGroupFailure) std::rethrow_exception(trioGroupFailure);
    });
}

} // namespace tq
