#include "jvlink/store_settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "support/test_support.h"
#include "ui/widget_stage_host_qt.h"

namespace tq {
namespace {

// What the user does in the dialog, step by step: each step runs once the modal
// widget it needs is up.
class Script {
public:
    void then(std::function<bool(QWidget* modal)> step) { steps_.push_back(std::move(step)); }
    // The timer belongs to the script, so it stops with the test that made it.
    void start() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            if (next_ >= steps_.size()) {
                timer_.stop();
                return;
            }
            if (QWidget* modal = QApplication::activeModalWidget(); modal && steps_[next_](modal)) ++next_;
        });
        timer_.start();
    }

private:
    std::vector<std::function<bool(QWidget*)>> steps_;
    std::size_t next_ = 0;
    QTimer timer_;
};

bool typeAndPressOk(QWidget* modal, const QString& text) {
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (!dialog || dialog->objectName() != "JVLinkSettings") return false;
    dialog->findChild<QLineEdit*>("StoreFolder")->setText(text);
    // Clicked once this step has returned: the click may open a message box of its own.
    QMetaObject::invokeMethod(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), "click",
                              Qt::QueuedConnection);
    return true;
}

// A folder that does not exist is refused with a warning naming it and the dialog stays
// open; a relative folder that exists comes back as written.
TEST(StoreSettingsDialog, RefusesAMissingFolderAndKeepsARelativeOneRelative) {
    test::TempDir app;
    fs::create_directories(app / "JVSTORE2");
    WidgetStageHost::messageHook() = nullptr;
    WidgetStageHost::warningHook() = nullptr;
    std::string shownFolder;
    std::string warning;
    bool warningIcon = false;
    Script script;
    script.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog) return false;
        shownFolder = dialog->findChild<QLineEdit*>("StoreFolder")->text().toStdString();
        return typeAndPressOk(modal, "nowhere");
    });
    script.then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return false;
        warning = box->text().toStdString();
        warningIcon = box->icon() == QMessageBox::Warning;
        box->accept();
        return true;
    });
    script.then([&](QWidget* modal) { return typeAndPressOk(modal, "JVSTORE2"); });
    script.start();

    const std::optional<std::string> picked = chooseStoreFolder(nullptr, app.path(), "JVSTORE");
    EXPECT_EQ(shownFolder, "JVSTORE");
    EXPECT_EQ(warning, storeFolderMissingText(app / "nowhere"));
    EXPECT_NE(warning.find((app / "nowhere").string()), std::string::npos);
    EXPECT_TRUE(warningIcon);
    EXPECT_EQ(picked, std::optional<std::string>("JVSTORE2"));
}

} // namespace
} // namespace tq
