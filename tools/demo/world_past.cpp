// The past, race day by race day: each planned run joins a race of its day and
// class or opens one, then the day's races are run.
#include "demo/world_generator.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace tq::demo::world {

// Groups every planned run by its date. Days run in ascending serial order, so the win counters
// filled on earlier days set the class of later runs.
void Generator::simulatePast() {
    std::map<int, std::vector<Entry>> byDay;  // date serial -> runners of that day
    std::size_t pastRuns = 0;
    for (std::size_t h = 0; h < plans_.size(); ++h)
        for (std::size_t i = 0; i < plans_[h].size(); ++i, ++pastRuns)
            byDay[plans_[h][i].date.serial()].push_back({static_cast<int>(h), i});
    // Each planned run adds exactly one run and at most one race here, so these reservations cover
    // what the loop pushes.
    w_.races.reserve(w_.races.size() + pastRuns);
    w_.runs.reserve(w_.runs.size() + pastRuns);
    // Win counts come from the plans (the win flag), not from the results, and are kept separately
    // for flat races and hurdles.
    std::vector<int> flatWins(w_.horses.size(), 0), hurdleWins(w_.horses.size(), 0), started(w_.horses.size(), 0);
    Rng r = rng_.fork("past");
    for (auto& [serial, entries] : byDay) {
        const Date date = Date::fromSerial(serial);
        std::map<std::string, std::vector<int>> open;  // joinable races of the day by class
        std::map<std::string, std::array<bool, 13>> numbersUsed;
        std::vector<int> racesOfDay;
        for (const Entry& e : entries) {
            Horse& h = w_.horses[static_cast<std::size_t>(e.horse)];
            const PlannedRun& pr = plans_[static_cast<std::size_t>(e.horse)][e.planIndex];
            Run run;
            run.horse = e.horse;
            run.designatedWin = pr.win;
            run.firstRun = started[static_cast<std::size_t>(e.horse)] == 0;
            const int age = date.y - h.birth.y;
            Race want;
            want.date = date;
            // Local runs are on dirt. Other flat runs pick turf with logistic chance
            // 1/(1+e^(-2·turfLean)): a turfLean of 0.6 gives about 0.77.
            want.surface = pr.hurdle ? Surface::Hurdle
                           : pr.local ? Surface::Dirt
                           : (r.uniform() < 1.0 / (1.0 + std::exp(-2.0 * h.turfLean))) ? Surface::Turf
                                                                                       : Surface::Dirt;
            if (pr.hurdle) {
                // Hurdle class is 0 until the first planned hurdle win, then 4.
                want.level = hurdleWins[static_cast<std::size_t>(e.horse)] == 0 ? 0 : 4;
                want.condition = conditionOfLevel(want.level);
            } else {
                int wins = flatWins[static_cast<std::size_t>(e.horse)];
                // Flat class is the win count capped at 4, e.g. 2 wins gives level 2. A horse with
                // five or more wins sometimes steps up to level 5.
                want.level = std::min(wins, 4);
                if (want.level == 4 && wins >= 5 && r.chance(0.4)) want.level = 5;
                want.condition = conditionOfLevel(want.level);
                // A winless first JRA run at age 2, or at age 3 up to March, gets condition "701"
                // instead. This later gives it race numbers 4 to 6 and a lower field level.
                if (wins == 0 && run.firstRun && (age == 2 || (age == 3 && date.m <= 3)) && !pr.local)
                    want.condition = "701";
            }
            want.raceKind = raceKindFor(age, date, pr.hurdle, r);
            want.fillyOnly = h.sex == '2' && r.chance(0.15) && want.level <= 3 && !pr.hurdle;
            int raceIndex = -1;
            // Only races with the same key can be joined: data kind, surface, race kind, condition
            // and filly-only flag. So a local run never joins a JRA race.
            std::string bucket = std::string(pr.local ? "L" : pr.overseas ? "O" : "J") +
                                 static_cast<char>('0' + static_cast<int>(want.surface)) + want.raceKind +
                                 want.condition + (want.fillyOnly ? "F" : "M");
            // Overseas runs always open their own race. Other runs try to join only with chance
            // joinChance.
            if (!pr.overseas && r.chance(p_.joinChance)) {
                for (int candidate : open[bucket]) {
                    const Race& c = w_.races[static_cast<std::size_t>(candidate)];
                    // Joining must leave at least one place for a runner outside the demo. With a
                    // field of 10, a race holding 8 runs takes a ninth, while one holding 9 is
                    // skipped.
                    if (static_cast<int>(c.runs.size()) + 1 >= c.fieldSize) continue;
                    if (run.designatedWin && c.hasDesignatedWinner) continue;
                    // Apart from hurdles, the race's distance must be within 800 m of the horse's
                    // preferred distance.
                    if (std::abs(c.distance - h.distance) > 800 && want.surface != Surface::Hurdle) continue;
                    raceIndex = candidate;
                    break;
                }
            }
            if (raceIndex < 0) {
                raceIndex = createPastRace(want, h, pr, numbersUsed, r);
                if (raceIndex >= 0) {
                    // Only new JRA and local races become joinable. Every new race is run at the
                    // end of the day.
                    if (!pr.overseas) open[bucket].push_back(raceIndex);
                    racesOfDay.push_back(raceIndex);
                } else {  // every race number of the day taken: a race of the day with room
                    const char kind = pr.local ? 'A' : pr.overseas ? 'B' : '7';
                    raceIndex = joinAnyRace(racesOfDay, want, kind, h.sex == '2', run.designatedWin);
                    if (raceIndex < 0) throw std::logic_error("no free race number on " + date.text());
                }
            }
            Race& race = w_.races[static_cast<std::size_t>(raceIndex)];
            run.race = raceIndex;
            // Marks the race so that no second designated winner joins it.
            if (run.designatedWin) race.hasDesignatedWinner = true;
            w_.runs.push_back(run);
            int runIndex = static_cast<int>(w_.runs.size()) - 1;
            race.runs.push_back(runIndex);
            h.runs.push_back(runIndex);
            ++started[static_cast<std::size_t>(e.horse)];
            if (pr.win) ++(pr.hurdle ? hurdleWins : flatWins)[static_cast<std::size_t>(e.horse)];
        }
        // Races run only after every entry of the day is placed, so each race holds all its demo
        // runners when resolved.
        for (int ri : racesOfDay) runPastRace(ri, r);
    }
}

