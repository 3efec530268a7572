#include "common/work_pool.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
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

std::vector<FileWrite> writeFilesOnThreads(const std::vector<FileToWrite>& files, unsigned threads, bool compareFirst,
                                           const std::function<void(std::size_t)>& finished) {
    std::vector<FileWrite> outcome(files.size(), FileWrite::Failed);
    const auto errors = runOnThreads(
        files.size(), threads,
        [&](std::size_t i) {
            const FileToWrite& f = files[i];
            if (compareFirst && fileHolds(f.file, f.bytes)) outcome[i] = FileWrite::Unchanged;
            else if (writeFileAtomic(f.file, f.bytes)) outcome[i] = FileWrite::Written;
        },
        finished);
    for (std::size_t i = 0; i < files.size(); ++i)
        if (errors[i]) outcome[i] = FileWrite::Failed;
    return outcome;
}

} // namespace tq
