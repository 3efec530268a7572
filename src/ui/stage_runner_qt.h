#pragma once
// One stage at a time, off the window thread. A window starts a stage with one call:
//
//   StageRunner::of(this).run(appDir_, host_, [&](StageHost& h) { RunDayBeforeFix(appDir_, h); });
//
// The work runs on a worker thread. What it says through `h` reaches the window's own
// host on the window thread: texts, colours and bars in order, a message box waiting
// for its OK before the work goes on. Meanwhile the windows repaint, move and answer,
// and every stage button of every window (marked with markStageButton) is disabled,
// so a click on one is dropped, never kept for later. run() returns when the work has
// ended and everything it said has been shown.
//
// The main window owns the runner; StageRunner::of finds it from any window it owns.
#include <QObject>

#include <atomic>
#include <functional>
#include <optional>

#include "common/files.h"
#include "common/folder_lock.h"
#include "common/stage_host.h"

class QAbstractButton;
class QWidget;

namespace tq {

class StageRunner : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Done,       // the work ran to its end (its own result says how it went)
        Refused,    // not run: a stage runs already, another process holds the folder, or settings.ini
                    // cannot be read (a message said so)
        Cancelled,  // the work stopped at a yield() after cancel()
    };

    explicit StageRunner(QObject* parent = nullptr);
    ~StageRunner() override;

    // Runs `work` on the worker thread with a host that delivers to `host` (see above)
    // and holds the application folder's lock meanwhile; with settings.ini there but
    // unreadable it is refused (`host` is told settingsUnreadableText). An exception the work throws
    // is thrown again here. A call while a stage runs does nothing and gives Refused.
    Outcome run(const fs::path& appDir, StageHost& host, const std::function<void(StageHost&)>& work);

    // Keeps every stage button disabled, and the runner busy, for the life of the hold:
    // what a window's click handler does around its run() calls (texts before and
    // after, opening windows) cannot be entered again from another click meanwhile.
    class Hold {
    public:
        explicit Hold(StageRunner& runner);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        StageRunner& runner_;
    };

    // True while a stage runs or a hold is kept.
    bool busy() const { return activity_ > 0; }
    // True while the worker thread runs a stage.
    bool working() const { return working_; }
    // Asks the running stage to stop at its next yield(); until the runner is idle again,
    // further run() calls are refused.
    void cancel();
    bool cancelling() const { return cancel_; }
    // How many runs were refused so far (another holder of the folder's lock, or
    // settings.ini unreadable), and how many have started: a click whose runs were all
    // refused puts back what it said before.
    int lockRefusals() const { return lockRefusals_; }
    // The folder's lock for a window's own load that writes files on the window thread;
    // when another stage holds it, `host` shows the stages' text, the refusal counts as
    // a run's would, and nothing is returned.
    std::optional<FolderLock> holdFolder(const fs::path& appDir, StageHost& host);
    int started() const { return started_; }

    // The runner of the main window that owns `window` (or `window` itself); the
    // program's own runner for a window without one.
    static StageRunner& of(const QWidget* window);
    // A button that starts a stage: disabled while any stage runs.
    static void markStageButton(QAbstractButton* button);

signals:
    // The last stage or hold has ended.
    void idle();

private:
    void begin();
    void end();

    int activity_ = 0;
    int lockRefusals_ = 0;
    int started_ = 0;
    bool working_ = false;
    std::atomic<bool> cancel_{false};
};

} // namespace tq
