#pragma once
// The JRA code table (JRACODE\CodeTable.csv): rows of eight texts (table number,
// code, six names) that turn the codes of the records into names. Every window
// that shows code names holds its own copy, loaded once when it starts.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/app_files.h"
#include "common/files.h"

namespace tq {

class CodeTable {
public:
    static constexpr std::size_t kRows = 501;    // rows 0..500; later rows of the file are not held
    static constexpr std::size_t kColumns = 8;   // 0 table number, 1 code, 2..7 names
    static constexpr const char* kFileName = kCodeTableFile.data();

    // An empty table: every cell is empty text, so every lookup gives empty text.
    CodeTable();

    // Fills the table from the application folder's code table file, replacing what
    // it held. The file is read item by item: a row is the next eight items wherever
    // the line ends fall, so a line of nine items shifts every later row by one.
    // A file whose item count is not a multiple of eight leaves the rest of its last
    // row empty. A missing or unreadable file leaves the table empty.
    void LoadCodeTable(const fs::path& appDir);

    // The text in `column` (0..7) of the last row whose table number and code equal
    // `table` and `code` exactly (bytes compared as they stand: "5" is not "05");
    // empty text when no row matches. Throws std::out_of_range for a column beyond 7.
    // Texts are CP932 bytes as the file holds them. A line writer that writes no value
    // for a code the table lacks writes the absent item when the text is empty.
    const std::string& LookupCodeTable(std::string_view table, std::string_view code, std::size_t column) const;

    // Cell (row, column) as loaded; rows the file did not fill are empty.
    const std::string& cell(std::size_t row, std::size_t column) const { return rows_.at(row).at(column); }
    // Number of rows the last load filled (0 to 501).
    std::size_t loadedRows() const { return loadedRows_; }

private:
    void buildIndex();

    std::vector<std::array<std::string, kColumns>> rows_;
    std::size_t loadedRows_ = 0;
    // (table number, code) -> the last row carrying them.
    std::unordered_map<std::string, std::size_t> index_;
};

} // namespace tq
