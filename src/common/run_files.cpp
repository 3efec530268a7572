/*
 * Holds each output file's content in memory, in a map sorted by name, and writes the files that
 * changed either early through handOver or at a flush. append, replace and edit all go through
 * touch, which creates the entry, records its day and the current part, and marks it dirty. Both
 * flush overloads first settle the writes handed over before and the days not whole, collecting
 * files to skip. They then move the dirty files' bytes to the writers without copying, take them
 * back, and settle the outcomes; a failed file stays dirty for the next flush. failed_ gathers
 * names so each is reported once per run.
 */
#include "common/run_files.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "common/work_pool.h"

namespace tq {

RunFiles::File& RunFiles::touch(std::string_view name, std::string_view day) {
    // The map's std::less<> allows lookup by string_view, so a std::string is built only for a new
    // name.
    auto it = files_.find(name);
    if (it == files_.end()) it = files_.emplace(std::string(name), File{}).first;
    File& file = it->second;
    // An empty day never clears one given earlier, so a file keeps its day even if a later call
    // passes none.
    if (!day.empty() && file.day != day) file.day = day;
    if (file.handed) {
        // Touched again after it was handed over: the next flush writes it again, and
        // what became of the write before no longer matters.
        file.bytes = *file.handed;
        file.handed.reset();
        file.write.reset();
    }
    file.dirty = true;
    // Each part is recorded at most once per file; a file touched before any setPart has no parts,
    // and handOver never picks it.
    if (part_ && std::find(file.parts.begin(), file.parts.end(), *part_) == file.parts.end())
        file.parts.push_back(*part_);
    return file;
}

void RunFiles::setPart(std::string_view part) {
    // A part name seen before reuses its index: parts "A", "B", "A" give indexes 0, 1, 0.
    auto it = std::find(parts_.begin(), parts_.end(), part);
    if (it == parts_.end()) it = parts_.insert(parts_.end(), std::string(part));
    part_ = static_cast<std::size_t>(it - parts_.begin());
}

void RunFiles::handOver(const std::function<bool(std::string_view part)>& done, BackgroundWrites& writes) {
    std::vector<bool> over(parts_.size());
    // done is asked once per part, not once per file.
    for (std::size_t k = 0; k < parts_.size(); ++k) over[k] = done(parts_[k]);
    for (auto& [name, file] : files_) {
        if (!file.dirty || file.parts.empty() || notWhole(file)) continue;
        if (!std::all_of(file.parts.begin(), file.parts.end(), [&](std::size_t k) { return over[k]; })) continue;
        // The bytes move into a shared const string that both the writer and content() read; bytes
        // is reset to a known empty state after the move.
        file.handed = std::make_shared<const std::string>(std::move(file.bytes));
        file.bytes = std::string();
        file.write = writes.write(appFile(appDir_, name), file.handed);
        file.dirty = false;
        // Remembered so that the next flush waits on these writes.
        handedTo_ = &writes;
    }
}

std::vector<std::string> RunFiles::settleHandedOver(std::vector<const File*>& skip) {
    std::vector<std::string> newlyFailed;
    // Nothing was handed over since the last flush, so there is nothing to wait for.
    if (!handedTo_) return newlyFailed;
    // Every write handed over is waited for, also those of files touched again since,
    // so that none of them ends after the writes of this flush.
    const std::vector<FileWrite>& outcome = handedTo_->finish();
    for (auto& [name, file] : files_) {
        if (!file.write) continue;
        // Outcomes are indexed by the number writes.write returned; at() throws if that number is
        // out of range.
        const FileWrite written = outcome.at(*file.write);
        file.write.reset();
        // A write that did not fail leaves handed in place, so content() still returns those bytes
        // while bytes stays empty.
        if (written != FileWrite::Failed) continue;
        // The failed bytes come back from the shared copy and the file is dirty again, but skip
        // keeps this flush from retrying it; the flush after retries it.
        file.bytes = *file.handed;
        file.handed.reset();
        file.dirty = true;
        skip.push_back(&file);
        // insert reports true only on a name's first failure, so each name is returned once per
        // run.
        if (failed_.insert(name).second) newlyFailed.push_back(name);
    }
    handedTo_ = nullptr;
    return newlyFailed;
}

void RunFiles::dayNotWhole(std::string_view day) {
    // A file with no day can never be marked not whole, so an empty day is ignored.
    if (!day.empty() && daysNotWhole_.find(day) == daysNotWhole_.end()) daysNotWhole_.emplace(day);
}

bool RunFiles::notWhole(std::string_view name) const {
    auto it = files_.find(name);
    return it != files_.end() && notWhole(it->second);
}

std::vector<std::string> RunFiles::settleNotWhole(std::vector<const File*>& skip) {
    std::vector<std::string> newlyFailed;
    if (daysNotWhole_.empty()) return newlyFailed;
    for (const auto& [name, file] : files_) {
        // Only dirty files are held back; one already written and clean before its day was marked
        // keeps that write.
        if (!file.dirty || !notWhole(file)) continue;
        skip.push_back(&file);
        if (failed_.insert(name).second) newlyFailed.push_back(name);
    }
    return newlyFailed;
}

namespace {
// The names that failed in a flush: those of the files handed over before it (and of
// the days not whole) and its own, both in name order, merged.
std::vector<std::string> inNameOrder(std::vector<std::string> handedOver, std::vector<std::string> own) {
    // std::merge needs sorted inputs; every list here is built by walking the sorted map, and the
    // failed_ check keeps a name out of more than one list, so the result has no duplicates.
    if (handedOver.empty()) return own;
    std::vector<std::string> all;
    all.reserve(handedOver.size() + own.size());
    std::merge(std::make_move_iterator(handedOver.begin()), std::make_move_iterator(handedOver.end()),
               std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()), std::back_inserter(all));
    return all;
}
} // namespace

