// Running a race, past or this week's: the weights carried, the weigh-in, the win
// chances and popularity, and the result (order, times, margins, corners, laps).
#include "demo/world_generator.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tq::demo::world {

// Age is counted in calendar years only. A two-year-old loses 0.35 until June and 0.03 less for
// each month after it, so 0.29 in August. A three-year-old loses 0.15 through June. From seven
// years old the loss is 0.1 for each year over six, so 0.3 at nine.
double Generator::abilityAt(const Horse& h, const Date& d) const {
    int age = d.y - h.birth.y;
    double a = h.ability;
    if (age <= 2) a -= 0.35 - 0.03 * std::max(0, d.m - 6);
    else if (age == 3 && d.m <= 6) a -= 0.15;
    else if (age >= 7) a -= 0.1 * (age - 6);
    return a;
}

// tanh keeps the surface term within ±0.3: a positive turfLean helps on turf and costs the same on
// dirt. Hurdle races ignore both the lean and the distance. Otherwise each 600 m between the race
// distance and the horse's distance costs 0.25, so a 1800 m horse in a 1200 m race loses 0.25.
double Generator::fit(const Horse& h, const Race& race) const {
    double f = 0;
    if (race.surface == Surface::Turf) f += 0.3 * std::tanh(h.turfLean);
    if (race.surface == Surface::Dirt) f -= 0.3 * std::tanh(h.turfLean);
    if (race.surface != Surface::Hurdle) f -= 0.25 * std::abs(race.distance - h.distance) / 600.0;
    return f;
}

// Weight carried in tenths of a kilogram.
int Generator::weightFor(const Race& race, const Horse& h, const Person& jockey, Rng& r) {
    int age = race.date.y - h.birth.y;
    bool filly = h.sex == '2';
    double kg;
    // The base weight in kg depends on the race. Hurdles carry 58 for three-year-olds and 60 for
    // older horses. Two-year-olds carry 55, or 56 for colts from October. raceKind "12" carries 55
    // for fillies and 57 for the rest. Otherwise horses carry 56 at three and 58 when older, with
    // fillies 2 kg less.
    if (race.surface == Surface::Hurdle) kg = age == 3 ? 58 : 60;
    else if (age <= 2) kg = filly ? 55 : (race.date.m >= 10 ? 56 : 55);
    else if (race.raceKind == "12") kg = filly ? 55 : 57;
    else kg = (age == 3 ? 56 : 58) - (filly ? 2 : 0);
    // For weight rule '1', the weight starts 3 kg under the base and adds 1.8 kg per unit of
    // ability above the race level, plus noise. It is clamped to 49–59.5 kg and rounded to half a
    // kilogram by doubling. For example, base 58, ability one above level and no noise gives 56.8,
    // then 113.6, rounded to 114, so 57.0.
    if (race.weightRule == '1') kg = std::round(std::clamp(kg - 3 + 1.8 * (h.ability - race.level) + r.normal(0, 1.2), 49.0, 59.5) * 2) / 2;
    // Only at level 4 and above does rule '2' add a whole 0, 1 or 2 kg.
    if (race.weightRule == '2' && race.level >= 4) kg += r.between(0, 2);
    if (race.date.y < 2023) kg -= 1;
    // The allowance applies only to flat races that are ungraded and at level 3 or lower. map::at
    // throws std::out_of_range for an apprentice code other than the five listed, so each non-'0'
    // code must be one of them.
    if (jockey.apprentice != '0' && race.level <= 3 && race.grade == ' ' && race.surface != Surface::Hurdle) {
        static const std::map<char, int> allowance = {{'1', 1}, {'2', 2}, {'3', 3}, {'4', 4}, {'9', 2}};
        kg -= allowance.at(jockey.apprentice);
    }
    // A weight of 57.0 kg is returned as 570.
    return static_cast<int>(std::lround(kg * 10));
}

