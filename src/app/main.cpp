// torqave: the desktop program. Its application folder is the folder that holds
// the executable; every file of the week lives under it.
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/application_qt.h"
#include "app/main_window.h"
#include "common/process_memory.h"

int main(int argc, char** argv) {
    tq::keepFreedMemoryForReuse();
    tq::TorqaveApplication app(argc, argv);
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
