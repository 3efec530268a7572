#include "structure/structure_stage_window.h"

#include <QAbstractButton>

#include "common/work_pool.h"

namespace tq {

StructureStage::StructureStage(fs::path appDir, StageHost& mainHost, JvLink& jv, QWidget* windowParent)
    : appDir_(std::move(appDir)), mainHost_(mainHost), jv_(jv), windowParent_(windowParent) {}

bool StructureStage::Command4_Click(bool option1Selected, std::int16_t& zansaFlag) {
    if (running_) return false;
    struct Running {
        StructureStage& s;
        explicit Running(StructureStage& stage) : s(stage) {
            s.running_ = true;
            if (s.button_) s.button_->setEnabled(false);
        }
        ~Running() {
            if (s.button_) s.button_->setEnabled(true);
            s.running_ = false;
        }
    } guard(*this);

    zansaFlag = option1Selected ? 0 : 1;
    const std::optional<Settings> read = loadSettingsOrSay(appDir_, mainHost_);
    if (!read) return true;  // no window is opened: the message named settings.ini
    const Settings& settings = *read;
    const unsigned threads = threadsOfSetting(settings.threads);
    structure_ = new StructureWindow(appDir_, mainHost_, *launcher_, threads, windowParent_);
    structure_->setAttribute(Qt::WA_DeleteOnClose);
    cancellation_ = nullptr;
    const bool built = structure_->Form_Load().ok;
    // A build that did not start opens no window: the message or Text4 said why.
    if (structure_->refused()) {
        delete structure_;
        return true;
    }
    structure_->show();
    // The cancellation works on the working copies of this build: after a failed
    // build it is not started.
    if (zansaFlag == 0 && built) {
        cancellation_ = new CancellationWindow(appDir_, settings, threads, jv_, mainHost_, windowParent_);
        cancellation_->setAttribute(Qt::WA_DeleteOnClose);
        cancellation_->Form_Load();
        if (cancellation_->refused()) {
            delete cancellation_;
            return true;
        }
        cancellation_->show();
    }
    return true;
}

} // namespace tq
