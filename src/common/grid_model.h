#pragma once
// A window's grid, chart or text as plain data: what the windows show and what
// `torqave-stage show` prints. Cells hold UTF-8 text, a back colour and a fore colour,
// each a palette name ("white", "lightred", ...) or empty when never set.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

struct GridCell {
    std::string text;
    std::string back;  // palette name; empty: never set
    std::string fore;  // palette name; empty: never set
};

enum class CellAlign : std::uint8_t { Default, Left, Center, Right };

struct GridModel {
    std::string name;
    int rows = 0;
    int cols = 0;
    int fixedRows = 0;
    int fixedCols = 0;
    std::vector<GridCell> cells;       // rows * cols, row by row
    std::vector<int> colWidths;        // twips, one per column; 0: the window's default
    std::vector<int> rowHeights;       // twips, one per row; 0: the window's default
    std::vector<CellAlign> colAlign;   // one per column

    GridModel() = default;
    GridModel(std::string gridName, int rowCount, int colCount, int fixedRowCount = 0, int fixedColCount = 0);

    // Sets the size; cells inside both sizes keep their content, new cells are empty.
    void resize(int rowCount, int colCount);
    GridCell& at(int row, int col);
    const GridCell& at(int row, int col) const;
    const std::string& text(int row, int col) const { return at(row, col).text; }
    void setText(int row, int col, std::string_view text) { at(row, col).text = text; }
    // Colours a cell; an empty name leaves that colour as it is.
    void setColours(int row, int col, std::string_view back, std::string_view fore = {});
};

// The printed form: "# <name> <rows>x<cols>", the rows of cell texts (tab-separated;
// a tab or line end inside a cell becomes a blank), then the rows of colours ("-" when
// never set, "back/fore" when a fore colour is set, e.g. "-/lightred").
std::string formatGridModel(const GridModel& grid);

// Writes a model in its printed form.
void printGrid(std::FILE* out, const GridModel& grid);

// Exit codes of a `torqave-stage show`. A show checks its arguments before it loads or
// writes anything; ShowFailed: the folder was busy, or a file could not be read or written.
enum ShowResult : int { ShowOk = 0, ShowNoSuchItem = 1, ShowFailed = 1, ShowBadArguments = 2 };

// A palette name as 0xRRGGBB; false when the name is not in the palette.
bool paletteColour(std::string_view name, std::uint32_t& rgb);

// The back colour of a rank, popularity or finish "01" to "05" (yellow, lightcyan,
// lightgreen, lightblue, lightmagenta); `otherwise` for any other text.
const char* rankColour(std::string_view digits, const char* otherwise = nullptr);

} // namespace tq
