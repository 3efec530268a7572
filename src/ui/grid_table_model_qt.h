#pragma once
// Shows a GridModel in a QTableView through one table model: no widget item per cell,
// so large grids repaint at once. Widths and heights are twips (15 twips = 1 pixel).
//
// A grid view made by makeGridView reads like the program's sheets:
// - its fixed rows and columns stay in view while the rest scrolls: views laid over the
//   table draw them (the fixed rows along the top, the fixed columns down the left, and
//   their corner), scrolled along with it;
// - every column is at least as wide as its heading cells (its cells in the fixed rows;
//   every cell of a fixed column) in the view's font, and no narrower than its designed
//   width;
// - the user widens or narrows a column by dragging its right edge in a fixed row;
// - a cell whose text does not fit shows its whole text as its tooltip;
// - its window grows to hold all its columns, up to the screen (see showGrid).
#include <QAbstractTableModel>
#include <QColor>

#include "common/grid_model.h"

class QTableView;

namespace tq {

class GridTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setGrid(GridModel grid);
    const GridModel& grid() const { return grid_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    GridModel grid_;
};

// A 0xRRGGBB colour as Qt draws it.
QColor rgbQColor(std::uint32_t rgb);
// A palette colour (paletteColour's names) as Qt draws it; black for a name the
// palette does not hold.
QColor paletteQColor(std::string_view name);

// A table view that looks like the program's grids (no headers; fixed cells grey, kept
// in view).
QTableView* makeGridView(QWidget* parent, const char* objectName);
// Puts a grid into a view made by makeGridView: its cells, widths and heights, each
// column widened to its heading cells. A view placed at a fixed spot (not in a layout)
// grows to hold all its columns, and the widgets it stands in with it (a tab control
// with its pages), up to the screen. A view in a layout asks it for the width of all
// its columns, and its window grows to what the layout asks, up to the screen, when
// the grid is wider than any the view showed before.
void showGrid(QTableView* view, GridModel grid);
// Widens every column of a grid view to hold the text of every one of its cells, and
// keeps the view at least as wide as all its columns: for a small grid that must show
// whole, such as a legend.
void fitGridToCells(QTableView* view);
// The width a cell's text takes in a grid view's font, margins and grid line included.
int gridTextWidth(const QTableView* view, const QString& text);

} // namespace tq
