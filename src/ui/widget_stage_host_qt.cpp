/*
 * Delivers a stage's texts, colours, bars and messages into a window's own widgets, found by the
 * control names that bind registered. A name never bound, or whose widget has since been
 * destroyed, is silently skipped. Messages and warnings go to the dialogs, owned by the window.
 */
#include "ui/widget_stage_host_qt.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextEdit>

#include "ui/grid_table_model_qt.h"

namespace tq {

// Binding a name again replaces its earlier widget.
void WidgetStageHost::bind(const std::string& control, QWidget* widget) { controls_[control] = widget; }

QWidget* WidgetStageHost::widget(const std::string& control) const {
    auto it = controls_.find(control);
    // QPointer reads null once the widget is destroyed, so callers treat it as unbound.
    return it == controls_.end() ? nullptr : it->second.data();
}

void WidgetStageHost::status(std::string_view control, std::string_view text) {
    QWidget* w = widget(std::string(control));
    if (!w) return;
    const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // A bound widget of any other kind is left unchanged.
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        e->setPlainText(t);
    else if (auto* te = qobject_cast<QTextEdit*>(w))
        te->setPlainText(t);
    else if (auto* le = qobject_cast<QLineEdit*>(w))
        le->setText(t);
}

void WidgetStageHost::colour(std::string_view control, std::uint32_t rgb) {
    QWidget* w = widget(std::string(control));
    if (!w) return;
    QPalette p = w->palette();
    const QColor c = rgbQColor(rgb);
    // Labels paint Window and text boxes paint Base, so both are set; auto-fill makes a label
    // paint it.
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    w->setAutoFillBackground(true);
    w->setPalette(p);
}

void WidgetStageHost::message(std::string_view text) {
    dialogs_.message(owner_, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void WidgetStageHost::warning(std::string_view text) {
    dialogs_.warning(owner_, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void WidgetStageHost::progress(std::string_view bar, long value, long maximum) {
    if (auto* b = qobject_cast<QProgressBar*>(widget(std::string(bar)))) {
        // The range is set first so the value is taken against the new range.
        b->setRange(0, static_cast<int>(maximum));
        b->setValue(static_cast<int>(value));
    }
}

// Runs pending events on the calling thread; unlike the worker's host it never throws
// StageCancelled.
void WidgetStageHost::yield() { QCoreApplication::processEvents(); }

} // namespace tq
