#pragma once
// The main window: the stage menu and status lines of the week.
#include <QMainWindow>

#include "common/files.h"

namespace tq {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(fs::path appDir, QWidget* parent = nullptr);

    static QString caption();

private:
    fs::path appDir_;
};

} // namespace tq
