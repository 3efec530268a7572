#pragma once
// The program's QApplication.
#include <QApplication>
#include <QString>
#include <functional>

namespace tq {

// An exception that escapes an event handler (a window that met a file it could not
// read, for instance) is shown in a message box with its text, and the program goes
// on instead of ending.
class TorqaveApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;

    // What notify does around a delivery: runs it; when it throws, `report` gets the
    // failure's text and the event counts as not handled.
    static bool deliverReportingFailures(const std::function<bool()>& delivery,
                                         const std::function<void(const QString&)>& report);
};

// The line the program prints when it finds no display to open its windows on.
extern const char* const kNoDisplayText;

// Whether the windows have a place to go as far as can be told before Qt starts: a
// platform chosen (QT_QPA_PLATFORM, or -platform among the arguments) or, on Linux, a
// display named (DISPLAY or WAYLAND_DISPLAY).
bool displayNamed(int argc, char** argv);

// While it lives, a fatal message of Qt (the one Qt gives when no platform plugin
// could be started, such as a display that cannot be reached) prints kNoDisplayText
// and ends the program with exit code 1 instead of aborting it; other messages go on
// as before. Around the construction of the application.
class NoDisplayExit {
public:
    NoDisplayExit();
    ~NoDisplayExit();
    NoDisplayExit(const NoDisplayExit&) = delete;
    NoDisplayExit& operator=(const NoDisplayExit&) = delete;
};

// Prints kNoDisplayText on standard error.
void sayNoDisplay();

} // namespace tq
