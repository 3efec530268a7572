#include "common/run_files.h"

#include <memory>

#include "common/work_pool.h"

namespace tq {

RunFiles::File& RunFiles::touch(std::string_view name) {
    auto it = files_.find(name);
    if (it == files_.end()) it = files_.emplace(std::string(name), File{}).first;
    it->second.dirty = true;
    return it->second;
}

void RunFiles::append(std::string_view name, std::string_view bytes) { touch(name).bytes.append(bytes); }

void RunFiles::replace(std::string_view name, std::string bytes) { touch(name).bytes = std::move(bytes); }

std::string& RunFiles::edit(std::string_view name) { return touch(name).bytes; }

std::vector<std::string> RunFiles::flush(unsigned threads) {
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
                for (std::size_t i = 0; i < writes.size(); ++i) dirty[i]->bytes = std::move(writes[i].bytes);
            }
        } giveBack{dirty, writes};
        dirty.reserve(files_.size());
        names.reserve(files_.size());
        writes.reserve(files_.size());
        for (auto& [name, file] : files_) {
            if (!file.dirty) continue;
            dirty.push_back(&file);
            names.push_back(&name);
            writes.push_back({appFile(appDir_, name), std::move(file.bytes)});
        }
        outcome = writeFilesOnThreads(writes, threads, true);
    }
    return settle(dirty, names, outcome);
}

std::vector<std::string> RunFiles::flush(BackgroundWrites& writes) {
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
                    writes.finish();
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
            if (!file.dirty) continue;
            auto bytes = std::make_shared<std::string>();
            fs::path target = appFile(appDir_, name);
            bytes->swap(file.bytes);
            dirty.push_back(&file);
            names.push_back(&name);
            handed.push_back(bytes);
            numbers.push_back(writes.write(std::move(target), std::shared_ptr<const std::string>(std::move(bytes))));
        }
        const std::vector<FileWrite>& all = writes.finish();
        for (std::size_t number : numbers) outcome.push_back(all[number]);
    }
    return settle(dirty, names, outcome);
}

std::vector<std::string> RunFiles::settle(const std::vector<File*>& dirty, const std::vector<const std::string*>& names,
                                          const std::vector<FileWrite>& outcome) {
    std::vector<std::string> newlyFailed;
    for (std::size_t i = 0; i < dirty.size(); ++i) {
        if (outcome[i] != FileWrite::Failed)
            dirty[i]->dirty = false;
        else if (failed_.insert(*names[i]).second)
            newlyFailed.push_back(*names[i]);
    }
    return newlyFailed;
}

const std::string* RunFiles::content(std::string_view name) const {
    auto it = files_.find(name);
    return it == files_.end() ? nullptr : &it->second.bytes;
}

} // namespace tq