int Generator::createPastRace(const Race& want, const Horse& h, const PlannedRun& pr,
                              std::map<std::string, std::array<bool, 13>>& numbersUsed, Rng& r) {
    Race race = want;
    race.number = 0;
    // The past kind is 'A' for local, 'B' for overseas and '7' for JRA, matching the kinds
    // joinAnyRace receives.
    race.pastKind = pr.local ? 'A' : pr.overseas ? 'B' : '7';
    race.weekday = race.date.weekday() == 6 ? '1' : '2';
    if (pr.local) {
        const auto& locals = localCourses();
        const int pick = r.between(0, static_cast<int>(locals.size()) - 1);
        // Starting from a random local course, tries each in turn until one has a number free in 8
        // to 11 (or 1 to 12).
        for (std::size_t k = 0; k < locals.size() && !race.number; ++k) {  // the course drawn, or the next with a number free
            const auto& lc = locals[(static_cast<std::size_t>(pick) + k) % locals.size()];
            race.number = freeNumber(numbersUsed[lc.first], 8, 11, r);
            race.course = lc.first;
            race.track = lc.second;
        }
        if (!race.number) return -1;
        static const int localDistances[] = {1200, 1300, 1400, 1500, 1600, 1700, 1800};
        race.distance = localDistances[r.between(0, 6)];
        race.fieldSize = r.between(9, 12);
        race.level = 0;
        race.condition = "000";
    } else if (pr.overseas) {
        // The overseas course follows the month, with a default for other months.
        static const std::map<int, std::string> countries = {{3, "C7"}, {4, "G0"}, {10, "A8"}, {12, "G0"}};
        auto it = countries.find(race.date.m);
        race.course = it != countries.end() ? it->second : "A6";
        race.number = freeNumber(numbersUsed[race.course], 8, 11, r);
        if (!race.number) return -1;
        race.surface = Surface::Turf;
        race.track = 17;
        race.distance = 2000 + 200 * r.between(0, 2);
        race.fieldSize = r.between(8, 14);
        race.grade = 'A';
        race.condition = "999";
    } else {
        auto active = activeCourses(race.date.m);
        // A horse with eastWest '1' tries active[0] first and active[1] last; others do the
        // reverse. The third course stays in the middle, and every other JRA course follows.
        std::vector<std::string> order = h.eastWest == '1' ? std::vector<std::string>{active[0], active[2], active[1]}
                                                           : std::vector<std::string>{active[1], active[2], active[0]};
        for (const auto& c : jraCourses())
            if (std::find(order.begin(), order.end(), c.code) == order.end()) order.push_back(c.code);
        int lo = 1, hi = 12;
        // Preferred race numbers by class, e.g. level 1 gives 5 to 10. freeNumber falls back to 1
        // to 12 when these are all taken.
        if (race.surface == Surface::Hurdle) lo = 3, hi = 5;
        else if (race.condition == "701") lo = 4, hi = 6;
        else if (race.level == 0) lo = 1, hi = 6;
        else if (race.level == 1) lo = 5, hi = 10;
        else if (race.level == 2) lo = 7, hi = 12;
        else if (race.level == 3) lo = 9, hi = 12;
        else lo = 10, hi = 11;
        race.number = 0;
        for (const auto& code : order) {
            const CourseInfo& ci = courseInfo(code);
            const auto& list = race.surface == Surface::Turf ? ci.turf : race.surface == Surface::Dirt ? ci.dirt : ci.hurdle;
            // A course is skipped if it has no distances for the surface or holds no races that
            // day (kai 0).
            if (list.empty() || !meetings_.of(code, race.date).kai) continue;
            const int number = freeNumber(numbersUsed[code], lo, hi, r);
            if (!number) continue;
            race.course = code;
            race.number = number;
            Distance d = nearestDistance(list, race.surface == Surface::Hurdle ? 3000 : h.distance, r);
            race.distance = d.metres;
            race.track = d.track;
            race.fieldSize = race.surface == Surface::Hurdle ? r.between(8, 14) : r.between(10, 18);
            // Turf fields are capped at the course's turfFieldMax.
            if (race.surface == Surface::Turf) race.fieldSize = std::min(race.fieldSize, ci.turfFieldMax);
            break;
        }
        if (!race.number) return -1;
        if (race.level >= 4 && race.surface != Surface::Hurdle) {
            double x = r.uniform();
            // Level 5 races get grade A 10%, B 30%, C 50% and D 10% of the time; level 4 flat
            // races get L 35% of the time, else E.
            race.grade = race.level == 5 ? (x < 0.1 ? 'A' : x < 0.4 ? 'B' : x < 0.9 ? 'C' : 'D') : (x < 0.35 ? 'L' : 'E');
        } else if (race.surface == Surface::Hurdle && race.level >= 4) {
            double x = r.uniform();
            // Hurdles at level 4 get F 5%, G 7% and H 18% of the time; otherwise they stay ' '.
            // Level 0 flat races keep the grade copied from want.
            race.grade = x < 0.05 ? 'F' : x < 0.12 ? 'G' : x < 0.3 ? 'H' : ' ';
        } else if (race.level >= 1 && r.chance(0.3)) {
            race.grade = 'E';
        }
    }
    const MeetingDay meeting = meetings_.of(race.course, race.date);
    race.kai = meeting.kai;
    race.nichi = meeting.nichi;
    race.symbol = race.fillyOnly ? pickSymbol(r, true) : pickSymbol(r, false);
    // Weight rule '3' applies to kind "11", and to kind "12" at level 0. Levels 4 and 5 get '1' or
    // '2' evenly, grade E races get '1' 40% of the time, and all the rest get '4'.
    race.weightRule = race.raceKind == "11" || (race.raceKind == "12" && race.level == 0) ? '3'
                      : race.level >= 4 ? (r.chance(0.5) ? '2' : '1')
                      : (race.grade == 'E' && r.chance(0.4)) ? '1' : '4';
    finishRace(race, r, race.grade != ' ');
    w_.races.push_back(std::move(race));
    return static_cast<int>(w_.races.size()) - 1;
}

