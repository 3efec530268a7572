#include "app/main_window.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tq {
namespace {

TEST(MainWindow, ShowsTheProgramCaption) {
    test::TempDir dir;
    MainWindow w(dir.path());
    w.show();
    EXPECT_EQ(w.windowTitle().toStdString(),
              "TORQAVEVQXKS グラフ　今週予想    Ver.2025.6.20 (2019.1.1-2025.3.31　BASE)");
}

} // namespace
} // namespace tq
