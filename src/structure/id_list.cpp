#include "structure/id_list.h"

#include "common/text_files.h"

namespace tq {

std::optional<std::vector<std::string>> readIdList(const fs::path& file) {
    if (!fileExists(file)) return std::nullopt;
    ItemReader reader = ItemReader::load(file);
    std::vector<std::string> ids;
    while (auto item = reader.next()) ids.push_back(std::move(*item));
    return ids;
}

} // namespace tq
