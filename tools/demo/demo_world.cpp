#include "demo/demo_world.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>

#include "demo/names.h"
#include "demo/rng.h"

namespace tq::demo {

namespace {

// ---------------------------------------------------------------------------
// Racecourses.

struct Distance {
    int metres;
    int track;
};

struct CourseInfo {
    std::string code;
    std::string name;
    std::vector<Distance> turf, dirt, hurdle;
    int turfFieldMax = 18;
};

const std::vector<CourseInfo>& jraCourses() {
    static const std::vector<CourseInfo> c = {
        {"01", "札幌", {{1200, 17}, {1500, 17}, {1800, 17}, {2000, 17}, {2600, 17}}, {{1000, 24}, {1700, 24}}, {}, 16},
        {"02", "函館", {{1200, 17}, {1800, 17}, {2000, 17}, {2600, 17}}, {{1000, 24}, {1700, 24}}, {}, 16},
        {"03", "福島", {{1200, 17}, {1800, 17}, {2000, 17}, {2600, 17}}, {{1150, 24}, {1700, 24}},
         {{2750, 54}, {3380, 54}}, 16},
        {"04", "新潟",
         {{1000, 10}, {1200, 11}, {1400, 11}, {2000, 11}, {2200, 11}, {2400, 11}, {1600, 12}, {1800, 12}, {2000, 12}},
         {{1200, 23}, {1800, 23}},
         {{2850, 51}, {3250, 51}},
         18},
        {"05", "東京", {{1400, 11}, {1600, 11}, {1800, 11}, {2000, 11}, {2400, 11}}, {{1300, 23}, {1400, 23}, {1600, 23}, {2100, 23}},
         {{3000, 53}, {3110, 53}}, 18},
        {"06", "中山", {{1200, 18}, {1600, 18}, {2200, 18}, {1800, 17}, {2000, 17}, {2500, 17}, {3600, 21}}, {{1200, 24}, {1800, 24}},
         {{2880, 55}, {3200, 55}, {3570, 57}, {4100, 58}}, 16},
        {"07", "中京", {{1200, 11}, {1400, 11}, {1600, 11}, {2000, 11}, {2200, 11}}, {{1200, 23}, {1400, 23}, {1800, 23}, {1900, 23}},
         {{3000, 53}, {3300, 53}}, 18},
        {"08", "京都", {{1200, 17}, {1400, 17}, {1600, 17}, {2000, 17}, {1800, 18}, {2200, 18}, {2400, 18}, {3000, 18}},
         {{1200, 24}, {1400, 24}, {1800, 24}, {1900, 24}},
         {{2910, 54}, {3170, 54}, {3930, 56}},
         18},
        {"09", "阪神", {{1200, 17}, {1400, 17}, {2000, 17}, {2200, 17}, {1600, 18}, {1800, 18}, {2400, 18}, {3200, 20}},
         {{1200, 24}, {1400, 24}, {1800, 24}, {2000, 24}},
         {{2970, 54}, {3140, 54}, {3900, 56}},
         18},
        {"10", "小倉", {{1200, 17}, {1800, 17}, {2000, 17}, {2600, 17}}, {{1000, 24}, {1700, 24}}, {{2860, 54}, {3390, 54}}, 18},
    };
    return c;
}

const CourseInfo& courseInfo(const std::string& code) {
    for (const auto& c : jraCourses())
        if (c.code == code) return c;
    throw std::invalid_argument("no racecourse " + code);
}

// Local (NAR) courses where some horses start their careers.
const std::vector<std::pair<std::string, int>>& localCourses() {
    static const std::vector<std::pair<std::string, int>> c = {{"42", 23}, {"43", 23}, {"44", 24}, {"45", 23},
                                                               {"47", 24}, {"50", 24}, {"54", 24}, {"55", 24}};
    return c;
}

// The three racecourses of a weekend in each month: east, west, local.
std::array<std::string, 3> activeCourses(int month) {
    static const std::array<std::array<const char*, 3>, 12> table = {{{"06", "08", "07"},
                                                                      {"05", "08", "10"},
                                                                      {"06", "09", "07"},
                                                                      {"06", "09", "03"},
                                                                      {"05", "08", "04"},
                                                                      {"05", "09", "02"},
                                                                      {"03", "07", "02"},
                                                                      {"04", "10", "01"},
                                                                      {"06", "09", "07"},
                                                                      {"05", "08", "04"},
                                                                      {"05", "08", "03"},
                                                                      {"06", "07", "09"}}};
    const auto& row = table[static_cast<std::size_t>(month - 1)];
    return {row[0], row[1], row[2]};
}

// ---------------------------------------------------------------------------
// Classes.

// The class of a race by the wins its runners have: 0 maiden, 1..3 the win classes,
// 4 open, 5 graded.
std::string conditionOfLevel(int level) {
    switch (level) {
    case 0: return "703";
    case 1: return "005";
    case 2: return "010";
    case 3: return "016";
    default: return "999";
    }
}

int prizeOfRace(const Race& r) {  // first prize in 10,000 yen
    if (r.surface == Surface::Hurdle) {
        switch (r.grade) {
        case 'F': return 6600;
        case 'G': return 3900;
        case 'H': return 3000;
        default: return r.level == 0 ? 800 : 1500;
        }
    }
    switch (r.grade) {
    case 'A': return 20000;
    case 'B': return 6000;
    case 'C': return 4000;
    case 'D': return 3800;
    case 'L': return 2400;
    default: break;
    }
    if (r.condition == "701") return 750;
    switch (r.level) {
    case 0: return 560;
    case 1: return 800;
    case 2: return 1100;
    case 3: return 1500;
    default: return 2200;
    }
}

void setConditions(Race& r) {
    const std::string c = r.condition;
    const std::string z = "000";
    const std::string& k = r.raceKind;
    if (k == "11") r.conditions = {c, z, z, z, c};
    else if (k == "12") r.conditions = {z, c, z, z, c};
    else if (k == "14" || k == "19") r.conditions = {z, z, c, c, c};
    else r.conditions = {z, c, c, c, c};
}

std::string raceKindFor(int age, const Date& d, bool hurdle, Rng& rng) {
    if (hurdle) return (age >= 4 && d.m <= 5 && rng.chance(0.5)) ? "19" : "18";
    if (age <= 2) return "11";
    if (age == 3) {
        if (d.m <= 5) return "12";
        if (d.m <= 9) return rng.chance(0.5) ? "12" : "13";
        return "13";
    }
    return (d.m <= 5 && rng.chance(0.5)) ? "14" : "13";
}

// ---------------------------------------------------------------------------

struct Params {
    int coursesPerDay;
    int racesPerCourse;
    int minField, maxField;
    int maxPastRuns;
    int jockeys, trainers, owners, breeders, sires;
    double joinChance;
};

Params paramsFor(DemoSize size) {
    if (size == DemoSize::Tiny) return {1, 3, 8, 10, 8, 24, 16, 20, 12, 10, 0.5};
    if (size == DemoSize::Large) return {4, 12, 14, 18, 90, 160, 130, 240, 120, 70, 1.0};
    return {3, 12, 10, 18, 32, 110, 90, 160, 80, 50, 0.8};
}

// A race slot of this week's card.
struct Slot {
    int level;        // class
    bool twoYearOld;  // 2-year-olds only
    bool newcomer;
    Surface surface;
    char grade;       // ' ' general, E special, A-D/L stakes
    bool named;
};

class Generator {
public:
    explicit Generator(const DemoOptions& o)
        : p_(paramsFor(o.size)), rng_(o.seed * 0x2545F4914F6CDD1Dull + 0x1234567ull), names_(rng_.fork("names")) {
        w_.options = o;
    }

