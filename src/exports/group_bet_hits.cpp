/*
 * Finds which of a race's bet slots the payout record paid, and records each hit.
 * WalkGroupBetMatches compares the pair and trio lists with each kind's paid entries and hands
 * every match, numbered in the order found, to a callback. JudgeGroupBetHits clears HitSummary,
 * walks the matches, writes an AT line for each grouped match, adds to HitStatistics and fills the
 * summary slots. The text helpers turn a match into its hit text, summary text, combination text
 * and point number.
 */
#include "exports/group_bet_hits.h"

#include <array>
#include <tuple>
#include <vector>

#include "common/cp932.h"
#include "common/text_numbers.h"
#include "exports/bet_slot_lines.h"
#include "exports/payout_entries.h"
#include "exports/tagged_lines.h"
#include "predict/combination_text.h"
#include "predict/race_writers.h"

namespace tq {

namespace {

// Positions of A, B, C (two digits each) in each trifecta order.
constexpr std::array<std::array<std::size_t, 3>, 6> kOrders = {{
    {0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0},
}};

// A position's bet group and its 1-based place inside it; a position past the three groups has no
// group, e.g. pair position 19 with groups of six.
struct Grouping {
    std::optional<BetGroup> group;
    std::size_t slot = 0;
};
// With groupSize 7, position 16 gives group 15 / 7 = 2 and slot 15 % 7 + 1 = 2.
Grouping groupOf(std::size_t i, std::size_t groupSize) {
    if (i >= 1 && i <= 3 * groupSize)
        return {static_cast<BetGroup>((i - 1) / groupSize), (i - 1) % groupSize + 1};
    return {};
}

const std::string* textAt(const std::vector<std::string>& list, std::size_t i) {
    return i < list.size() ? &list[i] : nullptr;
}
const std::string* textAt(const std::vector<std::optional<std::string>>& list, std::size_t i) {
    return i < list.size() && list[i] ? &*list[i] : nullptr;
}

} // namespace

void WalkGroupBetMatches(const PredictionFormState& s, std::string_view payout,
                         const std::function<void(const GroupBetMatch&)>& onMatch) {
    // hitNumber counts every match across all kinds in the order reported (quinella, wide, exacta,
    // trio, trifecta); wideMatches counts wide matches alone, so the fourth wide match gets
    // wideMatch 4 whatever its position.
    std::int64_t hitNumber = 0;
    std::size_t wideMatches = 0;
    auto report = [&](HitKind kind, std::size_t i, std::size_t j, int order, const PayoutEntry& e, std::size_t groupSize) {
        GroupBetMatch m;
        m.kind = kind;
        m.position = i;
        m.entry = j;
        m.order = order;
        m.hitNumber = ++hitNumber;
        const Grouping g = groupOf(i, groupSize);
        m.group = g.group;
        m.slot = g.slot;
        if (kind == HitKind::Wide) m.wideMatch = ++wideMatches;
        m.combination = e.combination;
        m.payout = e.payout;
        m.popularity = e.popularity;
        onMatch(m);
    };
    // Negative counts read as zero; indexes the lists do not reach are skipped by textAt.
    const auto pairs = static_cast<std::size_t>(std::max<std::int32_t>(s.PairCount, 0));
    const auto trios = static_cast<std::size_t>(std::max<std::int32_t>(s.TrioCount, 0));

    // The paid entries of a kind, read once.
    auto entriesOf = [&](PayoutKind kind, std::size_t count) {
        std::vector<PayoutEntry> entries;
        // Paid entries are numbered from 1, so entries[j - 1] holds entry j.
        for (std::size_t j = 1; j <= count; ++j) entries.push_back(payoutEntry(payout, kind, j));
        return entries;
    };

    // 馬連 and ワイド: the ascending pair against the paid combination.
    for (auto [kind, payoutKind, count] : {std::tuple{HitKind::Quinella, PayoutKind::Quinella, std::size_t{3}},
                                           std::tuple{HitKind::Wide, PayoutKind::Wide, std::size_t{7}}}) {
        // Quinella reads three paid entries and wide seven, each compared with the ascending
        // PairListText, so one position can match several wide entries.
        const auto entries = entriesOf(payoutKind, count);
        for (std::size_t i = 1; i <= pairs; ++i) {
            const std::string* pair = textAt(s.PairListText, i);
            if (!pair) continue;
            for (std::size_t j = 1; j <= count; ++j)
                if (*pair == entries[j - 1].combination) report(kind, i, j, 0, entries[j - 1], 6);
        }
    }
    // 馬単: the pair in score order, as paid (正順) or reversed (逆順).
    const auto exacta = entriesOf(PayoutKind::Exacta, 6);
    // Each paid exacta is also kept with its horses swapped, so a score-order pair "0503" matches
    // a paid "0503" as order 1 and a paid "0305" as order 2.
    std::vector<std::string> reversed;
    for (const PayoutEntry& e : exacta) reversed.push_back(reversedPair(e.combination));
    for (std::size_t i = 1; i <= pairs; ++i) {
        const std::string* pair = textAt(s.PairList, i);
        if (!pair) continue;
        for (std::size_t j = 1; j <= 6; ++j) {
            if (*pair == exacta[j - 1].combination) report(HitKind::Exacta, i, j, 1, exacta[j - 1], 6);
            if (*pair == reversed[j - 1]) report(HitKind::Exacta, i, j, 2, exacta[j - 1], 6);
        }
    }
    // 3連複: the ascending trio.
    const auto trio = entriesOf(PayoutKind::Trio, 3);
    for (std::size_t i = 1; i <= trios; ++i) {
        const std::string* t = textAt(s.TrioListText, i);
        if (!t) continue;
        for (std::size_t j = 1; j <= 3; ++j)
            if (*t == trio[j - 1].combination) report(HitKind::Trio, i, j, 0, trio[j - 1], 7);
    }
    // 3連単: the six orders of the trio in score order; a position's entries are read
    // up to the first "000000".
    const auto trifecta = entriesOf(PayoutKind::Trifecta, 6);
    // Paid trifectas are counted up to the first "000000"; with none the walk ends, and this skips
    // nothing else, as trifecta is the last kind walked.
    std::size_t paidTrifectas = 0;
    while (paidTrifectas < trifecta.size() && trifecta[paidTrifectas].combination != "000000") ++paidTrifectas;
    if (paidTrifectas == 0) return;
    for (std::size_t i = 1; i <= trios; ++i) {
        const std::string* t = textAt(s.TrioList, i);
        // Only a six-character score-order trio builds keys; e.g. "030507" under order {0, 2, 1}
        // gives "03" + "07" + "05" = "030705", reported as order 2.
        if (!t || t->size() != 6) continue;
        std::array<std::string, 6> keys;
        for (std::size_t k = 0; k < 6; ++k)
            for (std::size_t h : kOrders[k]) keys[k] += t->substr(h * 2, 2);
        for (std::size_t j = 1; j <= paidTrifectas; ++j) {
            const PayoutEntry& e = trifecta[j - 1];
            for (std::size_t k = 0; k < 6; ++k)
                if (keys[k] == e.combination) report(HitKind::Trifecta, i, j, static_cast<int>(k) + 1, e, 7);
        }
    }
}

// Gives empty text for a match outside the groups; for main-group trifecta orders 3 to 6, the text
// has no blank before 的中 and one blank after it.
std::string GroupBetHitText(const GroupBetMatch& m) {
    if (!m.group) return {};
    static const char* const kWords[] = {"本線", "準本線", "伏兵"};
    std::string text = E(kWords[static_cast<std::size_t>(*m.group)]) + std::to_string(m.slot);
    switch (m.kind) {
    case HitKind::Quinella:
    case HitKind::Wide:
    case HitKind::Trio: return text + E("点目 的中");
    case HitKind::Exacta: return text + E(m.order == 1 ? "正順 的中" : "逆順 的中");
    case HitKind::Trifecta: {
        const std::string k = std::to_string(m.order);
        if (*m.group == BetGroup::Main && m.order >= 3) return text + E("第") + k + E("順的中 ");
        return text + E("第") + k + E("順 的中");
    }
    }
    return text;
}

// Example: exacta position 3 gives 5 forward and 6 reversed; trifecta position 2, order 4 gives (2
// - 1) × 6 + 4 = 10; other kinds give the position itself.
std::int64_t GroupBetPointNumber(const GroupBetMatch& m) {
    const auto i = static_cast<std::int64_t>(m.position);
    switch (m.kind) {
    case HitKind::Exacta: return m.order == 1 ? 2 * i - 1 : 2 * i;
    case HitKind::Trifecta: return (i - 1) * 6 + m.order;
    default: return i;
    }
}

void ResetHitSummary(PredictionFormState& s) {
    // Every slot starts with ten blanks of hit text and empty other texts, which a kind with no
    // match this call keeps.
    for (HitSummarySlot& slot : s.HitSummary) slot = HitSummarySlot{std::string(10, ' '), "", "", std::string()};
}

namespace {

// Called only for a grouped match, since it reads *m.group; it uses shorter words than
// GroupBetHitText.
std::string summaryText(const GroupBetMatch& m) {
    static const char* const kWords[] = {"本線", "準本", "伏兵"};
    std::string text = E(kWords[static_cast<std::size_t>(*m.group)]) + std::to_string(m.slot);
    switch (m.kind) {
    case HitKind::Exacta: return text + E(m.order == 1 ? "点目表" : "点目裏");
    case HitKind::Trifecta: return text + E("第") + std::to_string(m.order) + E("順目");
    default: return text + E("点目");
    }
}

} // namespace

// Gives nullopt when the formatter returns none for the paid combination, or for a kind value
// outside the five.
std::optional<std::string> GroupBetCombinationText(const GroupBetMatch& m) {
    switch (m.kind) {
    case HitKind::Quinella:
    case HitKind::Wide: return FormatPairDash(m.combination);
    case HitKind::Exacta: return FormatPairArrow(m.combination);
    case HitKind::Trio: return FormatTrioDash(m.combination);
    case HitKind::Trifecta: return FormatTrioArrow(m.combination);
    }
    return std::nullopt;
}

void JudgeGroupBetHits(std::string& out, PredictionFormState& s) {
    // The reset comes first, so slots without a match show blanks rather than what an earlier call
    // left.
    ResetHitSummary(s);
    WalkGroupBetMatches(s, s.CurrentPayout, [&](const GroupBetMatch& m) {
        // The fourth and later ワイド matches have no slot; inside the groups they are
        // not counted either (their kind code would read as another bet kind).
        const bool extraWide = m.kind == HitKind::Wide && m.wideMatch >= 4;
        // An ungrouped fourth or later wide match still passes the number checks and counts in
        // Matched, then leaves at the extraWide return below.
        if (extraWide && m.group) return;

        auto combination = GroupBetCombinationText(m);
        if (!combination) throw WriterError("払戻の組番 \"" + std::string(m.combination) + "\" が数字ではありません");
        auto payoutValue = blankLedWholeNumber(m.payout);
        auto popularity = blankLedWholeNumber(m.popularity);
        if (!payoutValue || !popularity)
            throw WriterError("払戻の払戻金 \"" + std::string(m.payout) + "\" か人気 \"" + std::string(m.popularity) +
                              "\" が数字ではありません");
        const std::string payoutText = std::to_string(*payoutValue);

        // By kind: quinella uses row Quinella, slot 0 and code "1"; wide match w uses slot w and
        // code w + 1 ("2" to "4"); exacta uses slot 4 and "5", trio 5 and "6", trifecta 6 and "7";
        // both exacta directions share slot 4 but keep separate rows.
        GroupBetKind row = GroupBetKind::Quinella;
        std::size_t slot = 0;
        std::string kindCode = "1";
        switch (m.kind) {
        case HitKind::Quinella: break;
        case HitKind::Wide:
            row = GroupBetKind::Wide;
            slot = m.wideMatch;
            kindCode = std::to_string(m.wideMatch + 1);
            break;
        case HitKind::Exacta:
            row = m.order == 1 ? GroupBetKind::ExactaForward : GroupBetKind::ExactaReverse;
            slot = 4;
            kindCode = "5";
            break;
        case HitKind::Trio:
            row = GroupBetKind::Trio;
            slot = 5;
            kindCode = "6";
            break;
        case HitKind::Trifecta:
            row = GroupBetKind::Trifecta;
            slot = 6;
            kindCode = "7";
            break;
        }
        HitStatisticsRow& counters = s.HitStatistics[static_cast<std::size_t>(row)];

        // Only grouped matches write an AT line and add to their group's hit count and payout;
        // Matched counts every match reaching here.
        if (m.group) {
            WriteTaggedLine(out, "AT", {std::to_string(m.hitNumber), kindCode, GroupBetHitText(m), *combination, payoutText});
            const auto g = static_cast<std::size_t>(*m.group);
            ++counters.Hits[g];
            counters.Payout[g] += *payoutValue;
        }
        ++counters.Matched;
        if (extraWide) return;
        // A later match for the same slot overwrites it, so the summary keeps the last match
        // found.
        HitSummarySlot& summary = s.HitSummary[slot];
        if (m.group) {
            summary.HitText = summaryText(m);
        } else {
            // An ungrouped match blanks the hit text: eleven blanks for a forward exacta, ten
            // otherwise.
            summary.HitText = std::string(m.kind == HitKind::Exacta && m.order == 1 ? 11 : 10, ' ');
        }
        summary.Combination = *combination;
        summary.PayoutText = payoutText;
        // For example, point 5 with popularity 3 gives "5 3".
        summary.PointPopularity = std::to_string(GroupBetPointNumber(m)) + " " + std::to_string(*popularity);
    });
}

} // namespace tq
