#pragma once
// One stage at a time, off the window thread. A window starts a stage with one call:
//
//   StageRunner::of(this).run(appDir_, steps::kDayBefore, host_, [&](StageHost& h) { return RunDayBeforeFix(appDir_, h); });
//
// The work runs on a worker thread and says whether the stage ran to its end. What it says through `h` reaches the window's own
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

// A stage's work: true when it ran to its end, false when it failed (it said why).
using StageWork = std::function<bool(StageHost&)>;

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

    // Runs `work`, the step `step`, on the worker thread with a host that delivers to
    // `host` (see above) and holds the application folder's lock for the step meanwhile
    // (FolderLock::take: refused, `host` is told why); with settings.ini there but
    // unreadable it is refused (`host` is told settingsUnreadableText). Stopped by
    // cancel(), the step leaves its mark: what reads its files refuses until it has run
    // again; so does a step that failed after it changed files (FolderLock::finish). An
    // exception the work throws counts as a failure and is thrown again here. A call while
    // a stage runs does nothing and gives Refused. The start-up, when it is still to run,
    // runs first.
    Outcome run(const fs::path& appDir, const Step& step, StageHost& host, const StageWork& work);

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
    // The folder's lock for a window's own load of `step` that writes files on the window
    // thread (the start-up first, when it is still to run); when it is refused, `host`
    // shows why, the refusal counts as a run's would, and nothing is returned. The load
    // ends its hold with endHold, saying whether it ran to its end.
    std::optional<FolderLock> holdFolder(const fs::path& appDir, const Step& step, StageHost& host);
    void endHold(FolderLock& lock, bool succeeded, StageHost& host);

    // The program's start-up, refused when the program started (another process held the
    // folder, a cut set could not be put back): it runs, saying its texts on `host`, under
    // the folder's lock before the first stage or load that runs in this session. No
    // stage runs on a folder whose start-up did not run.
    void setPendingStartup(const fs::path& appDir, StageHost& host, StageWork startup);
    bool startupPending() const { return static_cast<bool>(pendingStartup_); }
    // Runs the start-up now when it is still to run, as the next stage would run it first:
    // a click whose own stage may be refused runs it before it notes what it puts back.
    // False when it is still to run, refused (`host` was told why; the refusal counts as
    // a run's would).
    bool runPendingStartup(StageHost& host);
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
    StageWork pendingStartup_;
    fs::path startupFolder_;
    StageHost* startupHost_ = nullptr;
};

} // namespace tq
