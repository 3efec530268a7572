#pragma once
// The demo week as data: the people, horses, races and runs of this week and of the
// horses' past, made from one seed. The writers turn it into JV-Data records, the
// factor-weights package and the code table; tests compare what they parse back
// with the values here.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "demo/calendar.h"
#include "demo/odds.h"

namespace tq::demo {

// Tiny: a handful of races (tests); Week: the realistic week, 2 days x 3 racecourses
// x 12 races; Large: 3 days (a holiday Monday) x 4 racecourses x 12 races with
// fuller fields and ten years of past runs for the older horses; Double: the large
// week twice over, 3 days x 8 racecourses x 12 races, so twice the races, runners,
// horses and past runs, and twice the jockeys, trainers, owners, breeders and sires.
enum class DemoSize { Tiny, Week, Large, Double };

// The size's name on the command lines ("tiny", "week", "large", "double"), and the
// size of a name (false for another name).
const char* demoSizeName(DemoSize size);
bool demoSizeNamed(std::string_view name, DemoSize* size);

struct DemoOptions {
    DemoSize size = DemoSize::Week;
    std::uint64_t seed = 1;
    bool results = false;  // lay the week out after its races were run
};

enum class Surface { Turf, Dirt, Hurdle };

struct Person {  // a jockey or a trainer
    std::string code;       // 5 digits
    std::string name;       // family and given name (UTF-8), full-width space between
    std::string kana;       // half-width kana
    std::string english;
    std::string shortName;  // four characters
    Date birth;
    bool birthKnown = true;
    char sex = '1';
    char apprentice = '0';  // jockeys: apprentice code
    char eastWest = '1';    // 1 east (Miho), 2 west (Ritto)
    Date licence;
    int trainer = -1;       // jockeys: attached trainer
    double skill = 0;       // about -1 .. 1
    bool inSnapshot = true; // jockeys: in the package's jockey snapshot
    bool ridesThisWeek = false;
};

struct Owner {
    std::string code;  // 6 digits
    std::string name;
};

struct Breeder {
    std::string code;  // 8 digits
    std::string name;
};

struct Ancestor {
    std::string id, name;
};

struct Breeding {  // a sire or a dam
    std::string id;  // breeding number, 10 digits
    std::string name, kana, english;
    int birthYear = 2005;
    std::string birthplace;
    bool sire = false;
    std::array<Ancestor, 2> parents;   // sire, dam
    std::array<Ancestor, 4> grand;     // sire's sire, sire's dam, dam's sire, dam's dam
    double quality = 0;                // about -1 .. 1
    std::vector<int> foals;            // horses of the week, in order of birth
    int foalPositionOfFirst = 1;       // dams: the place of the first listed horse among her foals
};

struct Horse {
    std::string id;  // 10 digits
    std::string name, kana, english;
    Date birth;
    char sex = '1';  // 1 colt/horse, 2 filly/mare, 3 gelding
    std::string coat = "01";
    std::string symbol = "00";
    int sire = -1, dam = -1;
    int trainer = -1, owner = -1, breeder = -1, mainJockey = -1;
    std::string birthplace;
    std::string colours;
    char eastWest = '1';
    double ability = 0;   // class units: 0 maiden ... 5 graded
    double turfLean = 0;  // > 0 prefers turf
    int distance = 1600;  // preferred distance
    bool hurdler = false;
    int bodyWeight = 470;
    std::vector<int> runs;  // chronological; this week's run is the last
};

struct Run {
    int horse = -1, race = -1;
    int horseNumber = 0, bracket = 0;
    int jockey = -1;
    int jockeyBefore = -1;     // a jockey changed after the card: the one named first
    int weightCarried = 0;     // tenths of a kilogram
    int weightBefore = 0;      // a weight changed after the card: the one named first
    char apprentice = '0';
    int bodyWeight = 0;        // kg, 0 = not weighed
    int bodyChange = 0;
    bool firstRun = false;
    bool designatedWin = false;
    // Results.
    char abnormality = '0';    // 0 none, 1 scratched, 4 did not finish
    int order = 0;             // order past the post, 0 none
    int time = 0;              // tenths of a second
    std::string margin = "   ";
    std::array<int, 4> corners{};
    int odds = 0;              // win odds in tenths; -1 = no odds ("----")
    int popularity = 0;
    int prize = 0;             // 100 yen
    int last3f = 0, last4f = 0;
    int timeDiff = 0;          // tenths to the winner (the winner: to the second, negative)
    bool scratchedThisWeek = false;
};

struct Race {
    Date date;
    std::string course;  // "05"
    int kai = 1, nichi = 1, number = 1;
    char weekday = '1';
    char pastKind = '7';  // data kind of a past race: 7, A (local), B (overseas)
    Surface surface = Surface::Turf;
    int track = 11;
    int distance = 1600;
    std::string courseClass = "  ";
    char grade = ' ';
    std::string raceKind = "13";
    std::string symbol = "000";
    char weightRule = '4';
    std::array<std::string, 5> conditions{"000", "000", "000", "000", "000"};
    std::string condition = "703";  // the class: youngest-age condition
    int level = 0;
    std::string name;  // empty for a general race
    int startTime = 1000;
    int fieldSize = 0;  // registered runners
    char weather = '1', turfGoing = '1', dirtGoing = '1';
    std::array<int, 7> prize{};
    bool fillyOnly = false;
    std::vector<int> runs;  // the demo's runners (past races: only this week's horses)
    // Results.
    int starters = 0, finishers = 0;
    std::vector<int> laps;
    int first3f = 0, first4f = 0, last3f = 0, last4f = 0, hurdleMile = 0;
    std::array<std::string, 4> cornerOrder;
    std::string winnerId, winnerName, secondId, secondName;
    int winnerTime = 0, secondTime = 0;
    // This week.
    bool thisWeek = false;
    int day = 0;  // 0 Saturday, 1 Sunday
    bool cancelled = false;
    bool hasDesignatedWinner = false;
    std::vector<double> cardProbability, finalProbability;  // by horse number
    OddsBook cardOdds, finalOdds;
    std::vector<int> finishOrder;  // horse numbers, winner first
};

struct DemoWeek {
    DemoOptions options;
    std::vector<Date> days;  // Saturday, Sunday (and the holiday Monday of the large week)
    Date createdEntries, createdCards, createdCancel, createdResults;
    std::vector<Person> jockeys, trainers;
    std::vector<Owner> owners;
    std::vector<Breeder> breeders;
    std::vector<Breeding> sires, dams;
    std::vector<Horse> horses;
    std::vector<Race> races;        // past races, then this week's
    std::vector<Run> runs;
    std::vector<int> weekRaces;     // this week's races in card order (day, course, number)
    int cancelledRace = -1;
    int scratchedRun = -1;
    std::vector<std::string> phantomHorseIds;  // horses of the package masters outside the week
};

// Makes the demo week. The same options give the same week.
DemoWeek generateWeek(const DemoOptions& options);

// Racecourse names (UTF-8) of JRA codes "01".."10" and a few others.
std::string racecourseName(const std::string& code);

} // namespace tq::demo
