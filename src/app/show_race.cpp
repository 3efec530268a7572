#include "app/show_race.h"

#include <optional>

#include "app/show.h"
#include "common/keys.h"
#include "predict/prediction_state.h"
#include "week/weekly_run.h"
#include "views/race_view.h"

namespace tq {

namespace {

// The List1 position (from 0) that K names; nothing when no item matches.
std::optional<std::size_t> itemOf(const std::string& k, const std::vector<std::string>& items) {
    if (isRaceKey(k)) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].size() >= 12 && items[i].compare(items[i].size() - 12, 12, k) == 0) return i;
        return std::nullopt;
    }
    const std::size_t position = std::stoul(k);
    if (position < 1 || position > items.size()) return std::nullopt;
    return position - 1;
}

bool isPosition(const std::string& k) {
    return !k.empty() && k.size() <= 6 && k.find_first_not_of("0123456789") == std::string::npos && std::stoul(k) > 0;
}

} // namespace

int showRace(StageContext& ctx, const std::vector<std::string>& arguments, std::FILE* out) {
    std::vector<std::string> args = arguments;
    const bool flash = !args.empty() && args.front() == "--flash";
    if (flash) args.erase(args.begin());
    if (args.empty()) {
        std::fprintf(stderr, "show race: name at least one List1 item (a position from 1 or a 12-digit RaceKey)\n");
        return ShowBadArguments;
    }
    for (const std::string& k : args)
        if (!isRaceKey(k) && !isPosition(k)) {
            std::fprintf(stderr, "show race: %s is neither a List1 position nor a 12-digit RaceKey\n", k.c_str());
            return ShowBadArguments;
        }

    // Under the folder's lock: ⑥ and Ⅲ write the week's files.
    std::optional<FolderLock> lock =
        takeFolderLockOrSay(ctx.appDir, flash ? steps::kRaceView + steps::kFlashResults : steps::kRaceView, ctx.host);
    if (!lock) return ShowFailed;
    // Every K must name an item of the list the run will make, before the run writes. A
    // week with no race to list is left to the run, which refuses writing nothing and
    // names the stage to run first.
    const std::vector<std::string> listed = WeeklyRaceListItems(ctx.appDir, ctx.host);
    bool missing = false;
    for (const std::string& k : args)
        if (!listed.empty() && !itemOf(k, listed)) {
            std::fprintf(stderr, "show race: List1 has no item %s (it has %zu)\n", k.c_str(), listed.size());
            missing = true;
        }
    if (missing) return ShowNoSuchItem;

    PredictionFormState state;
    std::vector<std::string> items;
    // What the run or the load could not do (their texts said what) fails the show, after
    // every click that can be shown is.
    bool ran = runPredictStage(ctx, state, items);
    // Each step's mark is judged by that step alone: ⑥'s by what ⑥ changed (a run that
    // failed on the week's data alone leaves none), Ⅲ's by what Ⅲ changed.
    bool ended = finishStepOrSay(*lock, steps::kRaceView, ran || ctx.failedOnDataAlone, ctx.host);
    if (flash) {
        // As a user does between ⑥ and a click: Ⅲ of the flash menu, which patches ⑥'s race
        // files, and is refused as a stage would be when ⑥ stopped halfway.
        bool flashed = false;
        if (lock->leftStanding(steps::kRaceView)) ctx.host.message(markText(Mark::Predict));
        else flashed = runFlashResultsStage(ctx);
        ended = finishStepOrSay(*lock, steps::kFlashResults, flashed, ctx.host) && ended;
        ran = ran && flashed;
    }
    int result = ran && ended ? ShowOk : ShowFailed;
    RaceViewModels models;
    for (const std::string& k : args) {
        const auto position = itemOf(k, items);
        if (!position) {
            std::fprintf(stderr, "show race: List1 has no item %s\n", k.c_str());
            result = ShowNoSuchItem;
            continue;
        }
        const RaceClickCalls calls = List1_Click(state, ctx.appDir, items[*position], *position, models);
        std::fprintf(out, "## List1 %s\n", k.c_str());
        for (const GridModel* grid : models.inPrintOrder()) printGrid(out, *grid);
        if (!calls.failure.empty()) {
            ctx.host.warning(calls.failure);
            result = ShowFailed;
        }
    }
    // The clicks leave no mark: each rewrites RACETHISWEEKN.dat whole.
    if (!finishOrSay(*lock, true, ctx.host)) result = ShowFailed;
    return result;
}

} // namespace tq
