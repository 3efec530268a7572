// The week's people: trainers, jockeys (with the few the package's snapshot does not
// know yet), owners, breeders and sires, and the pool of old horses in the pedigrees.
#include "demo/world_generator.h"

#include <cmath>

namespace tq::demo::world {

void Generator::makePeople() {
    Rng r = rng_.fork("people");
    for (int i = 0; i < p_.trainers; ++i) {
        Person t;
        auto n = names_.person();
        t.code = zero(1001 + i * 3, 5);
        t.name = n.full;
        t.kana = n.half;
        t.english = n.english;
        t.shortName = n.shortName;
        t.eastWest = i % 2 == 0 ? '1' : '2';
        t.birth = Date{1955 + r.between(0, 30), r.between(1, 12), r.between(1, 28)};
        t.licence = Date{t.birth.y + 35, 3, 1};
        t.skill = r.normal(0, 0.5);
        w_.trainers.push_back(t);
    }
    for (int i = 0; i < p_.jockeys; ++i) {
        Person j;
        bool female = i % 37 == 5;
        auto n = names_.person(female);
        j.code = zero(1002 + i * 7, 5);
        j.name = n.full;
        j.kana = n.half;
        j.english = n.english;
        j.shortName = n.shortName;
        j.sex = female ? '2' : '1';
        j.eastWest = i % 2 == 0 ? '1' : '2';
        int age = 18 + static_cast<int>(std::abs(r.normal(0, 12)));
        if (age > 58) age = 58;
        j.birth = Date{2025 - age, r.between(1, 12), r.between(1, 28)};
        j.licence = Date{j.birth.y + 18, 3, 1};
        if (age <= 21) j.apprentice = female ? '4' : static_cast<char>('1' + r.between(0, 2));
        else if (female && age <= 26) j.apprentice = '9';
        j.skill = r.normal(0, 0.45) - (j.apprentice != '0' ? 0.3 : 0.0);
        j.trainer = r.chance(0.4) ? r.between(0, p_.trainers - 1) : -1;
        w_.jockeys.push_back(j);
    }
    // One invited jockey on a short licence: no birth date in the master.
    w_.jockeys[3].birthKnown = false;
    w_.jockeys[3].birth = Date{1990, 1, 1};
    // Two jockeys licensed this year are not in the package's snapshot yet.
    w_.jockeys[1].inSnapshot = false;
    w_.jockeys[1].licence = Date{2025, 3, 1};
    w_.jockeys[2].inSnapshot = false;
    w_.jockeys[2].licence = Date{2025, 3, 1};

    for (int i = 0; i < p_.owners; ++i) w_.owners.push_back({zero(100000 + i * 37 + 11, 6), names_.ownerName()});
    for (int i = 0; i < p_.breeders; ++i)
        w_.breeders.push_back({zero(1000000 + i * 131 + 7, 8), names_.breederName()});
    for (int i = 0; i < p_.sires; ++i) {
        Breeding s = makeBreeding(true, r);
        s.id = "1100" + zero(100001 + i * 17, 6);
        s.birthYear = 2000 + r.between(0, 16);
        s.quality = r.normal(0, 0.5);
        w_.sires.push_back(s);
    }
}

Breeding Generator::makeBreeding(bool sire, Rng& r) {
    Breeding b;
    auto n = names_.horseName(3, 8);
    b.name = n.full;
    b.kana = n.half;
    b.english = n.english;
    b.sire = sire;
    b.birthplace = sire && r.chance(0.3) ? std::string(r.chance(0.5) ? "米" : "愛") : names_.birthplace();
    for (auto& a : b.parents) a = ancestor(r);
    for (auto& a : b.grand) a = ancestor(r);
    return b;
}

Ancestor Generator::ancestor(Rng& r) {
    // A pool of old breeding horses that the pedigrees draw from.
    if (ancestors_.empty()) {
        Rng a = rng_.fork("ancestors");
        for (int i = 0; i < 90; ++i) {
            auto n = names_.horseName(3, 7);
            ancestors_.push_back({"10" + zero(a.between(10000000, 99999999), 8), n.full});
        }
    }
    return ancestors_[static_cast<std::size_t>(r.between(0, static_cast<int>(ancestors_.size()) - 1))];
}

} // namespace tq::demo::world
