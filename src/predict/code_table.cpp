#include "predict/code_table.h"

#include <stdexcept>

#include "common/text_files.h"

namespace tq {

namespace {
// One index key per (table number, code) pair; the length prefix keeps pairs apart
// whatever bytes they hold.
std::string indexKey(std::string_view table, std::string_view code) {
    std::string key = std::to_string(table.size());
    key += ':';
    key.append(table);
    key.append(code);
    return key;
}

const std::string kEmpty;
} // namespace

CodeTable::CodeTable() : rows_(kRows) { buildIndex(); }

void CodeTable::LoadCodeTable(const fs::path& appDir) {
    rows_.assign(kRows, {});
    loadedRows_ = 0;
    ItemReader reader = ItemReader::load(appFile(appDir, kFileName));
    // The end of the file is tested only before each row.
    while (loadedRows_ < kRows && !reader.atEnd()) {
        auto& row = rows_[loadedRows_];
        for (std::size_t c = 0; c < kColumns; ++c) {
            auto item = reader.next();
            if (item) row[c] = std::move(*item);
        }
        ++loadedRows_;
    }
    buildIndex();
}

void CodeTable::buildIndex() {
    index_.clear();
    // Every row takes part, the empty ones too, in row order: a later row replaces an
    // earlier one with the same table number and code, so the last match wins.
    for (std::size_t r = 0; r < rows_.size(); ++r) index_[indexKey(rows_[r][0], rows_[r][1])] = r;
}

const std::string& CodeTable::LookupCodeTable(std::string_view table, std::string_view code,
                                              std::size_t column) const {
    if (column >= kColumns) throw std::out_of_range("code table column " + std::to_string(column));
    auto it = index_.find(indexKey(table, code));
    if (it == index_.end()) return kEmpty;
    return rows_[it->second][column];
}

} // namespace tq
