#include "common/work_pool.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "common/files.h"

namespace tq {

unsigned threadsOfSetting(std::string_view setting) {
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(setting.data(), setting.data() + setting.size(), n);
    if (ec != std::errc() || end != setting.data() + setting.size()) n = 0;
    if (n == 0) n = std::thread::hardware_concurrency();
    return std::max(1u, n);
}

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
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t done = 0;
    {
        std::vector<std::jthread> pool;
        pool.reserve(workers);
        for (std::size_t t = 0; t < workers; ++t)
            pool.emplace_back([&] {
                for (std::size_t i; (i = next.fetch_add(1)) < count;) {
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
                }
            });
        std::size_t reported = 0;
        while (reported < count) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return done != reported; });
            reported = done;
            lock.unlock();
            if (finished) finished(reported);
        }
    }  // the threads are joined here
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

struct BackgroundWrites::Lane {
    struct Item {
        std::size_t number;
        fs::path file;
        std::shared_ptr<const std::string> bytes;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Item> queue;
    std::size_t busy = 0;  // items taken and not yet written
    bool closing = false;
    std::vector<std::pair<std::size_t, FileWrite>> done;
    std::jthread thread;
};

BackgroundWrites::BackgroundWrites(unsigned threads) {
    if (threads <= 1) return;
    for (unsigned t = 0; t < threads; ++t) lanes_.push_back(std::make_unique<Lane>());
    for (auto& lane : lanes_) lane->thread = std::jthread([this, &l = *lane] { work(l); });
}

BackgroundWrites::~BackgroundWrites() {
    for (auto& lane : lanes_) {
        {
            std::lock_guard lock(lane->mutex);
            lane->closing = true;
        }
        lane->changed.notify_all();
    }
    lanes_.clear();  // each thread ends after its last item and is joined
}

void BackgroundWrites::work(Lane& lane) {
    std::unique_lock lock(lane.mutex);
    for (;;) {
        lane.changed.wait(lock, [&] { return lane.closing || !lane.queue.empty(); });
        if (lane.queue.empty()) return;  // closing, nothing left
        Lane::Item item = std::move(lane.queue.front());
        lane.queue.pop_front();
        ++lane.busy;
        lock.unlock();
        const FileWrite w = writeOne(item.file, *item.bytes);
        lock.lock();
        --lane.busy;
        lane.done.emplace_back(item.number, w);
        lane.changed.notify_all();
    }
}

std::size_t BackgroundWrites::write(fs::path file, std::string bytes) {
    return write(std::move(file), std::make_shared<const std::string>(std::move(bytes)));
}

std::size_t BackgroundWrites::write(fs::path file, std::shared_ptr<const std::string> bytes) {
    const std::size_t number = outcome_.size();
    outcome_.push_back(FileWrite::Failed);
    laneOf_.push_back(nullptr);
    if (lanes_.empty()) {
        outcome_[number] = writeOne(file, *bytes);
        return number;
    }
    Lane& lane = *lanes_[std::hash<std::string>{}(file.string()) % lanes_.size()];
    laneOf_[number] = &lane;
    {
        std::lock_guard lock(lane.mutex);
        lane.queue.push_back({number, std::move(file), std::move(bytes)});
    }
    lane.changed.notify_all();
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
        lane->changed.wait(lock, [&] {
            return std::any_of(lane->done.begin(), lane->done.end(), [&](const auto& d) { return d.first == number; });
        });
        collect(*lane);
    }
    return outcome_[number];
}

const std::vector<FileWrite>& BackgroundWrites::finish() {
    for (auto& lane : lanes_) {
        std::unique_lock lock(lane->mutex);
        lane->changed.wait(lock, [&] { return lane->queue.empty() && lane->busy == 0; });
        collect(*lane);
    }
    return outcome_;
}

} // namespace tq
