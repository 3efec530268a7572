#pragma once
// Work that is independent per item (a horse, a race) run on a pool of threads.
#include <cstddef>
#include <exception>
#include <filesystem>
#include <string>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace tq {

class AtomicFile;

// The threads a `Threads` setting asks for: 0 (or a value that is no number) all the
// machine's cores, 1 the one-thread road, N that many.
unsigned threadsOfSetting(std::string_view setting);

// Runs work(i) for every i in [0, count) on up to `threads` threads: the calling
// thread and the process's worker threads, which are started at first need and kept
// for the calls after it. The calling thread takes items too, so a call made from
// inside pool work ends even while every worker is busy. What an item throws is
// caught and kept at its index (nullptr for an item that did not throw), so no
// failure is lost. `finished(n)`, when given, is called on the calling thread only,
// with the number of items done so far, as they finish (between the items the calling
// thread runs); the work itself must not talk to the stage host. Should `finished`
// throw, every item still runs before the exception leaves. With one thread every
// item runs in order on the calling thread.
std::vector<std::exception_ptr> runOnThreads(std::size_t count, unsigned threads,
                                             const std::function<void(std::size_t)>& work,
                                             const std::function<void(std::size_t)>& finished = {});

// Whole files written on up to `threads` threads (writeFileAtomic: each target holds
// its last content or all of its new bytes). With `compareFirst`, a file that already
// holds its new bytes is left as it is (a caller that knows the old bytes compares them
// itself). Per file, in the order given: what became of it. `finished` as above.
enum class [[nodiscard]] FileWrite : char { Written, Unchanged, Failed };
struct FileToWrite {
    std::filesystem::path file;
    std::string bytes;
};
[[nodiscard]]
std::vector<FileWrite> writeFilesOnThreads(const std::vector<FileToWrite>& files, unsigned threads, bool compareFirst,
                                           const std::function<void(std::size_t)>& finished = {});

// Whole files handed over one by one and written behind the caller's back on
// `threads` - 1 of the process's worker threads, so that the caller goes on computing
// while the system creates them. Writes of one file run in the order they were handed
// over (each name belongs to one lane, written by one thread at a time), so the last
// bytes handed over are the ones the file ends with. A caller that waits for a file no
// worker has come for writes it itself. With one thread every file is written at once,
// on the caller's thread. A file that already holds its bytes is left as it is; one
// handed over as not there (its folder was listed) is written without a look for it.
// The destructor waits for every write.
class BackgroundWrites {
public:
    explicit BackgroundWrites(unsigned threads);
    ~BackgroundWrites();
    BackgroundWrites(const BackgroundWrites&) = delete;
    BackgroundWrites& operator=(const BackgroundWrites&) = delete;

    // Hands a file over; returns its number (0, 1, 2, ... in the order handed over).
    // `there` false: the caller knows the file is not there yet.
    std::size_t write(std::filesystem::path file, std::string bytes, bool there = true);
    // The same for bytes the caller goes on reading while they are written (not copied).
    std::size_t write(std::filesystem::path file, std::shared_ptr<const std::string> bytes, bool there = true);
    // The same for a file of a set that goes in together later (AtomicFile::commitTogether):
    // it is readied for the commit behind the caller's back (AtomicFile::prepare), Written
    // when its bytes are in its temporary file or its target holds them already. The file
    // must stay until finish() has returned.
    std::size_t prepare(AtomicFile& file, std::shared_ptr<const std::string> bytes);
    // Waits until file `number` is written, and no longer; what became of it.
    FileWrite wait(std::size_t number);
    // Waits until every file handed over so far is written; what became of each, by number.
    [[nodiscard]] const std::vector<FileWrite>& finish();

private:
    struct Lane;
    std::size_t handOver(std::filesystem::path file, std::shared_ptr<const std::string> bytes, bool there,
                         AtomicFile* staged);
    // Takes the outcomes of the writes the lane has done (its mutex held).
    void collect(Lane& lane);
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::vector<FileWrite> outcome_;
    std::vector<Lane*> laneOf_;    // by number; nullptr once its outcome is known
};

} // namespace tq
