#pragma once
// Kakoso: the past-runs window of one horse. It exists at most once and is modeless;
// its load shows the horse that SelectedHorseText named when it was made, and closing it
// discards it, so the next click loads it anew.
#include <QString>
#include <QWidget>

#include "common/files.h"

class QPushButton;
class QTableView;

namespace tq {

class Kakoso : public QWidget {
    Q_OBJECT
public:
    // Makes the window and runs its load with the current SelectedHorseText.
    explicit Kakoso(fs::path appDir, QWidget* parent = nullptr);

    static QString caption();

    // Controls, by their object names.
    QPushButton* Command1;
    QTableView* EXFG1;

public slots:
    // Closes the window (and discards it).
    void Command1_Click();

private:
    void Form_Load();

    fs::path appDir_;
};

// Shows the past-runs window: makes it (its load reads SelectedHorseText) when it is not
// open, otherwise only brings it forward, still on the horse it was loaded with.
Kakoso* showKakoso(const fs::path& appDir, QWidget* parent);

// A click on a cell of a runner grid of the race view: SelectedHorseText takes the
// cell's text, then the past-runs window is shown.
void openPastRunsOfCell(const QString& cellText, const fs::path& appDir, QWidget* parent);

} // namespace tq
