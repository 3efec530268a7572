#include "app/stage_runner_qt.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/folder_lock.h"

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
// host on the window thread, in order. Texts and bars do not wait; a message waits
// for its OK. A bar's unchanged value is not handed on again.
class WorkerHost : public StageHost {
public:
    WorkerHost(QObject& windowThread, StageHost& target, const std::atomic<bool>& cancel)
        : windowThread_(windowThread), target_(target), cancel_(cancel) {}

    void status(std::string_view control, std::string_view text) override {
        post([t = &target_, c = std::string(control), x = std::string(text)] { t->status(c, x); });
    }
    void colour(std::string_view control, std::uint32_t rgb) override {
        post([t = &target_, c = std::string(control), rgb] { t->colour(c, rgb); });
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
        auto [it, added] = bars_.try_emplace(std::string(bar), value, maximum);
        if (!added) {
            if (it->second == std::make_pair(value, maximum)) return;
            it->second = {value, maximum};
        }
        post([t = &target_, b = std::string(bar), value, maximum] { t->progress(b, value, maximum); });
    }
    void yield() override {
        if (cancel_) throw StageCancelled{};
    }

private:
    template <class F>
    void post(F&& f) {
        QMetaObject::invokeMethod(&windowThread_, std::forward<F>(f), Qt::QueuedConnection);
    }

    QObject& windowThread_;
    StageHost& target_;
    const std::atomic<bool>& cancel_;
    std::map<std::string, std::pair<long, long>, std::less<>> bars_;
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

StageRunner::Outcome StageRunner::run(const fs::path& appDir, StageHost& host,
                                      const std::function<void(StageHost&)>& work) {
    if (working_ || cancel_) return Outcome::Refused;
    std::string why;
    std::optional<FolderLock> lock = FolderLock::take(appDir, &why);
    if (!lock) {
        host.message(why);
        return Outcome::Refused;
    }
    Hold hold(*this);
    working_ = true;

    WorkerHost workerHost(*this, host, cancel_);
    bool cancelled = false;
    std::exception_ptr error;
    bool delivered = false;  // set on this thread after everything the work said
    std::thread worker([&] {
        try {
            work(workerHost);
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