// A race of the day with room for one more of the week's horses: of the data kind
// (JRA, local, abroad), surface and race kind wanted, of the class wanted if one is,
// open to the horse's sex and not already won by another; -1 if none is.
int Generator::joinAnyRace(const std::vector<int>& racesOfDay, const Race& want, char pastKind, bool filly,
                           bool designatedWin) const {
    // The first pass needs the wanted condition; the second accepts any condition. Distance and
    // the filly-only choice are not checked, except that a non-filly is kept out of filly-only
    // races.
    for (int pass = 0; pass < 2; ++pass)
        for (int ri : racesOfDay) {
            const Race& c = w_.races[static_cast<std::size_t>(ri)];
            if (c.pastKind != pastKind || c.surface != want.surface || c.raceKind != want.raceKind) continue;
            if (pass == 0 && c.condition != want.condition) continue;
            if (static_cast<int>(c.runs.size()) + 1 >= c.fieldSize || (c.fillyOnly && !filly)) continue;
            if (designatedWin && c.hasDesignatedWinner) continue;
            return ri;
        }
    return -1;
}

// A race number free at a course on the day, from lo..hi if one is, else from 1..12
// (0: all twelve taken); it is taken.
int Generator::freeNumber(std::array<bool, 13>& used, int lo, int hi, Rng& r) {
    // Example: lo 5 and hi 10 with start 8 tries 8, 9, 10, 5, 6, 7, then 1 to 12 from a fresh
    // random start. Index 0 is never used, so 0 can mean none free.
    for (int pass = 0; pass < 2; ++pass) {
        const int a = pass == 0 ? lo : 1, b = pass == 0 ? hi : 12;
        const int start = r.between(a, b);
        for (int k = 0; k <= b - a; ++k) {
            const int cand = a + (start - a + k) % (b - a + 1);
            if (!used[static_cast<std::size_t>(cand)]) {
                used[static_cast<std::size_t>(cand)] = true;
                return cand;
            }
        }
    }
    return 0;
}

