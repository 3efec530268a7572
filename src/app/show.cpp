/*
 * Holds the table of windows that `show` can print, plus lookups on that table. allShows builds a
 * static vector once, and later calls return the same vector. Each entry pairs a name, an argument
 * summary and a description with a function that prints to `out` and returns a Show status code.
 * Only the race entry sets readsSettings. findShow and showUsageLine both work from this table.
 */
#include "app/show.h"

#include "app/show_race.h"
#include "factors/factor_weights.h"
#include "flash/flash_updates.h"
#include "views/past_runs.h"
#include "history/past_results_show.h"
#include "history/hit_list_show.h"

namespace tq {

const std::vector<ShowEntry>& allShows() {
    static const std::vector<ShowEntry> shows = {
        {"race", "[--flash] K [K ...]",
         "the weekly run (with --flash, then the load of Ⅲ), then a click on List1 item K (a position from 1 or a "
         "RaceKey): the race view's models",
         showRace, true},
        {"flash-menu", "", "速報: the flash menu TQVP2RIALTIME and the flash results window TQVHRRIALTIME, unfetched",
         [](StageContext&, const std::vector<std::string>& args, std::FILE* out) {
             // flash-menu takes no arguments, so any argument refuses before anything is printed,
             // and main then adds the usage line.
             if (!args.empty()) return int(ShowBadArguments);
             printGrid(out, flashMenuModel());
             printGrid(out, flashResultsModel());
             return int(ShowOk);
         }},
        {"pastruns", "TEXT", "Kakoso: all stored runs of the horse whose name cell reads TEXT",
         [](StageContext& ctx, const std::vector<std::string>& args, std::FILE* out) {
             // Exactly one argument, the name text, is accepted. None or two refuse.
             if (args.size() != 1) return int(ShowBadArguments);
             printGrid(out, loadKakoso(ctx.appDir, args.front()));
             return int(ShowOk);
         }},
        {"pastresults", "[KEY]", "過去予想成績: the list of past days; with a DayCourseKey, that day's view",
         [](StageContext& ctx, const std::vector<std::string>& args, std::FILE* out) {
             return showPastResults(ctx.appDir, ctx.host, args, out);
         }},
        {"hitlist", "", "万馬券リスト: the load (it writes ATARILIST.txt), then tekichuFG and Label1",
         [](StageContext& ctx, const std::vector<std::string>& args, std::FILE* out) {
             return showHitList(ctx.appDir, ctx.host, args, out);
         }},
        {"factors", "turf|dirt|hurdle [K]", "a factor-weight viewer: SSTab1, the legend, then every tab (or tab FK)",
         [](StageContext& ctx, const std::vector<std::string>& args, std::FILE* out) {
             return showFactors(ctx.appDir, ctx.host, args, out);
         }},
    };
    return shows;
}

const ShowEntry* findShow(const std::string& name) {
    // This is a linear scan by exact name. The returned pointer stays valid for the whole program
    // because it points into the static table.
    for (const auto& s : allShows())
        if (s.name == name) return &s;
    // An unknown name gives nullptr, which main reports as "no window named" and exits with 2.
    return nullptr;
}

std::string showUsageLine(const ShowEntry& show) {
    std::string line = "usage: torqave-stage --app DIR show " + show.name;
    // No trailing space is added when a window takes no arguments, e.g. "usage: torqave-stage
    // --app DIR show hitlist".
    if (!show.arguments.empty()) line += " " + show.arguments;
    return line;
}

} // namespace tq
