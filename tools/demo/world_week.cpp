// This week's fields: riders, numbers and card odds, the scratched runner and the
// changes announced after the cards, then the final odds and the results; and the
// package's horses that do not run this week.
#include "demo/world_generator.h"

#include <algorithm>
#include <numeric>

namespace tq::demo::world {

// The order of work matters. First, jockey pools are built per day and course. Second, each week
// race gets numbers, riders, weights, strengths and card odds, stored in strengths_. Third, the
// scratch and post-card changes are made. Last, a second pass reads strengths_ back for final odds
// and results.
void Generator::fillWeek() {
    Rng r = rng_.fork("week");
    // Each jockey rides at one racecourse a day.
    std::map<std::pair<int, std::string>, std::vector<int>> pool;
    for (int day = 0; day < static_cast<int>(w_.days.size()); ++day)
        for (int j = 0; j < p_.jockeys; ++j) {
            const Person& p = w_.jockeys[static_cast<std::size_t>(j)];
            std::string course;
            // Tiny puts everyone at "05". Large sends 60% to the home course by eastWest and
            // splits the rest between "03" and "04". Double does the same but picks a twin course
            // half the time. Other sizes use per-side chances.
            if (w_.options.size == DemoSize::Tiny) course = "05";
            else if (w_.options.size == DemoSize::Large) {
                const double x = r.uniform();
                course = x < 0.6 ? (p.eastWest == '1' ? "05" : "08") : x < 0.8 ? "03" : "04";
            } else if (w_.options.size == DemoSize::Double) {  // the large week's courses and their twins
                const double x = r.uniform();
                const bool twin = r.chance(0.5);
                course = x < 0.6 ? (p.eastWest == '1' ? (twin ? "06" : "05") : (twin ? "09" : "08"))
                         : x < 0.8 ? (twin ? "07" : "03")
                                   : (twin ? "10" : "04");
            }
            else if (p.eastWest == '1') course = r.chance(0.7) ? "05" : "03";
            else course = r.chance(0.75) ? "08" : "03";
            // Each jockey joins exactly one pool per day. The number of r draws therefore depends
            // on the demo size.
            pool[{day, course}].push_back(j);
        }
    for (int ri : w_.weekRaces) {
        Race& race = w_.races[static_cast<std::size_t>(ri)];
        const int n = race.fieldSize;
        std::vector<int> numbers(static_cast<std::size_t>(n));
        std::iota(numbers.begin(), numbers.end(), 1);
        // Entry k gets the shuffled number numbers[k], and brackets are looked up by horse number.
        shuffle(numbers, r);
        std::vector<int> brackets = bracketsForField(n);
        std::vector<int> riders = pool[{race.day, race.course}];
        shuffle(riders, r);
        std::set<int> taken;
        std::vector<double> strength(static_cast<std::size_t>(n));
        std::vector<int> runOf(static_cast<std::size_t>(n));
        for (std::size_t k = 0; k < race.runs.size(); ++k) {
            Run& run = w_.runs[static_cast<std::size_t>(race.runs[k])];
            Horse& h = w_.horses[static_cast<std::size_t>(run.horse)];
            h.runs.push_back(race.runs[k]);
            run.horseNumber = numbers[k];
            run.bracket = brackets[static_cast<std::size_t>(run.horseNumber)];
            run.firstRun = h.runs.size() == 1;
            int j = h.mainJockey;
            // The main jockey rides if he is in this day and course's pool and not already on a
            // horse in this race. Otherwise the first free jockey of the shuffled pool rides, and
            // when the pool runs out, the lowest-indexed free jockey of all. taken is per race, so
            // one jockey can ride many races a day.
            if (std::find(riders.begin(), riders.end(), j) == riders.end() || taken.count(j)) {
                j = -1;
                for (int cand : riders)
                    if (!taken.count(cand)) {
                        j = cand;
                        break;
                    }
            }
            if (j < 0)  // a small pool: any jockey free in this race
                for (int cand = 0; cand < p_.jockeys && j < 0; ++cand)
                    if (!taken.count(cand)) j = cand;
            taken.insert(j);
            run.jockey = j;
            w_.jockeys[static_cast<std::size_t>(j)].ridesThisWeek = true;
            riderAndWeights(run, race, r);
            // The noise is drawn once here and reused for the card odds, the final odds and the
            // result.
            strength[k] = abilityAt(h, race.date) + fit(h, race) + r.normal(0, 0.3);
            runOf[k] = race.runs[k];
        }
        // Card and final win chances by horse number.
        std::vector<bool> all(static_cast<std::size_t>(n), true);
        std::vector<double> pCard = probabilities(strength, all);
        // Chances are indexed by horse number, so slot 0 is unused and marked not running.
        race.cardProbability.assign(static_cast<std::size_t>(n) + 1, 0.0);
        for (int k = 0; k < n; ++k) race.cardProbability[static_cast<std::size_t>(numbers[static_cast<std::size_t>(k)])] = pCard[static_cast<std::size_t>(k)];
        std::vector<bool> running(static_cast<std::size_t>(n) + 1, true);
        running[0] = false;
        race.cardOdds = makeOddsBook(race.cardProbability, running);
        strengths_[ri] = {numbers, strength, runOf};
    }
    // Changes announced after the cards: two jockeys and one weight.
    std::vector<int> candidates;
    for (int ri : w_.weekRaces)
        if (ri != w_.cancelledRace)
            for (int run : w_.races[static_cast<std::size_t>(ri)].runs) candidates.push_back(run);
    // The scratched run is a fixed position from pickScratch, not a random one.
    Run& scratched = w_.runs[static_cast<std::size_t>(pickScratch())];
    scratched.scratchedThisWeek = true;
    scratched.abnormality = '1';
    w_.scratchedRun = static_cast<int>(&scratched - w_.runs.data());
    // Runs are drawn at random, skipping any already scratched or changed. The first two accepted
    // picks try a jockey change and the third adds 1 kg (10 tenths). A pick counts even when every
    // pool jockey already rides in that race, and the loop stops after 1000 draws.
    for (int c = 0, attempts = 0; c < 3 && attempts < 1000; ++attempts) {
        Run& run = w_.runs[static_cast<std::size_t>(candidates[static_cast<std::size_t>(r.between(0, static_cast<int>(candidates.size()) - 1))])];
        if (run.scratchedThisWeek || run.jockeyBefore >= 0 || run.weightBefore > 0) continue;
        if (c++ < 2) {
            const Race& race = w_.races[static_cast<std::size_t>(run.race)];
            std::set<int> inRace;
            for (int other : race.runs) inRace.insert(w_.runs[static_cast<std::size_t>(other)].jockey);
            for (int cand : pool[{race.day, race.course}]) {
                if (inRace.count(cand)) continue;
                // jockeyBefore keeps the card's rider, and the apprentice code follows the new
                // one.
                run.jockeyBefore = run.jockey;
                run.jockey = cand;
                run.apprentice = w_.jockeys[static_cast<std::size_t>(cand)].apprentice;
                w_.jockeys[static_cast<std::size_t>(cand)].ridesThisWeek = true;
                break;
            }
        } else {
            run.weightBefore = run.weightCarried;
            run.weightCarried += 10;
        }
    }
    // Results: final odds without the scratched horse, then the race itself.
    for (int ri : w_.weekRaces) {
        Race& race = w_.races[static_cast<std::size_t>(ri)];
        const auto& [numbers, strength, runOf] = strengths_[ri];
        const int n = race.fieldSize;
        // Scratched entries are dropped, so the final chances renormalise over the rest and the
        // scratched number is marked not running.
        std::vector<bool> starts(static_cast<std::size_t>(n), true);
        for (std::size_t k = 0; k < runOf.size(); ++k)
            if (w_.runs[static_cast<std::size_t>(runOf[k])].scratchedThisWeek) starts[k] = false;
        std::vector<double> p = probabilities(strength, starts);
        race.finalProbability.assign(static_cast<std::size_t>(n) + 1, 0.0);
        std::vector<bool> running(static_cast<std::size_t>(n) + 1, false);
        for (int k = 0; k < n; ++k) {
            race.finalProbability[static_cast<std::size_t>(numbers[static_cast<std::size_t>(k)])] = p[static_cast<std::size_t>(k)];
            running[static_cast<std::size_t>(numbers[static_cast<std::size_t>(k)])] = starts[static_cast<std::size_t>(k)];
        }
        race.finalOdds = makeOddsBook(race.finalProbability, running);
        // A cancelled race still gets final odds but no weigh-in and no result.
        if (race.cancelled) continue;
        for (std::size_t k = 0; k < runOf.size(); ++k) {
            Run& run = w_.runs[static_cast<std::size_t>(runOf[k])];
            if (!run.scratchedThisWeek) weighIn(run, race, r);
        }
        // starts is passed as both starts and finishes, so every starter finishes this week.
        resolveRace(race, numbers, strength, runOf, starts, starts, r);
        for (std::size_t k = 0; k < runOf.size(); ++k) {
            Run& run = w_.runs[static_cast<std::size_t>(runOf[k])];
            if (run.scratchedThisWeek) {
                // -1 marks a scratched run's odds.
                run.odds = -1;
                continue;
            }
            run.odds = race.finalOdds.win[static_cast<std::size_t>(run.horseNumber)];
            run.popularity = race.finalOdds.winPopularity[static_cast<std::size_t>(run.horseNumber)];
        }
    }
}

int Generator::pickScratch() {
    // Sunday's main race of the first racecourse in the tiny week's last race
    // but one; one runner of it.
    const std::size_t courses = static_cast<std::size_t>(p_.coursesPerDay);
    // The tiny week uses week race 4. Other sizes use index coursesPerDay·12+10, so 46 with three
    // courses a day. The middle runner is taken: index 8 of 16.
    int ri = w_.options.size == DemoSize::Tiny ? w_.weekRaces[4] : w_.weekRaces[courses * 12 + 10];
    const Race& race = w_.races[static_cast<std::size_t>(ri)];
    return race.runs[race.runs.size() / 2];
}

// Horses of the package masters that do not run this week.
void Generator::makePhantoms() {
    Rng r = rng_.fork("phantoms");
    std::set<std::string> used;
    // Real horse ids are seeded into used so the phantoms never repeat them or each other. Twice
    // as many ids as horses are made and then sorted.
    for (const auto& h : w_.horses) used.insert(h.id);
    int count = static_cast<int>(w_.horses.size()) * 2;
    while (static_cast<int>(w_.phantomHorseIds.size()) < count) {
        std::string id = zero(2014 + r.between(0, 9), 4) + "2" + zero(r.between(0, 99999), 5);
        if (used.insert(id).second) w_.phantomHorseIds.push_back(id);
    }
    std::sort(w_.phantomHorseIds.begin(), w_.phantomHorseIds.end());
}

} // namespace tq::demo::world