    DemoWeek run() {
        w_.days = {Date{2025, 11, 1}, Date{2025, 11, 2}};
        w_.createdEntries = Date{2025, 10, 30};
        w_.createdCards = Date{2025, 10, 31};
        w_.createdCancel = Date{2025, 11, 1};
        w_.createdResults = Date{2025, 11, 3};
        if (w_.options.size == DemoSize::Large) {  // the holiday Monday races too
            w_.days.push_back(Date{2025, 11, 3});
            w_.createdResults = Date{2025, 11, 4};
        }
        makePeople();
        planWeek();
        makeHorses();
        simulatePast();
        fillWeek();
        makePhantoms();
        return std::move(w_);
    }

private:
    // -- people ---------------------------------------------------------------
    void makePeople() {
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

    Breeding makeBreeding(bool sire, Rng& r) {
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

    Ancestor ancestor(Rng& r) {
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

    // -- this week's card -------------------------------------------------------
    std::vector<Slot> cardOf(int day, int courseIndex) {
        if (w_.options.size == DemoSize::Tiny) {
            if (day == 0)
                return {{0, true, false, Surface::Dirt, ' ', false},
                        {0, false, false, Surface::Hurdle, ' ', false},
                        {2, false, false, Surface::Turf, 'E', true}};
            return {{0, true, true, Surface::Turf, ' ', false},
                    {1, false, false, Surface::Dirt, ' ', false},
                    {5, false, false, Surface::Turf, 'C', true}};
        }
        std::vector<Slot> s = {
            {0, true, false, Surface::Dirt, ' ', false},  {0, true, false, Surface::Turf, ' ', false},
            {1, false, false, Surface::Dirt, ' ', false}, {0, true, false, Surface::Turf, ' ', false},
            {0, true, true, Surface::Turf, ' ', false},   {1, false, false, Surface::Dirt, ' ', false},
            {1, false, false, Surface::Turf, ' ', false}, {2, false, false, Surface::Dirt, ' ', false},
            {1, true, false, Surface::Turf, 'E', true},   {2, false, false, Surface::Turf, 'E', true},
            {4, false, false, Surface::Turf, 'L', true},  {2, false, false, Surface::Dirt, ' ', false}};
        if (courseIndex == 2) s[2] = {0, false, false, Surface::Hurdle, ' ', false};  // the local course's hurdle race
        if (courseIndex == 1 && day == 0) s[3] = {4, false, false, Surface::Hurdle, ' ', false};
        // Main races: a grade-2 and a grade-3 race, a listed dirt race, open specials.
        static const char mains[3][4] = {{'B', 'L', 'E', 'E'}, {'L', 'C', '3', 'E'}, {'C', 'E', '3', 'L'}};
        char m = mains[day][courseIndex];
        if (m == 'E') s[10] = {4, false, false, Surface::Turf, 'E', true};
        else if (m == '3') s[10] = {3, false, false, Surface::Turf, 'E', true};
        else s[10] = {m == 'L' ? 4 : 5, false, false, (day == 1 && courseIndex == 0) ? Surface::Dirt : Surface::Turf, m, true};
        if (courseIndex == 2 && day == 1) s[11] = {3, false, false, Surface::Dirt, 'E', true};
        return s;
    }

    void planWeek() {
        Rng r = rng_.fork("card");
        const std::vector<std::string> courses =
            w_.options.size == DemoSize::Tiny    ? std::vector<std::string>{"05"}
            : w_.options.size == DemoSize::Large ? std::vector<std::string>{"05", "08", "03", "04"}
                                                 : std::vector<std::string>{"05", "08", "03"};
        const std::map<std::string, int> kai = {{"05", 4}, {"08", 4}, {"03", 3}, {"04", 3}};
        const std::map<std::string, int> firstNichi = {{"05", 7}, {"08", 7}, {"03", 1}, {"04", 1}};
        for (int day = 0; day < static_cast<int>(w_.days.size()); ++day) {
            for (int ci = 0; ci < static_cast<int>(courses.size()); ++ci) {
                const std::string& code = courses[static_cast<std::size_t>(ci)];
                std::vector<Slot> slots = cardOf(day, ci);
                for (int n = 1; n <= static_cast<int>(slots.size()); ++n) {
                    const Slot& s = slots[static_cast<std::size_t>(n - 1)];
                    Race race;
                    race.thisWeek = true;
                    race.day = day;
                    race.date = w_.days[static_cast<std::size_t>(day)];
                    race.course = code;
                    race.kai = kai.at(code);
                    race.nichi = firstNichi.at(code) + day;
                    race.number = n;
                    race.weekday = day == 0 ? '1' : day == 1 ? '2' : '3';  // Saturday, Sunday, holiday
                    race.surface = s.surface;
                    race.level = s.level;
                    race.grade = s.grade;
                    race.condition = s.newcomer ? "701" : conditionOfLevel(s.level);
                    if (s.twoYearOld && s.level == 1 && s.grade == 'E') race.condition = "005";
                    race.raceKind = s.surface == Surface::Hurdle ? "18" : s.twoYearOld ? "11" : "13";
                    const CourseInfo& c = courseInfo(code);
                    const auto& list = s.surface == Surface::Turf ? c.turf : s.surface == Surface::Dirt ? c.dirt : c.hurdle;
                    int wanted = s.surface == Surface::Hurdle ? 3000 : s.twoYearOld ? (s.surface == Surface::Dirt ? 1300 : 1700)
                                 : s.level >= 4 ? 1900 : 1700;
                    Distance d = nearestDistance(list, wanted + r.between(-400, 500), r);
                    race.distance = d.metres;
                    race.track = d.track;
                    race.fieldSize = s.surface == Surface::Hurdle ? r.between(std::min(8, p_.minField), std::min(14, p_.maxField))
                                                                  : r.between(p_.minField, p_.maxField);
                    if (s.surface == Surface::Turf) race.fieldSize = std::min(race.fieldSize, c.turfFieldMax);
                    finishRace(race, r, s.named);
                    race.symbol = s.twoYearOld ? (r.chance(0.5) ? "A00" : "000") : pickSymbol(r, false);
                    race.weightRule = s.twoYearOld ? '3' : race.level >= 4 ? (r.chance(0.5) ? '2' : '1') : '4';
                    if (race.grade == 'B' || race.grade == 'C') race.weightRule = '2';
                    w_.weekRaces.push_back(static_cast<int>(w_.races.size()));
                    w_.races.push_back(race);
                }
            }
        }
        // The race called off after the cards came out (Saturday), and the runner
        // scratched on Sunday (picked once the fields are made).
        if (w_.options.size == DemoSize::Tiny) {
            w_.cancelledRace = w_.weekRaces[0];
        } else {
            w_.cancelledRace = w_.weekRaces[static_cast<std::size_t>(2 * 12 + 6)];  // Saturday, local course, 7R
        }
        w_.races[static_cast<std::size_t>(w_.cancelledRace)].cancelled = true;
    }

    Distance nearestDistance(const std::vector<Distance>& list, int wanted, Rng& r) {
        std::vector<double> weights;
        for (const auto& d : list) weights.push_back(std::exp(-std::abs(d.metres - wanted) / 250.0) + 0.02);
        return list[r.weighted(weights)];
    }

    std::string pickSymbol(Rng& r, bool fillies) {
        if (fillies) {
            static const std::vector<std::string> f = {"020", "A20", "N20", "021", "A24", "N24"};
            return r.pick(f);
        }
        static const std::vector<std::string> s = {"000", "001", "A00", "A01", "A03", "A04", "004", "B00",
                                                   "C00", "N00", "N01", "N04", "A30", "030", "M00", "D00"};
        static const std::vector<double> weights = {10, 8, 25, 15, 4, 6, 4, 2, 2, 10, 4, 3, 2, 2, 1, 2};
        return s[r.weighted(weights)];
    }

    // Fields that follow from a race's class, course and date.
    void finishRace(Race& race, Rng& r, bool named) {
        const CourseInfo* c = nullptr;
        for (const auto& ci : jraCourses())
            if (ci.code == race.course) c = &ci;
        setConditions(race);
        race.courseClass = race.surface == Surface::Turf && c ? std::string(1, static_cast<char>('A' + std::min(3, (race.nichi - 1) / 4))) + " " : "  ";
        if (named) race.name = names_.raceTitle(race.level >= 4);
        int first = prizeOfRace(race) * 100;  // 100 yen
        static const int share[5] = {100, 40, 25, 15, 10};
        for (int i = 0; i < 5; ++i) race.prize[static_cast<std::size_t>(i)] = first * share[i] / 100;
        int offset = race.course == "05" || race.course == "06" ? 0 : race.course == "08" || race.course == "09" ? 5 : 10;
        int minutes = 9 * 60 + 50 + 30 * (race.number - 1) + offset + (race.number >= 11 ? 10 : 0);
        race.startTime = (minutes / 60) * 100 + minutes % 60;
        const auto& going = goingOf(race.date, race.course);
        race.weather = going[0];
        race.turfGoing = going[1];
        race.dirtGoing = going[2];
        (void)r;
    }

    // Weather, turf going and dirt going of a day at a course, the same for every race.
    const std::array<char, 3>& goingOf(const Date& d, const std::string& course) {
        std::string key = d.text() + course;
        auto it = going_.find(key);
        if (it != going_.end()) return it->second;
        Rng r = rng_.fork("going" + key);
        std::array<char, 3> g{'1', '1', '1'};
        bool winter = d.m == 12 || d.m <= 2;
        double x = r.uniform();
        g[0] = x < 0.55 ? '1' : x < 0.85 ? '2' : x < 0.93 ? '3' : x < 0.98 ? '4' : (winter ? '5' : '2');
        auto wet = [&](char weather) {
            if (weather == '3') return static_cast<char>('2' + r.between(0, 2));
            if (weather == '4' || weather == '5') return static_cast<char>('2' + r.between(0, 1));
            return r.chance(0.12) ? '2' : '1';
        };
        g[1] = wet(g[0]);
        g[2] = wet(g[0]);
        return going_.emplace(key, g).first->second;
    }

    // -- horses ---------------------------------------------------------------------
    void makeHorses() {
        Rng r = rng_.fork("horses");
        for (int ri : w_.weekRaces) {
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

    int ageFor(const Race& race, Rng& r) {
        if (race.raceKind == "11") return 2;
        static const std::vector<std::vector<double>> byLevel = {
            {5, 30, 30, 20, 15}, {50, 30, 15, 5, 0}, {30, 35, 20, 10, 5}, {20, 35, 25, 15, 5}, {20, 30, 25, 15, 10}, {25, 30, 25, 12, 8}};
        const auto& w = race.surface == Surface::Hurdle ? byLevel[0] : byLevel[static_cast<std::size_t>(std::min(race.level, 5))];
        int age = 3 + static_cast<int>(r.weighted(w));
        // The large week's older horses: some run on to twelve, ten years of racing.
        if (w_.options.size == DemoSize::Large && age >= 5 && r.chance(0.4)) age = std::min(12, age + r.between(1, 7));
        return age;
    }

    int makeHorse(const Race& race, Rng& r) {
        Horse h;
        int age = ageFor(race, r);
        double x = r.uniform();
        h.sex = x < 0.47 ? '1' : x < 0.88 ? '2' : '3';
        if (age == 2 && h.sex == '3') h.sex = '1';
        if (race.fillyOnly) h.sex = '2';
        h.birth = Date{2025 - age, 2, 1}.plus(r.between(0, 110));
        auto n = names_.horseName(3, 8);
        h.name = n.full;
        h.kana = n.half;
        h.english = n.english;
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
        for (const auto& s : w_.sires) sireWeights.push_back(std::exp(s.quality));
        h.sire = static_cast<int>(r.weighted(sireWeights));
        h.dam = damFor(h, r);
        int targetLevel = race.surface == Surface::Hurdle ? std::max(0, race.level - 1) : race.level;
        h.ability = targetLevel + r.normal(0, 0.4) + 0.15 * w_.sires[static_cast<std::size_t>(h.sire)].quality;
        h.turfLean = race.surface == Surface::Turf ? r.normal(0.6, 0.5) : race.surface == Surface::Dirt ? r.normal(-0.6, 0.5) : r.normal(0, 0.6);
        h.distance = std::clamp((race.surface == Surface::Hurdle ? 2000 : race.distance) + 100 * static_cast<int>(std::lround(r.normal(0, 2))), 1000, 3600);
        h.hurdler = race.surface == Surface::Hurdle;
        h.bodyWeight = std::clamp(static_cast<int>(std::lround(r.normal(474, 24))) - (h.sex == '2' ? 14 : 0), 396, 566);
        w_.horses.push_back(h);
        int index = static_cast<int>(w_.horses.size()) - 1;
        w_.dams[static_cast<std::size_t>(h.dam)].foals.push_back(index);
        return index;
    }

    int jockeyOfRegion(char region, Rng& r) {
        for (;;) {
            int j = r.between(0, p_.jockeys - 1);
            if (w_.jockeys[static_cast<std::size_t>(j)].eastWest == region || r.chance(0.2)) return j;
        }
    }

    int damFor(const Horse& h, Rng& r) {
        // Now and then a dam has two horses in the week (born in different years).
        if (!w_.dams.empty() && r.chance(0.06)) {
            int d = r.between(0, static_cast<int>(w_.dams.size()) - 1);
            bool sameYear = false;
            for (int f : w_.dams[static_cast<std::size_t>(d)].foals)
                sameYear |= w_.horses[static_cast<std::size_t>(f)].birth.y == h.birth.y;
            if (!sameYear) return d;
        }
        Breeding dam = makeBreeding(false, r);
        dam.id = "1200" + zero(200001 + static_cast<int>(w_.dams.size()) * 13, 6);
        dam.birthYear = h.birth.y - r.between(4, 14);
        dam.quality = r.normal(0, 0.5);
        dam.foalPositionOfFirst = 1 + std::min(9, static_cast<int>(std::abs(r.normal(0, 3.0))));
        w_.dams.push_back(dam);
        return static_cast<int>(w_.dams.size()) - 1;
    }

    // -- careers -------------------------------------------------------------------
    struct PlannedRun {
        Date date;
        bool hurdle = false;
        bool local = false;
        bool overseas = false;
        bool win = false;
    };
    std::vector<std::vector<PlannedRun>> plans_;

    void planCareer(int h, const Race& week, Rng& r) {
        Horse& horse = w_.horses[static_cast<std::size_t>(h)];
        if (plans_.size() <= static_cast<std::size_t>(h)) plans_.resize(static_cast<std::size_t>(h) + 1);
        auto& plan = plans_[static_cast<std::size_t>(h)];
        if (week.condition == "701") return;  // a newcomer: no past runs
        const int age = 2025 - horse.birth.y;
        int flatWins = 0, hurdleWins = 0;
        // A career runs from the horse's first start (the summer of its 2-year-old
        // season or later) to the weekend before this one: a run every two to ten
        // weeks, with a longer rest now and then. Two-year-olds have had a few runs.
        if (week.surface == Surface::Hurdle) {
            hurdleWins = week.level == 0 ? 0 : r.between(1, 3);
            flatWins = r.between(0, 1);
        } else {
            flatWins = week.level <= 3 ? week.level : week.level == 4 ? r.between(4, 6) : r.between(5, 8);
        }
        const int runs = std::min(week.raceKind == "11" ? flatWins + r.between(1, 3) : p_.maxPastRuns, p_.maxPastRuns);
        const Date debut = Date{horse.birth.y + 2, 6, 1}.plus(7 * r.between(0, age == 2 ? 12 : 40));
        const int weekSaturday = w_.days[0].serial();
        std::vector<Date> dates;
        // A young horse gets shorter breaks until its wins fit.
        for (int maxGap = 60; maxGap >= 2; maxGap = maxGap > 6 ? 6 : maxGap - 2) {
            dates.clear();
            int weeksBack = 0;
            for (int i = 0; i < runs; ++i) {
                int gap;
                if (i == 0) gap = r.between(2, 10);
                else {
                    double x = r.uniform();
                    gap = x < 0.7 ? r.between(2, 8) : x < 0.9 ? r.between(9, 16) : x < 0.98 ? r.between(17, 30) : r.between(31, 60);
                }
                if (age <= 3) gap = std::min(gap, 8);
                gap = std::min(gap, maxGap);
                weeksBack += gap;
                Date d = Date::fromSerial(weekSaturday - 7 * weeksBack + (r.chance(0.5) ? 1 : 0));
                if (d < debut) break;
                dates.push_back(d);
            }
            if (static_cast<int>(dates.size()) >= flatWins + hurdleWins + (week.surface == Surface::Hurdle ? 2 : 0)) break;
        }
        std::reverse(dates.begin(), dates.end());
        const int n = static_cast<int>(dates.size());
        if (n == 0) return;
        flatWins = std::min(flatWins, n);
        for (const Date& d : dates) plan.push_back({d});
        // Hurdlers run their last races over hurdles.
        int hurdleRuns = 0;
        if (horse.hurdler) {
            hurdleRuns = std::min(n - flatWins, hurdleWins + r.between(0, 3));
            hurdleRuns = std::max(hurdleRuns, std::min(n, hurdleWins));
            for (int i = n - hurdleRuns; i < n; ++i) plan[static_cast<std::size_t>(i)].hurdle = true;
        }
        const int flatRuns = n - hurdleRuns;
        // A few horses began at a local track, one ran abroad.
        int firstJra = 0;
        if (age >= 3 && flatRuns - flatWins >= 3 && r.chance(0.04)) {
            firstJra = r.between(1, 2);
            for (int i = 0; i < firstJra; ++i) plan[static_cast<std::size_t>(i)].local = true;
        }
        if (!overseasDone_ && week.level >= 4 && flatRuns - flatWins >= 3 + firstJra) {
            plan[static_cast<std::size_t>(firstJra + 1 + (flatRuns - firstJra - 2) / 2)].overseas = true;
            overseasDone_ = true;
        }
        auto pickWins = [&](int from, int to, int count) {
            std::vector<int> eligible;
            for (int i = from; i < to; ++i)
                if (!plan[static_cast<std::size_t>(i)].local && !plan[static_cast<std::size_t>(i)].overseas) eligible.push_back(i);
            for (int c = 0; c < count && !eligible.empty(); ++c) {
                int k = r.between(0, static_cast<int>(eligible.size()) - 1);
                plan[static_cast<std::size_t>(eligible[static_cast<std::size_t>(k)])].win = true;
                eligible.erase(eligible.begin() + k);
            }
        };
        pickWins(0, flatRuns, flatWins);
        pickWins(flatRuns, n, std::min(hurdleWins, hurdleRuns));
    }

    bool overseasDone_ = false;

    // -- the past, race day by race day ----------------------------------------------------
    struct Entry {
        int horse;
        std::size_t planIndex;
    };

    void simulatePast() {
        std::map<int, std::vector<Entry>> byDay;  // date serial -> runners of that day
        std::size_t pastRuns = 0;
        for (std::size_t h = 0; h < plans_.size(); ++h)
            for (std::size_t i = 0; i < plans_[h].size(); ++i, ++pastRuns)
                byDay[plans_[h][i].date.serial()].push_back({static_cast<int>(h), i});
        w_.races.reserve(w_.races.size() + pastRuns);
        w_.runs.reserve(w_.runs.size() + pastRuns);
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
                want.surface = pr.hurdle ? Surface::Hurdle
                               : pr.local ? Surface::Dirt
                               : (r.uniform() < 1.0 / (1.0 + std::exp(-2.0 * h.turfLean))) ? Surface::Turf
                                                                                           : Surface::Dirt;
                if (pr.hurdle) {
                    want.level = hurdleWins[static_cast<std::size_t>(e.horse)] == 0 ? 0 : 4;
                    want.condition = conditionOfLevel(want.level);
                } else {
                    int wins = flatWins[static_cast<std::size_t>(e.horse)];
                    want.level = std::min(wins, 4);
                    if (want.level == 4 && wins >= 5 && r.chance(0.4)) want.level = 5;
                    want.condition = conditionOfLevel(want.level);
                    if (wins == 0 && run.firstRun && (age == 2 || (age == 3 && date.m <= 3)) && !pr.local)
                        want.condition = "701";
                }
                want.raceKind = raceKindFor(age, date, pr.hurdle, r);
                want.fillyOnly = h.sex == '2' && r.chance(0.15) && want.level <= 3 && !pr.hurdle;
                int raceIndex = -1;
                std::string bucket = std::string(pr.local ? "L" : pr.overseas ? "O" : "J") +
                                     static_cast<char>('0' + static_cast<int>(want.surface)) + want.raceKind +
                                     want.condition + (want.fillyOnly ? "F" : "M");
                if (!pr.overseas && r.chance(p_.joinChance)) {
                    for (int candidate : open[bucket]) {
                        const Race& c = w_.races[static_cast<std::size_t>(candidate)];
                        if (static_cast<int>(c.runs.size()) + 1 >= c.fieldSize) continue;
                        if (run.designatedWin && c.hasDesignatedWinner) continue;
                        if (std::abs(c.distance - h.distance) > 800 && want.surface != Surface::Hurdle) continue;
                        raceIndex = candidate;
                        break;
                    }
                }
                if (raceIndex < 0) {
                    raceIndex = createPastRace(want, h, pr, numbersUsed, r);
                    if (!pr.overseas) open[bucket].push_back(raceIndex);
                    racesOfDay.push_back(raceIndex);
                }
                Race& race = w_.races[static_cast<std::size_t>(raceIndex)];
                run.race = raceIndex;
                if (run.designatedWin) race.hasDesignatedWinner = true;
                w_.runs.push_back(run);
                int runIndex = static_cast<int>(w_.runs.size()) - 1;
                race.runs.push_back(runIndex);
                h.runs.push_back(runIndex);
                ++started[static_cast<std::size_t>(e.horse)];
                if (pr.win) ++(pr.hurdle ? hurdleWins : flatWins)[static_cast<std::size_t>(e.horse)];
            }
            for (int ri : racesOfDay) runPastRace(ri, r);
        }
    }

    int createPastRace(const Race& want, const Horse& h, const PlannedRun& pr,
                       std::map<std::string, std::array<bool, 13>>& numbersUsed, Rng& r) {
        Race race = want;
        race.pastKind = pr.local ? 'A' : pr.overseas ? 'B' : '7';
        race.weekday = race.date.weekday() == 6 ? '1' : '2';
        if (pr.local) {
            const auto& lc = localCourses()[static_cast<std::size_t>(r.between(0, static_cast<int>(localCourses().size()) - 1))];
            race.course = lc.first;
            race.track = lc.second;
            static const int localDistances[] = {1200, 1300, 1400, 1500, 1600, 1700, 1800};
            race.distance = localDistances[r.between(0, 6)];
            race.fieldSize = r.between(9, 12);
            race.level = 0;
            race.condition = "000";
        } else if (pr.overseas) {
            static const std::map<int, std::string> countries = {{3, "C7"}, {4, "G0"}, {10, "A8"}, {12, "G0"}};
            auto it = countries.find(race.date.m);
            race.course = it != countries.end() ? it->second : "A6";
            race.surface = Surface::Turf;
            race.track = 17;
            race.distance = 2000 + 200 * r.between(0, 2);
            race.fieldSize = r.between(8, 14);
            race.grade = 'A';
            race.condition = "999";
        } else {
            auto active = activeCourses(race.date.m);
            std::vector<std::string> order = h.eastWest == '1' ? std::vector<std::string>{active[0], active[2], active[1]}
                                                               : std::vector<std::string>{active[1], active[2], active[0]};
            for (const auto& c : jraCourses())
                if (std::find(order.begin(), order.end(), c.code) == order.end()) order.push_back(c.code);
            int lo = 1, hi = 12;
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
                if (list.empty()) continue;
                auto& used = numbersUsed[code];
                int number = 0;
                for (int pass = 0; pass < 2 && !number; ++pass) {
                    int a = pass == 0 ? lo : 1, b = pass == 0 ? hi : 12;
                    int start = r.between(a, b);
                    for (int k = 0; k <= b - a; ++k) {
                        int cand = a + (start - a + k) % (b - a + 1);
                        if (!used[static_cast<std::size_t>(cand)]) {
                            number = cand;
                            break;
                        }
                    }
                }
                if (!number) continue;
                used[static_cast<std::size_t>(number)] = true;
                race.course = code;
                race.number = number;
                Distance d = nearestDistance(list, race.surface == Surface::Hurdle ? 3000 : h.distance, r);
                race.distance = d.metres;
                race.track = d.track;
                race.fieldSize = race.surface == Surface::Hurdle ? r.between(8, 14) : r.between(10, 18);
                if (race.surface == Surface::Turf) race.fieldSize = std::min(race.fieldSize, ci.turfFieldMax);
                break;
            }
            if (!race.number) throw std::logic_error("no free race number on " + race.date.text());
            if (race.level >= 4 && race.surface != Surface::Hurdle) {
                double x = r.uniform();
                race.grade = race.level == 5 ? (x < 0.1 ? 'A' : x < 0.4 ? 'B' : x < 0.9 ? 'C' : 'D') : (x < 0.35 ? 'L' : 'E');
            } else if (race.surface == Surface::Hurdle && race.level >= 4) {
                double x = r.uniform();
                race.grade = x < 0.05 ? 'F' : x < 0.12 ? 'G' : x < 0.3 ? 'H' : ' ';
            } else if (race.level >= 1 && r.chance(0.3)) {
                race.grade = 'E';
            }
        }
        if (race.number == 0) race.number = r.between(8, 11);
        int month = race.date.m;
        race.kai = std::clamp(1 + (month - 1) * 5 / 12, 1, 6);
        int weekend = (race.date.d - 1) / 7;
        race.nichi = 2 * weekend + (race.weekday == '1' ? 1 : 2);
        race.symbol = race.fillyOnly ? pickSymbol(r, true) : pickSymbol(r, false);
        race.weightRule = race.raceKind == "11" || (race.raceKind == "12" && race.level == 0) ? '3'
                          : race.level >= 4 ? (r.chance(0.5) ? '2' : '1')
                          : (race.grade == 'E' && r.chance(0.4)) ? '1' : '4';
        finishRace(race, r, race.grade != ' ');
        w_.races.push_back(std::move(race));
        return static_cast<int>(w_.races.size()) - 1;
    }

    double abilityAt(const Horse& h, const Date& d) const {
        int age = d.y - h.birth.y;
        double a = h.ability;
        if (age <= 2) a -= 0.35 - 0.03 * std::max(0, d.m - 6);
        else if (age == 3 && d.m <= 6) a -= 0.15;
        else if (age >= 7) a -= 0.1 * (age - 6);
        return a;
    }

    double fit(const Horse& h, const Race& race) const {
        double f = 0;
        if (race.surface == Surface::Turf) f += 0.3 * std::tanh(h.turfLean);
        if (race.surface == Surface::Dirt) f -= 0.3 * std::tanh(h.turfLean);
        if (race.surface != Surface::Hurdle) f -= 0.25 * std::abs(race.distance - h.distance) / 600.0;
        return f;
    }

    // Weight carried in tenths of a kilogram.
    int weightFor(const Race& race, const Horse& h, const Person& jockey, Rng& r) {
        int age = race.date.y - h.birth.y;
        bool filly = h.sex == '2';
        double kg;
        if (race.surface == Surface::Hurdle) kg = age == 3 ? 58 : 60;
        else if (age <= 2) kg = filly ? 55 : (race.date.m >= 10 ? 56 : 55);
        else if (race.raceKind == "12") kg = filly ? 55 : 57;
        else kg = (age == 3 ? 56 : 58) - (filly ? 2 : 0);
        if (race.weightRule == '1') kg = std::round(std::clamp(kg - 3 + 1.8 * (h.ability - race.level) + r.normal(0, 1.2), 49.0, 59.5) * 2) / 2;
        if (race.weightRule == '2' && race.level >= 4) kg += r.between(0, 2);
        if (race.date.y < 2023) kg -= 1;
        if (jockey.apprentice != '0' && race.level <= 3 && race.grade == ' ' && race.surface != Surface::Hurdle) {
            static const std::map<char, int> allowance = {{'1', 1}, {'2', 2}, {'3', 3}, {'4', 4}, {'9', 2}};
            kg -= allowance.at(jockey.apprentice);
        }
        return static_cast<int>(std::lround(kg * 10));
    }

    void riderAndWeights(Run& run, const Race& race, Rng& r) {
        Horse& h = w_.horses[static_cast<std::size_t>(run.horse)];
        if (run.jockey < 0) run.jockey = r.chance(0.7) ? h.mainJockey : jockeyOfRegion(h.eastWest, r);
        const Person& j = w_.jockeys[static_cast<std::size_t>(run.jockey)];
        run.apprentice = j.apprentice;
        run.weightCarried = weightFor(race, h, j, r);
    }

    void weighIn(Run& run, const Race& race, Rng& r) {
        Horse& h = w_.horses[static_cast<std::size_t>(run.horse)];
        int age = race.date.y - h.birth.y;
        int target = h.bodyWeight + std::min(age - 2, 3) * 8 + static_cast<int>(std::lround(r.normal(0, 4)));
        int previous = 0;
        for (int ri : h.runs) {
            if (ri == static_cast<int>(&run - w_.runs.data())) break;
            if (w_.runs[static_cast<std::size_t>(ri)].bodyWeight > 0) previous = w_.runs[static_cast<std::size_t>(ri)].bodyWeight;
        }
        if (previous > 0) target = previous + std::clamp(target - previous, -14, 14);
        run.bodyWeight = std::clamp(target, 380, 590);
        run.bodyChange = previous > 0 ? run.bodyWeight - previous : 0;
        run.firstRun = previous == 0;
    }

    // Finishing order, times and the other results of a race whose runners are set.
    void runPastRace(int ri, Rng& r) {
        Race& race = w_.races[static_cast<std::size_t>(ri)];
        const int n = race.fieldSize;
        std::vector<int> numbers(static_cast<std::size_t>(n));
        std::iota(numbers.begin(), numbers.end(), 1);
        shuffle(numbers, r);
        std::vector<int> brackets = bracketsForField(n);
        // Entries: ours first, then the other runners of the race.
        std::vector<double> strength(static_cast<std::size_t>(n));
        std::vector<int> runOf(static_cast<std::size_t>(n), -1);
        std::vector<bool> starts(static_cast<std::size_t>(n), true), finishes(static_cast<std::size_t>(n), true);
        double fieldLevel = race.pastKind == 'A' ? race.level + 0.3 : race.condition == "701" ? -0.2 : race.level;
        for (int i = 0; i < n; ++i) strength[static_cast<std::size_t>(i)] = fieldLevel + r.normal(0, 0.55);
        for (std::size_t k = 0; k < race.runs.size(); ++k) {
            Run& run = w_.runs[static_cast<std::size_t>(race.runs[k])];
            const Horse& h = w_.horses[static_cast<std::size_t>(run.horse)];
            run.horseNumber = numbers[k];
            run.bracket = brackets[static_cast<std::size_t>(run.horseNumber)];
            runOf[k] = race.runs[k];
            strength[k] = abilityAt(h, race.date) + fit(h, race) + r.normal(0, 0.35);
            riderAndWeights(run, race, r);
            if (!run.designatedWin && race.pastKind == '7') {
                double x = r.uniform();
                if (x < 0.012) run.abnormality = '1';
                else if (x < 0.018) run.abnormality = '4';
            }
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
            run.odds = std::clamp(static_cast<int>(std::floor(8.0 / prob[k])), 10, 9999);
            run.popularity = rank[k];
        }
    }

    static std::vector<double> probabilities(const std::vector<double>& strength, const std::vector<bool>& starts) {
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

    static std::vector<int> ranks(const std::vector<double>& p) {
        std::vector<std::size_t> idx(p.size());
        std::iota(idx.begin(), idx.end(), 0);
        std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return p[a] > p[b]; });
        std::vector<int> rank(p.size(), 0);
        int next = 1;
        for (std::size_t i : idx)
            if (p[i] > 0) rank[i] = next++;
        return rank;
    }

    template <class T>
    static void shuffle(std::vector<T>& v, Rng& r) {
        for (int i = static_cast<int>(v.size()) - 1; i > 0; --i) std::swap(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(r.between(0, i))]);
    }

