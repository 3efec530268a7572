/*
 * Builds the desktop's dialogs from Qt's message boxes and folder dialog, all under one title, and
 * fills the empty slots of another set from them, so a partial set such as a test recorder still
 * offers every dialog.
 */
#include "ui/dialogs_qt.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tq {

namespace {
QString title() { return QStringLiteral("TORQAVE"); }
} // namespace

Dialogs Dialogs::desktop() {
    Dialogs d;
    d.message = [](QWidget* owner, const QString& text) { QMessageBox::information(owner, title(), text); };
    d.warning = [](QWidget* owner, const QString& text) { QMessageBox::warning(owner, title(), text); };
    d.question = [](QWidget* owner, const QString& text) {
        // No is the default button; any result other than Yes gives false.
        return QMessageBox::question(owner, title(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    };
    d.folder = [](QWidget* owner, const QString& caption, const QString& start) {
        return QFileDialog::getExistingDirectory(owner, caption, start);
    };
    return d;
}

Dialogs Dialogs::orDesktop() const {
    const Dialogs desktop = Dialogs::desktop();
    // A copy: callbacks already set stay as they are.
    Dialogs d = *this;
    if (!d.message) d.message = desktop.message;
    if (!d.warning) d.warning = desktop.warning;
    if (!d.question) d.question = desktop.question;
    if (!d.folder) d.folder = desktop.folder;
    return d;
}

} // namespace tq
