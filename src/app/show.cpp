#include "app/show.h"

#include "app/show_race.h"

namespace tq {

const std::vector<ShowEntry>& allShows() {
    static const std::vector<ShowEntry> shows = {
        {"race", "K [K ...]",
         "the weekly run, then a click on List1 item K (a position from 1 or a RaceKey): the race view's models",
         showRace},
    };
    return shows;
}

const ShowEntry* findShow(const std::string& name) {
    for (const auto& s : allShows())
        if (s.name == name) return &s;
    return nullptr;
}

void printGrid(std::FILE* out, const GridModel& grid) {
    const std::string text = formatGridModel(grid);
    std::fwrite(text.data(), 1, text.size(), out);
}

} // namespace tq
