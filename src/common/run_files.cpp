#include "common/run_files.h"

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

std::vector<std::string> RunFiles::flush(unsigned threads) {
    std::vector<std::string> newlyFailed;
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
