/*
 * Builds the prediction-and-results window, whose load runs the weekly run on the window's own
 * state through the stage runner and then lists the run's race items in List1. A guard raises a
 * shared flag for the whole click, so a second click returns at once. The window is deleted
 * unshown when the run did not end Done or gave a refusal text.
 */
#include "predict/prediction_window.h"

#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/stage_runner_qt.h"

namespace tq {

namespace {
// Shared by Command8_Click and predictionRunGoing, and raised only by the guard below.
bool runGoing = false;

// Clears the run flag however the run ends.
struct RunGoing {
    RunGoing() { runGoing = true; }
    ~RunGoing() { runGoing = false; }
    RunGoing(const RunGoing&) = delete;
    RunGoing& operator=(const RunGoing&) = delete;
};
} // namespace

QString PredictionWindow::caption() { return QString::fromUtf8("予想・結果  Ver.2024.8.12A"); }

PredictionWindow::PredictionWindow(fs::path appDir, QWidget* parent)
    : QWidget(parent, Qt::Window), appDir_(std::move(appDir)) {
    setObjectName("YOSOKEKKATHISWEEKNVQXK");
    setWindowTitle(caption());
    auto* layout = new QVBoxLayout(this);
    Text1 = new QLineEdit(this);
    Text1->setObjectName("Text1");
    Text1->setReadOnly(true);
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    layout->addWidget(Text1);
    layout->addWidget(List1, 1);
    resize(900, 640);
}

WeeklyRunCounters PredictionWindow::Form_Load(StageHost& mainStatus) {
    WeeklyRunCounters counters;
    std::vector<std::string> items;
    // The run lives only inside the callback, so its counters, race items and refusal text are
    // moved out before the callback returns.
    outcome_ = StageRunner::of(this).run(appDir_, mainStatus, [&](StageHost& h) {
        WeeklyRun run(appDir_, h, state_);
        RunWeeklyPrediction(run);
        counters = run.counters;
        items = std::move(run.raceListItems);
        refusal_ = std::move(run.refusal);
    });
    List1->clear();
    for (const std::string& item : items) List1->addItem(QString::fromStdString(item));
    // Row -1 leaves no race selected after the list is filled.
    List1->setCurrentRow(-1);
    return counters;
}

PredictionWindow* Command8_Click(const fs::path& appDir, StageHost& mainStatus, QWidget* parent) {
    if (runGoing) return nullptr;
    RunGoing going;
    mainStatus.status("Text5", weeklyRunStartText());
    mainStatus.yield();
    auto* window = new PredictionWindow(appDir, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    const WeeklyRunCounters counters = window->Form_Load(mainStatus);
    if (window->outcome() != StageRunner::Outcome::Done || !window->refusal().empty()) {
        // Run out of order, the text says which stage comes first; not run, a message
        // said why; stopped, nothing more is said. No window is shown.
        if (!window->refusal().empty()) mainStatus.status("Text5", window->refusal());
        // The window was never shown, so it is deleted here rather than by the delete-on-close
        // attribute.
        delete window;
        return nullptr;
    }
    window->show();
    mainStatus.status("Text5", weeklyRunEndText(counters, static_cast<std::size_t>(window->List1->count())));
    return window;
}

bool predictionRunGoing() { return runGoing; }

} // namespace tq
