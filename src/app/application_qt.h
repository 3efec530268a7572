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

} // namespace tq
