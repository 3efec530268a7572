/*
 * Turns a race's win probabilities into odds and popularity ranks for every pool. makeOddsBook
 * gives scratched horses zero probability, derives ordered pair and triple probabilities with the
 * Harville formulas, and converts each into odds in tenths through oddsTenths with the pool's
 * pay-back share. Place odds are a low/high range around a fair value, and bracket quinella is
 * filled only for fields of 9 or more, using the horse-to-bracket map from bracketsForField. Each
 * table is then ranked by rank into its popularity table.
 */
#include "demo/odds.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tq::demo {

namespace {

// Odds in tenths for a probability and a pool's pay-back share, cut down to a tenth
// as the pools do, at least 1.0 and at most `maxTenths`.
int oddsTenths(double probability, double share, int maxTenths) {
    // Zero or negative probability gets the cap, the longest odds.
    if (probability <= 0) return maxTenths;
    // Share 0.80 at probability 0.25 gives floor(32) = 32, i.e. 3.2 times.
    double tenths = std::floor(10.0 * share / probability);
    // Probability 0.9 at share 0.80 gives 8 tenths, raised here to 10.
    if (tenths < 10) tenths = 10;
    if (tenths > maxTenths) tenths = maxTenths;
    return static_cast<int>(tenths);
}

// Popularity ranks (1 = lowest odds) of the cells that carry odds, ties by cell order.
void rank(const std::vector<int>& odds, std::vector<int>& popularity) {
    // Cells with odds 0 carry no bet; they are left out and keep popularity 0.
    std::vector<int> cells;
    for (int i = 0; i < static_cast<int>(odds.size()); ++i)
        if (odds[static_cast<std::size_t>(i)] > 0) cells.push_back(i);
    // A stable sort leaves equal odds in cell order, so the lower cell takes the better rank.
    std::stable_sort(cells.begin(), cells.end(), [&](int a, int b) {
        return odds[static_cast<std::size_t>(a)] < odds[static_cast<std::size_t>(b)];
    });
    popularity.assign(odds.size(), 0);
    for (std::size_t r = 0; r < cells.size(); ++r) popularity[static_cast<std::size_t>(cells[r])] = static_cast<int>(r) + 1;
}

} // namespace

std::vector<int> bracketsForField(int n) {
    // Index 0 is unused. For n = 10, base 1 and extra 2: horses 1–6 are brackets 1–6, 7–8 bracket
    // 7, 9–10 bracket 8; for n = 18 brackets 7 and 8 hold three each.
    std::vector<int> bracket(static_cast<std::size_t>(n) + 1, 0);
    if (n <= 8) {
        for (int h = 1; h <= n; ++h) bracket[static_cast<std::size_t>(h)] = h;
        return bracket;
    }
    const int base = n / 8, extra = n % 8;
    int h = 1;
    for (int b = 1; b <= 8; ++b) {
        int size = base + (b > 8 - extra ? 1 : 0);
        for (int i = 0; i < size; ++i) bracket[static_cast<std::size_t>(h++)] = b;
    }
    return bracket;
}

