#include "app/show.h"

#include "history/past_results_show.h"

namespace tq {

const std::vector<ShowEntry>& allShows() {
    static const std::vector<ShowEntry> shows = {
        {"pastresults", "[KEY]", "過去予想成績: the list of past days; with a DayCourseKey, that day's view", showPastResults},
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
