#include "app/application_qt.h"

#include <gtest/gtest.h>

#include "common/files.h"

namespace tq {
namespace {

// A window that meets an unreadable file throws from its event handler: the program
// shows the text, naming the file, and goes on.
TEST(TorqaveApplication, AFailureInAnEventHandlerIsShownNotFatal) {
    QString shown;
    auto report = [&](const QString& text) { shown = text; };
    EXPECT_TRUE(TorqaveApplication::deliverReportingFailures([] { return true; }, report));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(TorqaveApplication::deliverReportingFailures(
        []() -> bool { throw FileReadError(fs::path("/app/RACE/202501050511.dat")); }, report));
    EXPECT_EQ(shown.toStdString(), "/app/RACE/202501050511.dat を読み込めませんでした。");
}

} // namespace
} // namespace tq
