#include "predict/pair_trio_ranking.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/app_files.h"
#include "common/keys.h"
#include "common/quicksort.h"
#include "common/text_files.h"
#include "predict/bet_ticket_csv.h"
#include "predict/combination_text.h"
#include "predict/race_step.h"
#include "predict/ranked_race_ahead.h"
#include "predict/scoring.h"

namespace tq {

namespace {

float valueAt(const std::vector<std::optional<float>>& table, std::size_t i) {
    return i < table.size() ? table[i].value_or(0.0f) : 0.0f;
}

// The score of the horse named by a two-digit horse number text.
float scoreOf(const PredictionFormState& s, std::string_view horse) {
    if (!isDigits(horse, 2)) throw std::invalid_argument("horse number of a combination is not two digits");
    return valueAt(s.Score, static_cast<std::size_t>((horse[0] - '0') * 10 + (horse[1] - '0')));
}

// Two-digit parts of a combination joined by "-".
std::string dashed(std::string_view combination) {
    std::string out;
    for (std::size_t i = 0; i + 2 <= combination.size(); i += 2) {
        if (i > 0) out += '-';
        out.append(combination.substr(i, 2));
    }
    return out;
}

// The lines of the sort and score files, added to `out`; `line` is the room they are
// built in, kept from one line to the next.
void addSortLine(std::string& out, ItemLine& line, const std::string& key, const char* word,
                 const std::string& combination, float sum) {
    line.clear().text(key).text(word).text(combination).single(sum).appendTo(out);
}

void addComboLine(std::string& out, ItemLine& line, const std::string& key, const char* word,
                  const std::string& combination, float sum, float base, float bonus) {
    line.clear().text(key).text(word).text(combination).single(sum).single(base).single(bonus).appendTo(out);
}

// Makes sure a table reaches index `last`, for a race whose tables the scoring step
// did not allocate.
template <class T>
void reach(std::vector<T>& table, std::size_t last) {
    if (table.size() <= last) table.resize(last + 1);
}

// The five tables of the pairs or of the trios in the window's state.
struct CombinationTables {
    std::vector<std::optional<std::string>>& list;
    std::vector<std::string>& text;
    std::vector<std::optional<float>>& score;
    std::vector<std::optional<float>>& baseSum;
    std::vector<std::optional<float>>& bonusSum;

    void reachAll(std::size_t last) {
        reach(list, last);
        reach(text, last);
        reach(score, last);
        reach(baseSum, last);
        reach(bonusSum, last);
    }

    // Ranks the first `count` combinations by score, highest first, keeps their text
    // copies and gives their sort file's lines, each with `word`.
    std::string rank(std::size_t count, const std::string& key, const char* word, ItemLine& line) {
        QuickSortPairDescending(score, list, 1, static_cast<long>(count));
        for (std::size_t i = 1; i <= count; ++i) text[i] = *list[i];
        std::string lines;
        for (std::size_t i = 1; i <= count; ++i) addSortLine(lines, line, key, word, *list[i], *score[i]);
        return lines;
    }
};

// Bet ticket lines of type `type` for the first `top` of `count` ranked combinations, dashed.
std::string topTickets(const std::vector<std::optional<std::string>>& list, std::size_t count, std::size_t top,
                       const std::string& key, const char* type) {
    std::string lines;
    for (std::size_t slot = 1; slot <= std::min<std::size_t>(top, count); ++slot)
        lines += betTicketLine(key, type, dashed(*list[slot]));
    return lines;
}

} // namespace

void OrderTrioByScore(PredictionFormState& s, std::size_t position) {
    if (position < 1 || position >= s.TrioList.size() || !s.TrioList[position] || s.TrioList[position]->size() != 6)
        throw std::out_of_range("no trio at list position " + std::to_string(position));
    const std::string& trio = *s.TrioList[position];
    std::string a = trio.substr(0, 2);
    std::string b = trio.substr(2, 2);
    std::string c = trio.substr(4, 2);
    // Exchanges only when the first score is strictly lower.
    if (scoreOf(s, b) < scoreOf(s, c)) std::swap(b, c);
    if (scoreOf(s, a) < scoreOf(s, b)) std::swap(a, b);
    if (scoreOf(s, b) < scoreOf(s, c)) std::swap(b, c);
    s.TrioA = a;
    s.TrioB = b;
    s.TrioC = c;
}

std::string RankPairsAndTrios(PredictionFormState& s, const std::string& key, const std::string& venue,
                              const std::function<void(std::string, std::string)>& write,
                              const std::function<void()>& progress) {
    const std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(s.RunnerCount, 0));
    auto base = [&](std::size_t h) { return valueAt(s.BaseScore, h); };
    auto bonus = [&](std::size_t h) { return valueAt(s.Bonus, h); };

    std::string scoreLines = raceScoreRunnerLines(s, key);
    ItemLine line;

    // Pairs in generation order, then ranked.
    CombinationTables pairTables{s.PairList, s.PairListText, s.PairScore, s.PairBaseSum, s.PairBonusSum};
    pairTables.reachAll(n >= 2 ? n * (n - 1) / 2 : 0);
    s.PairCount = 0;
    for (std::size_t a = 1; a <= n; ++a) {
        for (std::size_t b = a + 1; b <= n; ++b) {
            const auto p = static_cast<std::size_t>(++s.PairCount);
            s.PairList[p] = twoDigits(a) + twoDigits(b);
            s.PairBaseSum[p] = base(a) + base(b);
            s.PairBonusSum[p] = bonus(a) + bonus(b);
            s.PairScore[p] = ((base(a) + bonus(a)) + base(b)) + bonus(b);
            addComboLine(scoreLines, line, key, "Umaren", *s.PairList[p], *s.PairScore[p], *s.PairBaseSum[p],
                         *s.PairBonusSum[p]);
        }
    }
    const auto pairs = static_cast<std::size_t>(s.PairCount);
    write(keyedFileName(kBetFolder, key, kQuinellaSortSuffix), pairTables.rank(pairs, key, "Umaren", line));

