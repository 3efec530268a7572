/*
 * Reads an id list file whole and returns its items in file order, or nullopt when the file cannot
 * be read.
 */
#include "structure/id_list.h"

#include "common/text_files.h"

namespace tq {

std::optional<std::vector<std::string>> readIdList(const fs::path& file) {
    std::optional<std::string> bytes = readFile(file);
    if (!bytes) return std::nullopt;
    ItemReader reader(std::move(*bytes));
    std::vector<std::string> ids;
    while (auto item = reader.next()) ids.push_back(std::move(*item));
    // A readable file with no items gives an empty list, not nullopt.
    return ids;
}

} // namespace tq
