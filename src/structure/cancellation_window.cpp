/*
 * Runs the cancellation processing once when the window loads, through the stage window's
 * loadOnce, keeping its result so callers can read it afterwards.
 */
#include "structure/cancellation_window.h"

namespace tq {

QString CancellationWindow::caption() { return QString::fromUtf8("中止処理 Ver.2024.6.29Z"); }

CancellationWindow::CancellationWindow(fs::path appDir, Settings settings, unsigned threads, JvLink& jv,
                                       StageHost& mainHost, QWidget* parent)
    : StageTextWindow("CHUSIRIALTIME", caption(), QString::fromUtf8("触れないで"), std::move(appDir), mainHost,
                      kCancellationWindowText, parent),
      settings_(std::move(settings)), threads_(threads), jv_(jv) {}

const CancellationResult& CancellationWindow::Form_Load() {
    loadOnce(steps::kCancel, [&](StageHost& h) {
        result_ = ProcessCancellations(appDir(), settings_, jv_, h, threads_);
        // The lambda hands loadOnce the processing's ok flag as the step's outcome.
        return result_.ok;
    });
    return result_;
}

} // namespace tq
