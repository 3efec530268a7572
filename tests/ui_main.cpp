// Entry point of the window tests: one QApplication for the whole run (offscreen).
#include <gtest/gtest.h>

#include <QApplication>

// The leak checker of the sanitizer build looks at our code, not at the font cache that
// fontconfig keeps for the life of the process (found now and then, depending on timing).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Qt and Qt Charts keep allocations for the life of the process: the window tests skip the
// leak check however they are started (ctest, or the binary whole); ASAN_OPTIONS may still
// switch it on.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Offscreen, the windows stand on a desktop screen of 1920 x 1080 pixels (the platform's
    // own is 800 x 800, narrower than some windows as they open), so that a window
    // growing up to the screen can be seen to grow.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TORQAVE_UI_SCREEN_FILE);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