    // The common part of a race's result: order, times, margins, corners, laps.
    // Entry i has horse number numbers[i]; runOf[i] is a run of the demo or -1.
    void resolveRace(Race& race, const std::vector<int>& numbers, const std::vector<double>& strength,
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
        if (race.surface == Surface::Turf) v = 17.35 - 1.3 * std::log(D / 1200.0);
        else if (race.surface == Surface::Dirt) v = 16.75 - 1.7 * std::log(D / 1200.0);
        else v = 14.6 - 0.8 * std::log(D / 3000.0);
        v += 0.1 * (race.level - 1.5) + (race.condition == "701" ? -0.1 : 0.0);
        char going = race.surface == Surface::Dirt ? race.dirtGoing : race.turfGoing;
        static const double turfGoing[] = {0, 0, -0.12, -0.3, -0.45}, dirtGoing[] = {0, 0, 0.05, 0.1, 0.12};
        int gi = std::clamp(going - '0', 0, 4);
        v += race.surface == Surface::Dirt ? dirtGoing[gi] : turfGoing[gi];
        v += r.normal(0, 0.07);
        const int winnerTime = static_cast<int>(std::lround(10.0 * D / v));
        double closing;
        if (race.surface == Surface::Turf) closing = 17.6 + 0.08 * (race.level - 1.5) - 0.35 * std::log(D / 1600.0);
        else if (race.surface == Surface::Dirt) closing = 16.15 + 0.06 * (race.level - 1.5) - 0.3 * std::log(D / 1400.0);
        else closing = 14.9;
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
                gap = static_cast<int>(r.weighted(gapWeights));
                if (p + 3 > order.size()) gap += r.between(0, 6);
                margin[i] = marginCode(gap, r);
            }
            t += gap;
            time[i] = t;
            position[i] = static_cast<int>(p) + 1;
            int l = winnerLast3f + static_cast<int>(std::lround(0.45 * (t - winnerTime) + r.normal(0, 4)));
            last3f[i] = std::max(l, winnerLast3f - 8);
        }
        race.winnerTime = winnerTime;
        race.secondTime = order.size() > 1 ? time[order[1]] : winnerTime;
        race.finishOrder.clear();
        for (std::size_t i : order) race.finishOrder.push_back(numbers[i]);

