#pragma once
// Kakoso: the past-runs window of one horse. It exists at most once and is modeless;
// its load shows the horse whose name cell it was made with, and closing it
// discards it, so the next click loads it anew.
#include <QString>
#include <QWidget>
#include <string>

#include "common/files.h"

class QPushButton;
class QTableView;

namespace tq {

class Kakoso : public QWidget {
    Q_OBJECT
public:
    // Makes the window and runs its load on the horse of `horseText`, the text of a
    // horse-name cell of a runner grid.
    Kakoso(fs::path appDir, std::string horseText, QWidget* parent = nullptr);

    static QString caption();
    const std::string& horseText() const { return horseText_; }

    // Controls, by their object names.
    QPushButton* Command1;
    QTableView* EXFG1;

public slots:
    // Closes the window (and discards it).
    void Command1_Click();

private:
    void Form_Load();

    fs::path appDir_;
    std::string horseText_;
};

// Shows the past-runs window: makes it on the horse of `horseText` when it is not open,
// otherwise only brings it forward, still on the horse it was loaded with.
Kakoso* showKakoso(const fs::path& appDir, const std::string& horseText, QWidget* parent);

// A click on a cell of a runner grid of the race view: the past-runs window is shown
// with the cell's text.
void openPastRunsOfCell(const QString& cellText, const fs::path& appDir, QWidget* parent);

} // namespace tq
