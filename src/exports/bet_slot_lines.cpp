/*
 * Writes the hit-check export's rank-group and bet-slot lines from a race's ranked lists in
 * PredictionFormState. betSlotCounts, applied to the registered runner text, sets how many
 * positions are walked. Positions are 1-based, and slotTag splits them into three equal groups
 * whose letter and inner place name each line. pairAt and trioAt decide which positions write a
 * line. need turns a combination the formatters give back as nullopt into a WriterError naming the
 * list and the position.
 */
#include "exports/bet_slot_lines.h"

#include "exports/tagged_lines.h"
#include "predict/combination_text.h"
#include "predict/race_writers.h"
#include "predict/runner_texts.h"

namespace tq {

namespace {

// The tag of position i: prefix, group letter H/J/F and the position within the group.
std::string slotTag(std::string_view prefix, std::size_t i, std::size_t groupSize) {
    // i must lie in 1..3 × groupSize, which the slot counts keep (18 = 3 × 6, 21 = 3 × 7); for
    // example, i = 8 with groupSize 6 gives letter index 7 / 6 = 1 (J) and place 7 % 6 + 1 = 2, so
    // "MU" yields "MUJ2".
    static const char kLetters[] = {'H', 'J', 'F'};
    return std::string(prefix) + kLetters[(i - 1) / groupSize] + std::to_string((i - 1) % groupSize + 1);
}

// An entry counts only when i lies in 1..PairCount, PairList holds a non-empty text there and
// PairListText also reaches index i, so callers may read PairListText[i] without another check;
// trioAt keeps the same rule for the trio lists.
const std::string* pairAt(const PredictionFormState& s, std::size_t i) {
    if (i < 1 || i > static_cast<std::size_t>(std::max(s.PairCount, 0)) || i >= s.PairList.size()) return nullptr;
    if (!s.PairList[i] || s.PairList[i]->empty() || i >= s.PairListText.size()) return nullptr;
    return &*s.PairList[i];
}
const std::string* trioAt(const PredictionFormState& s, std::size_t i) {
    if (i < 1 || i > static_cast<std::size_t>(std::max(s.TrioCount, 0)) || i >= s.TrioList.size()) return nullptr;
    if (!s.TrioList[i] || s.TrioList[i]->empty() || i >= s.TrioListText.size()) return nullptr;
    return &*s.TrioList[i];
}

// A combination that cannot be formatted stops with an exception, so no line is written with a
// missing item.
std::string need(const std::optional<std::string>& text, std::string_view what, std::size_t i) {
    if (!text) throw WriterError(std::string(what) + "の一覧の " + std::to_string(i) + " 番目が組番ではありません");
    return *text;
}

} // namespace

BetSlotCounts betSlotCounts(std::string_view r) {
    if (r >= "00" && r <= "04") return {6, 4};
    if (r == "05") return {6, 7};
    if (r == "06") return {12, 14};
    return {18, 21};
}

std::string reversedPair(std::string_view pair) {
    return pair.size() == 4 ? std::string(pair.substr(2, 2)) + std::string(pair.substr(0, 2)) : std::string(pair);
}

std::string_view registeredRunners(const PredictionFormState& s) {
    return s.CurrentRunner.entry(RaceRunnerRecord::EntryField::Registered, 0);
}

std::string currentRaceNumber(const PredictionFormState& s) { return currentRaceId(s).substr(14, 2); }

void WriteRankGroupLines(std::string& out, const PredictionFormState& s) {
    const long long n = runner_text::leadingDigitsValue(registeredRunners(s));
    if (n < 1 || n > 18) return;
    // The ranks of each line.
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    // Examples: n = 3 still spans ranks 1-4; n = 12 gives 1-5, 6-10 and 11-12; n = 18 adds a
    // fourth line, 16-18.
    if (n <= 4) {
        lines.push_back({1, 4});
    } else {
        for (std::size_t first = 1; first <= static_cast<std::size_t>(n); first += 5)
            lines.push_back({first, std::min<std::size_t>(first + 4, static_cast<std::size_t>(n))});
    }
    // RankedHorses is indexed by rank; a missing entry, or a rank past the list, gives an empty
    // item, and a number read is cut to a whole horse number.
    auto horseAt = [&](std::size_t k) -> std::optional<double> {
        if (k >= s.RankedHorses.size() || !s.RankedHorses[k]) return std::nullopt;
        return readNumber(*s.RankedHorses[k]);
    };
    for (std::size_t q = 0; q < lines.size(); ++q) {
        std::vector<LineItem> items;
        for (std::size_t k = lines[q].first; k <= lines[q].second; ++k) {
            auto h = horseAt(k);
            items.emplace_back(h ? rightAlign2(static_cast<long long>(*h)) : std::string());
        }
        WriteTaggedLine(out, "Q" + std::to_string(q + 1), items);
    }
    // Only ResultsMode 1 adds the ATQ lines, over the same rank spans, with each horse replaced by
    // its fixedHorseValue of PlacingTop5.
    if (s.ResultsMode != 1) return;
    for (std::size_t q = 0; q < lines.size(); ++q) {
        std::vector<LineItem> items;
        for (std::size_t k = lines[q].first; k <= lines[q].second; ++k) {
            auto h = horseAt(k);
            items.emplace_back(h ? fixedHorseValue(s.PlacingTop5, static_cast<std::int64_t>(*h)) : std::string());
        }
        WriteTaggedLine(out, "ATQ" + std::to_string(q + 1), items);
    }
}

void WriteMuMsBetLines(std::string& out, const PredictionFormState& s) {
    const BetSlotCounts counts = betSlotCounts(registeredRunners(s));
    for (std::size_t i = 1; i <= counts.pairs; ++i) {
        const std::string* pair = pairAt(s, i);
        if (!pair) continue;
        WriteTaggedLine(out, slotTag("MU", i, 6), {std::to_string(i), need(FormatPairDash(*pair), "馬連", i)});
    }
    const std::string race = currentRaceNumber(s);
    const bool scoreOrderedDarkHorses = race >= "09" && race <= "12";
    for (std::size_t i = 1; i <= counts.trios; ++i) {
        if (!trioAt(s, i)) continue;
        // Positions above 14 are the third group of seven; outside races "09" to "12" (compared as
        // text) that group shows the ascending trio from TrioListText, while every other slot
        // shows the trio in score order.
        const bool ascending = i > 14 && !scoreOrderedDarkHorses;
        auto trio = ascending ? FormatTrioDash(s.TrioListText[i]) : FormatTrifectaDashed(s, i);
        WriteTaggedLine(out, slotTag("MS", i, 7), {std::to_string(i), need(trio, "3連複", i)});
    }
}

void WritePuPsBetLines(std::string& out, const PredictionFormState& s) {
    const BetSlotCounts counts = betSlotCounts(registeredRunners(s));
    for (std::size_t i = 1; i <= counts.pairs; ++i) {
        const std::string* pair = pairAt(s, i);
        if (!pair) continue;
        WriteTaggedLine(out, slotTag("PU", i, 6),
                        {std::to_string(i), need(FormatPairDash(s.PairListText[i]), "馬連", i),
                         need(FormatPairArrow(*pair), "馬連", i), need(FormatPairArrow(reversedPair(*pair)), "馬連", i)});
    }
    for (std::size_t i = 1; i <= counts.trios; ++i) {
        if (!trioAt(s, i)) continue;
        std::vector<LineItem> items = {std::to_string(i), need(FormatTrioDash(s.TrioListText[i]), "3連複", i)};
        for (int order = 1; order <= 6; ++order) items.emplace_back(need(FormatTrifectaOrder(s, i, order), "3連複", i));
        WriteTaggedLine(out, slotTag("PS", i, 7), items);
    }
}

} // namespace tq