        // Corner positions: the finishing place shifted by the horse's running style.
        std::vector<std::array<int, 4>> corners(n, std::array<int, 4>{});
        const int cornerCount = race.surface == Surface::Hurdle ? 4 : D >= 1700 ? 4 : 2;
        for (std::size_t i = 0; i < n; ++i) {
            if (!starts[i]) continue;
            int base = position[i] ? position[i] : race.starters;
            double style = r.normal(0, 3.0);
            for (int c = 4 - cornerCount; c < 4; ++c) {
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
            std::stable_sort(pass.begin(), pass.end());
            std::string text;
            for (const auto& [pos, number] : pass) text += (text.empty() ? "" : ",") + std::to_string(number);
            race.cornerOrder[static_cast<std::size_t>(c)] = text;
        }

        // Laps of 200 m (the first one shorter when the distance is not a multiple).
        race.laps.clear();
        race.first3f = race.first4f = race.last3f = race.last4f = race.hurdleMile = 0;
        if (race.surface != Surface::Hurdle && !order.empty()) {
            int count = (race.distance + 199) / 200;
            int firstLength = race.distance - 200 * (count - 1);
            int lead3f = winnerLast3f + r.between(0, 4);
            std::vector<int> laps(static_cast<std::size_t>(count), 0);
            laps[static_cast<std::size_t>(count - 3)] = lead3f / 3 - 1;
            laps[static_cast<std::size_t>(count - 2)] = lead3f / 3;
            laps[static_cast<std::size_t>(count - 1)] = lead3f - laps[static_cast<std::size_t>(count - 3)] - laps[static_cast<std::size_t>(count - 2)];
            int rest = winnerTime - lead3f;
            int restMetres = race.distance - 600;
            int used = 0;
            for (int k = 0; k < count - 3; ++k) {
                int metres = k == 0 ? firstLength : 200;
                int lap = static_cast<int>(std::lround(static_cast<double>(rest) * metres / restMetres)) + (k == 0 ? 6 : -1);
                laps[static_cast<std::size_t>(k)] = lap;
                used += lap;
            }
            laps[static_cast<std::size_t>(count - 4)] += rest - used;  // the sums stay exact
            race.laps = laps;
            race.first3f = laps[0] + laps[1] + laps[2];
            race.first4f = race.first3f + laps[3];
            race.last3f = lead3f;
            race.last4f = lead3f + laps[static_cast<std::size_t>(count - 4)];
        } else if (!order.empty()) {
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
            run.last3f = std::min(last3f[i], time[i] - 100);
            run.last4f = run.last3f + (race.surface == Surface::Dirt ? r.between(118, 130) : r.between(112, 125));
            run.timeDiff = run.order == 1 ? -(race.secondTime - winnerTime) : time[i] - winnerTime;
            run.prize = run.order <= 5 ? race.prize[static_cast<std::size_t>(run.order - 1)] : 0;
        }
    }