// Finishing order, times and the other results of a race whose runners are set.
void Generator::runPastRace(int ri, Rng& r) {
    Race& race = w_.races[static_cast<std::size_t>(ri)];
    const int n = race.fieldSize;
    std::vector<int> numbers(static_cast<std::size_t>(n));
    std::iota(numbers.begin(), numbers.end(), 1);
    // The k-th demo run takes numbers[k]; the rest of the shuffled numbers belong to the field's
    // other runners.
    shuffle(numbers, r);
    std::vector<int> brackets = bracketsForField(n);
    // Entries: ours first, then the other runners of the race.
    std::vector<double> strength(static_cast<std::size_t>(n));
    std::vector<int> runOf(static_cast<std::size_t>(n), -1);
    std::vector<bool> starts(static_cast<std::size_t>(n), true), finishes(static_cast<std::size_t>(n), true);
    // Sets the baseline strength of the other runners: a local race sits 0.3 above its level, a
    // "701" race at -0.2, and other races at their level.
    double fieldLevel = race.pastKind == 'A' ? race.level + 0.3 : race.condition == "701" ? -0.2 : race.level;
    for (int i = 0; i < n; ++i) strength[static_cast<std::size_t>(i)] = fieldLevel + r.normal(0, 0.55);
    for (std::size_t k = 0; k < race.runs.size(); ++k) {
        Run& run = w_.runs[static_cast<std::size_t>(race.runs[k])];
        const Horse& h = w_.horses[static_cast<std::size_t>(run.horse)];
        run.horseNumber = numbers[k];
        run.bracket = brackets[static_cast<std::size_t>(run.horseNumber)];
        runOf[k] = race.runs[k];
        // A demo runner's strength replaces the baseline in its slot.
        strength[k] = abilityAt(h, race.date) + fit(h, race) + r.normal(0, 0.35);
        riderAndWeights(run, race, r);
        // Only JRA runs without a designated win draw an abnormality: '1' with chance 0.012 and
        // '4' with chance 0.006.
        if (!run.designatedWin && race.pastKind == '7') {
            double x = r.uniform();
            if (x < 0.012) run.abnormality = '1';
            else if (x < 0.018) run.abnormality = '4';
        }
        // '1' means the horse neither starts nor weighs in; any value other than '0' means it does
        // not finish.
        if (run.abnormality == '1') starts[k] = false;
        if (run.abnormality != '0') finishes[k] = false;
        if (run.abnormality != '1') weighIn(run, race, r);
    }
    resolveRace(race, numbers, strength, runOf, starts, finishes, r);
    // Win odds of the demo's runners from the strengths of all starters.
    std::vector<double> prob = probabilities(strength, starts);
    std::vector<int> rank = ranks(prob);
    for (std::size_t k = 0; k < race.runs.size(); ++k) {
        Run& run = w_.runs[static_cast<std::size_t>(race.runs[k])];
        if (!starts[k]) {
            run.odds = -1;
            run.popularity = 0;
            continue;
        }
        // Odds are floor(8 / p), clamped to 10 to 9999: p = 0.25 gives 32. Non-starters get odds
        // -1 and popularity 0.
        run.odds = std::clamp(static_cast<int>(std::floor(8.0 / prob[k])), 10, 9999);
        run.popularity = rank[k];
    }
}

} // namespace tq::demo::world
