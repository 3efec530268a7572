#include "app/application_qt.h"

#include <QMessageBox>
#include <exception>

namespace tq {

bool TorqaveApplication::deliverReportingFailures(const std::function<bool()>& delivery,
                                                  const std::function<void(const QString&)>& report) {
    try {
        return delivery();
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("unknown failure"));
    }
    return false;
}

bool TorqaveApplication::notify(QObject* receiver, QEvent* event) {
    return deliverReportingFailures([&] { return QApplication::notify(receiver, event); },
                                    [](const QString& text) {
                                        QMessageBox::warning(nullptr, QStringLiteral("TORQAVE"), text);
                                    });
}

} // namespace tq