    static std::string marginCode(int gap, Rng& r) {
        if (gap == 0) {
            static const std::vector<std::string> close = {"H  ", "A  ", "K  "};
            return r.pick(close);
        }
        static const char* const codes[] = {"", " 12", " 34", "1  ", "112", "2  ", "212", "3  ", "4  ", "4  ",
                                            "5  ", "5  ", "6  ", "6  ", "7  ", "8  ", "9  "};
        return gap < 17 ? codes[gap] : "Z  ";
    }

    std::string phantomId(Rng& r) {
        for (;;) {
            std::string id = zero(2015 + r.between(0, 8), 4) + "3" + zero(r.between(0, 99999), 5);
            if (phantomIds_.insert(id).second) return id;
        }
    }

    // -- this week's fields ------------------------------------------------------------
    void fillWeek() {
        Rng r = rng_.fork("week");
        // Each jockey rides at one racecourse a day.
        std::map<std::pair<int, std::string>, std::vector<int>> pool;
        for (int day = 0; day < static_cast<int>(w_.days.size()); ++day)
            for (int j = 0; j < p_.jockeys; ++j) {
                const Person& p = w_.jockeys[static_cast<std::size_t>(j)];
                std::string course;
                if (w_.options.size == DemoSize::Tiny) course = "05";
                else if (w_.options.size == DemoSize::Large) {
                    const double x = r.uniform();
                    course = x < 0.6 ? (p.eastWest == '1' ? "05" : "08") : x < 0.8 ? "03" : "04";
                }
                else if (p.eastWest == '1') course = r.chance(0.7) ? "05" : "03";
                else course = r.chance(0.75) ? "08" : "03";
                pool[{day, course}].push_back(j);
            }
        for (int ri : w_.weekRaces) {
            Race& race = w_.races[static_cast<std::size_t>(ri)];
            const int n = race.fieldSize;
            std::vector<int> numbers(static_cast<std::size_t>(n));
            std::iota(numbers.begin(), numbers.end(), 1);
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
                strength[k] = abilityAt(h, race.date) + fit(h, race) + r.normal(0, 0.3);
                runOf[k] = race.runs[k];
            }
            // Card and final win chances by horse number.
            std::vector<bool> all(static_cast<std::size_t>(n), true);
            std::vector<double> pCard = probabilities(strength, all);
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
        Run& scratched = w_.runs[static_cast<std::size_t>(pickScratch())];
        scratched.scratchedThisWeek = true;
        scratched.abnormality = '1';
        w_.scratchedRun = static_cast<int>(&scratched - w_.runs.data());
        for (int c = 0, attempts = 0; c < 3 && attempts < 1000; ++attempts) {
            Run& run = w_.runs[static_cast<std::size_t>(candidates[static_cast<std::size_t>(r.between(0, static_cast<int>(candidates.size()) - 1))])];
            if (run.scratchedThisWeek || run.jockeyBefore >= 0 || run.weightBefore > 0) continue;
            if (c++ < 2) {
                const Race& race = w_.races[static_cast<std::size_t>(run.race)];
                std::set<int> inRace;
                for (int other : race.runs) inRace.insert(w_.runs[static_cast<std::size_t>(other)].jockey);
                for (int cand : pool[{race.day, race.course}]) {
                    if (inRace.count(cand)) continue;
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
            if (race.cancelled) continue;
            for (std::size_t k = 0; k < runOf.size(); ++k) {
                Run& run = w_.runs[static_cast<std::size_t>(runOf[k])];
                if (!run.scratchedThisWeek) weighIn(run, race, r);
            }
            resolveRace(race, numbers, strength, runOf, starts, starts, r);
            for (std::size_t k = 0; k < runOf.size(); ++k) {
                Run& run = w_.runs[static_cast<std::size_t>(runOf[k])];
                if (run.scratchedThisWeek) {
                    run.odds = -1;
                    continue;
                }
                run.odds = race.finalOdds.win[static_cast<std::size_t>(run.horseNumber)];
                run.popularity = race.finalOdds.winPopularity[static_cast<std::size_t>(run.horseNumber)];
            }
        }
    }

    int pickScratch() {
        // Sunday's main race of the first racecourse in the tiny week's last race
        // but one; one runner of it.
        const std::size_t courses = w_.options.size == DemoSize::Large ? 4 : 3;
        int ri = w_.options.size == DemoSize::Tiny ? w_.weekRaces[4] : w_.weekRaces[courses * 12 + 10];
        const Race& race = w_.races[static_cast<std::size_t>(ri)];
        return race.runs[race.runs.size() / 2];
    }

    // Horses of the package masters that do not run this week.
    void makePhantoms() {
        Rng r = rng_.fork("phantoms");
        std::set<std::string> used;
        for (const auto& h : w_.horses) used.insert(h.id);
        int count = static_cast<int>(w_.horses.size()) * 2;
        while (static_cast<int>(w_.phantomHorseIds.size()) < count) {
            std::string id = zero(2014 + r.between(0, 9), 4) + "2" + zero(r.between(0, 99999), 5);
            if (used.insert(id).second) w_.phantomHorseIds.push_back(id);
        }
        std::sort(w_.phantomHorseIds.begin(), w_.phantomHorseIds.end());
    }

    static std::string zero(long long v, std::size_t width) {
        std::string s = std::to_string(v);
        return s.size() >= width ? s.substr(s.size() - width) : std::string(width - s.size(), '0') + s;
    }

    struct WeekStrengths {
        std::vector<int> numbers;
        std::vector<double> strength;
        std::vector<int> runOf;
    };

    Params p_;
    Rng rng_;
    NameMaker names_;
    DemoWeek w_;
    std::vector<Ancestor> ancestors_;
    std::map<std::string, std::array<char, 3>> going_;
    std::set<std::string> phantomIds_;
    std::map<int, WeekStrengths> strengths_;
};

} // namespace

DemoWeek generateWeek(const DemoOptions& options) { return Generator(options).run(); }

std::string racecourseName(const std::string& code) {
    for (const auto& c : jraCourses())
        if (c.code == code) return c.name;
    return code;
}

} // namespace tq::demo
