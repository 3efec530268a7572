// Racecourses (their distances and tracks by surface, the field limit on turf, the
// local courses, the three racecourses of each month) and classes (the condition of
// a class, first prizes, the age conditions of a race kind).
#include "demo/world_generator.h"

#include <stdexcept>

namespace tq::demo::world {

const std::vector<CourseInfo>& jraCourses() {
    // Built once on first call; the three lists per course hold distances with a track number
    // each, and the last number is the turf field limit planWeek clips turf fields to.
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

// Linear search by code; a code not in the table, such as a local course's "42", throws
// invalid_argument.
const CourseInfo& courseInfo(const std::string& code) {
    for (const auto& c : jraCourses())
        if (c.code == code) return c;
    throw std::invalid_argument("no racecourse " + code);
}

const std::vector<std::pair<std::string, int>>& localCourses() {
    static const std::vector<std::pair<std::string, int>> c = {{"42", 23}, {"43", 23}, {"44", 24}, {"45", 23},
                                                               {"47", 24}, {"50", 24}, {"54", 24}, {"55", 24}};
    return c;
}

// month must be 1 to 12; row month - 1 gives three codes, July for instance "03", "07", "02".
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

// Level 4 and above all share "999".
std::string conditionOfLevel(int level) {
    switch (level) {
    case 0: return "703";
    case 1: return "005";
    case 2: return "010";
    case 3: return "016";
    default: return "999";
    }
}

// Grade is checked before class, so a graded race pays its grade's prize at any level; a level-4
// special with grade 'E' falls through to the level switch and pays 2200.
int prizeOfRace(const Race& r) {  // first prize in 10,000 yen
    // Hurdle races pay by grades 'F', 'G' and 'H'; any other hurdle grade pays 800 at level 0 and
    // 1500 above.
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
    // Newcomer races pay 750 whatever their level.
    if (r.condition == "701") return 750;
    switch (r.level) {
    case 0: return 560;
    case 1: return 800;
    case 2: return 1100;
    case 3: return 1500;
    default: return 2200;
    }
}

// Five condition slots, each the race's condition or "000" by race kind: "11" fills the first and
// fifth, "12" the second and fifth, "14" or "19" the third to fifth, and any other kind, such as
// "13" or "18", the second to fifth.
void setConditions(Race& r) {
    const std::string c = r.condition;
    const std::string z = "000";
    const std::string& k = r.raceKind;
    if (k == "11") r.conditions = {c, z, z, z, c};
    else if (k == "12") r.conditions = {z, c, z, z, c};
    else if (k == "14" || k == "19") r.conditions = {z, z, c, c, c};
    else r.conditions = {z, c, c, c, c};
}

// Draws from rng only on some paths, so how many numbers it takes depends on age, month and
// surface.
std::string raceKindFor(int age, const Date& d, bool hurdle, Rng& rng) {
    // Hurdlers aged 4 or more run kind "19" half the time from January to May, otherwise "18".
    if (hurdle) return (age >= 4 && d.m <= 5 && rng.chance(0.5)) ? "19" : "18";
    if (age <= 2) return "11";
    // Three-year-olds get "12" to May, a coin flip between "12" and "13" from June to September,
    // "13" after.
    if (age == 3) {
        if (d.m <= 5) return "12";
        if (d.m <= 9) return rng.chance(0.5) ? "12" : "13";
        return "13";
    }
    // Older flat horses get "14" half the time up to May, otherwise "13".
    return (d.m <= 5 && rng.chance(0.5)) ? "14" : "13";
}

} // namespace tq::demo::world
