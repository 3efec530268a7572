// This week's runners: a horse for every place of every field, with its age, looks,
// connections, sire and dam, ability and preferences.
#include "demo/world_generator.h"

#include <algorithm>
#include <cmath>

namespace tq::demo::world {

// Every place of every field this week gets a new horse; its run is appended to the runs and
// listed on the race before planCareer plans the horse's past.
void Generator::makeHorses() {
    Rng r = rng_.fork("horses");
    for (int ri : w_.weekRaces) {
        // makeHorse and planCareer are given this copy, whose runs list keeps the contents it had
        // before the loop, while the pushes below go to the stored race.
        const Race race = w_.races[static_cast<std::size_t>(ri)];
        for (int k = 0; k < race.fieldSize; ++k) {
            int h = makeHorse(race, r);
            Run run;
            run.horse = h;
            run.race = ri;
            w_.runs.push_back(run);
            w_.races[static_cast<std::size_t>(ri)].runs.push_back(static_cast<int>(w_.runs.size()) - 1);
            planCareer(h, race, r);
        }
    }
}

int Generator::ageFor(const Race& race, Rng& r) {
    // A race of kind "11" takes only two-year-olds; every other race draws an age from 3 to 7.
    if (race.raceKind == "11") return 2;
    static const std::vector<std::vector<double>> byLevel = {
        {5, 30, 30, 20, 15}, {50, 30, 15, 5, 0}, {30, 35, 20, 10, 5}, {20, 35, 25, 15, 5}, {20, 30, 25, 15, 10}, {25, 30, 25, 12, 8}};
    // Hurdles use row 0, as do level 0 races; other rows are chosen by class, capped at 5. For
    // example, level 1 gives age 3 half the time and never age 7.
    const auto& w = race.surface == Surface::Hurdle ? byLevel[0] : byLevel[static_cast<std::size_t>(std::min(race.level, 5))];
    int age = 3 + static_cast<int>(r.weighted(w));
    // The large (and double) week's older horses: some run on to twelve, ten years of racing.
    const bool large = w_.options.size == DemoSize::Large || w_.options.size == DemoSize::Double;
    // Example: a 6-year-old that draws +7 would be 13 and is capped at 12.
    if (large && age >= 5 && r.chance(0.4)) age = std::min(12, age + r.between(1, 7));
    return age;
}

int Generator::makeHorse(const Race& race, Rng& r) {
    Horse h;
    int age = ageFor(race, r);
    double x = r.uniform();
    h.sex = x < 0.47 ? '1' : x < 0.88 ? '2' : '3';
    // A two-year-old is never of sex '3', and a filly-only race forces sex '2' whatever was drawn.
    if (age == 2 && h.sex == '3') h.sex = '1';
    if (race.fillyOnly) h.sex = '2';
    // Born on 1 February of the birth year plus 0 to 110 days.
    h.birth = Date{2025 - age, 2, 1}.plus(r.between(0, 110));
    auto n = names_.horseName(3, 8);
    h.name = n.full;
    h.kana = n.half;
    h.english = n.english;
    // Each horse gets its own block of seven numbers. The tenth horse (9 made before it) draws
    // from 1063 to 1069, e.g. "01066". zero() keeps only the last five digits.
    h.id = zero(h.birth.y, 4) + "1" + zero(1000 + static_cast<int>(w_.horses.size()) * 7 + r.between(0, 6), 5);
    static const std::vector<std::string> coats = {"03", "04", "01", "07", "05", "02", "06", "11"};
    static const std::vector<double> coatWeights = {35, 20, 20, 8, 8, 4, 3, 0.5};
    h.coat = coats[r.weighted(coatWeights)];
    if (r.chance(0.06)) {
        static const std::vector<std::string> marks = {"01", "02", "03", "04", "07", "08", "09", "10", "15"};
        h.symbol = r.pick(marks);
    }
    h.trainer = r.between(0, p_.trainers - 1);
    h.eastWest = w_.trainers[static_cast<std::size_t>(h.trainer)].eastWest;
    h.owner = r.between(0, p_.owners - 1);
    h.breeder = r.between(0, p_.breeders - 1);
    h.birthplace = names_.birthplace();
    h.colours = names_.racingColours();
    h.mainJockey = jockeyOfRegion(h.eastWest, r);
    std::vector<double> sireWeights;
    // Weighting by exp(quality) makes a sire of quality 1 about 2.7 times as likely as one of
    // quality 0.
    for (const auto& s : w_.sires) sireWeights.push_back(std::exp(s.quality));
    h.sire = static_cast<int>(r.weighted(sireWeights));
    h.dam = damFor(h, r);
    int targetLevel = race.surface == Surface::Hurdle ? std::max(0, race.level - 1) : race.level;
    // Ability is centred on the class of this week's race (one class lower for hurdlers, never
    // below 0), with a small pull from the sire's quality.
    h.ability = targetLevel + r.normal(0, 0.4) + 0.15 * w_.sires[static_cast<std::size_t>(h.sire)].quality;
    h.turfLean = race.surface == Surface::Turf ? r.normal(0.6, 0.5) : race.surface == Surface::Dirt ? r.normal(-0.6, 0.5) : r.normal(0, 0.6);
    h.distance = std::clamp((race.surface == Surface::Hurdle ? 2000 : race.distance) + 100 * static_cast<int>(std::lround(r.normal(0, 2))), 1000, 3600);
    h.hurdler = race.surface == Surface::Hurdle;
    h.bodyWeight = std::clamp(static_cast<int>(std::lround(r.normal(474, 24))) - (h.sex == '2' ? 14 : 0), 396, 566);
    w_.horses.push_back(h);
    int index = static_cast<int>(w_.horses.size()) - 1;
    // The foal is recorded on its dam so that a later damFor call can see this birth year.
    w_.dams[static_cast<std::size_t>(h.dam)].foals.push_back(index);
    return index;
}

int Generator::jockeyOfRegion(char region, Rng& r) {
    for (;;) {
        int j = r.between(0, p_.jockeys - 1);
        // Each draw returns with chance at least 0.2, so a jockey from the other region is
        // sometimes chosen and the loop ends.
        if (w_.jockeys[static_cast<std::size_t>(j)].eastWest == region || r.chance(0.2)) return j;
    }
}

int Generator::damFor(const Horse& h, Rng& r) {
    // Now and then a dam has two horses in the week (born in different years).
    if (!w_.dams.empty() && r.chance(0.06)) {
        int d = r.between(0, static_cast<int>(w_.dams.size()) - 1);
        bool sameYear = false;
        // A dam is reused only if none of her recorded foals shares this horse's birth year;
        // otherwise a new dam is made.
        for (int f : w_.dams[static_cast<std::size_t>(d)].foals)
            sameYear |= w_.horses[static_cast<std::size_t>(f)].birth.y == h.birth.y;
        if (!sameYear) return d;
    }
    Breeding dam = makeBreeding(false, r);
    // Ids step by 13 per dam, starting at 200001.
    dam.id = "1200" + zero(200001 + static_cast<int>(w_.dams.size()) * 13, 6);
    dam.birthYear = h.birth.y - r.between(4, 14);
    dam.quality = r.normal(0, 0.5);
    // Values from 1 to 10: |x| = 2.7 gives 1 + 2 = 3.
    dam.foalPositionOfFirst = 1 + std::min(9, static_cast<int>(std::abs(r.normal(0, 3.0))));
    w_.dams.push_back(dam);
    return static_cast<int>(w_.dams.size()) - 1;
}

} // namespace tq::demo::world
