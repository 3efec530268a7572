#include "app/stages.h"

#include "build/cancellation.h"
#include "build/structure_build.h"
#include "predict/weekly_run.h"

namespace tq {

namespace {
// What stage ⑥ shows: the start text, the run's per-race progress and end status in
// Text5, then the race list (List1), one item a line.
bool runPredictStage(StageContext& ctx) {
    ctx.host.status("Text5", weeklyRunStartText());
    ctx.host.yield();
    PredictionFormState state;
    WeeklyRun run(ctx.appDir, ctx.host, state);
    RunWeeklyPrediction(run);
    for (const std::string& item : run.raceListItems) ctx.host.status("List1", item);
    ctx.host.status("Text5", weeklyRunEndText(run.counters, run.raceListItems.size()));
    return run.counters.failures.empty();
}
} // namespace

const std::vector<StageEntry>& allStages() {
    static const std::vector<StageEntry> stages = {
        {"prepare", "create the working folders and check the factor-weights package",
         [](StageContext&) { return true; }},
        {"structure", "stage ②: sorted race, runner and horse files, horse and dam lists, run histories",
         [](StageContext& c) {
             // No program is started from the console: a missing weights package is only reported.
             return RunStructureBuild(c.appDir, c.host, {}).ok;
         }},
        {"cancel", "stage ② with cancellations: flash race data fetched, cancelled races and runners removed",
         [](StageContext& c) {
             if (!c.jv) {
                 c.host.message("JV-Linkがありません。中止処理を行えません。");
                 return false;
             }
             return ProcessCancellations(c.appDir, c.settings, *c.jv, c.host).ok;
         }},
        {"predict", "the weekly prediction run: race list, runner records, scores, bets and the per-race files",
         runPredictStage},
    };
    return stages;
}

const StageEntry* findStage(const std::string& name) {
    for (const auto& s : allStages())
        if (s.name == name) return &s;
    return nullptr;
}

} // namespace tq
