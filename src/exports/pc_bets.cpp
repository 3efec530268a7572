/*
 * Builds the PC formation and box bets of a race on its predicted picks and, in results mode,
 * judges them against the race's payout record. PcPickCase chooses one of eight cases from the
 * registered count R and, for larger or unusable counts, the spread. PcPickTable then gives each
 * of the fifteen lines a consecutive pick range for that case. JudgePcBetHits judges 単勝 and 複勝 for
 * picks 1 and 2 by horse number. For each combination kind it takes points and a last pick from
 * kPlans, decides the hit from the top-five placings of the picks, and reads the payout from the
 * kind's first paid entry. The per-kind counters in PcBetStats build up over the day through
 * addHit and the point sums.
 */
#include "exports/pc_bets.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <vector>

#include "exports/bet_slot_lines.h"
#include "exports/payout_entries.h"
#include "exports/tagged_lines.h"
#include "predict/combination_text.h"
#include "predict/race_writers.h"
#include "predict/runner_texts.h"

namespace tq {

// Each cell is the {first, last} pick range for one case. For example, UF2 in case 3 (R 6) takes
// picks 1 to 6, and S1A in case 8 takes picks 3 to 9.
const std::array<PcPickRow, kPcBetLines> PcPickTable = {{
    //          case 1    case 2    case 3    case 4    case 5    case 6    case 7    case 8
    {"TF1", {{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}}},
    {"TF2", {{{2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}}}},
    {"UF1", {{{1, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}}}},
    {"UF2", {{{1, 4}, {1, 5}, {1, 6}, {1, 6}, {1, 6}, {1, 7}, {1, 6}, {1, 7}}}},
    {"UBX", {{{1, 4}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 6}, {1, 5}, {1, 6}}}},
    {"S11", {{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}}},
    {"S12", {{{2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}}}},
    {"S1A", {{{3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}, {3, 8}, {3, 8}, {3, 9}}}},
    {"S21", {{{2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}}}},
    {"S22", {{{3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}}}},
    {"S2A", {{{4, 4}, {4, 5}, {4, 6}, {4, 7}, {4, 8}, {4, 8}, {4, 8}, {4, 9}}}},
    {"S31", {{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}}},
    {"S32", {{{3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}}}},
    {"S3A", {{{4, 4}, {4, 5}, {4, 6}, {4, 7}, {4, 8}, {4, 8}, {4, 8}, {4, 9}}}},
    {"SBX", {{{1, 4}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 6}, {1, 5}, {1, 6}}}},
}};

