#include "common/work_pool.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/files.h"
#include "common/process_wide.h"

namespace tq {

unsigned threadsOfSetting(std::string_view setting) {
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(setting.data(), setting.data() + setting.size(), n);
    if (ec != std::errc() || end != setting.data() + setting.size()) n = 0;
    if (n == 0) n = std::thread::hardware_concurrency();
    return std::max(1u, n);
}

namespace {

// Work that the process's worker threads can help with: a call of runOnThreads, a
// lane of background writes. help() does what there is to do and returns when there
// is nothing left for a helper; it never waits for work that only its owner can do.
struct Job {
    virtual void help() = 0;
    std::size_t users = 0;  // workers inside help() (the pool's mutex held)

protected:
    ~Job() = default;
};

// The worker threads of the process: started when work first asks for them, as many
// as the most any work asked for, and kept for the next work, so a call costs a
// wake-up rather than starting and joining threads. The owner of a job always works
// on it too and never waits for a helper that has not joined, so work handed out from
// inside other work (all workers busy) still ends. The pool is never destroyed and
// its threads never joined: idle, they only wait, and they end with the process, so
// no static destructor waits for them. A child forked from the process starts a pool
// of its own (the threads are not in the child).
class Workers {
public:
    static Workers& get() { return processWide<Workers>(); }

    // Hands `job` to up to `helpers` workers, starting threads where there are fewer.
    // One idle worker is woken here; each worker that takes a job wakes the next while
    // work is waiting, so the caller pays for one wake-up, not one per helper.
    void offer(Job& job, std::size_t helpers) {
        bool wake = false;
        {
            std::unique_lock lock(mutex_);
            for (std::size_t h = 0; h < helpers; ++h) waiting_.push_back(&job);
            wake = helpers > 0 && idle_ > 0;
            grow(lock, helpers);
        }
        if (wake) offered_.notify_one();
    }

    // Has threads started until there are `threads` (where the system gives them).
    void reserve(std::size_t threads) {
        std::unique_lock lock(mutex_);
        grow(lock, threads);
    }

    // Takes back what of `job` no worker has taken yet, and waits until no worker is
    // inside it: after this the job may go.
    void withdraw(Job& job) {
        std::unique_lock lock(mutex_);
        std::erase(waiting_, &job);
        left_.wait(lock, [&] { return job.users == 0; });
    }

private:
    friend Workers& processWide<Workers>();
    Workers() = default;

    // Asks for `threads` threads. The caller starts one thread at most, and each new
    // thread the next, so that the caller does not wait for the system to start them
    // all; they take work as they come up.
    void grow(std::unique_lock<std::mutex>& lock, std::size_t threads) {
        wanted_ = std::max(wanted_, threads);
        startNext(lock);
    }

    // Starts one more thread where fewer than wanted are there and none is starting
    // (the mutex held, released while the system starts it).
    void startNext(std::unique_lock<std::mutex>& lock) {
        if (starting_ || threads_ >= wanted_) return;
        starting_ = true;
        lock.unlock();
        bool started = true;
        try {
            std::thread([this] { work(); }).detach();
        } catch (const std::system_error&) {
            started = false;  // the work runs on the threads there are, and on its caller
        }
        lock.lock();
        if (started) {
            ++threads_;
        } else {
            starting_ = false;
            wanted_ = threads_;
        }
    }

