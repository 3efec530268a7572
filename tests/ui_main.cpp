// Entry point of the window tests: one QApplication for the whole run (offscreen).
#include <gtest/gtest.h>

#include <QApplication>

// The leak checker of the sanitizer build looks at our code, not at the font cache that
// fontconfig keeps for the life of the process (found now and then, depending on timing).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
