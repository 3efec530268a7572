#include "ui/launcher_qt.h"

#include <QProcess>
#include <QString>

namespace tq {

bool QtProgramLauncher::startMinimised(const fs::path& program) {
    // The desktop decides how the program's window opens; it is not waited for.
    return QProcess::startDetached(QString::fromStdString(program.string()), {},
                                   QString::fromStdString(program.parent_path().string()));
}

} // namespace tq
