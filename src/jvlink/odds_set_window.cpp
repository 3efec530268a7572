#include "jvlink/odds_set_window.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "common/settings.h"
#include "common/work_pool.h"
#include "ui/stage_runner_qt.h"
#include "ui/widget_stage_host_qt.h"

namespace tq {

QString OddsSetWindow::caption() { return QStringLiteral("2024.6.29Z"); }

OddsSetWindow::OddsSetWindow(fs::path appDir, Dialogs dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), appDir_(std::move(appDir)), dialogs_(std::move(dialogs)) {
    setObjectName("TORQAVEODDSN");
    setWindowTitle(caption());
    auto* layout = new QVBoxLayout(this);
    Command1 = new QPushButton(QString::fromUtf8("オッズセット終了"), this);
    Command1->setObjectName("Command1");
    Command1->setMinimumHeight(40);
    layout->addWidget(Command1);
    connect(Command1, &QPushButton::clicked, this, &OddsSetWindow::Command1_Click);
    resize(260, 90);
}

bool OddsSetWindow::open(int source) {
    const bool load = !isVisible();
    source_ = source;
    if (load) Form_Load();
    // Refused (no odds files yet, its opener says why) or not run (the folder's lock was
    // refused, a message said why), the window is not shown: the next call loads it.
    if (load && (!result_.refusal.empty() || result_.stopped)) return load;
    show();
    raise();
    activateWindow();
    return load;
}

void OddsSetWindow::Form_Load() {
    // The odds set says nothing while it runs; only a refusal is shown, as a message.
    WidgetStageHost host(this, dialogs_);
    result_ = OddsSetResult();
    const StageRunner::Outcome outcome =
        StageRunner::of(this).run(appDir_, source_ == 0 ? steps::kOddsSet : steps::kFlashOddsSet, host, [&](StageHost&) {
            result_ = runOddsSet(appDir_, tables_, source_, threadsOfSetting(Settings::load(appDir_).threads));
            return result_.ok();
        });
    if (outcome != StageRunner::Outcome::Done) result_.stopped = true;
}

void OddsSetWindow::Command1_Click() { close(); }

} // namespace tq