namespace {

// The spread as a 16-bit whole number (rounded as the conversion rounds).
int spreadValue(std::string_view text) {
    // std::nearbyint follows the current rounding mode. Under the default round-to-nearest-even,
    // "30.5" becomes 30 and so counts as 30 or less.
    const auto value = readNumber(text);
    if (!value) throw WriterError("レースのSD \"" + std::string(text) + "\" が数字ではありません");
    const double whole = std::nearbyint(*value);
    if (whole < std::numeric_limits<std::int16_t>::min() || whole > std::numeric_limits<std::int16_t>::max())
        throw WriterError("レースのSD \"" + std::string(text) + "\" が16ビットの数の範囲外です");
    return static_cast<int>(whole);
}

// The spread text is column 10 of the race's RaceInfo row.
std::string_view spreadText(const PredictionFormState& s) { return currentRaceInfoRow(s)[10]; }

// The two-digit horse-number text of pick k; throws for a pick the race does not have.
const std::string& pickText(const PredictionFormState& s, int k) {
    // RankedHorses is indexed by the pick number itself, so k must fall within 1..RunnerCount, lie
    // inside the vector and be set.
    if (k < 1 || k > s.RunnerCount || static_cast<std::size_t>(k) >= s.RankedHorses.size() ||
        !s.RankedHorses[static_cast<std::size_t>(k)])
        throw WriterError("予想 " + std::to_string(k) + " 位の馬がいません（順位の付いた馬 " + std::to_string(s.RunnerCount) +
                          " 頭）");
    return *s.RankedHorses[static_cast<std::size_t>(k)];
}

// The pick's horse number is read from the leading digits of its text.
long long pickHorse(const PredictionFormState& s, int k) { return runner_text::leadingDigitsValue(pickText(s, k)); }

// The finishing position of pick k: "01" to "05" or "**".
const std::string& placing(const PredictionFormState& s, int k) { return fixedHorseValue(s.PlacingTop5, pickHorse(s, k)); }

// Picks first..last that finished in one of `positions`.
int countFinishing(const PredictionFormState& s, int first, int last, std::initializer_list<std::string_view> positions) {
    int c = 0;
    // Each pick is counted at most once, because the break stops at its first wanted position.
    for (int k = first; k <= last; ++k) {
        const std::string& p = placing(s, k);
        for (std::string_view want : positions)
            if (p == want) {
                ++c;
                break;
            }
    }
    return c;
}

PcBetStat& stat(PredictionFormState& s, PcBetKind k) { return s.PcBetStats[static_cast<std::size_t>(k)]; }

// A payout field as yen: nullopt when it is blank or not digits.
std::optional<std::int64_t> paidYen(std::string_view field) {
    // A blank payout field formats to an empty text and is treated as no payout, like a field that
    // is not digits.
    const auto text = FormatPayout(field);
    if (!text || text->empty()) return std::nullopt;
    return std::stoll(*text);
}

void addHit(PcBetStat& p, std::string hitText, std::int64_t yen) {
    // The 32-bit limit is checked before any field changes, so a throw leaves the stat exactly as
    // it was.
    const std::int64_t sum = p.PayoutSum + yen;
    if (sum > std::numeric_limits<std::int32_t>::max())
        throw WriterError("その日の払戻合計が32ビットの数を超えました");
    p.HitText = std::move(hitText);
    p.PayoutText = std::to_string(yen);
    p.Hits += 1;
    p.PayoutSum = sum;
}

// 単勝 or 複勝 on pick k: every matching entry is a hit. A match whose payout is
// blank or not digits makes the kind no hit for this race.
void judgeSingle(PredictionFormState& s, PcBetKind kind, int k, PayoutKind payoutKind, std::size_t entries) {
    // Every win or place entry naming the pick's horse becomes a hit, and the hit text is the
    // pick's two-digit text. A blank combination reads 0 and is skipped.
    const std::string& text = pickText(s, k);
    const long long horse = pickHorse(s, k);
    std::vector<std::int64_t> paid;
    for (std::size_t j = 1; j <= entries; ++j) {
        const PayoutEntry e = payoutEntry(s.CurrentPayout, payoutKind, j);
        const long long entryHorse = runner_text::leadingDigitsValue(e.combination);
        if (entryHorse == 0 || entryHorse != horse) continue;
        const auto yen = paidYen(e.payout);
        // Returning before any addHit means that one unusable payout among the matching entries
        // cancels every hit of this kind for the race, not only its own.
        if (!yen) return;
        paid.push_back(*yen);
    }
    // Two entries that name the same horse add two hits and both payouts.
    for (std::int64_t yen : paid) addHit(stat(s, kind), text, yen);
}

// Rows of the points and last-pick table: the two defaults by spread, then the
// entries for R 1-4, 5, 6, 7 and 8; {0, 0} keeps the default.
struct PlanRow {
    PcBetKind kind;
    PcBetPlan upTo30, above30, r1to4, r5, r6, r7, r8;
};
// The points value 0 marks "no entry for this R". The first four kinds use it for R 8, so those
// kinds take the spread default at R 8.
constexpr PcBetPlan kDefault{0, 0};
// Example: QuinellaF with R 5 takes {9, 5} whatever the spread. With R 10 and a spread of 35 it
// takes the above30 default {12, 6}.
constexpr std::array<PlanRow, 7> kPlans = {{
    {PcBetKind::QuinellaF, {15, 7}, {12, 6}, {6, 4}, {9, 5}, {12, 6}, {12, 6}, kDefault},
    {PcBetKind::QuinellaB, {15, 6}, {10, 5}, {6, 4}, {10, 5}, {10, 5}, {10, 5}, kDefault},
    {PcBetKind::ExactaF, {18, 7}, {15, 6}, {9, 4}, {12, 5}, {12, 5}, {12, 5}, kDefault},
    {PcBetKind::TrioB, {20, 6}, {10, 5}, {4, 4}, {10, 5}, {10, 5}, {10, 5}, kDefault},
    {PcBetKind::Trifecta12, {42, 9}, {36, 8}, {12, 4}, {18, 5}, {24, 6}, {30, 7}, {36, 8}},
    {PcBetKind::Trifecta23, {36, 9}, {30, 8}, {6, 4}, {12, 5}, {18, 6}, {24, 7}, {30, 8}},
    {PcBetKind::Trifecta13, {36, 9}, {30, 8}, {6, 4}, {12, 5}, {18, 6}, {24, 7}, {30, 8}},
}};

// Whether combination kind `kind` hit with last pick L.
bool combinationHit(const PredictionFormState& s, PcBetKind kind, int L) {
    // Placings read "01" to "05" for the first five finishers and "**" otherwise.
    switch (kind) {
    case PcBetKind::QuinellaF: {
        // If two of picks 1 to 3 took first and second, that is the hit. If only one did, the
        // other must come from picks 4 to L. With none, picks 4 to L are not looked at.
        int c = countFinishing(s, 1, 3, {"01", "02"});
        if (c == 1) c += countFinishing(s, 4, L, {"01", "02"});
        return c == 2;
    }
    case PcBetKind::QuinellaB:
        return countFinishing(s, 1, L, {"01", "02"}) == 2;
    case PcBetKind::ExactaF: {
        // Exactly one of picks 1 to 3 must have won, and then one pick among 1 to L must be
        // second. Example: pick 2 wins and pick 5 is second with L = 6, giving c = 2, a hit.
        int c = countFinishing(s, 1, 3, {"01"});
        if (c == 1) c += countFinishing(s, 1, L, {"02"});
        return c == 2;
    }
    case PcBetKind::TrioB:
        return countFinishing(s, 1, L, {"01", "02", "03"}) == 3;
    default: {
        // 3連単: the fixed pair and the first of the third picks.
        struct Fixed {
            int a, b, thirdFrom;
        };
        // Each trifecta kind fixes two picks and takes the third from thirdFrom to L.
        const Fixed f = kind == PcBetKind::Trifecta12   ? Fixed{1, 2, 3}
                        : kind == PcBetKind::Trifecta23 ? Fixed{2, 3, 4}
                                                        : Fixed{1, 3, 4};
        const std::string join = placing(s, f.a) + placing(s, f.b);
        std::string_view needed;
        // The fixed pair must hold two of the first three places in either order, and `needed` is
        // the remaining place. Example for Trifecta12: picks 1 and 2 placed "02" and "01" give
        // needed "03", and pick 5 placed "03" with L of 5 or more is a hit.
        if (join == "0102" || join == "0201") needed = "03";
        else if (join == "0203" || join == "0302") needed = "01";
        else if (join == "0103" || join == "0301") needed = "02";
        else return false;
        // The kind hits when exactly one pick in the third range holds the needed place.
        return 2 + countFinishing(s, f.thirdFrom, L, {needed}) == 3;
    }
    }
}

// The hit text of a combination kind from the first paid entry of its bet; nullopt
// when the entry is blank or not digits.
std::optional<std::string> combinationText(PcBetKind kind, const PayoutEntry& e) {
    std::optional<std::string> text;
    switch (kind) {
    case PcBetKind::QuinellaF:
    case PcBetKind::QuinellaB: text = FormatPairDash(e.combination); break;
    case PcBetKind::ExactaF: text = FormatPairArrow(e.combination); break;
    case PcBetKind::TrioB: text = FormatTrioDash(e.combination); break;
    default: text = FormatTrioArrow(e.combination); break;
    }
    // An entry that is blank formats to an empty text, and that is treated like one that is not
    // digits.
    if (!text || text->empty()) return std::nullopt;
    return text;
}

PayoutKind payoutKindOf(PcBetKind kind) {
    switch (kind) {
    case PcBetKind::QuinellaF:
    case PcBetKind::QuinellaB: return PayoutKind::Quinella;
    case PcBetKind::ExactaF: return PayoutKind::Exacta;
    case PcBetKind::TrioB: return PayoutKind::Trio;
    default: return PayoutKind::Trifecta;
    }
}

} // namespace