    void work() {
        std::unique_lock lock(mutex_);
        starting_ = false;
        startNext(lock);
        for (;;) {
            ++idle_;
            offered_.wait(lock, [&] { return !waiting_.empty(); });
            --idle_;
            Job& job = *waiting_.front();
            waiting_.pop_front();
            ++job.users;
            const bool wakeNext = !waiting_.empty() && idle_ > 0;
            lock.unlock();
            if (wakeNext) offered_.notify_one();
            job.help();
            lock.lock();
            if (--job.users == 0) left_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable offered_, left_;
    std::deque<Job*> waiting_;  // a job once for each helper it asked for
    std::size_t threads_ = 0, idle_ = 0;
    std::size_t wanted_ = 0;  // the most threads any work asked for
    bool starting_ = false;   // a thread is being started and has not come up yet
};

// One call of runOnThreads with several threads: the items are taken in order by
// whoever comes, the caller included.
struct Batch final : Job {
    Batch(std::size_t count, const std::function<void(std::size_t)>& work, std::vector<std::exception_ptr>& errors)
        : count(count), work(work), errors(errors) {}

    // Runs items until none is left to take.
    void help() override {
        while (runOne()) {
        }
    }

    // Takes and runs one item; false when none was left.
    bool runOne() {
        const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= count) return false;
        try {
            work(i);
        } catch (...) {
            errors[i] = std::current_exception();
        }
        {
            std::lock_guard lock(mutex);
            ++done;
        }
        changed.notify_one();
        return true;
    }

    std::size_t doneSoFar() {
        std::lock_guard lock(mutex);
        return done;
    }

    const std::size_t count;
    const std::function<void(std::size_t)>& work;
    std::vector<std::exception_ptr>& errors;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t done = 0;
};

} // namespace

std::vector<std::exception_ptr> runOnThreads(std::size_t count, unsigned threads,
                                             const std::function<void(std::size_t)>& work,
                                             const std::function<void(std::size_t)>& finished) {
    std::vector<std::exception_ptr> errors(count);
    const std::size_t workers = std::min<std::size_t>(std::max(1u, threads), count);
    if (workers <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            try {
                work(i);
            } catch (...) {
                errors[i] = std::current_exception();
            }
            if (finished) finished(i + 1);
        }
        return errors;
    }
    Batch batch(count, work, errors);
    Workers& pool = Workers::get();
    try {
        pool.offer(batch, workers - 1);
        // The caller runs items too, and tells what is done between its items and
        // while the last items end on the helpers.
        std::size_t reported = 0;
        while (reported < count) {
            const bool ran = batch.runOne();
            std::size_t done = 0;
            if (ran) {
                done = batch.doneSoFar();
            } else {
                std::unique_lock lock(batch.mutex);
                batch.changed.wait(lock, [&] { return batch.done != reported; });
                done = batch.done;
            }
            if (done == reported) continue;
            reported = done;
            if (finished) finished(reported);
        }
    } catch (...) {
        // `finished` threw (or the work could not be handed out): every item still
        // runs, as it would had it not, and no worker is left inside the batch.
        batch.help();
        pool.withdraw(batch);
        throw;
    }
    pool.withdraw(batch);
    return errors;
}

namespace {
// One whole file; with `compareFirst` one that already holds the bytes is left alone.
FileWrite writeOne(const fs::path& file, const std::string& bytes, bool compareFirst = true) {
    try {
        if (compareFirst && fileHolds(file, bytes)) return FileWrite::Unchanged;
        return writeFileAtomic(file, bytes) ? FileWrite::Written : FileWrite::Failed;
    } catch (...) {
        return FileWrite::Failed;
    }
}

// A file handed over to BackgroundWrites: written whole, or, `staged`, readied for its set's commit.
FileWrite writeOrPrepare(const fs::path& file, const std::string& bytes, bool there, AtomicFile* staged) {
    if (!staged) return writeOne(file, bytes, there);
    try {
        return staged->prepare(bytes) ? FileWrite::Written : FileWrite::Failed;
    } catch (...) {
        return FileWrite::Failed;
    }
}
} // namespace

std::vector<FileWrite> writeFilesOnThreads(const std::vector<FileToWrite>& files, unsigned threads, bool compareFirst,
                                           const std::function<void(std::size_t)>& finished) {
    std::vector<FileWrite> outcome(files.size(), FileWrite::Failed);
    runOnThreads(
        files.size(), threads,
        [&](std::size_t i) { outcome[i] = writeOne(files[i].file, files[i].bytes, compareFirst); },
        finished);
    return outcome;
}

// The files whose names fall to one lane, written in the order handed over by one
// thread at a time: a worker, or the owner while it waits for one of them.
struct BackgroundWrites::Lane final : Job {
    struct Item {
        std::size_t number;
        fs::path file;
        std::shared_ptr<const std::string> bytes;
        bool there;
        AtomicFile* staged;  // a file of a set readied for its commit, not written itself
    };

    void help() override {
        std::unique_lock lock(mutex);
        offered = false;
        if (!writing) writeQueued(lock, nullptr);
    }

