#include "ui/grid_table_model_qt.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QTableView>

namespace tq {

void GridTableModel::setGrid(GridModel grid) {
    beginResetModel();
    grid_ = std::move(grid);
    endResetModel();
}

int GridTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.rows; }
int GridTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_.cols; }

QColor rgbQColor(std::uint32_t rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

namespace {
QVariant brushOf(const std::string& name) {
    std::uint32_t rgb = 0;
    if (name.empty() || !paletteColour(name, rgb)) return {};
    return QBrush(rgbQColor(rgb));
}
} // namespace

QColor paletteQColor(std::string_view name) {
    std::uint32_t rgb = 0;
    paletteColour(name, rgb);
    return rgbQColor(rgb);
}

QVariant GridTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= grid_.rows || index.column() >= grid_.cols) return {};
    const GridCell& cell = grid_.at(index.row(), index.column());
    const bool fixed = index.row() < grid_.fixedRows || index.column() < grid_.fixedCols;
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(cell.text);
    case Qt::BackgroundRole:
        if (!cell.back.empty()) return brushOf(cell.back);
        return fixed ? brushOf("fixed") : QVariant();
    case Qt::ForegroundRole:
        return brushOf(cell.fore);
    case Qt::TextAlignmentRole: {
        const CellAlign a = grid_.colAlign.empty() ? CellAlign::Default
                                                    : grid_.colAlign[static_cast<std::size_t>(index.column())];
        if (a == CellAlign::Center) return int(Qt::AlignCenter);
        if (a == CellAlign::Right) return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QTableView* makeGridView(QWidget* parent, const char* objectName) {
    auto* view = new QTableView(parent);
    view->setObjectName(objectName);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setModel(new GridTableModel(view));
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

void showGrid(QTableView* view, GridModel grid) {
    auto* model = qobject_cast<GridTableModel*>(view->model());
    if (!model) {
        model = new GridTableModel(view);
        view->setModel(model);
    }
    const std::vector<int> widths = grid.colWidths;
    const std::vector<int> heights = grid.rowHeights;
    model->setGrid(std::move(grid));
    for (std::size_t c = 0; c < widths.size(); ++c)
        if (widths[c] > 0) view->setColumnWidth(static_cast<int>(c), widths[c] / 15);
    for (std::size_t r = 0; r < heights.size(); ++r)
        if (heights[r] > 0) view->setRowHeight(static_cast<int>(r), heights[r] / 15);
}

} // namespace tq
