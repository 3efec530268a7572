#pragma once
// Shows a GridModel in a QTableView through one table model: no widget item per cell,
// so large grids repaint at once. Widths and heights are twips (15 twips = 1 pixel).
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

// A table view that looks like the program's grids (no headers; fixed cells grey).
QTableView* makeGridView(QWidget* parent, const char* objectName);
// Puts a grid into a view made by makeGridView: its cells, widths and heights.
void showGrid(QTableView* view, GridModel grid);

} // namespace tq
