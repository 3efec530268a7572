#pragma once
// The formation and box bets of a race, built on its predicted order: the fifteen
// bet lines of the PC hit-check export and, with results in, the judging of the
// eleven bet kinds against the race's payout record.
//
// Pick k is the runner predicted k-th (state.RankedHorses[k]). How many picks a bet
// takes depends on the registered-runner count R (entry 0 of CurrentRunner, read by
// its leading digits: blanks and zero bytes read 0) and, for R 8 and more or an
// unusable count, on the race spread SD (column 10 of the race's RaceInfo row).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "predict/prediction_state.h"

namespace tq {

// Picks first..last of one bet line, always consecutive.
struct PickRange {
    int first;
    int last;
};

// The eight cases of the bet lines, tested in this order:
//   1: 1 <= R <= 4;  2: R 5;  3: R 6;  4: R 7;  5: R 8, SD > 30;  6: R 8, SD <= 30;
//   7: any other R, SD > 30;  8: any other R, SD <= 30.
constexpr std::size_t kPcPickCases = 8;
constexpr std::size_t kPcBetLines = 15;

struct PcPickRow {
    const char* tag;
    std::array<PickRange, kPcPickCases> picks;  // by case 1..8 at index 0..7
};

// The fifteen lines in the order they are written, TF1 to SBX.
extern const std::array<PcPickRow, kPcBetLines> PcPickTable;

// The case (1..8) of a registered-runner count text and a spread text. The spread is
// read only for cases 5 to 8; there, a spread that is not a number throws WriterError.
int PcPickCase(std::string_view registered, std::string_view spread);

// Appends the race's fifteen bet lines: the tag, then one text item per pick, the
// pick's horse number right-aligned in two characters. Each line is built whole
// before it is appended; a line that needs a pick beyond RunnerCount (or one the
// ranking did not set) throws WriterError, leaving the lines before it.
void WritePcBetLines(std::string& out, const PredictionFormState& state);

// Points bought and last pick of a combination kind in one race.
struct PcBetPlan {
    int points;
    int lastPick;
};
// The plan of a combination kind (馬連F .. 3連単13) for the count R and spread SD:
// the default of the SD column, replaced by the entry for R where there is one.
PcBetPlan PcBetPlanOf(PcBetKind kind, long long registered, int spread);

// Judges the race's eleven kinds against state.CurrentPayout and sets
// state.PcBetStats: the texts of every kind are cleared first; the single-horse kinds
// are matched against the win and place entries; each combination kind takes its
// Points, adds them to CumulativePoints and, on a hit, sets its texts from the first
// paid entry of its bet and advances Hits and PayoutSum. A hit whose paid entry is
// blank or not digits counts as no hit, and so does a 3連単 when the trifecta was not
// sold (its first entry "000000" or blank). Throws WriterError (what was judged stays)
// for a spread that is not a number, a pick beyond RunnerCount or a counter beyond
// its width. Never resets the day counters.
void JudgePcBetHits(PredictionFormState& state);

} // namespace tq
