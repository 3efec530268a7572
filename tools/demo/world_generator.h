#pragma once
// The generator behind generateWeek (demo_world.h). One Generator makes the whole
// week from one seed, each part from its own fork of the seed's random numbers, in
// the order of run() (demo_world.cpp). Its parts, one file each:
//   world_courses.cpp  racecourses and classes: distances, prizes, conditions
//   world_people.cpp   jockeys, trainers, owners, breeders, sires and pedigrees
//   world_card.cpp     this week's card: the race slots, their fields and going
//   world_horses.cpp   this week's runners and their dams
//   world_careers.cpp  the past runs planned for each horse
//   world_past.cpp     the past, race day by race day: its races made and run
//   world_race.cpp     running a race, past or this week's: weights, weigh-in, order,
//                      times, corners, laps, odds
//   world_week.cpp     this week's fields, the changes after the cards, the results
#include <array>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "demo/demo_world.h"
#include "demo/names.h"
#include "demo/rng.h"

namespace tq::demo::world {

// ---------------------------------------------------------------------------
// Racecourses and classes (world_courses.cpp).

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

const std::vector<CourseInfo>& jraCourses();
const CourseInfo& courseInfo(const std::string& code);
// Local (NAR) courses where some horses start their careers.
const std::vector<std::pair<std::string, int>>& localCourses();
// The three racecourses of a weekend in each month: east, west, local.
std::array<std::string, 3> activeCourses(int month);

// The class of a race by the wins its runners have: 0 maiden, 1..3 the win classes,
// 4 open, 5 graded.
std::string conditionOfLevel(int level);
int prizeOfRace(const Race& r);  // first prize in 10,000 yen
void setConditions(Race& r);
std::string raceKindFor(int age, const Date& d, bool hurdle, Rng& rng);

// ---------------------------------------------------------------------------
// Meetings (world_meetings.cpp). A racecourse's year is cut into meetings of six
// weekends counted from the year's first weekend, Saturday an odd day of the meeting
// and Sunday the even one after it, so that no two dates of a course in a year share
// a meeting and day (and so a race key). The week's meetings are fixed: in the week's
// year such a course holds the meetings up to the week's one, counted back from it
// week by week, and races on no other day of that year.

struct MeetingDay {
    int kai = 0, nichi = 0;  // kai 0: the course holds no races that day
};

class Meetings {
public:
    // The course holds meeting `kai`, day `nichi` on `saturday` (an odd day).
    void fix(const std::string& course, const Date& saturday, int kai, int nichi);
    MeetingDay of(const std::string& course, const Date& d) const;

private:
    struct Fixed {
        int year, firstWeekend, lastKai;
    };
    std::map<std::string, Fixed> fixed_;
};

// ---------------------------------------------------------------------------

struct Params {
    int coursesPerDay;
    int racesPerCourse;
    int minField, maxField;
    int maxPastRuns;
    int jockeys, trainers, owners, breeders, sires;
    double joinChance;
};

Params paramsFor(DemoSize size);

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
    explicit Generator(const DemoOptions& o);

    DemoWeek run();

private:
    // -- people (world_people.cpp) ---------------------------------------------
    void makePeople();
    Breeding makeBreeding(bool sire, Rng& r);
    Ancestor ancestor(Rng& r);

    // -- this week's card (world_card.cpp) -------------------------------------
    std::vector<Slot> cardOf(int day, int courseIndex);
    void planWeek();
    Distance nearestDistance(const std::vector<Distance>& list, int wanted, Rng& r);
    std::string pickSymbol(Rng& r, bool fillies);
    void finishRace(Race& race, Rng& r, bool named);
    const std::array<char, 3>& goingOf(const Date& d, const std::string& course);

    // -- horses (world_horses.cpp) ---------------------------------------------
    void makeHorses();
    int ageFor(const Race& race, Rng& r);
    int makeHorse(const Race& race, Rng& r);
    int jockeyOfRegion(char region, Rng& r);
    int damFor(const Horse& h, Rng& r);

    // -- careers (world_careers.cpp) -------------------------------------------
    struct PlannedRun {
        Date date;
        bool hurdle = false;
        bool local = false;
        bool overseas = false;
        bool win = false;
    };
    void planCareer(int h, const Race& week, Rng& r);

    // -- the past, race day by race day (world_past.cpp) -----------------------
    struct Entry {
        int horse;
        std::size_t planIndex;
    };
    void simulatePast();
    // The new race's index, or -1 when every racecourse holding races that day has
    // its twelve race numbers taken.
    int createPastRace(const Race& want, const Horse& h, const PlannedRun& pr,
                       std::map<std::string, std::array<bool, 13>>& numbersUsed, Rng& r);
    int joinAnyRace(const std::vector<int>& racesOfDay, const Race& want, char pastKind, bool filly, bool designatedWin) const;
    static int freeNumber(std::array<bool, 13>& used, int lo, int hi, Rng& r);
    void runPastRace(int ri, Rng& r);

    // -- running a race (world_race.cpp) ---------------------------------------
    double abilityAt(const Horse& h, const Date& d) const;
    double fit(const Horse& h, const Race& race) const;
    int weightFor(const Race& race, const Horse& h, const Person& jockey, Rng& r);
    void riderAndWeights(Run& run, const Race& race, Rng& r);
    void weighIn(Run& run, const Race& race, Rng& r);
    static std::vector<double> probabilities(const std::vector<double>& strength, const std::vector<bool>& starts);
    static std::vector<int> ranks(const std::vector<double>& p);
    void resolveRace(Race& race, const std::vector<int>& numbers, const std::vector<double>& strength,
                     const std::vector<int>& runOf, const std::vector<bool>& starts, const std::vector<bool>& finishes,
                     Rng& r);
    static std::string marginCode(int gap, Rng& r);
    std::string phantomId(Rng& r);

    // -- this week's fields (world_week.cpp) -----------------------------------
    void fillWeek();
    int pickScratch();
    void makePhantoms();

    template <class T>
    static void shuffle(std::vector<T>& v, Rng& r) {
        for (int i = static_cast<int>(v.size()) - 1; i > 0; --i) std::swap(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(r.between(0, i))]);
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
    Meetings meetings_;
    std::map<std::string, std::array<char, 3>> going_;
    std::set<std::string> phantomIds_;
    std::map<int, WeekStrengths> strengths_;
    std::vector<std::vector<PlannedRun>> plans_;
    bool overseasDone_ = false;
};

} // namespace tq::demo::world
