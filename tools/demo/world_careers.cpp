// Each horse's career up to this week: the dates of its past runs, which of them
// were over hurdles, at a local track or abroad, and which it won.
#include "demo/world_generator.h"

#include <algorithm>

namespace tq::demo::world {

void Generator::planCareer(int h, const Race& week, Rng& r) {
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
            // Young horses race again within eight weeks; a longer break drawn is spread
            // over six to eight (cut to eight, it piled their runs up eight weeks back).
            if (age <= 3 && gap > 8) gap = 6 + gap % 3;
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

} // namespace tq::demo::world