void Generator::riderAndWeights(Run& run, const Race& race, Rng& r) {
    Horse& h = w_.horses[static_cast<std::size_t>(run.horse)];
    // A jockey already set (fillWeek sets one) is kept. Otherwise the main jockey rides 70% of the
    // time. The apprentice code is copied because weightFor reads it, so anything that later
    // changes run.jockey must copy it again.
    if (run.jockey < 0) run.jockey = r.chance(0.7) ? h.mainJockey : jockeyOfRegion(h.eastWest, r);
    const Person& j = w_.jockeys[static_cast<std::size_t>(run.jockey)];
    run.apprentice = j.apprentice;
    run.weightCarried = weightFor(race, h, j, r);
}

void Generator::weighIn(Run& run, const Race& race, Rng& r) {
    Horse& h = w_.horses[static_cast<std::size_t>(run.horse)];
    int age = race.date.y - h.birth.y;
    // The base body weight grows 8 per year after two, capped at 24 from age five, plus noise with
    // sd 4.
    int target = h.bodyWeight + std::min(age - 2, 3) * 8 + static_cast<int>(std::lround(r.normal(0, 4)));
    int previous = 0;
    for (int ri : h.runs) {
        // This run is found by its index in w_.runs, so run must be an element of that vector. The
        // loop keeps the last nonzero weight among the horse's runs listed before it.
        if (ri == static_cast<int>(&run - w_.runs.data())) break;
        if (w_.runs[static_cast<std::size_t>(ri)].bodyWeight > 0) previous = w_.runs[static_cast<std::size_t>(ri)].bodyWeight;
    }
    // The change from the previous weigh-in is held to ±14. A previous 480 with a target of 500
    // gives 494.
    if (previous > 0) target = previous + std::clamp(target - previous, -14, 14);
    run.bodyWeight = std::clamp(target, 380, 590);
    // bodyChange is taken after the 380–590 clamp. With no earlier weight it is 0 and the run
    // counts as a first run.
    run.bodyChange = previous > 0 ? run.bodyWeight - previous : 0;
    run.firstRun = previous == 0;
}

// This is a softmax with k = 2 over starters only, and non-starters keep 0. Subtracting the top
// strength keeps exp from overflowing. For example, strengths 1.0 and 0.5 give exp 1 and 0.368, so
// 0.731 and 0.269.
std::vector<double> Generator::probabilities(const std::vector<double>& strength, const std::vector<bool>& starts) {
    const double k = 2.0;
    std::vector<double> p(strength.size(), 0.0);
    double top = -1e9, sum = 0;
    for (std::size_t i = 0; i < strength.size(); ++i)
        if (starts[i]) top = std::max(top, strength[i]);
    for (std::size_t i = 0; i < strength.size(); ++i)
        if (starts[i]) sum += p[i] = std::exp(k * (strength[i] - top));
    for (double& x : p) x /= sum;
    return p;
}

// Ranks follow descending probability, and ties keep index order through stable_sort. A zero
// probability, such as a scratched horse, gets rank 0. For example, {0.2, 0.5, 0, 0.3} gives {3,
// 1, 0, 2}.
std::vector<int> Generator::ranks(const std::vector<double>& p) {
    std::vector<std::size_t> idx(p.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return p[a] > p[b]; });
    std::vector<int> rank(p.size(), 0);
    int next = 1;
    for (std::size_t i : idx)
        if (p[i] > 0) rank[i] = next++;
    return rank;
}

