#include "common/run_files.h"

namespace tq {

void RunFiles::append(std::string_view name, std::string_view bytes) {
    auto it = files_.find(name);
    if (it == files_.end()) it = files_.emplace(std::string(name), File{}).first;
    it->second.bytes.append(bytes);
    it->second.dirty = true;
}

void RunFiles::replace(std::string_view name, std::string bytes) {
    auto it = files_.find(name);
    if (it == files_.end()) it = files_.emplace(std::string(name), File{}).first;
    it->second.bytes = std::move(bytes);
    it->second.dirty = true;
}

std::vector<std::string> RunFiles::flush() {
    std::vector<std::string> newlyFailed;
    for (auto& [name, file] : files_) {
        if (!file.dirty) continue;
        if (writeFileAtomic(appFile(appDir_, name), file.bytes)) {
            file.dirty = false;
        } else if (failed_.insert(name).second) {
            newlyFailed.push_back(name);
        }
    }
    return newlyFailed;
}

const std::string* RunFiles::content(std::string_view name) const {
    auto it = files_.find(name);
    return it == files_.end() ? nullptr : &it->second.bytes;
}

} // namespace tq
