// torqave: the desktop program. Its application folder is the folder that holds
// the executable; every file of the week lives under it.
// torqave --check-display: exits 0 when the windows can be opened, else says why and
// exits 1.
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>
#include <optional>

#include "app/application_qt.h"
#include "app/main_window.h"
#include "common/process_memory.h"

int main(int argc, char** argv) {
    tq::keepFreedMemoryForReuse();
    const bool checkOnly = argc == 2 && std::strcmp(argv[1], "--check-display") == 0;
    // Without a display Qt would abort the program: say so and end instead.
    if (!tq::displayNamed(argc, argv)) {
        tq::sayNoDisplay();
        return 1;
    }
    std::optional<tq::NoDisplayExit> noDisplay(std::in_place);
    tq::TorqaveApplication app(argc, argv);
    noDisplay.reset();
    if (checkOnly) return 0;
    QApplication::setApplicationName(QStringLiteral("TORQAVE"));
    // Qt's own texts (the dialogs' buttons) in Japanese, as the rest of the program.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    tq::MainWindow window(tq::GetAppPath());
    tq::connectStageWindows(window);
    window.Form_Load();
    window.show();
    return app.exec();
}