// The common part of a race's result: order, times, margins, corners, laps.
// Entry i has horse number numbers[i]; runOf[i] is a run of the demo or -1.
void Generator::resolveRace(Race& race, const std::vector<int>& numbers, const std::vector<double>& strength,
                            const std::vector<int>& runOf, const std::vector<bool>& starts, const std::vector<bool>& finishes,
                            Rng& r) {
    const std::size_t n = numbers.size();
    // Order: strengths plus Gumbel noise (a draw in proportion to the win chances).
    std::vector<std::pair<double, std::size_t>> key;
    for (std::size_t i = 0; i < n; ++i)
        if (finishes[i]) key.push_back({2.0 * strength[i] + r.gumbel(), i});
    std::stable_sort(key.begin(), key.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::size_t> order;
    for (const auto& k : key) order.push_back(k.second);
    if (!race.thisWeek) {
        // A designated winner wins; otherwise one of the other runners does.
        auto isOurs = [&](std::size_t i) { return runOf[i] >= 0; };
        auto designated = std::find_if(order.begin(), order.end(), [&](std::size_t i) {
            return isOurs(i) && w_.runs[static_cast<std::size_t>(runOf[i])].designatedWin;
        });
        // rotate moves the designated winner to the front and shifts the ones before it down by
        // one place. Without a designated winner a demo runner may not win, so the first other
        // runner is moved up. If all are demo runners the order stays.
        if (designated != order.end()) std::rotate(order.begin(), designated, designated + 1);
        else if (!order.empty() && isOurs(order[0])) {
            auto other = std::find_if(order.begin(), order.end(), [&](std::size_t i) { return !isOurs(i); });
            if (other != order.end()) std::rotate(order.begin(), other, other + 1);
        }
    }
    race.starters = 0;
    for (bool s : starts) race.starters += s ? 1 : 0;
    race.finishers = static_cast<int>(order.size());

    // Times: the winner's from the course, class and going; the others behind it.
    const double D = race.distance;
    double v;
    // v is the winner's speed in metres per second, and the time is 10·D/v in tenths. For turf at
    // 1200 m, level 1.5, good going and no noise, v is 17.35 and the time is 691.6, rounded to
    // 692.
    if (race.surface == Surface::Turf) v = 17.35 - 1.3 * std::log(D / 1200.0);
    else if (race.surface == Surface::Dirt) v = 16.75 - 1.7 * std::log(D / 1200.0);
    else v = 14.6 - 0.8 * std::log(D / 3000.0);
    v += 0.1 * (race.level - 1.5) + (race.condition == "701" ? -0.1 : 0.0);
    char going = race.surface == Surface::Dirt ? race.dirtGoing : race.turfGoing;
    static const double turfGoing[] = {0, 0, -0.12, -0.3, -0.45}, dirtGoing[] = {0, 0, 0.05, 0.1, 0.12};
    // The going digit is clamped to 0–4. Softer going slows turf and speeds dirt by the table's
    // amounts.
    int gi = std::clamp(going - '0', 0, 4);
    v += race.surface == Surface::Dirt ? dirtGoing[gi] : turfGoing[gi];
    v += r.normal(0, 0.07);
    const int winnerTime = static_cast<int>(std::lround(10.0 * D / v));
    double closing;
    if (race.surface == Surface::Turf) closing = 17.6 + 0.08 * (race.level - 1.5) - 0.35 * std::log(D / 1600.0);
    else if (race.surface == Surface::Dirt) closing = 16.15 + 0.06 * (race.level - 1.5) - 0.3 * std::log(D / 1400.0);
    else closing = 14.9;
    // Turf closing speed drops 0.25 for each going step above 1. A closing speed of 17.6 gives
    // 6000/17.6 = 340.9, so 341 tenths for the last 600 m.
    closing += r.normal(0, 0.2) + (race.surface == Surface::Turf ? -0.25 * (gi > 1 ? gi - 1 : 0) : 0);
    const int winnerLast3f = static_cast<int>(std::lround(6000.0 / closing));

    std::vector<int> time(n, 0), last3f(n, 0), position(n, 0);
    std::vector<std::string> margin(n, "   ");
    int t = winnerTime;
    for (std::size_t p = 0; p < order.size(); ++p) {
        std::size_t i = order[p];
        int gap = 0;
        if (p > 0) {
            static const std::vector<double> gapWeights = {22, 26, 18, 12, 8, 4, 3, 2, 1.5, 1, 1, 0.6, 0.4, 0.3, 0.2, 0.1};
            // The gap is the drawn index 0–15 in tenths behind the previous finisher. The last two
            // finishers get 0–6 more.
            gap = static_cast<int>(r.weighted(gapWeights));
            if (p + 3 > order.size()) gap += r.between(0, 6);
            margin[i] = marginCode(gap, r);
        }
        t += gap;
        time[i] = t;
        position[i] = static_cast<int>(p) + 1;
        // A horse's last 600 m grows by 0.45 of its time behind the winner plus noise. It is never
        // more than 8 tenths quicker than the winner's.
        int l = winnerLast3f + static_cast<int>(std::lround(0.45 * (t - winnerTime) + r.normal(0, 4)));
        last3f[i] = std::max(l, winnerLast3f - 8);
    }
    race.winnerTime = winnerTime;
    // With one finisher the second time equals the winner's.
    race.secondTime = order.size() > 1 ? time[order[1]] : winnerTime;
    race.finishOrder.clear();
    for (std::size_t i : order) race.finishOrder.push_back(numbers[i]);

    // Corner positions: the finishing place shifted by the horse's running style.
    std::vector<std::array<int, 4>> corners(n, std::array<int, 4>{});
    // Hurdles and races of 1700 m or more fill all four corners. Shorter ones fill only slots 2
    // and 3, leaving slots 0 and 1 zero and their cornerOrder empty.
    const int cornerCount = race.surface == Surface::Hurdle ? 4 : D >= 1700 ? 4 : 2;
    for (std::size_t i = 0; i < n; ++i) {
        if (!starts[i]) continue;
        // A starter that did not finish runs from last place.
        int base = position[i] ? position[i] : race.starters;
        double style = r.normal(0, 3.0);
        for (int c = 4 - cornerCount; c < 4; ++c) {
            // The style shift is full at slot 0 and a quarter at slot 3. A style of 4 gives a
            // drift of 2 at slot 2 and 1 at slot 3.
            double drift = style * (4 - c) / 4.0;
            corners[i][static_cast<std::size_t>(c)] = std::clamp(static_cast<int>(std::lround(base + drift + r.normal(0, 1))), 1, race.starters);
        }
    }
    for (int c = 0; c < 4; ++c) {
        race.cornerOrder[static_cast<std::size_t>(c)].clear();
        if (c < 4 - cornerCount) continue;
        std::vector<std::pair<int, int>> pass;
        for (std::size_t i = 0; i < n; ++i)
            if (starts[i]) pass.push_back({corners[i][static_cast<std::size_t>(c)], numbers[i]});
        // Pairs sort by position and then by horse number, so horses level at a corner are listed
        // by number.
        std::stable_sort(pass.begin(), pass.end());
        std::string text;
        for (const auto& [pos, number] : pass) text += (text.empty() ? "" : ",") + std::to_string(number);
        race.cornerOrder[static_cast<std::size_t>(c)] = text;
    }

    // Laps of 200 m (the first one shorter when the distance is not a multiple).
    race.laps.clear();
    race.first3f = race.first4f = race.last3f = race.last4f = race.hurdleMile = 0;
    if (race.surface != Surface::Hurdle && !order.empty()) {
        // count is D/200 rounded up, and the first lap takes the remainder. 1150 m gives 6 laps
        // with a first lap of 150 m. Indexing count−4 needs a distance over 600 m.
        int count = (race.distance + 199) / 200;
        int firstLength = race.distance - 200 * (count - 1);
        int lead3f = winnerLast3f + r.between(0, 4);
        std::vector<int> laps(static_cast<std::size_t>(count), 0);
        // The leader's last 600 m is split near evenly with the final lap taking the rest. 345
        // gives 114, 115 and 116.
        laps[static_cast<std::size_t>(count - 3)] = lead3f / 3 - 1;
        laps[static_cast<std::size_t>(count - 2)] = lead3f / 3;
        laps[static_cast<std::size_t>(count - 1)] = lead3f - laps[static_cast<std::size_t>(count - 3)] - laps[static_cast<std::size_t>(count - 2)];
        int rest = winnerTime - lead3f;
        int restMetres = race.distance - 600;
        int used = 0;
        for (int k = 0; k < count - 3; ++k) {
            int metres = k == 0 ? firstLength : 200;
            // The earlier laps share the remaining time by metres, with 6 tenths added to the
            // first and 1 taken from each other lap. Lap count−4 then absorbs the difference.
            int lap = static_cast<int>(std::lround(static_cast<double>(rest) * metres / restMetres)) + (k == 0 ? 6 : -1);
            laps[static_cast<std::size_t>(k)] = lap;
            used += lap;
        }
        laps[static_cast<std::size_t>(count - 4)] += rest - used;  // the sums stay exact
        race.laps = laps;
        // first3f and first4f are plain lap sums, so a short first lap makes them cover less than
        // 600 and 800 m.
        race.first3f = laps[0] + laps[1] + laps[2];
        race.first4f = race.first3f + laps[3];
        race.last3f = lead3f;
        race.last4f = lead3f + laps[static_cast<std::size_t>(count - 4)];
    } else if (!order.empty()) {
        // Hurdles get no laps, only a time per 1609 m scaled from the winner's time.
        race.hurdleMile = static_cast<int>(std::lround(winnerTime * 1609.0 / D));
        race.last3f = winnerLast3f;
        race.last4f = winnerLast3f + 125;
    }

    // Winner and second (for the runner records' rival fields).
    auto idName = [&](std::size_t i, std::string& id, std::string& name) {
        if (runOf[i] >= 0) {
            const Horse& h = w_.horses[static_cast<std::size_t>(w_.runs[static_cast<std::size_t>(runOf[i])].horse)];
            id = h.id;
            name = h.name;
        } else {
            // A non-demo runner gets a fresh phantom id and a random name, which draws from r each
            // call.
            id = phantomId(r);
            name = names_.horseName(3, 8).full;
        }
    };
    if (!order.empty()) idName(order[0], race.winnerId, race.winnerName);
    if (order.size() > 1) idName(order[1], race.secondId, race.secondName);

    // The demo's runners.
    for (std::size_t i = 0; i < n; ++i) {
        if (runOf[i] < 0) continue;
        Run& run = w_.runs[static_cast<std::size_t>(runOf[i])];
        run.corners = corners[i];
        if (!finishes[i]) {
            run.order = 0;
            run.time = 0;
            run.last3f = 0;
            run.last4f = 0;
            run.timeDiff = 0;
            continue;
        }
        run.order = position[i];
        run.time = time[i];
        run.margin = margin[i];
        // The last 600 m is held at least 10 seconds under the total time.
        run.last3f = std::min(last3f[i], time[i] - 100);
        run.last4f = run.last3f + (race.surface == Surface::Dirt ? r.between(118, 130) : r.between(112, 125));
        // The winner's difference is negative, equal to its lead over the second. The others
        // record their time behind the winner.
        run.timeDiff = run.order == 1 ? -(race.secondTime - winnerTime) : time[i] - winnerTime;
        // Only the first five places take a prize, read by place from race.prize.
        run.prize = run.order <= 5 ? race.prize[static_cast<std::size_t>(run.order - 1)] : 0;
    }
}

std::string Generator::marginCode(int gap, Rng& r) {
    // A gap of 0 gets one of three close codes at random. Gaps 1–16 come from the table, and
    // anything larger gets "Z  ".
    if (gap == 0) {
        static const std::vector<std::string> close = {"H  ", "A  ", "K  "};
        return r.pick(close);
    }
    static const char* const codes[] = {"", " 12", " 34", "1  ", "112", "2  ", "212", "3  ", "4  ", "4  ",
                                        "5  ", "5  ", "6  ", "6  ", "7  ", "8  ", "9  "};
    return gap < 17 ? codes[gap] : "Z  ";
}

std::string Generator::phantomId(Rng& r) {
    for (;;) {
        // Ids are drawn until one is new to phantomIds_. The digit "3" keeps them apart from
        // makePhantoms' ids, which use "2" in the same place.
        std::string id = zero(2015 + r.between(0, 8), 4) + "3" + zero(r.between(0, 99999), 5);
        if (phantomIds_.insert(id).second) return id;
    }
}

} // namespace tq::demo::world
