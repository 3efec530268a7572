#pragma once
// The engine stages of the week, by name: what torqave-stage, the benchmark and the
// end-to-end test run, through the same code as the windows.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/interrupted_work.h"
#include "common/program_launcher.h"
#include "common/settings.h"
#include "common/stage_host.h"
#include "common/work_pool.h"
#include "jvlink/download_progress.h"
#include "jvlink/jvlink.h"
#include "jvlink/odds_set.h"

namespace tq {

struct PredictionFormState;

struct StageContext {
    fs::path appDir;
    // settings.ini as read when the stage started.
    Settings settings;
    StageHost& host;
    // The threads the stage's per-horse and per-file work runs on, from the Threads setting.
    unsigned threads = threadsOfSetting(settings.threads);
    // Makes the JV-Link that the stage's window would own. When empty, the stand-in
    // that serves the store folder of `settings` is made.
    std::function<std::unique_ptr<JvLink>()> makeJvLink = {};
    // How a download waits for JV-Link to fetch its files; null: poll every 10 ms.
    DownloadProgress* downloadProgress = nullptr;
    // Starts the factor-weights archive; null: nothing is started (and a message says so).
    ProgramLauncher* launcher = nullptr;
    // Today, for the start-up's age test of the factor-weights package.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    // Set by a stage that failed only on the week's data (⑥ with WriterError steps alone):
    // its files are what a run to its end leaves, and every run on them fails alike, so
    // the folder's lock takes its mark away as after a success. It decides the mark and
    // nothing else: the stage has failed all the same, and says so (exit code 1).
    bool failedOnDataAlone = false;

    std::unique_ptr<JvLink> jvLink() const;
    DownloadProgress& progress() const;
    ProgramLauncher& programLauncher() const;
};

struct StageEntry {
    std::string name;
    std::string description;
    // What it is to the folder's lock: the mark it leaves, the marks that stop it.
    Step step;
    // Runs the stage; true when it ran to its end.
    std::function<bool(StageContext&)> run;
};

// "オッズ処理" (this week's odds, texts in Text2) and "Ⅳ　速報処理(一括）" (flash odds,
// texts in Text3) of the main window.
struct OddsSetButton {
    int sourceFlag;
    const char* control;
    const char* startText;
    const char* endText;
};
extern const OddsSetButton kOddsSetButton;
extern const OddsSetButton kFlashOddsSetButton;

// Shows the button's start text and runs `oddsSet` on the button's odds files (its
// source: 0 this week's, 1 the flash odds), which gives the odds set's result, or nothing
// when it did not run as its window was open already; then shows the end text with the
// report, or in its place the refusal or the failure. An odds set that was stopped (its
// load refused the folder's lock) shows nothing more: the start text is what its caller
// puts back. True unless the odds set was stopped, refused or reported a failure.
[[nodiscard]]
bool runOddsSetButton(StageHost& host, const OddsSetButton& button,
                      const std::function<std::optional<OddsSetResult>(int source)>& oddsSet);

// The stage "predict" over `state` (new, empty): the weekly run with its texts on the
// context's host; `listItems` gets List1's items (UTF-8). True when every step went well.
[[nodiscard]] bool runPredictStage(StageContext& ctx, PredictionFormState& state, std::vector<std::string>& listItems);

// The stage "flash-results": button Ⅲ of the flash menu with the flash results window's
// load, its texts on the context's host. True unless the load reported a failure.
[[nodiscard]] bool runFlashResultsStage(StageContext& ctx);

// Every stage, in the order of the week.
const std::vector<StageEntry>& allStages();
const StageEntry* findStage(const std::string& name);

} // namespace tq
