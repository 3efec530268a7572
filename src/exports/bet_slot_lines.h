#pragma once
// The hit-check export's lines of a race's ranked lists: the rank groups (Q and ATQ
// lines) and the bet slots of the three bet groups (MU, MS, PU and PS lines). Each
// appends whole lines to the export's buffer for the race.
#include <cstddef>
#include <string>
#include <string_view>

#include "predict/prediction_state.h"

namespace tq {

// How many pair and trio bet slots the exports write for a race, by its registered
// runner count R (two characters, compared as text): "00" to "04" 6 and 4, "05" 6
// and 7, "06" 12 and 14, any other text (blanks and zero bytes too) 18 and 21.
struct BetSlotCounts {
    std::size_t pairs = 18;
    std::size_t trios = 21;
};
BetSlotCounts betSlotCounts(std::string_view registered);

// A pair of four digits with its two horse numbers swapped ("0305" gives "0503"); any
// other text as it stands.
std::string reversedPair(std::string_view pair);

// R of the race: the registered runner count of CurrentRunner's entry 0.
std::string_view registeredRunners(const PredictionFormState& state);

// The race number of state.CurrentRaceId (two digits); throws WriterError when the
// race has no RaceId.
std::string currentRaceNumber(const PredictionFormState& state);

// Q1..Q4: the horse numbers of predicted ranks 1-5, 6-10, 11-15, 16-n (right-aligned
// in two characters), and in results mode ATQ1..ATQ4: their PlacingTop5, for the
// count n that R reads as (leading digits). 1 to 4 runners give one line of ranks
// 1-4; a count outside 1..18 gives no line. A rank the ranked list does not hold
// gives an empty text item.
void WriteRankGroupLines(std::string& out, const PredictionFormState& state);

// MUH/MUJ/MUF n: position i and PairList entry i joined by "-", for the pair slots;
// then MSH/MSJ/MSF n: position i and the trio, in score order, but for 伏兵 in races
// other than "09" to "12" the ascending trio. A slot whose position holds no entry
// writes no line.
void WriteMuMsBetLines(std::string& out, const PredictionFormState& state);

// PUH/PUJ/PUF n: i, the ascending pair joined by "-", the pair in score order and
// reversed joined by "→"; then PSH/PSJ/PSF n: i, the ascending trio joined by "-" and
// the six trifecta orders of the trio in score order. A slot whose position holds no
// entry writes no line.
void WritePuPsBetLines(std::string& out, const PredictionFormState& state);

} // namespace tq
