#pragma once
// YOSOKEKKATHISWEEKNVQXK: the prediction-and-results window. Its load runs the whole
// weekly run over its own state and fills List1 with the week's races; it is shown
// only once the run has ended. A new window is made for every run.
#include <QWidget>

#include "app/stage_runner_qt.h"
#include "common/files.h"
#include "common/stage_host.h"
#include "predict/prediction_state.h"
#include "predict/weekly_run.h"

class QLineEdit;
class QListWidget;

namespace tq {

class PredictionWindow : public QWidget {
    Q_OBJECT
public:
    explicit PredictionWindow(fs::path appDir, QWidget* parent = nullptr);

    static QString caption();

    // The load: runs the week through the stage runner, writing its progress into the
    // main window's status lines through `mainStatus`, and fills List1. Returns what
    // the run counted.
    WeeklyRunCounters Form_Load(StageHost& mainStatus);

    const PredictionFormState& state() const { return state_; }
    // Not empty when the load refused to run the week (run out of order): the text
    // shown in place of the end text.
    const std::string& refusal() const { return refusal_; }
    // How the load's run went: Refused when another stage ran, Cancelled when stopped.
    StageRunner::Outcome outcome() const { return outcome_; }

    // Controls, by their designer names.
    QListWidget* List1;
    QLineEdit* Text1;  // the heading of the selected race

private:
    fs::path appDir_;
    PredictionFormState state_;
    std::string refusal_;
    StageRunner::Outcome outcome_ = StageRunner::Outcome::Refused;
};

// The main window's "⑥　***　予想・結果　***": writes the start text into Text5,
// makes a new prediction window, whose load runs the week, shows it, and writes the
// end text with the run's counts into Text5. Returns the new window (deleted when it
// is closed), or nullptr when a run is going already (the click does nothing), when
// the run refused to start (its text in Text5) or was stopped: no window is shown.
PredictionWindow* Command8_Click(const fs::path& appDir, StageHost& mainStatus, QWidget* parent);

// True while a prediction run started by Command8_Click is going.
bool predictionRunGoing();

} // namespace tq
