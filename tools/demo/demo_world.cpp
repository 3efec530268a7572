/*
 * Builds a demo week from its options and names the sizes both ways. The Generator picks a
 * parameter set for the size, seeds its random source from the seed, fixes the week's days and
 * record dates, then runs its generation steps in one fixed order.
 */
#include "demo/demo_world.h"

#include <utility>

#include "demo/world_generator.h"

namespace tq::demo {

namespace world {

// Tiny, Large and Double each have their own set; Week, and any other value, take the last one.
Params paramsFor(DemoSize size) {
    if (size == DemoSize::Tiny) return {1, 3, 8, 10, 8, 24, 16, 20, 12, 10, 0.5};
    if (size == DemoSize::Large) return {4, 12, 14, 18, 90, 160, 130, 240, 120, 70, 1.0};
    if (size == DemoSize::Double) return {8, 12, 14, 18, 90, 320, 260, 480, 240, 140, 1.0};
    return {3, 12, 10, 18, 32, 110, 90, 160, 80, 50, 0.8};
}

// The seed goes through a fixed multiply and add, so the same seed always gives the same week;
// names_ draws from its own fork of rng_.
Generator::Generator(const DemoOptions& o)
    : p_(paramsFor(o.size)), rng_(o.seed * 0x2545F4914F6CDD1Dull + 0x1234567ull), names_(rng_.fork("names")) {
    w_.options = o;
}

DemoWeek Generator::run() {
    w_.days = {Date{2025, 11, 1}, Date{2025, 11, 2}};
    w_.createdEntries = Date{2025, 10, 30};
    w_.createdCards = Date{2025, 10, 31};
    w_.createdCancel = Date{2025, 11, 1};
    w_.createdResults = Date{2025, 11, 3};
    // The large sizes race on a third day, so their results are stamped one day later.
    if (w_.options.size == DemoSize::Large || w_.options.size == DemoSize::Double) {  // the holiday Monday races too
        w_.days.push_back(Date{2025, 11, 3});
        w_.createdResults = Date{2025, 11, 4};
    }
    makePeople();
    planWeek();
    makeHorses();
    simulatePast();
    fillWeek();
    makePhantoms();
    // w_ is moved out, which is why generateWeek builds a new Generator for each week.
    return std::move(w_);
}

} // namespace world

DemoWeek generateWeek(const DemoOptions& options) { return world::Generator(options).run(); }

namespace {
constexpr std::pair<DemoSize, const char*> kSizeNames[] = {
    {DemoSize::Tiny, "tiny"}, {DemoSize::Week, "week"}, {DemoSize::Large, "large"}, {DemoSize::Double, "double"}};
}

const char* demoSizeName(DemoSize size) {
    for (const auto& [s, name] : kSizeNames)
        if (s == size) return name;
    // A size missing from the table prints as "week".
    return "week";
}

// Matches the exact, case-sensitive name; on false the size is left as it was.
bool demoSizeNamed(std::string_view name, DemoSize* size) {
    for (const auto& [s, n] : kSizeNames)
        if (name == n) {
            *size = s;
            return true;
        }
    return false;
}

std::string racecourseName(const std::string& code) {
    for (const auto& c : world::jraCourses())
        if (c.code == code) return c.name;
    // An unknown code is returned as its own name.
    return code;
}

} // namespace tq::demo