OddsBook makeOddsBook(const std::vector<double>& p, const std::vector<bool>& running) {
    OddsBook book;
    // Index 0 of p is unused; running needs at least n + 1 entries.
    const int n = static_cast<int>(p.size()) - 1;
    book.runners = n;
    book.running = running;
    book.bracketOf = bracketsForField(n);
    int starters = 0;
    for (int h = 1; h <= n; ++h) starters += running[static_cast<std::size_t>(h)] ? 1 : 0;
    // Counted over starters, not runners: scratches can drop a field of 8 to two places paid.
    book.placesPaid = starters >= 8 ? 3 : 2;
    // Every loop below skips a horse whose P is 0, whether scratched or given zero probability.
    auto P = [&](int h) { return running[static_cast<std::size_t>(h)] ? p[static_cast<std::size_t>(h)] : 0.0; };

    // Harville: the probability that a, b, c finish first, second, third.
    auto ordered2 = [&](int a, int b) {
        double pa = P(a);
        // P(a first) times P(b first among the rest); pa 0.5 and pb 0.2 give 0.2. The guard avoids
        // dividing by zero.
        return pa >= 1 ? 0 : pa * P(b) / (1 - pa);
    };
    auto ordered3 = [&](int a, int b, int c) {
        double pa = P(a), pb = P(b);
        if (pa + pb >= 1) return 0.0;
        // pa 0.5, pb 0.2, pc 0.1 give 0.2 × 0.1 / 0.3 ≈ 0.067; zero when a and b leave nothing.
        return pa * pb / (1 - pa) * P(c) / (1 - pa - pb);
    };

    // Pair and triple tables are sized for horse numbers up to 18 whatever the field size.
    const std::size_t cells2 = 19 * 19, cells3 = 19 * 19 * 19;
    book.win.assign(static_cast<std::size_t>(n) + 1, 0);
    book.placeLow = book.placeHigh = book.win;
    book.quinella.assign(cells2, 0);
    book.wide = book.exacta = book.quinella;
    book.trio.assign(cells3, 0);
    book.trifecta = book.trio;

    std::vector<double> top(static_cast<std::size_t>(n) + 1, 0.0);  // P(in the places paid)
    // For each unordered pair, the probability both finish in the first three, summed from every
    // ordered triple; this feeds the wide pool whatever placesPaid is.
    std::vector<double> top3pair(cells2, 0.0);
    for (int a = 1; a <= n; ++a) {
        if (!P(a)) continue;
        // The cap of 9999 tenths is 999.9 times.
        book.win[static_cast<std::size_t>(a)] = oddsTenths(P(a), 0.80, 9999);
        for (int b = 1; b <= n; ++b) {
            if (b == a || !P(b)) continue;
            double ab = ordered2(a, b);
            book.exacta[static_cast<std::size_t>(OddsBook::pair(a, b))] = oddsTenths(ab, 0.75, 999999);
            if (book.placesPaid == 2) {
                top[static_cast<std::size_t>(a)] += ab;
                top[static_cast<std::size_t>(b)] += ab;
            }
            for (int c = 1; c <= n; ++c) {
                if (c == a || c == b || !P(c)) continue;
                double abc = ordered3(a, b, c);
                book.trifecta[static_cast<std::size_t>(OddsBook::triple(a, b, c))] = oddsTenths(abc, 0.725, 9999999);
                if (book.placesPaid == 3) {
                    top[static_cast<std::size_t>(a)] += abc;
                    top[static_cast<std::size_t>(b)] += abc;
                    top[static_cast<std::size_t>(c)] += abc;
                }
                top3pair[static_cast<std::size_t>(OddsBook::pair(std::min(a, b), std::max(a, b)))] += abc;
                top3pair[static_cast<std::size_t>(OddsBook::pair(std::min(a, c), std::max(a, c)))] += abc;
                top3pair[static_cast<std::size_t>(OddsBook::pair(std::min(b, c), std::max(b, c)))] += abc;
            }
        }
    }
    for (int a = 1; a <= n; ++a) {
        if (!P(a)) continue;
        // Fair place odds are 0.80 over the chance of placing; for a chance of 0.5, fair is 1.6,
        // low floor(12) = 1.2 and high floor(21.6) = 2.1 times. The 1e-9 floor avoids dividing by
        // zero.
        double fair = 0.80 / std::max(top[static_cast<std::size_t>(a)], 1e-9);
        int low = std::max(10, static_cast<int>(std::floor(fair * 0.75 * 10)));
        // High never falls below low, and both are capped at 9999 tenths.
        int high = std::max(low, static_cast<int>(std::floor(fair * 1.35 * 10)));
        book.placeLow[static_cast<std::size_t>(a)] = std::min(low, 9999);
        book.placeHigh[static_cast<std::size_t>(a)] = std::min(high, 9999);
        for (int b = a + 1; b <= n; ++b) {
            if (!P(b)) continue;
            double q = ordered2(a, b) + ordered2(b, a);
            book.quinella[static_cast<std::size_t>(OddsBook::pair(a, b))] = oddsTenths(q, 0.775, 999999);
            book.wide[static_cast<std::size_t>(OddsBook::pair(a, b))] =
                oddsTenths(top3pair[static_cast<std::size_t>(OddsBook::pair(a, b))], 0.775, 999999);
            for (int c = b + 1; c <= n; ++c) {
                if (!P(c)) continue;
                // A trio wins in any of the six finishing orders of its three horses.
                double t = ordered3(a, b, c) + ordered3(a, c, b) + ordered3(b, a, c) + ordered3(b, c, a) +
                           ordered3(c, a, b) + ordered3(c, b, a);
                book.trio[static_cast<std::size_t>(OddsBook::triple(a, b, c))] = oddsTenths(t, 0.75, 999999);
            }
        }
    }

    // Bracket quinella: sold with 9 or more runners; a same-bracket pair needs two horses.
    book.bracketSold = n >= 9;
    if (book.bracketSold) {
        // Cells sit at 8(x − 1) + (y − 1) with x <= y, so 64 of the 81 are reached.
        std::array<double, 81> q{};
        for (int a = 1; a <= n; ++a)
            for (int b = 1; b <= n; ++b) {
                if (a == b) continue;
                int x = book.bracketOf[static_cast<std::size_t>(a)], y = book.bracketOf[static_cast<std::size_t>(b)];
                if (x > y) std::swap(x, y);
                // Both orders of each horse pair are visited, so each bracket pair gets both
                // finishing orders; a same-bracket cell gets probability only from two horses in
                // that bracket.
                q[static_cast<std::size_t>(8 * (x - 1) + (y - 1))] += ordered2(a, b);
            }
        for (int x = 1; x <= 8; ++x)
            for (int y = x; y <= 8; ++y) {
                std::size_t cell = static_cast<std::size_t>(8 * (x - 1) + (y - 1));
                // Cells with no probability, such as a same-bracket pair with one runner, keep
                // odds 0 and so no rank.
                book.bracket[cell] = q[cell] > 0 ? oddsTenths(q[cell], 0.775, 99999) : 0;
            }
    }

    rank(book.win, book.winPopularity);
    // Place popularity follows the low end of the range.
    rank(book.placeLow, book.placePopularity);
    // The array goes through a vector so rank can be reused; when the pool is not sold every cell
    // is 0 and every rank stays 0.
    std::vector<int> bracketOdds(book.bracket.begin(), book.bracket.end()), bracketPop;
    rank(bracketOdds, bracketPop);
    std::copy(bracketPop.begin(), bracketPop.end(), book.bracketPopularity.begin());
    rank(book.quinella, book.quinellaPopularity);
    rank(book.wide, book.widePopularity);
    rank(book.exacta, book.exactaPopularity);
    rank(book.trio, book.trioPopularity);
    rank(book.trifecta, book.trifectaPopularity);
    return book;
}

} // namespace tq::demo
