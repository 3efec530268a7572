/*
 * Shows a horse's past runs in a Qt window. showKakoso keeps at most one visible Kakoso through a
 * static QPointer, creating it only when none is open and otherwise raising the existing one,
 * which keeps the horse it was opened with. The constructor lays out a close button and the EXFG1
 * grid view, then fills the grid once through loadKakoso.
 */
#include "views/past_runs_window.h"

#include <QPointer>
#include <QPushButton>
#include <QTableView>

#include "ui/grid_table_model_qt.h"
#include "ui/text_qt.h"
#include "ui/twips_qt.h"
#include "views/past_runs.h"

namespace tq {

namespace {

// QPointer clears itself once the window is deleted.
QPointer<Kakoso>& openWindow() {
    static QPointer<Kakoso> window;
    return window;
}

} // namespace

QString Kakoso::caption() { return u("全過去走詳細  Ver.2024.6.29Z"); }

Kakoso::Kakoso(fs::path appDir, std::string horseText, QWidget* parent)
    : QWidget(parent, Qt::Window), appDir_(std::move(appDir)), horseText_(std::move(horseText)) {
    // Deleting on close is what lets showKakoso create a fresh window for another horse.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption());
    // px converts twips to pixels; all sizes here are in twips.
    resize(px(14100), px(10050));
    Command1 = new QPushButton(
        u("別の競走馬の全過去走を表示させたい場合、一旦終了（ここをクリック）させて下さい。"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(px(480), px(120), px(13335), px(375));
    EXFG1 = makeGridView(this, "EXFG1");
    EXFG1->setGeometry(px(480), px(600), px(13335), px(9255));
    connect(Command1, &QPushButton::clicked, this, &Kakoso::Command1_Click);
    Form_Load();
}

void Kakoso::Form_Load() { showGrid(EXFG1, loadKakoso(appDir_, horseText_)); }

void Kakoso::Command1_Click() { close(); }

Kakoso* showKakoso(const fs::path& appDir, const std::string& horseText, QWidget* parent) {
    QPointer<Kakoso>& window = openWindow();
    // A closed window is on its way out (deleted once control returns to the event loop).
    if (window && !window->isVisible()) window = nullptr;
    // A window that is already open is reused as it is, and horseText is ignored.
    if (!window) window = new Kakoso(appDir, horseText, parent);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void openPastRunsOfCell(const QString& cellText, const fs::path& appDir, QWidget* parent) {
    showKakoso(appDir, cellText.toStdString(), parent);
}

} // namespace tq
