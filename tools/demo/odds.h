#pragma once
// The odds of a race worked out from its runners' win probabilities: win, place,
// bracket quinella, quinella, wide, exacta, trio and trifecta, each with its
// popularity. Multi-horse probabilities follow the Harville model; every pool pays
// back its JRA share (80 %, 77.5 %, 75 %, 72.5 %).
#include <array>
#include <vector>

namespace tq::demo {

constexpr int kMaxRunners = 18;

struct OddsBook {
    int runners = 0;                // horse numbers 1..runners
    std::vector<bool> running;      // [horse number]: false for a scratched horse
    std::vector<int> bracketOf;     // [horse number] -> bracket 1..8
    // Odds in tenths (35 = 3.5 times); 0 where there are none.
    std::vector<int> win, placeLow, placeHigh;        // [horse number]
    std::vector<int> winPopularity, placePopularity;  // [horse number]
    std::array<int, 81> bracket{}, bracketPopularity{};   // [8a + b], a <= b, brackets 1..8 as 0..7
    bool bracketSold = false;
    // [19 * a + b] for pairs, [361 * a + 19 * b + c] for triples, horse numbers 1..18.
    std::vector<int> quinella, quinellaPopularity;  // a < b
    std::vector<int> wide, widePopularity;          // a < b
    std::vector<int> exacta, exactaPopularity;      // a != b, in order
    std::vector<int> trio, trioPopularity;          // a < b < c
    std::vector<int> trifecta, trifectaPopularity;  // distinct, in order
    int placesPaid = 3;                             // 2 with fewer than 8 starters

    static int pair(int a, int b) { return 19 * a + b; }
    static int triple(int a, int b, int c) { return 361 * a + 19 * b + c; }
};

// Brackets of a field of n horses (horse number -> bracket 1..8): with 8 or fewer
// runners the bracket is the horse number; otherwise the later brackets take the
// extra horses.
std::vector<int> bracketsForField(int runners);

// `probability` is indexed by horse number (index 0 unused) and sums to 1 over the
// running horses.
OddsBook makeOddsBook(const std::vector<double>& probability, const std::vector<bool>& running);

} // namespace tq::demo