int PcPickCase(std::string_view registered, std::string_view spread) {
    // R is read by its leading digits, so blanks read 0 and fall through to the cases chosen by
    // the spread. Example: R 0 with a spread of 25 gives case 8. R 5 to 7 map to cases 2 to 4 as R
    // − 3.
    const long long R = runner_text::leadingDigitsValue(registered);
    if (R >= 1 && R <= 4) return 1;
    if (R >= 5 && R <= 7) return static_cast<int>(R) - 3;
    const bool wide = spreadValue(spread) > 30;
    if (R == 8) return wide ? 5 : 6;
    return wide ? 7 : 8;
}

void WritePcBetLines(std::string& out, const PredictionFormState& s) {
    const long long R = runner_text::leadingDigitsValue(registeredRunners(s));
    // The spread is looked at only where the case needs it.
    const int c = PcPickCase(registeredRunners(s), R >= 1 && R <= 7 ? std::string_view() : spreadText(s));
    for (const PcPickRow& row : PcPickTable) {
        // Case c is stored at index c − 1.
        const PickRange range = row.picks[static_cast<std::size_t>(c - 1)];
        std::vector<LineItem> items;
        // An unavailable pick throws while the items are being built, before WriteTaggedLine, so
        // this line is not written and the lines before it stay.
        for (int k = range.first; k <= range.last; ++k) items.emplace_back(rightAlign2(pickHorse(s, k)));
        WriteTaggedLine(out, row.tag, items);
    }
}

