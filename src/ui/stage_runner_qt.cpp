#include "ui/stage_runner_qt.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/folder_lock.h"
#include "common/settings.h"

namespace tq {

namespace {

// The stage buttons of every window, and those a running stage has disabled.
struct StageButtons {
    std::vector<QPointer<QAbstractButton>> marked;
    std::vector<QPointer<QAbstractButton>> disabled;
    int activeRunners = 0;

    void disable(QAbstractButton* b) {
        if (!b || !b->isEnabled()) return;  // one disabled for another reason stays so
        b->setEnabled(false);
        disabled.emplace_back(b);
    }
    void disableAll() {
        std::erase_if(marked, [](const QPointer<QAbstractButton>& b) { return b.isNull(); });
        for (const auto& b : marked) disable(b);
    }
    void enableAgain() {
        for (const auto& b : disabled)
            if (b) b->setEnabled(true);
        disabled.clear();
    }
};

StageButtons& stageButtons() {
    static StageButtons buttons;
    return buttons;
}

// The host the work sees on the worker thread: everything is handed to the window's
// host on the window thread, in order. Texts, colours and bars do not wait: what arrives
// while the window thread is still busy is kept, the latest per control, and shown at
// once when it gets there (a stage may say tens of thousands of texts; showing each would
// keep the stage waiting on the window). A message waits for its OK, after everything
// said before it is shown.
class WorkerHost : public StageHost {
public:
    WorkerHost(QObject& windowThread, StageHost& target, const std::atomic<bool>& cancel)
        : windowThread_(windowThread), target_(target), cancel_(cancel) {}

    void status(std::string_view control, std::string_view text) override {
        queue({Said::Status, std::string(control), std::string(text)});
    }
    void colour(std::string_view control, std::uint32_t rgb) override {
        queue({Said::Colour, std::string(control), {}, rgb});
    }
    void message(std::string_view text) override {
        const std::string x(text);
        QMetaObject::invokeMethod(&windowThread_, [this, &x] { target_.message(x); }, Qt::BlockingQueuedConnection);
    }
    void warning(std::string_view text) override {
        const std::string x(text);
        QMetaObject::invokeMethod(&windowThread_, [this, &x] { target_.warning(x); }, Qt::BlockingQueuedConnection);
    }
    void progress(std::string_view bar, long value, long maximum) override {
        queue({Said::Progress, std::string(bar), {}, 0, value, maximum});
    }
    void yield() override {
        if (cancel_) throw StageCancelled{};
    }

private:
    struct Said {
        enum Kind { Status, Colour, Progress } kind;
        std::string control;
        std::string text;
        std::uint32_t rgb = 0;
        long value = 0;
        long maximum = 0;
    };

    // Worker thread: keeps the latest of each kind and control, in the order of first
    // arrival, and asks the window thread once to show what is kept.
    void queue(Said said) {
        std::lock_guard lock(mutex_);
        auto same = std::find_if(kept_.begin(), kept_.end(), [&](const Said& k) {
            return k.kind == said.kind && k.control == said.control;
        });
        if (same != kept_.end())
            *same = std::move(said);
        else
            kept_.push_back(std::move(said));
        if (showPosted_) return;
        showPosted_ = true;
        QMetaObject::invokeMethod(&windowThread_, [this] { showKept(); }, Qt::QueuedConnection);
    }

    // Window thread.
    void showKept() {
        std::vector<Said> said;
        {
            std::lock_guard lock(mutex_);
            said.swap(kept_);
            showPosted_ = false;
        }
        for (const Said& s : said) {
            if (s.kind == Said::Status) target_.status(s.control, s.text);
            if (s.kind == Said::Colour) target_.colour(s.control, s.rgb);
            if (s.kind == Said::Progress) target_.progress(s.control, s.value, s.maximum);
        }
    }