void RunFiles::append(std::string_view name, std::string_view bytes, std::string_view day) {
    // touch runs first, so the first call for a name starts from empty bytes before appending.
    touch(name, day).bytes.append(bytes);
}

void RunFiles::replace(std::string_view name, std::string bytes, std::string_view day) {
    touch(name, day).bytes = std::move(bytes);
}

std::string& RunFiles::edit(std::string_view name, std::string_view day) { return touch(name, day).bytes; }

std::vector<std::string> RunFiles::flush(unsigned threads) {
    std::vector<const File*> skip;
    std::vector<std::string> handedOverFailed = settleHandedOver(skip);
    // The two settle steps' failures are merged first; this flush's own failures are merged in at
    // the end.
    handedOverFailed = inNameOrder(std::move(handedOverFailed), settleNotWhole(skip));
    std::vector<File*> dirty;
    std::vector<const std::string*> names;
    std::vector<FileToWrite> writes;
    std::vector<FileWrite> outcome;
    {
        // The bytes go to the writers and come back after, uncopied, whatever happens.
        struct GiveBack {
            std::vector<File*>& dirty;
            std::vector<FileToWrite>& writes;
            ~GiveBack() {
                // Runs even when writeFilesOnThreads throws, so every moved buffer returns to its
                // file; dirty and writes grow together, so index i names the same file in both.
                for (std::size_t i = 0; i < writes.size(); ++i) dirty[i]->bytes = std::move(writes[i].bytes);
            }
        } giveBack{dirty, writes};
        dirty.reserve(files_.size());
        names.reserve(files_.size());
        writes.reserve(files_.size());
        for (auto& [name, file] : files_) {
            if (!file.dirty || std::find(skip.begin(), skip.end(), &file) != skip.end()) continue;
            dirty.push_back(&file);
            names.push_back(&name);
            // Map nodes and keys do not move, so the stored File and name pointers stay valid;
            // entries follow map order, so outcome[i] belongs to dirty[i] and names[i].
            writes.push_back({appFile(appDir_, name), std::move(file.bytes)});
        }
        outcome = writeFilesOnThreads(writes, threads, true);
    }
    // If writing threw, settle is never reached and every file stays dirty.
    return inNameOrder(std::move(handedOverFailed), settle(dirty, names, outcome));
}

std::vector<std::string> RunFiles::flush(BackgroundWrites& writes) {
    std::vector<const File*> skip;
    std::vector<std::string> handedOverFailed = settleHandedOver(skip);
    handedOverFailed = inNameOrder(std::move(handedOverFailed), settleNotWhole(skip));
    std::vector<File*> dirty;
    std::vector<const std::string*> names;
    std::vector<std::shared_ptr<std::string>> handed;
    std::vector<FileWrite> outcome;
    {
        // The bytes are handed over, uncopied, and taken back once every write is done,
        // whatever happens.
        struct TakeBack {
            BackgroundWrites& writes;
            std::vector<File*>& dirty;
            std::vector<std::shared_ptr<std::string>>& handed;
            ~TakeBack() {
                try {
                    // An exception from finish is swallowed because a throwing destructor during
                    // unwinding would end the program; waiting first means no writer still reads
                    // the buffers taken back.
                    static_cast<void>(writes.finish());  // only a wait: the outcomes are read below
                } catch (...) {
                }
                for (std::size_t i = 0; i < handed.size(); ++i) dirty[i]->bytes = std::move(*handed[i]);
            }
        } takeBack{writes, dirty, handed};
        dirty.reserve(files_.size());
        names.reserve(files_.size());
        handed.reserve(files_.size());
        std::vector<std::size_t> numbers;
        numbers.reserve(files_.size());
        for (auto& [name, file] : files_) {
            if (!file.dirty || std::find(skip.begin(), skip.end(), &file) != skip.end()) continue;
            auto bytes = std::make_shared<std::string>();
            fs::path target = appFile(appDir_, name);
            // swap leaves file.bytes empty and moves the content into the shared buffer without
            // copying.
            bytes->swap(file.bytes);
            dirty.push_back(&file);
            names.push_back(&name);
            handed.push_back(bytes);
            numbers.push_back(writes.write(std::move(target), std::shared_ptr<const std::string>(std::move(bytes))));
        }
        const std::vector<FileWrite>& all = writes.finish();
        // finish returns outcomes for every write on this object, including earlier ones, so only
        // the numbers of this flush's writes are picked out, in map order.
        for (std::size_t number : numbers) outcome.push_back(all[number]);
    }
    return inNameOrder(std::move(handedOverFailed), settle(dirty, names, outcome));
}

std::vector<std::string> RunFiles::settle(const std::vector<File*>& dirty, const std::vector<const std::string*>& names,
                                          const std::vector<FileWrite>& outcome) {
    std::vector<std::string> newlyFailed;
    for (std::size_t i = 0; i < dirty.size(); ++i) {
        // Any outcome but Failed, including a file left alone because it already held its bytes,
        // clears dirty; a failed file stays dirty for the next flush.
        if (outcome[i] != FileWrite::Failed)
            dirty[i]->dirty = false;
        else if (failed_.insert(*names[i]).second)
            newlyFailed.push_back(*names[i]);
    }
    return newlyFailed;
}

const std::string* RunFiles::content(std::string_view name) const {
    auto it = files_.find(name);
    if (it == files_.end()) return nullptr;
    // While a file is handed over its bytes field is empty, so the shared buffer is the real
    // content.
    return it->second.handed ? it->second.handed.get() : &it->second.bytes;
}

} // namespace tq
