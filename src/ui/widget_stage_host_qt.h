#pragma once
// A stage host made of a window's own controls: status texts go into the labels and
// text boxes bound by their control names, messages into message boxes.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "common/stage_host.h"

namespace tq {

class WidgetStageHost : public StageHost {
public:
    explicit WidgetStageHost(QWidget* owner) : owner_(owner) {}

    // Binds a control name ("Text1", "Label1", "ProgressBar1") to a widget: a QLabel,
    // QLineEdit, QPlainTextEdit, QTextEdit or QProgressBar.
    void bind(const std::string& control, QWidget* widget);
    QWidget* widget(const std::string& control) const;

    void status(std::string_view control, std::string_view text) override;
    void colour(std::string_view control, std::uint32_t rgb) override;
    void message(std::string_view text) override;
    void warning(std::string_view text) override;
    void progress(std::string_view bar, long value, long maximum) override;
    void yield() override;

    // When set, message texts go here instead of into a message box (window tests);
    // warnings too, unless warningHook is set.
    static std::function<void(const QString&)>& messageHook();
    static std::function<void(const QString&)>& warningHook();
    // The title of the program's message boxes.
    static QString messageTitle();

private:
    QPointer<QWidget> owner_;
    std::map<std::string, QPointer<QWidget>, std::less<>> controls_;
};

// Shows a message box (or hands the text to the hook), owned by `owner`.
void showMessage(QWidget* owner, const QString& text);
// The same with a warning icon, for errors.
void showWarning(QWidget* owner, const QString& text);

} // namespace tq
