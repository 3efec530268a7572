#include "app/application_qt.h"

#include <QMessageBox>
#include <exception>

#include "common/files.h"

namespace tq {

bool TorqaveApplication::deliverReportingFailures(const std::function<bool()>& delivery,
                                                  const std::function<void(const QString&)>& report) {
    try {
        return delivery();
    } catch (const std::exception& e) {
        report(QString::fromStdString(failureText(GetAppPath(), e)));
    } catch (...) {
        report(QString::fromUtf8("原因不明の失敗"));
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
