#pragma once
// CHUSIRIALTIME, the cancellation window: its load runs the cancellation processing
// through the JV-Link it is given; then it shows its text until the user closes it.
#include "structure/cancellation.h"
#include "structure/stage_text_window.h"

namespace tq {

class CancellationWindow : public StageTextWindow {
    Q_OBJECT
public:
    // Command1 "触れないで": the program holds no file open between steps, so it closes
    // the window. The histories are written on up to `threads` threads.
    CancellationWindow(fs::path appDir, Settings settings, unsigned threads, JvLink& jv, StageHost& mainHost,
                       QWidget* parent = nullptr);

    static QString caption();
    // The load: runs the processing once, through the stage runner. Call before showing
    // the window.
    const CancellationResult& Form_Load();
    const CancellationResult& result() const { return result_; }

private:
    Settings settings_;
    unsigned threads_;
    JvLink& jv_;
    CancellationResult result_;
};

} // namespace tq
