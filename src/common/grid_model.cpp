/*
 * Keeps a grid as a flat vector of cells, row by row, with row count and column count kept beside
 * it. Changing the size through resize() keeps the cells the old and new sizes share. at() checks
 * bounds and throws when a cell is outside the grid. formatGridModel() prints the grid in two
 * passes: cell texts first, then colours. paletteColour() and rankColour() turn colour and rank
 * names into values.
 */
#include "common/grid_model.h"

#include <array>
#include <stdexcept>

namespace tq {

GridModel::GridModel(std::string gridName, int rowCount, int colCount, int fixedRowCount, int fixedColCount)
    : name(std::move(gridName)), fixedRows(fixedRowCount), fixedCols(fixedColCount) {
    // rows and cols start at 0, so this resize only sizes the cells and the width, height and
    // alignment vectors; nothing is copied.
    resize(rowCount, colCount);
}

void GridModel::resize(int rowCount, int colCount) {
    if (rowCount < 0 || colCount < 0) throw std::invalid_argument("grid size below zero");
    std::vector<GridCell> next(static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(colCount));
    // at() uses the old rows and cols here, so this copy must run before they are updated below.
    // Example: 3x4 to 2x5 moves rows 0–1, columns 0–3, each to index r*5+c.
    for (int r = 0; r < std::min(rows, rowCount); ++r)
        for (int c = 0; c < std::min(cols, colCount); ++c)
            next[static_cast<std::size_t>(r) * colCount + c] = std::move(at(r, c));
    cells = std::move(next);
    rows = rowCount;
    cols = colCount;
    // Existing widths and alignments are kept; new columns get 0 (the window's default) and
    // Default.
    colWidths.resize(static_cast<std::size_t>(colCount), 0);
    colAlign.resize(static_cast<std::size_t>(colCount), CellAlign::Default);
    rowHeights.resize(static_cast<std::size_t>(rowCount), 0);
}

GridCell& GridModel::at(int row, int col) {
    if (row < 0 || row >= rows || col < 0 || col >= cols)
        throw std::out_of_range("cell (" + std::to_string(row) + ", " + std::to_string(col) + ") outside grid " + name);
    // Row-major index: cell (1, 2) of a 4-column grid is cells[6].
    return cells[static_cast<std::size_t>(row) * cols + col];
}

// Reuses the non-const bounds check; that at() only reads, so casting away const changes nothing.
const GridCell& GridModel::at(int row, int col) const { return const_cast<GridModel*>(this)->at(row, col); }

void GridModel::setColours(int row, int col, std::string_view back, std::string_view fore) {
    GridCell& cell = at(row, col);
    // A colour, once set, cannot be cleared through this call.
    if (!back.empty()) cell.back = back;
    if (!fore.empty()) cell.fore = fore;
}

namespace {
void appendCellText(std::string& out, const std::string& text) {
    // The output stays one line per row with tabs only between cells.
    for (char ch : text) out += (ch == '\t' || ch == '\n' || ch == '\r') ? ' ' : ch;
}
} // namespace

std::string formatGridModel(const GridModel& grid) {
    std::string out = "# " + grid.name + " " + std::to_string(grid.rows) + "x" + std::to_string(grid.cols) + "\n";
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.cols; ++c) {
            if (c) out += '\t';
            appendCellText(out, grid.text(r, c));
        }
        out += '\n';
    }
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.cols; ++c) {
            if (c) out += '\t';
            const GridCell& cell = grid.at(r, c);
            // No back colour with fore "lightred" prints "-/lightred"; neither set prints "-".
            out += cell.back.empty() ? "-" : cell.back;
            if (!cell.fore.empty()) out += "/" + cell.fore;
        }
        out += '\n';
    }
    return out;
}

void printGrid(std::FILE* out, const GridModel& grid) {
    const std::string text = formatGridModel(grid);
    std::fwrite(text.data(), 1, text.size(), out);
}

bool paletteColour(std::string_view name, std::uint32_t& rgb) {
    struct Entry { std::string_view name; std::uint32_t rgb; };
    static constexpr std::array<Entry, 16> palette{{
        // The windows' 16-colour palette: the dark colours at half strength, the light ones full.
        {"black", 0x000000}, {"blue", 0x000080}, {"green", 0x008000}, {"cyan", 0x008080},
        {"red", 0x800000}, {"magenta", 0x800080}, {"yellow", 0xFFFF00}, {"white", 0xFFFFFF},
        {"gray", 0xC0C0C0}, {"lightblue", 0x0000FF}, {"lightgreen", 0x00FF00}, {"lightcyan", 0x00FFFF},
        {"lightred", 0xFF0000}, {"lightmagenta", 0xFF00FF}, {"lightyellow", 0xFFFFC0}, {"fixed", 0xE0E0E0},
    }};
    for (const Entry& e : palette)
        if (e.name == name) { rgb = e.rgb; return true; }
    return false;
}

// Only these exact texts match; "1" or "06" returns `otherwise`, which is null by default.
const char* rankColour(std::string_view digits, const char* otherwise) {
    if (digits == "01") return "yellow";
    if (digits == "02") return "lightcyan";
    if (digits == "03") return "lightgreen";
    if (digits == "04") return "lightblue";
    if (digits == "05") return "lightmagenta";
    return otherwise;
}

} // namespace tq
