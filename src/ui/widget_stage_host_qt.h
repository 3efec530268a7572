#pragma once
// A stage host made of a window's own controls: status texts go into the labels and
// text boxes bound by their control names, messages into the window's dialogs.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "common/stage_host.h"
#include "ui/dialogs_qt.h"

namespace tq {

class WidgetStageHost : public StageHost {
public:
    // Messages and warnings are `dialogs`' boxes, owned by `owner`.
    WidgetStageHost(QWidget* owner, Dialogs dialogs) : owner_(owner), dialogs_(std::move(dialogs)) {}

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

    // The dialogs the messages go to, for the windows this host's window opens.
    const Dialogs& dialogs() const { return dialogs_; }

private:
    QPointer<QWidget> owner_;
    Dialogs dialogs_;
    std::map<std::string, QPointer<QWidget>, std::less<>> controls_;
};

} // namespace tq