    // Writes the queued files in order, until none is left or file `until` is written
    // (the mutex held, released while a file is written; no one else writing).
    void writeQueued(std::unique_lock<std::mutex>& lock, const std::size_t* until) {
        writing = true;
        while (!queue.empty()) {
            Item item = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            const std::size_t number = item.number;
            const FileWrite w = writeOrPrepare(item.file, *item.bytes, item.there, item.staged);
            item = Item();  // the bytes go before the lock is taken again
            lock.lock();
            done.emplace_back(number, w);
            changed.notify_all();
            if (until && number == *until) break;
        }
        writing = false;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Item> queue;
    bool writing = false;  // a thread is writing the lane's files
    bool offered = false;  // the lane waits in the pool for a worker
    std::vector<std::pair<std::size_t, FileWrite>> done;
};

BackgroundWrites::BackgroundWrites(unsigned threads) {
    if (threads <= 1) return;
    // The caller goes on computing on its own thread; with a worker for each lane,
    // that makes `threads` in all.
    for (unsigned t = 1; t < threads; ++t) lanes_.push_back(std::make_unique<Lane>());
    Workers::get().reserve(lanes_.size());
}

BackgroundWrites::~BackgroundWrites() {
    static_cast<void>(finish());  // only a wait: an owner that wants the outcomes asked for them
    for (auto& lane : lanes_) Workers::get().withdraw(*lane);
}

std::size_t BackgroundWrites::write(fs::path file, std::string bytes, bool there) {
    return write(std::move(file), std::make_shared<const std::string>(std::move(bytes)), there);
}

std::size_t BackgroundWrites::write(fs::path file, std::shared_ptr<const std::string> bytes, bool there) {
    return handOver(std::move(file), std::move(bytes), there, nullptr);
}

std::size_t BackgroundWrites::prepare(AtomicFile& file, std::shared_ptr<const std::string> bytes) {
    return handOver(file.target(), std::move(bytes), true, &file);
}

std::size_t BackgroundWrites::handOver(fs::path file, std::shared_ptr<const std::string> bytes, bool there,
                                       AtomicFile* staged) {
    const std::size_t number = outcome_.size();
    outcome_.push_back(FileWrite::Failed);
    laneOf_.push_back(nullptr);
    if (lanes_.empty()) {
        outcome_[number] = writeOrPrepare(file, *bytes, there, staged);
        return number;
    }
    Lane& lane = *lanes_[std::hash<std::string>{}(file.string()) % lanes_.size()];
    laneOf_[number] = &lane;
    bool offer = false;
    {
        std::lock_guard lock(lane.mutex);
        lane.queue.push_back({number, std::move(file), std::move(bytes), there, staged});
        offer = !lane.writing && !lane.offered;
        lane.offered |= offer;
    }
    if (offer) Workers::get().offer(lane, 1);
    return number;
}

void BackgroundWrites::collect(Lane& lane) {
    for (const auto& [number, w] : lane.done) {
        outcome_[number] = w;
        laneOf_[number] = nullptr;
    }
    lane.done.clear();
}

FileWrite BackgroundWrites::wait(std::size_t number) {
    if (Lane* lane = laneOf_.at(number)) {
        std::unique_lock lock(lane->mutex);
        const auto written = [&] {
            return std::any_of(lane->done.begin(), lane->done.end(), [&](const auto& d) { return d.first == number; });
        };
        bool offer = false;
        while (!written()) {
            if (lane->writing) {
                lane->changed.wait(lock);
                continue;
            }
            // No worker has come yet (all may be busy): the files up to this one are
            // written here, and those after it handed back to the workers.
            lane->writeQueued(lock, &number);
            offer = !lane->queue.empty() && !lane->offered;
            lane->offered |= offer;
        }
        collect(*lane);
        lock.unlock();
        if (offer) Workers::get().offer(*lane, 1);
    }
    return outcome_[number];
}

const std::vector<FileWrite>& BackgroundWrites::finish() {
    // First the lanes no worker is writing are written here, then each lane waited for.
    for (auto& lane : lanes_) {
        std::unique_lock lock(lane->mutex);
        if (!lane->writing) lane->writeQueued(lock, nullptr);
    }
    for (auto& lane : lanes_) {
        std::unique_lock lock(lane->mutex);
        while (!lane->queue.empty() || lane->writing) {
            if (lane->writing)
                lane->changed.wait(lock);
            else
                lane->writeQueued(lock, nullptr);
        }
        collect(*lane);
    }
    return outcome_;
}

} // namespace tq
