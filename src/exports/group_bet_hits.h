#pragma once
// The judging of a race's ranked bet groups against its payout record.
//
// The walk (WalkGroupBetMatches) is shared by every export that reports hits of the
// 本線, 準本線 and 伏兵 groups; each formats its own lines from the matches it reports.
// JudgeGroupBetHits is the hit-check export's use of it: AT lines with kind codes, the
// race's HitSummary and the day's HitStatistics.
// WriteTimeSheetHitLines (time_sheet.h) is the time sheet's: AT lines with kind names.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "predict/prediction_state.h"

namespace tq {

// The five passes, in walking order.
enum class HitKind { Quinella, Wide, Exacta, Trio, Trifecta };

// One paid combination found in a ranked list.
struct GroupBetMatch {
    HitKind kind = HitKind::Quinella;
    std::size_t position = 0;  // list position i (1..PairCount or 1..TrioCount)
    std::size_t entry = 0;     // the kind's payout entry, from 1
    // The case: 馬単 1 = 正順 (the list's pair as paid), 2 = 逆順 (reversed);
    // 3連単 the trifecta order 1..6 (A B C, A C B, B A C, B C A, C A B, C B A); else 0.
    int order = 0;
    std::int64_t hitNumber = 0;      // 1 at the race's first match, raised at every match
    std::optional<BetGroup> group{};  // none beyond the groups (pairs i > 18, trios i > 21)
    std::size_t slot = 0;            // position within the group (i, i-6, i-12 / i, i-7, i-14); 0 beyond
    std::size_t wideMatch = 0;       // ワイド: 1 at the race's first ワイド match, inside or beyond; else 0
    // The paid entry's own fields.
    std::string_view combination{};
    std::string_view payout{};
    std::string_view popularity{};
};

// Walks, in this order, the passes 馬連 (PairListText against 馬連 entries 1-3), ワイド
// (PairListText, ワイド 1-7), 馬単 (PairList against 馬単 1-6: 正順, then 逆順 with the
// combination's halves exchanged), 3連複 (TrioListText, 3連複 1-3) and 3連単 (the six
// orders of TrioList against 3連単 1-6, a position's entries read up to the first
// "000000"). Each pass takes every list position from 1 to its count and, for each,
// the entries in record order; every exact match is reported to `onMatch` in that
// order. Whatever `onMatch` throws ends the walk.
void WalkGroupBetMatches(const PredictionFormState& state, std::string_view payout,
                         const std::function<void(const GroupBetMatch&)>& onMatch);

// The hit text of a match inside a group, CP932: the group word (本線, 準本線, 伏兵),
// the slot and the suffix: "点目 的中" for 馬連, ワイド and 3連複; "正順 的中" or
// "逆順 的中" for 馬単; for 3連単 order k "第k順 的中", but "第k順的中 " for orders 3 to 6
// in 本線. Empty beyond the groups.
std::string GroupBetHitText(const GroupBetMatch& match);

// The paid combination of a match as the AT lines write it: pair or trio joined by
// "-" (馬連, ワイド, 3連複) or by "→" (馬単, 3連単); std::nullopt when it is not digits.
std::optional<std::string> GroupBetCombinationText(const GroupBetMatch& match);

// Point number of a match: i for 馬連, ワイド and 3連複; 2i-1 (正順) or 2i (逆順) for 馬単;
// (i-1)×6 + order for 3連単.
std::int64_t GroupBetPointNumber(const GroupBetMatch& match);

// Sets every HitSummary slot to its reset value: ten blanks and three empty texts.
void ResetHitSummary(PredictionFormState& state);

// Judges state.CurrentPayout (the race's own payout record) against the race's
// ranked lists: resets HitSummary, appends one AT line per match inside a group to
// `out` ("AT", hit number, kind code, hit text, combination, payout; kind codes "1"
// 馬連, "2".."4" the first three ワイド matches, "5" 馬単, "6" 3連複, "7" 3連単), fills
// the HitSummary slots and advances HitStatistics. A fourth or later ワイド match
// inside the groups writes and counts nothing. A match whose payout or popularity is
// not a number throws WriterError at that match; what was done before it stays.
void JudgeGroupBetHits(std::string& out, PredictionFormState& state);

} // namespace tq
