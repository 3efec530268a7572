#include "jvlink/store_settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "common/settings.h"
#include "jvlink/store_jvlink.h"
#include "support/recorded_dialogs.h"
#include "support/test_support.h"
#include "ui/dialogs_qt.h"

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

    const std::optional<std::string> picked = chooseStoreFolder(nullptr, app.path(), "JVSTORE", Dialogs::desktop());
    EXPECT_EQ(shownFolder, "JVSTORE");
    EXPECT_EQ(warning, storeFolderMissingText(app / "nowhere"));
    EXPECT_NE(warning.find((app / "nowhere").string()), std::string::npos);
    EXPECT_TRUE(warningIcon);
    EXPECT_EQ(picked, std::optional<std::string>("JVSTORE2"));
}

// Every folder name the dialog accepts is saved so that settings.ini gives it back as it
// was typed, and the rest of the file with it: sections and keys of later features
// whose names hold "/" or "=" too. A name with a line break, which the file could not
// give back, is refused with a message and the dialog stays open.
TEST(StoreSettingsDialog, WhatItAcceptsComesBackFromSettingsIniWhole) {
    test::TempDir app;
    const std::string others = "[Later/Feature]\r\nKey/With/Slashes=a/b=c\r\n[a=b]\r\nx=y\r\n"
                               "[Site]\r\nSiteName=\" Name \"\r\n";
    const std::vector<std::string> accepted = {
        "JVSTORE",   "JV/STORE",  "a=b",  "=x=",           "/",  "\"quoted\"", "x\"",  ";not a comment",
        "#not either", "[section]", "データ", (app / "abs=olute/pa th").string(), "C:\\JV\\DATA"};
    for (const std::string& typed : accepted) {
        SCOPED_TRACE(typed);
        test::writeBytes(Settings::fileIn(app.path()), others);
        const Settings before = Settings::load(app.path());
        Settings probe;
        probe.jvStoreFolder = typed;
        fs::create_directories(probe.storeFolder(app.path()));
        Script script;
        script.then([&](QWidget* modal) { return typeAndPressOk(modal, QString::fromStdString(typed)); });
        script.start();
        StoreJvLink jv({});
        jv.setSettingsDialog(
            [&](const std::string& current) {
                return chooseStoreFolder(nullptr, app.path(), current, Dialogs::desktop());
            },
            app.path());
        ASSERT_EQ(jv.ShowSettingsDialog(), 0);

        const Settings back = Settings::load(app.path());
        EXPECT_EQ(back.jvStoreFolder, typed);
        for (const auto& [key, value] : before.raw) {
            ASSERT_TRUE(back.raw.count(key)) << key.first << "/" << key.second;
            EXPECT_EQ(back.raw.at(key), value) << key.first << "/" << key.second;
        }
        EXPECT_EQ((back.raw.at({"Later/Feature", "Key/With/Slashes"})), "a/b=c");
        EXPECT_EQ((back.raw.at({"a=b", "x"})), "y");
        EXPECT_EQ(back.SiteName, " Name ");
    }

    // A line break: refused with its message, then another name is taken.
    fs::create_directories(app / "line\nbreak");
    fs::create_directories(app / "after");
    std::string warning;
    Script script;
    script.then([&](QWidget* modal) { return typeAndPressOk(modal, QStringLiteral("line\nbreak")); });
    script.then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return false;
        warning = box->text().toStdString();
        box->accept();
        return true;
    });
    script.then([&](QWidget* modal) { return typeAndPressOk(modal, "after"); });
    script.start();
    EXPECT_EQ(chooseStoreFolder(nullptr, app.path(), "JVSTORE", Dialogs::desktop()), std::optional<std::string>("after"));
    EXPECT_EQ(warning, storeFolderLineBreakText());
}

// "参照..." opens the folder dialog at the folder the line names, taken in the application
// folder; the folder picked there replaces the line, and a cancelled one leaves it.
TEST(StoreSettingsDialog, BrowseOpensAtTheNamedFolderAndTakesThePickedOne) {
    test::TempDir app;
    fs::create_directories(app / "picked");
    test::RecordedDialogs dialogs;
    std::string afterCancel;
    Script script;
    script.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog || dialog->objectName() != "JVLinkSettings") return false;
        QPushButton* browse = nullptr;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8("参照...")) browse = b;
        browse->click();  // cancelled
        afterCancel = dialog->findChild<QLineEdit*>("StoreFolder")->text().toStdString();
        dialogs.folder = QString::fromStdString((app / "picked").string());
        browse->click();
        QMetaObject::invokeMethod(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), "click",
                                  Qt::QueuedConnection);
        return true;
    });
    script.start();

    const std::optional<std::string> picked = chooseStoreFolder(nullptr, app.path(), "JVSTORE", dialogs.dialogs());
    EXPECT_EQ(dialogs.folderStarts, std::vector<std::string>(2, (app / "JVSTORE").string()));
    EXPECT_EQ(afterCancel, "JVSTORE");
    EXPECT_EQ(picked, std::optional<std::string>((app / "picked").string()));
    EXPECT_TRUE(dialogs.said.empty());
}

} // namespace
} // namespace tq
