/*
 * Provides the stage context's defaults, the odds-set button logic, the ⑥ and Ⅲ runners, and the
 * stage table that torqave-stage looks up by name. A StageContext hands out a JvLink from its own
 * factory, or else one built on the store folder from the settings. It falls back to shared static
 * progress and launcher objects. Each StageEntry runs on the context and returns whether the stage
 * succeeded, while main holds the folder lock around it. runPredictStage also fills the form state
 * and list items that show race clicks on, and it sets failedOnDataAlone, which decides whether
 * the lock's mark goes.
 */
#include "app/stages.h"

#include "app/startup.h"
#include "structure/cancellation.h"
#include "structure/day_before_fix.h"
#include "structure/expanded_stage.h"
#include "structure/structure_build.h"
#include "jvlink/odds_download.h"
#include "jvlink/odds_set.h"
#include "jvlink/store_jvlink.h"
#include "jvlink/weekly_download.h"
#include "week/weekly_run.h"
#include "flash/flash_updates.h"

namespace tq {

// The context's factory wins when set. Each call yields a new JvLink, which the caller's `jv`
// keeps alive only for that stage.
std::unique_ptr<JvLink> StageContext::jvLink() const {
    if (makeJvLink) return makeJvLink();
    return makeStoreJvLink(appDir, settings);
}

DownloadProgress& StageContext::progress() const {
    // This function-local static is shared by every context without a downloadProgress of its own,
    // and it is built on first use.
    static PollingDownloadProgress polling;
    return downloadProgress ? *downloadProgress : polling;
}

ProgramLauncher& StageContext::programLauncher() const {
    static NoProgramLauncher none;
    return launcher ? *launcher : none;
}

// sourceFlag 0 or 1 is what runOddsSet receives as its source. The two buttons write different
// controls, Text2 or Text3.
const OddsSetButton kOddsSetButton{0, "Text2", menu_text::kOddsSetStart, menu_text::kOddsSetEnd};
const OddsSetButton kFlashOddsSetButton{1, "Text3", menu_text::kFlashOddsSetStart, menu_text::kFlashOddsSetEnd};

bool runOddsSetButton(StageHost& host, const OddsSetButton& button,
                      const std::function<std::optional<OddsSetResult>(int source)>& oddsSet) {
    // The start text is set first, then yield, so a cancelled run (the worker host throws
    // StageCancelled) stops before any odds are read.
    host.status(button.control, button.startText);
    host.yield();
    const std::optional<OddsSetResult> r = oddsSet(button.sourceFlag);
    // Stopped, refused and unreadable results each end with false and no end text. They are
    // checked in that order.
    if (r && r->stopped) return false;  // not run: a message said why, and no end text stands
    if (r && !r->refusal.empty()) {
        host.status(button.control, r->refusal);  // run before its odds were fetched: no end text
        return false;
    }
    if (r && !r->unreadableSource.empty()) {
        host.status(button.control, oddsSetReportText(*r));  // a failure: no end text
        return false;
    }
    std::string end = button.endText;
    // A week where no race had odds still ends, with that note after a full-width space.
    if (r && r->noRaceHadOdds()) end = end + "　" + kNoRaceHadOddsText;
    host.status(button.control, endTextWithReport(end, r ? oddsSetReportText(*r) : std::string()));
    // An empty result passes every check above and counts as success. Otherwise the result's ok()
    // decides.
    return !r || r->ok();
}

namespace {

// The odds set as the odds-set window's load runs it, on tables of its own.
bool oddsSetStage(StageContext& ctx, const OddsSetButton& button) {
    return runOddsSetButton(ctx.host, button, [&](int source) -> std::optional<OddsSetResult> {
        // Fresh tables are used on each call, so nothing carries over between stages.
        OddsTables tables;
        return runOddsSet(ctx.appDir, tables, source, ctx.threads);
    });
}

bool weeklyOdds(StageContext& ctx, OddsDownload which) {
    auto jv = ctx.jvLink();
    // A fresh DownloadState means the download starts with no state from an earlier run.
    DownloadState state;
    return runWeeklyOddsDownload(ctx.appDir, ctx.settings, ctx.host, *jv, ctx.progress(), state, which).ok();
}

} // namespace

// What stage ⑥ shows: the start text and the run's per-race progress in Text5, the
// race list (List1), one item a line, the end status in Text5, then each failure in
// full ("失敗: <step>: <what>").
bool runPredictStage(StageContext& ctx, PredictionFormState& state, std::vector<std::string>& listItems) {
    ctx.host.status("Text5", weeklyRunStartText());
    ctx.host.yield();
    WeeklyRun run(ctx.appDir, ctx.host, state, ctx.settings, ctx.threads);
    RunWeeklyPrediction(run);
    // On a refusal nothing is listed, listItems is left as it was, and failedOnDataAlone is not
    // touched.
    if (!run.refusal.empty()) {
        ctx.host.status("Text5", run.refusal);
        return false;
    }
    // Each race item becomes its own List1 status, in the run's order.
    for (const std::string& item : run.raceListItems) ctx.host.status("List1", item);
    ctx.host.status("Text5", weeklyRunEndText(run.counters, run.raceListItems.size()));
    // The end text names the first failure; here every one is told in full.
    for (const std::string& failure : run.counters.failures) ctx.host.status("Failures", "失敗: " + failure);
    listItems = run.raceListItems;
    // This is true only when there are failures and all of them are data failures. For example,
    // two data failures give true while the return below is false, so callers still clear the
    // lock's mark.
    ctx.failedOnDataAlone = !run.counters.failures.empty() && run.counters.onlyDataFailures();
    return run.counters.failures.empty();
}

bool runFlashResultsStage(StageContext& ctx) {
    // The JvLink is made inside the callback, so it exists only for the duration of the load.
    return runFlashResultsButton(ctx.appDir, ctx.host, [&]() -> std::optional<FlashResultsLoad> {
        auto jv = ctx.jvLink();
        return LoadFlashResults(ctx.appDir, ctx.settings, *jv, ctx.host);
    });
}

const std::vector<StageEntry>& allStages() {
    // The order here is the order usage() lists the stages. Each step value names the step that
    // FolderLock::take records for that stage.
    static const std::vector<StageEntry> stages = {
        {"prepare", "start-up: create the working folders, check the factor-weights package, delete the flash files", steps::kPrepare,
         [](StageContext& ctx) { return runStartup(ctx.appDir, ctx.host, ctx.now).ok(); }},
        {"download", "① download this week's race data into the five record files", steps::kDownload,
         [](StageContext& ctx) {
             auto jv = ctx.jvLink();
             DownloadState state;
             return runWeeklyRaceDownload(ctx.appDir, ctx.settings, ctx.host, *jv, ctx.progress(),
                                          ctx.programLauncher(), state)
                 .ok();
         }},
        {"structure", "② sorted race, runner and horse files, horse and dam lists, run histories", steps::kStructure,
         [](StageContext& ctx) {
             // No program is started from the console: a missing weights package is only reported.
             return RunStructureBuild(ctx.appDir, ctx.host, ctx.programLauncher(), ctx.threads).ok;
         }},
        {"cancel", "② with cancellations: flash race data fetched, cancelled races and runners removed", steps::kCancel,
         [](StageContext& ctx) {
             auto jv = ctx.jvLink();
             return ProcessCancellations(ctx.appDir, ctx.settings, *jv, ctx.host, ctx.threads).ok;
         }},
        {"day-before", "③ button ④: weather, going, body weights and announced changes fixed before race day", steps::kDayBefore,
         [](StageContext& ctx) { return RunDayBeforeFix(ctx.appDir, ctx.host, ctx.threads); }},
        {"expand", "③ button ⑤: this week's package extracts, the expanded per-horse run records and the factor calculation", steps::kExpand,
         [](StageContext& ctx) {
             // As the main window's "③ 拡大構造体展開": the package is checked first; the
             // console runner reports a missing package and stops the stage.
             return checkWeightsPackageBeforeExpansion(ctx.appDir, ctx.host) &&
                    RunExpandedCalculation(ctx.appDir, ctx.host, ctx.threads);
         }},
        {"predict", "⑥ the weekly prediction run: race list, runner records, scores, bets and the per-race files", steps::kPredict,
         [](StageContext& ctx) {
             PredictionFormState state;
             std::vector<std::string> listItems;
             return runPredictStage(ctx, state, listItems);
         }},
        {"odds", "download this week's quinella, exacta and trio odds (今週のオッズ)", steps::kOdds,
         [](StageContext& ctx) { return weeklyOdds(ctx, OddsDownload::QuinellaExactaTrio); }},
        {"odds-trifecta", "download this week's trifecta odds (今週の3連単)", steps::kOddsTrifecta,
         [](StageContext& ctx) { return weeklyOdds(ctx, OddsDownload::Trifecta); }},
        {"odds-set", "write the per-race odds tables from this week's odds files (オッズ処理)", steps::kOddsSet,
         [](StageContext& ctx) {
             return oddsSetStage(ctx, kOddsSetButton);
         }},
        {"flash-odds", "Ⅱ the flash quinella, exacta, trio and trifecta odds of the newest races (速報オッズ情報)", steps::kFlashOdds,
         [](StageContext& ctx) {
             auto jv = ctx.jvLink();
             return FetchFlashOdds(ctx.appDir, *jv, ctx.settings.sidFlashOdds, ctx.host).ok();
         }},
        {"flash-results", "Ⅲ flash win odds, results and payouts, patched into the race files (速報着順等情報)", steps::kFlashResults,
         runFlashResultsStage},
        {"flash-odds-set", "write the per-race odds tables from the flash odds files (速報処理)", steps::kFlashOddsSet,
         [](StageContext& ctx) {
             return oddsSetStage(ctx, kFlashOddsSetButton);
         }},
    };
    return stages;
}

// An unknown name gives nullptr, which main reports as "no stage named" and exits with 2.
const StageEntry* findStage(const std::string& name) {
    for (const auto& s : allStages())
        if (s.name == name) return &s;
    return nullptr;
}

} // namespace tq
