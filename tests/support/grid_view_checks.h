#pragma once
// What a user reads in a grid view of a window: the cell shown at a point of the view
// (a fixed cell drawn over the scrolled ones where there is one), the heading cells
// the view's font cannot show whole in their columns, and the columns the view cannot
// show at once.
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/grid_table_model_qt.h"

namespace tq::test {

// The text of the cell that shows at `point` of the view (view coordinates); "<none>"
// where no cell shows.
inline std::string cellShownAt(QTableView* view, QPoint point) {
    QWidget* there = view->childAt(point);
    auto* shownBy = there ? qobject_cast<QAbstractItemView*>(there->parentWidget()) : nullptr;
    if (!shownBy || there != shownBy->viewport()) return "<none>";
    const QModelIndex index = shownBy->indexAt(there->mapFrom(view, point));
    return index.isValid() ? index.data().toString().toStdString() : "<none>";
}

// True when the cell's text is wider than its column leaves for text: the style keeps
// a margin on either side of it, and the grid line takes a pixel.
inline bool cellCut(const QTableView* view, const GridModel& grid, int row, int col) {
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QString text = QString::fromStdString(grid.text(row, col));
    return QFontMetrics(view->font()).horizontalAdvance(text) > view->columnWidth(col) - 1 - 2 * margin;
}

// The cells of the first `rows` rows that are cut, and, with `fixedCols`, the cells of
// the fixed columns, by the grid's name and their text.
inline std::vector<std::string> cutCells(const QTableView* view, int rows, bool fixedCols = false) {
    const auto* model = qobject_cast<const GridTableModel*>(view->model());
    if (!model) return {"not a grid view"};
    const GridModel& grid = model->grid();
    std::vector<std::string> cut;
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.cols; ++c)
            if ((r < rows || (fixedCols && c < grid.fixedCols)) && cellCut(view, grid, r, c))
                cut.push_back(grid.name + " " + grid.text(r, c));
    return cut;
}

// The heading cells (the grid's fixed rows, and its fixed columns' captions) that are cut.
inline std::vector<std::string> cutHeadings(const QTableView* view) {
    const auto* model = qobject_cast<const GridTableModel*>(view->model());
    return model ? cutCells(view, model->grid().fixedRows, true) : std::vector<std::string>{"not a grid view"};
}

// The columns that reach past the right edge of the view's viewport, scrolled to its
// left end; none when the view shows every column at once.
inline std::vector<int> columnsPastView(const QTableView* view) {
    std::vector<int> past;
    int right = 0;
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        right += view->columnWidth(c);
        if (right > view->viewport()->width()) past.push_back(c);
    }
    return past;
}

// True when the widget lies wholly inside its window.
inline bool withinWindow(const QWidget* w) {
    return w->window()->rect().contains(QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()));
}

// True when the window, frame included, is as wide as its screen leaves room for.
inline bool asWideAsTheScreen(const QWidget* window) {
    return window->frameGeometry().width() >= window->screen()->availableGeometry().width();
}

} // namespace tq::test
