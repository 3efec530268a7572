#include "app/main_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tq {

QString MainWindow::caption() {
    return QString::fromUtf8("TORQAVEVQXKS グラフ　今週予想    Ver.2025.6.20 (2019.1.1-2025.3.31　BASE)");
}

MainWindow::MainWindow(fs::path appDir, QWidget* parent) : QMainWindow(parent), appDir_(std::move(appDir)) {
    setWindowTitle(caption());
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(new QLabel(QString::fromStdString(appDir_.string()), central));
    setCentralWidget(central);
    resize(900, 640);
}

} // namespace tq