    QObject& windowThread_;
    StageHost& target_;
    const std::atomic<bool>& cancel_;
    std::mutex mutex_;
    std::vector<Said> kept_;
    bool showPosted_ = false;
};

} // namespace

StageRunner::StageRunner(QObject* parent) : QObject(parent) { setObjectName("StageRunner"); }

StageRunner::~StageRunner() = default;

void StageRunner::begin() {
    if (activity_++ > 0) return;
    StageButtons& buttons = stageButtons();
    if (buttons.activeRunners++ == 0) buttons.disableAll();
}

void StageRunner::end() {
    if (--activity_ > 0) return;
    StageButtons& buttons = stageButtons();
    if (--buttons.activeRunners == 0) buttons.enableAgain();
    cancel_ = false;
    emit idle();
}

StageRunner::Hold::Hold(StageRunner& runner) : runner_(runner) { runner_.begin(); }
StageRunner::Hold::~Hold() { runner_.end(); }

void StageRunner::cancel() {
    if (busy()) cancel_ = true;
}

bool StageRunner::runPendingStartup(StageHost& host) {
    if (!pendingStartup_) return true;
    // The start-up that could not run when the program started runs on its own hold of
    // the lock, and says its texts where it would have said them.
    std::string why;
    std::optional<FolderLock> startup = FolderLock::take(startupFolder_, steps::kPrepare, &why);
    if (!startup) {
        ++lockRefusals_;
        host.message(why);
        return false;
    }
    if (!loadSettingsOrSay(startupFolder_, host)) {
        ++lockRefusals_;
        return false;
    }
    const StageWork work = std::move(pendingStartup_);
    pendingStartup_ = nullptr;
    ++started_;
    const bool ran = work(*startupHost_);
    if (!startup->finish(ran, &why)) startupHost_->message(why);
    return true;
}

std::optional<FolderLock> StageRunner::holdFolder(const fs::path& appDir, const Step& step, StageHost& host) {
    if (!runPendingStartup(host)) return std::nullopt;
    std::string why;
    std::optional<FolderLock> lock = FolderLock::take(appDir, step, &why);
    if (!lock) {
        ++lockRefusals_;
        host.message(why);
        return std::nullopt;
    }
    return lock;
}

void StageRunner::endHold(FolderLock& lock, bool succeeded, StageHost& host) {
    static_cast<void>(finishOrSay(lock, succeeded, host));
}

void StageRunner::setPendingStartup(const fs::path& appDir, StageHost& host, StageWork startup) {
    startupFolder_ = appDir;
    startupHost_ = &host;
    pendingStartup_ = std::move(startup);
}

StageRunner::Outcome StageRunner::run(const fs::path& appDir, const Step& step, StageHost& host,
                                      const StageWork& work) {
    if (working_ || cancel_) return Outcome::Refused;
    std::optional<FolderLock> lock = holdFolder(appDir, step, host);
    if (!lock) return Outcome::Refused;
    // Every stage runs on the settings: with settings.ini unreadable none starts.
    if (!loadSettingsOrSay(appDir, host)) {
        ++lockRefusals_;
        return Outcome::Refused;
    }
    ++started_;
    Hold hold(*this);
    working_ = true;

    WorkerHost workerHost(*this, host, cancel_);
    bool cancelled = false;
    bool ran = false;
    std::exception_ptr error;
    bool delivered = false;  // set on this thread after everything the work said
    std::thread worker([&] {
        try {
            ran = work(workerHost);
        } catch (const StageCancelled&) {
            cancelled = true;
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(this, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    });
    // The window thread serves its events (and the work's texts and messages) until the
    // work has ended; a quitting application does not cut this short.
    while (!delivered) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    worker.join();
    working_ = false;
    // Stopped halfway, the step's mark stays; ended, it goes, unless it failed after it
    // changed files (or over a run of it stopped halfway).
    if (cancelled) lock->stoppedHalfway();
    else static_cast<void>(finishOrSay(*lock, ran && !error, host));
    lock.reset();
    if (error) std::rethrow_exception(error);
    return cancelled ? Outcome::Cancelled : Outcome::Done;
}

StageRunner& StageRunner::of(const QWidget* window) {
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (auto* runner = w->findChild<StageRunner*>(QString(), Qt::FindDirectChildrenOnly)) return *runner;
    static StageRunner* own = new StageRunner;  // lives as long as the program
    return *own;
}

void StageRunner::markStageButton(QAbstractButton* button) {
    StageButtons& buttons = stageButtons();
    buttons.marked.emplace_back(button);
    if (buttons.activeRunners > 0) buttons.disable(button);
}

} // namespace tq
