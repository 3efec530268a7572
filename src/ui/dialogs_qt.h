#pragma once
// The dialogs a window puts before the user: message boxes and the folder dialog. A
// window gets them from whoever makes it: the program passes the desktop's, the window
// tests a recorder.
#include <QString>
#include <functional>

class QWidget;

namespace tq {

struct Dialogs {
    // A message box owned by `owner`.
    std::function<void(QWidget* owner, const QString& text)> message;
    // The same with a warning icon, for errors.
    std::function<void(QWidget* owner, const QString& text)> warning;
    // A question answered はい or いいえ (いいえ chosen at first): true for はい.
    std::function<bool(QWidget* owner, const QString& text)> question;
    // A folder dialog with `caption`, opened at `start`: the folder picked, or an empty
    // text when it was cancelled.
    std::function<QString(QWidget* owner, const QString& caption, const QString& start)> folder;

    // The desktop's: Qt's message boxes, titled "TORQAVE", and folder dialog.
    static Dialogs desktop();
    // These dialogs, with the desktop's in place of those left empty.
    Dialogs orDesktop() const;
};

} // namespace tq
