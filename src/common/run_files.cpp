#include "common/run_files.h"

namespace tq {

RunFiles::File& RunFiles::touch(std::string_view name) {
    auto it = files_.find(name);
    if (it == files_.end()) it = files_.emplace(std::string(name), File{}).first;
    it->second.dirty = true;
    return it->second;
}

void RunFiles::append(std::string_view name, std::string_view bytes) { touch(name).bytes.append(bytes); }

void RunFiles::replace(std::string_view name, std::string bytes) { touch(name).bytes = std::move(bytes); }

std::vector<std::string> RunFiles::flush() {
    std::vector<std::string> newlyFailed;
    for (auto& [name, file] : files_) {
        if (!file.dirty) continue;
        const fs::path path = appFile(appDir_, name);
        if (fileHolds(path, file.bytes) || writeFileAtomic(path, file.bytes)) {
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
