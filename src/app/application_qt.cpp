/*
 * Keeps the program from ending abruptly around Qt. notify wraps each event delivery so that an
 * escaping exception becomes a warning box, and displayNamed and NoDisplayExit turn a missing
 * display into kNoDisplayText on standard error and exit code 1. NoDisplayExit installs
 * exitOnFatal and puts the previous handler back when destroyed, so it should live only across the
 * application's construction.
 */
#include "app/application_qt.h"

#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "common/files.h"

namespace tq {

bool TorqaveApplication::deliverReportingFailures(const std::function<bool()>& delivery,
                                                  const std::function<void(const QString&)>& report) {
    try {
        return delivery();
    } catch (const std::exception& e) {
        // The text is built from the application folder and the exception; falling through to
        // return false marks the event as not handled.
        report(QString::fromStdString(failureText(GetAppPath(), e)));
    } catch (...) {
        // An exception not derived from std::exception carries no text, so a fixed one is
        // reported.
        report(QString::fromUtf8("原因不明の失敗"));
    }
    return false;
}

const char* const kNoDisplayText =
    "torqave: 窓を開ける画面がありません。デスクトップのセッションで起動するか、窓なしで "
    "torqave-stage --app DIR STAGE（段階の実行）と torqave-stage --app DIR show WINDOW（窓の中身）を使ってください。";

void sayNoDisplay() {
    std::fprintf(stderr, "%s\n", kNoDisplayText);
    std::fflush(stderr);
}

bool displayNamed(int argc, char** argv) {
    // An empty variable counts as unset.
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (set("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
#if defined(Q_OS_LINUX)
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

namespace {
QtMessageHandler handlerBefore = nullptr;

void exitOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        sayNoDisplay();
        // _Exit ends at once, without running destructors or atexit handlers.
        std::_Exit(1);
    }
    // Non-fatal messages go on to the handler that was installed before.
    if (handlerBefore) handlerBefore(type, context, text);
}
} // namespace

NoDisplayExit::NoDisplayExit() { handlerBefore = qInstallMessageHandler(exitOnFatal); }

NoDisplayExit::~NoDisplayExit() { qInstallMessageHandler(handlerBefore); }

bool TorqaveApplication::notify(QObject* receiver, QEvent* event) {
    return deliverReportingFailures([&] { return QApplication::notify(receiver, event); },
                                    [](const QString& text) {
                                        QMessageBox::warning(nullptr, QStringLiteral("TORQAVE"), text);
                                    });
}

} // namespace tq