    progress();

    write(betTicketFileName(kQuinellaBetFolder, key, venue), topTickets(s.PairList, pairs, 7, key, "04"));
    write(betTicketFileName(kWideBetFolder, key, venue), topTickets(s.PairList, pairs, 3, key, "05"));

    // Each pair with the higher-scored horse first; equal scores keep the lower number first.
    std::string lines;
    for (std::size_t i = 1; i <= pairs; ++i) {
        std::string& pair = *s.PairList[i];
        const std::string first = pair.substr(0, 2);
        const std::string second = pair.substr(2, 2);
        if (scoreOf(s, second) > scoreOf(s, first)) pair = second + first;
        addSortLine(lines, line, key, "Umatan", pair, *s.PairScore[i]);
    }
    write(keyedFileName(kBetFolder, key, kExactaSortSuffix), lines);

    lines.clear();
    for (std::size_t slot = 1; slot <= std::min<std::size_t>(7, pairs); ++slot) {
        const std::string& pair = *s.PairList[slot];
        lines += betTicketLine(key, "06", pair.substr(0, 2) + "-" + pair.substr(2, 2));
        lines += betTicketLine(key, "06", pair.substr(2, 2) + "-" + pair.substr(0, 2));
    }
    write(betTicketFileName(kExactaBetFolder, key, venue), lines);

    // Trios in generation order, then ranked.
    CombinationTables trioTables{s.TrioList, s.TrioListText, s.TrioScore, s.TrioBaseSum, s.TrioBonusSum};
    trioTables.reachAll(n >= 3 ? n * (n - 1) * (n - 2) / 6 : 0);
    s.TrioCount = 0;
    for (std::size_t a = 1; a <= n; ++a) {
        for (std::size_t b = a + 1; b <= n; ++b) {
            for (std::size_t c = b + 1; c <= n; ++c) {
                const auto t = static_cast<std::size_t>(++s.TrioCount);
                s.TrioList[t] = twoDigits(a) + twoDigits(b) + twoDigits(c);
                const float baseSum = (base(a) + base(b)) + base(c);
                const float bonusSum = (bonus(a) + bonus(b)) + bonus(c);
                s.TrioBaseSum[t] = baseSum;
                s.TrioBonusSum[t] = bonusSum;
                s.TrioScore[t] = baseSum + bonusSum;
                addComboLine(scoreLines, line, key, "Sanrenpuku", *s.TrioList[t], *s.TrioScore[t], baseSum, bonusSum);
            }
        }
    }
    const auto trios = static_cast<std::size_t>(s.TrioCount);
    write(keyedFileName(kBetFolder, key, kTrioSortSuffix), trioTables.rank(trios, key, "Sanrenpuke", line));
    write(betTicketFileName(kTrioBetFolder, key, venue), topTickets(s.TrioList, trios, 10, key, "07"));

    lines.clear();
    for (std::size_t i = 1; i <= trios; ++i) {
        OrderTrioByScore(s, i);
        s.TrioList[i] = s.TrioA + s.TrioB + s.TrioC;
        addSortLine(lines, line, key, "sanrentan", *s.TrioList[i], *s.TrioScore[i]);
    }
    write(keyedFileName(kBetFolder, key, kTrifectaSortSuffix), lines);

    // The six trifecta orders of each of the top trios: A-B-C, A-C-B, B-A-C, B-C-A, C-A-B, C-B-A.
    lines.clear();
    for (std::size_t slot = 1; slot <= std::min<std::size_t>(10, trios); ++slot) {
        const std::string& trio = *s.TrioList[slot];
        const std::string a = trio.substr(0, 2), b = trio.substr(2, 2), c = trio.substr(4, 2);
        const std::string orders[6] = {a + "-" + b + "-" + c, a + "-" + c + "-" + b, b + "-" + a + "-" + c,
                                       b + "-" + c + "-" + a, c + "-" + a + "-" + b, c + "-" + b + "-" + a};
        for (const std::string& order : orders) lines += betTicketLine(key, "08", order);
    }
    write(betTicketFileName(kTrifectaBetFolder, key, venue), lines);

    return scoreLines;
}

void RankPairsAndTrios(WeeklyRun& run) {
    const std::string key = run.raceKey();
    if (!isRaceKey(key)) throw std::invalid_argument("race key is not 12 digits");
    std::string scoreLines;
    if (!TakePairsAndTriosRankedAhead(run, scoreLines))
        scoreLines = RankPairsAndTrios(
            run.state, key, run.venueForFileName(key.substr(8, 2)),
            [&](std::string name, std::string bytes) { run.writeOutput("pairs and trios", name, std::move(bytes)); },
            [&] { ShowRaceProgress(run); });
    // The race's score file: this race's runner, pair and trio lines, after what this
    // run gave it before (a race listed twice); the run writes it whole when it flushes,
    // so the last run's file stays until the race is ranked.
    run.files.append(keyedFileName(kBetFolder, key, kRaceScoreSuffix), scoreLines);
}

} // namespace tq
