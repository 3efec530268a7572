// torqave: the desktop program. Its application folder is the folder that holds
// the executable; every file of the week lives under it.
#include "app/application_qt.h"
#include "app/main_window.h"

int main(int argc, char** argv) {
    tq::TorqaveApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TORQAVE"));
    tq::MainWindow window(tq::GetAppPath());
    tq::connectStageWindows(window);
    window.Form_Load();
    window.show();
    return app.exec();
}
