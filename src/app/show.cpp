#include "app/show.h"

#include "app/show_race.h"
#include "views/past_runs.h"

namespace tq {

const std::vector<ShowEntry>& allShows() {
    static const std::vector<ShowEntry> shows = {
        {"race", "K [K ...]",
         "the weekly run, then a click on List1 item K (a position from 1 or a RaceKey): the race view's models",
         showRace},
        {"pastruns", "TEXT", "Kakoso: all stored runs of the horse whose name cell reads TEXT (SelectedHorseText)",
         [](StageContext& ctx, const std::vector<std::string>& args, std::FILE* out) {
             if (args.size() != 1) return int(ShowBadArguments);
             printGrid(out, loadKakoso(ctx.appDir, args.front()));
             return int(ShowOk);
         }},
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
