#pragma once
// YOSOKEKKATHISWEEKNVQXK: the prediction-and-results window. Its load runs the whole
// weekly run over its own state and fills List1 with the week's races; it is shown
// only once the run has ended. A new window is made for every run. A click on a List1
// item shows that race (the race view): the heading in Text1 and, on the seven tabs of
// SSTab1, the runner grids, the bet lists, the payouts and the odds chart. A click on
// the race already shown reads its files again; a keyboard move to another race shows it.
#include <QWidget>

#include "common/files.h"
#include "common/stage_host.h"
#include "predict/prediction_state.h"
#include "ui/dialogs_qt.h"
#include "ui/stage_runner_qt.h"
#include "views/race_view.h"
#include "week/weekly_run.h"

class QChartView;
class QLabel;
class QListWidget;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tq {

class PredictionWindow : public QWidget {
    Q_OBJECT
public:
    // What a click could not do is a warning on `dialogs`.
    PredictionWindow(fs::path appDir, Dialogs dialogs, QWidget* parent = nullptr);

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
    // What the race view shows, as it left it.
    const RaceViewModels& raceView() const { return models_; }

    // Controls, by their object names.
    QListWidget* List1;
    QPlainTextEdit* Text1;  // the heading of the selected race
    QTabWidget* SSTab1;
    QTableView* RACEDETAILGrid1;
    QTableView* RACEDETAILGrid2;
    QTableView* UMARENGrid1;
    QTableView* UMATANGrid2;
    QTableView* SANRENGrid3;
    QTableView* SANTANGrid4;
    QTableView* HAITOGrid1;
    QChartView* YNjunMSChart;
    QLabel* Label1[2];
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* Command1;  // "買い目": no action

public slots:
    // Shows the race of the selected List1 item; nothing without a selection. A click
    // dropped during a stage or refused the folder's lock puts List1's selection back on
    // the race shown (none before the first shows).
    void List1_Click();
    // A click on a cell of a runner grid: the cell's text names the horse whose past
    // runs are shown.
    void RACEDETAILGrid1_Click(const QModelIndex& index);
    void RACEDETAILGrid2_Click(const QModelIndex& index);

private:
    void applyModels();
    void selectShownRace();

    fs::path appDir_;
    Dialogs dialogs_;
    PredictionFormState state_;
    std::vector<std::string> items_;  // List1's items, UTF-8
    RaceViewModels models_;
    int shownRow_ = -1;  // the List1 row of the race shown; -1 before any
    std::string refusal_;
    StageRunner::Outcome outcome_ = StageRunner::Outcome::Refused;
};

// The main window's "⑥　***　予想・結果　***": writes the start text into Text5,
// makes a new prediction window, whose load runs the week, shows it, and writes the
// end text with the run's counts into Text5. Returns the new window (deleted when it
// is closed), or nullptr when a run is going already (the click does nothing), when
// the run refused to start (its text in Text5) or was stopped: no window is shown.
PredictionWindow* Command8_Click(const fs::path& appDir, StageHost& mainStatus, const Dialogs& dialogs,
                                 QWidget* parent);

// True while a prediction run started by Command8_Click is going.
bool predictionRunGoing();

} // namespace tq
