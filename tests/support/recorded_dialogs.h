#pragma once
// Dialogs for the window tests: nothing is put before the user, what was shown and asked
// is kept here.
#include <QString>

#include <string>
#include <vector>

#include "ui/dialogs_qt.h"

namespace tq::test {

class RecordedDialogs {
public:
    RecordedDialogs() = default;
    RecordedDialogs(const RecordedDialogs&) = delete;
    RecordedDialogs& operator=(const RecordedDialogs&) = delete;

    // Dialogs that record into this object, which outlives the windows given them.
    Dialogs dialogs() {
        Dialogs d;
        d.message = [this](QWidget*, const QString& text) { said.push_back(text.toStdString()); };
        d.warning = [this](QWidget*, const QString& text) {
            said.push_back(text.toStdString());
            warnings.push_back(text.toStdString());
        };
        d.question = [this](QWidget*, const QString& text) {
            questions.push_back(text.toStdString());
            return answer;
        };
        d.folder = [this](QWidget*, const QString&, const QString& start) {
            folderStarts.push_back(start.toStdString());
            return folder;
        };
        return d;
    }

    std::vector<std::string> said;          // every message and warning box's text, in order
    std::vector<std::string> warnings;      // the warning boxes' texts
    std::vector<std::string> questions;     // the questions asked
    bool answer = false;                    // the answer to each question: true for はい
    std::vector<std::string> folderStarts;  // the folders the folder dialogs opened at
    QString folder;                         // the folder each picks; empty: cancelled
};

} // namespace tq::test
