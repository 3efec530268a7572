// This week's card: the race slots of each day and racecourse, the fields that
// follow from a race's class, course and date, and each day's weather and going.
#include "demo/world_generator.h"

#include <algorithm>
#include <cmath>

namespace tq::demo::world {

std::vector<Slot> Generator::cardOf(int day, int courseIndex) {
    // A Tiny week has three slots per course and day, the same for every course: day 0 gets the
    // first card and every other day the second.
    if (w_.options.size == DemoSize::Tiny) {
        if (day == 0)
            return {{0, true, false, Surface::Dirt, ' ', false},
                    {0, false, false, Surface::Hurdle, ' ', false},
                    {2, false, false, Surface::Turf, 'E', true}};
        return {{0, true, true, Surface::Turf, ' ', false},
                {1, false, false, Surface::Dirt, ' ', false},
                {5, false, false, Surface::Turf, 'C', true}};
    }
    // The full card is twelve slots, 1R to 12R in order; the replacements below change single
    // slots by index, so index 2 is 3R and index 10 is the 11R main race.
    std::vector<Slot> s = {
        {0, true, false, Surface::Dirt, ' ', false},  {0, true, false, Surface::Turf, ' ', false},
        {1, false, false, Surface::Dirt, ' ', false}, {0, true, false, Surface::Turf, ' ', false},
        {0, true, true, Surface::Turf, ' ', false},   {1, false, false, Surface::Dirt, ' ', false},
        {1, false, false, Surface::Turf, ' ', false}, {2, false, false, Surface::Dirt, ' ', false},
        {1, true, false, Surface::Turf, 'E', true},   {2, false, false, Surface::Turf, 'E', true},
        {4, false, false, Surface::Turf, 'L', true},  {2, false, false, Surface::Dirt, ' ', false}};
    if (courseIndex == 2) s[2] = {0, false, false, Surface::Hurdle, ' ', false};  // the local course's hurdle race
    // On Saturday the second course's 4R becomes a level-4 hurdle slot.
    if (courseIndex == 1 && day == 0) s[3] = {4, false, false, Surface::Hurdle, ' ', false};
    // Main races: a grade-2 and a grade-3 race, a listed dirt race, open specials.
    static const char mains[3][4] = {{'B', 'L', 'E', 'E'}, {'L', 'C', '3', 'E'}, {'C', 'E', '3', 'L'}};
    // Rows are days and columns course indexes, so day must be 0 to 2 and courseIndex 0 to 3; day
    // 1, course 0 gives 'L', which the last branch turns into a level-4 listed race on dirt.
    char m = mains[day][courseIndex];
    // 'E' and '3' become open turf specials of level 4 and 3 with grade 'E'; any other letter is
    // kept as the grade, with level 4 for 'L' and 5 for 'B' or 'C'.
    if (m == 'E') s[10] = {4, false, false, Surface::Turf, 'E', true};
    else if (m == '3') s[10] = {3, false, false, Surface::Turf, 'E', true};
    else s[10] = {m == 'L' ? 4 : 5, false, false, (day == 1 && courseIndex == 0) ? Surface::Dirt : Surface::Turf, m, true};
    // At the third course on Sunday 12R also becomes a named level-3 dirt special.
    if (courseIndex == 2 && day == 1) s[11] = {3, false, false, Surface::Dirt, 'E', true};
    return s;
}

void Generator::planWeek() {
    // A fork of its own keeps the card's draws apart from every other part's, so changing how the
    // card draws leaves the rest of the week alone.
    Rng r = rng_.fork("card");
    // East, west, the local course, a fourth; the double week adds four more, whose
    // meetings follow the plain calendar of the year (eighth meeting) so that they
    // race all year.
    static const std::vector<std::string> all = {"05", "08", "03", "04", "06", "09", "07", "10"};
    // Takes the first coursesPerDay codes, so that count must not exceed the eight listed.
    const std::vector<std::string> courses(all.begin(), all.begin() + p_.coursesPerDay);
    static const std::map<std::string, std::pair<int, int>> weekMeeting = {
        {"05", {4, 7}}, {"08", {4, 7}}, {"03", {3, 1}}, {"04", {3, 1}}};
    // Pins the meeting numbers of the first four codes on the week's Saturday; the other codes
    // take whatever meetings_ works out for them.
    for (const auto& [code, meeting] : weekMeeting) meetings_.fix(code, w_.days[0], meeting.first, meeting.second);
    for (int day = 0; day < static_cast<int>(w_.days.size()); ++day) {
        for (int ci = 0; ci < static_cast<int>(courses.size()); ++ci) {
            const std::string& code = courses[static_cast<std::size_t>(ci)];
            // ci % 4 lets the second four courses of a double week reuse the first four cards:
            // "09", at ci 5, runs the card of course index 1.
            std::vector<Slot> slots = cardOf(day, ci % 4);
            for (int n = 1; n <= static_cast<int>(slots.size()); ++n) {
                const Slot& s = slots[static_cast<std::size_t>(n - 1)];
                Race race;
                race.thisWeek = true;
                race.day = day;
                race.date = w_.days[static_cast<std::size_t>(day)];
                race.course = code;
                const MeetingDay meeting = meetings_.of(code, race.date);
                race.kai = meeting.kai;
                race.nichi = meeting.nichi;
                race.number = n;
                race.weekday = day == 0 ? '1' : day == 1 ? '2' : '3';  // Saturday, Sunday, holiday
                race.surface = s.surface;
                race.level = s.level;
                race.grade = s.grade;
                race.condition = s.newcomer ? "701" : conditionOfLevel(s.level);
                if (s.twoYearOld && s.level == 1 && s.grade == 'E') race.condition = "005";
                // raceKind and condition have to be set before finishRace, whose setConditions
                // builds the per-kind conditions from them.
                race.raceKind = s.surface == Surface::Hurdle ? "18" : s.twoYearOld ? "11" : "13";
                const CourseInfo& c = courseInfo(code);
                const auto& list = s.surface == Surface::Turf ? c.turf : s.surface == Surface::Dirt ? c.dirt : c.hurdle;
                int wanted = s.surface == Surface::Hurdle ? 3000 : s.twoYearOld ? (s.surface == Surface::Dirt ? 1300 : 1700)
                             : s.level >= 4 ? 1900 : 1700;
                // The jitter widens the target: a level-4 turf race aims at 1900, so the target
                // falls between 1500 and 2400 before the distances are weighted.
                Distance d = nearestDistance(list, wanted + r.between(-400, 500), r);
                race.distance = d.metres;
                race.track = d.track;
                // Hurdle fields draw between the smaller of 8 and minField and the smaller of 14
                // and maxField; turf fields are then clipped to the course's turf limit, 16 at
                // "06".
                race.fieldSize = s.surface == Surface::Hurdle ? r.between(std::min(8, p_.minField), std::min(14, p_.maxField))
                                                              : r.between(p_.minField, p_.maxField);
                if (s.surface == Surface::Turf) race.fieldSize = std::min(race.fieldSize, c.turfFieldMax);
                finishRace(race, r, s.named);
                race.symbol = s.twoYearOld ? (r.chance(0.5) ? "A00" : "000") : pickSymbol(r, false);
                // Two-year-olds get '3', level 4 and above '2' or '1' on a coin flip, others '4';
                // grade 'B' and 'C' races are then forced to '2'.
                race.weightRule = s.twoYearOld ? '3' : race.level >= 4 ? (r.chance(0.5) ? '2' : '1') : '4';
                if (race.grade == 'B' || race.grade == 'C') race.weightRule = '2';
                // The index is taken before the push, so it is the new race's position in races.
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
        // Races are stored day by day, course by course, twelve per card, so index 2 * 12 + 6 is
        // day 0, third course, 7R; this needs the twelve-slot card and at least three courses.
        w_.cancelledRace = w_.weekRaces[static_cast<std::size_t>(2 * 12 + 6)];  // Saturday, local course, 7R
    }
    w_.races[static_cast<std::size_t>(w_.cancelledRace)].cancelled = true;
}

Distance Generator::nearestDistance(const std::vector<Distance>& list, int wanted, Rng& r) {
    std::vector<double> weights;
    // Each weight falls by a factor e every 250 metres from the target, plus 0.02 so no distance
    // is ruled out: aiming at 1800 with 1200 and 1800 listed gives about 0.11 and 1.02, so 1800 is
    // picked about nine times in ten.
    for (const auto& d : list) weights.push_back(std::exp(-std::abs(d.metres - wanted) / 250.0) + 0.02);
    return list[r.weighted(weights)];
}

std::string Generator::pickSymbol(Rng& r, bool fillies) {
    if (fillies) {
        static const std::vector<std::string> f = {"020", "A20", "N20", "021", "A24", "N24"};
        // Filly races draw uniformly among six symbols.
        return r.pick(f);
    }
    static const std::vector<std::string> s = {"000", "001", "A00", "A01", "A03", "A04", "004", "B00",
                                               "C00", "N00", "N01", "N04", "A30", "030", "M00", "D00"};
    // The weights add up to 100, so each is a percentage: "A00" is drawn a quarter of the time.
    static const std::vector<double> weights = {10, 8, 25, 15, 4, 6, 4, 2, 2, 10, 4, 3, 2, 2, 1, 2};
    return s[r.weighted(weights)];
}

// Fields that follow from a race's class, course and date.
void Generator::finishRace(Race& race, Rng& r, bool named) {
    // Linear scan; c stays null for a code not in the table, which then only affects courseClass.
    const CourseInfo* c = nullptr;
    for (const auto& ci : jraCourses())
        if (ci.code == race.course) c = &ci;
    setConditions(race);
    // Turf races get a letter from the meeting day, one step per four days and capped at 'D':
    // nichi 1 to 4 give "A ", 5 to 8 "B ", 13 onwards "D "; other surfaces, or an unknown course,
    // get two blanks.
    race.courseClass = race.surface == Surface::Turf && c ? std::string(1, static_cast<char>('A' + std::min(3, (race.nichi - 1) / 4))) + " " : "  ";
    if (named) race.name = names_.raceTitle(race.level >= 4);
    // A level-2 race has a first prize of 1100 ten-thousands, stored as 110000 hundreds, and its
    // second prize is 40 percent of that, 44000.
    int first = prizeOfRace(race) * 100;  // 100 yen
    static const int share[5] = {100, 40, 25, 15, 10};
    for (int i = 0; i < 5; ++i) race.prize[static_cast<std::size_t>(i)] = first * share[i] / 100;
    // Post-time offset in minutes: 0 for "05" and "06", 5 for "08" and "09", 10 for any other
    // course.
    int offset = race.course == "05" || race.course == "06" ? 0 : race.course == "08" || race.course == "09" ? 5 : 10;
    // Races go off every 30 minutes from 9:50 plus the offset, with 11R and 12R ten minutes later
    // still: 11R at "08" is 590 + 300 + 5 + 10 = 905 minutes, written 1505 by the next line.
    int minutes = 9 * 60 + 50 + 30 * (race.number - 1) + offset + (race.number >= 11 ? 10 : 0);
    race.startTime = (minutes / 60) * 100 + minutes % 60;
    // Going is cached per date and course, so every race of a day at a course shares weather and
    // going.
    const auto& going = goingOf(race.date, race.course);
    race.weather = going[0];
    race.turfGoing = going[1];
    race.dirtGoing = going[2];
    (void)r;
}

// Weather, turf going and dirt going of a day at a course, the same for every race.
const std::array<char, 3>& Generator::goingOf(const Date& d, const std::string& course) {
    // The key is the date's text followed by the course code.
    std::string key = d.text() + course;
    auto it = going_.find(key);
    if (it != going_.end()) return it->second;
    // Forking on the key makes the result depend only on date and course, not on the order in
    // which races ask.
    Rng r = rng_.fork("going" + key);
    std::array<char, 3> g{'1', '1', '1'};
    bool winter = d.m == 12 || d.m <= 2;
    double x = r.uniform();
    // Weather code '1' 55 percent, '2' 30, '3' 8, '4' 5; the last 2 percent are '5' in December to
    // February and '2' otherwise.
    g[0] = x < 0.55 ? '1' : x < 0.85 ? '2' : x < 0.93 ? '3' : x < 0.98 ? '4' : (winter ? '5' : '2');
    // Going follows the weather: '3' gives '2' to '4', '4' or '5' gives '2' or '3', and any other
    // weather '2' with probability 0.12, else '1'.
    auto wet = [&](char weather) {
        if (weather == '3') return static_cast<char>('2' + r.between(0, 2));
        if (weather == '4' || weather == '5') return static_cast<char>('2' + r.between(0, 1));
        return r.chance(0.12) ? '2' : '1';
    };
    // Turf and dirt draw separately from the same weather, turf first; swapping them changes the
    // week a seed gives.
    g[1] = wet(g[0]);
    g[2] = wet(g[0]);
    // Returns a reference to the stored entry, so later calls and this one read the same cached
    // array.
    return going_.emplace(key, g).first->second;
}

} // namespace tq::demo::world