PcBetPlan PcBetPlanOf(PcBetKind kind, long long R, int spread) {
    for (const PlanRow& row : kPlans) {
        if (row.kind != kind) continue;
        // A spread of 30 or less takes the upTo30 default and anything above takes above30. An
        // entry for R 1 to 8 replaces that default only when its points are non-zero, and R 0 or R
        // 9 and above keep the default.
        PcBetPlan plan = spread <= 30 ? row.upTo30 : row.above30;
        const PcBetPlan* entry = R >= 1 && R <= 4 ? &row.r1to4
                                 : R == 5         ? &row.r5
                                 : R == 6         ? &row.r6
                                 : R == 7         ? &row.r7
                                 : R == 8         ? &row.r8
                                                  : nullptr;
        if (entry && entry->points != 0) plan = *entry;
        return plan;
    }
    // Kinds without a plan row, such as the single-horse kinds, throw here.
    throw WriterError("組み合わせの券種ではありません");
}

void JudgePcBetHits(PredictionFormState& s) {
    for (PcBetStat& p : s.PcBetStats) {
        // Only the texts are cleared. Points is overwritten for each combination kind, while Hits,
        // PayoutSum and CumulativePoints carry over from earlier races of the day.
        p.HitText.clear();
        p.PayoutText.clear();
    }
    // Picks 1 and 2 are matched against win entries 1 to 3 and place entries 1 to 5.
    judgeSingle(s, PcBetKind::Win1, 1, PayoutKind::Win, 3);
    judgeSingle(s, PcBetKind::Place1, 1, PayoutKind::Place, 5);
    judgeSingle(s, PcBetKind::Win2, 2, PayoutKind::Win, 3);
    judgeSingle(s, PcBetKind::Place2, 2, PayoutKind::Place, 5);

    const long long R = runner_text::leadingDigitsValue(registeredRunners(s));
    for (const PlanRow& row : kPlans) {
        // The spread is read for every combination kind, so an unusable spread throws at the first
        // one, after the single-horse kinds have already been judged.
        const PcBetPlan plan = PcBetPlanOf(row.kind, R, spreadValue(spreadText(s)));
        PcBetStat& p = stat(s, row.kind);
        // Points is set before the 16-bit check, so a throw leaves this kind's new Points in place
        // but CumulativePoints unchanged.
        p.Points = plan.points;
        if (p.CumulativePoints + plan.points > std::numeric_limits<std::int16_t>::max())
            throw WriterError("その日の点数が16ビットの数を超えました");
        // Points are added whether or not the bet hits.
        p.CumulativePoints += plan.points;
        if (!combinationHit(s, row.kind, plan.lastPick)) continue;
        const PayoutEntry e = payoutEntry(s.CurrentPayout, payoutKindOf(row.kind), 1);
        // A first trifecta entry of "000000" (or blanks) is no entry: the trifecta was not sold.
        if (payoutKindOf(row.kind) == PayoutKind::Trifecta && !trifectaSold(s.CurrentPayout)) continue;
        auto text = combinationText(row.kind, e);
        const auto yen = paidYen(e.payout);
        if (!text || !yen) continue;  // a paid entry that is blank or not digits: no hit
        // The hit text and payout come from the first paid entry of the bet kind, not from the
        // picks.
        addHit(p, std::move(*text), *yen);
    }
}

} // namespace tq
