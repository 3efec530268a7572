#include "ui/grid_table_model_qt.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>

#include <algorithm>
#include <optional>

#include "ui/twips_qt.h"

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

int gridTextWidth(const QTableView* view, const QString& text) {
    // The style keeps this margin on either side of a cell's text, and the cell gives
    // its last pixel to the grid line; two more keep the text clear of both.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QFontMetrics metrics(view->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest + 2 * margin + 1 + 2;
}

namespace {

// Shows a cell's whole text as its tooltip when the cell is too narrow for it.
class GridCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
        auto* table = qobject_cast<QTableView*>(view);
        const QString text = index.data().toString();
        // The cell's rectangle leaves its last pixel to the grid line.
        if (table && !text.trimmed().isEmpty() && gridTextWidth(table, text) > option.rect.width() + 1) {
            QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
};

// The table with the views that keep its fixed rows and columns in view.
class GridView : public QTableView {
public:
    explicit GridView(QWidget* parent) : QTableView(parent) {
        setModel(new GridTableModel(this));
        setItemDelegate(new GridCellDelegate(this));
        setHorizontalScrollMode(ScrollPerPixel);
        setVerticalScrollMode(ScrollPerPixel);
        setWordWrap(false);
        viewport()->installEventFilter(this);
        viewport()->setMouseTracking(true);
        top_ = overlay("fixedRows");
        left_ = overlay("fixedColumns");
        corner_ = overlay("fixedCorner");
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, top_->horizontalScrollBar(), &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, left_->verticalScrollBar(), &QScrollBar::setValue);
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int size) {
            for (QTableView* o : {top_, left_, corner_}) o->setColumnWidth(c, size);
            placeOverlays();
        });
        connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int r, int, int size) {
            for (QTableView* o : {top_, left_, corner_}) o->setRowHeight(r, size);
            placeOverlays();
        });
    }

    // After a new grid: the fixed counts, and the overlays' sizes as the table's.
    void showFixed(int rows, int cols) {
        fixedRows_ = rows;
        fixedCols_ = cols;
        for (QTableView* o : {top_, left_, corner_}) {
            o->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
            o->horizontalHeader()->setDefaultSectionSize(horizontalHeader()->defaultSectionSize());
        }
        const int rowCount = model()->rowCount();
        const int colCount = model()->columnCount();
        for (int c = 0; c < colCount; ++c)
            for (QTableView* o : {top_, left_, corner_})
                if (o->columnWidth(c) != columnWidth(c)) o->setColumnWidth(c, columnWidth(c));
        for (int r = 0; r < rowCount; ++r)
            for (QTableView* o : {top_, left_, corner_})
                if (o->rowHeight(r) != rowHeight(r)) o->setRowHeight(r, rowHeight(r));
        placeOverlays();
        top_->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
        left_->verticalScrollBar()->setValue(verticalScrollBar()->value());
    }

    int fixedRows() const { return fixedRows_; }

    // A layout is asked for the width that shows every column.
    QSize sizeHint() const override { return {fullWidth(), QTableView::sizeHint().height()}; }

    // Notes the full width of a grid shown; true when it is wider than any before.
    bool widestYet(int width) {
        if (width <= widest_) return false;
        widest_ = width;
        return true;
    }

    // The width that shows every column.
    int fullWidth() const {
        int width = 2 * frameWidth();
        for (int c = 0; c < model()->columnCount(); ++c) width += columnWidth(c);
        if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
            int height = 0;
            for (int r = 0; r < model()->rowCount() && height <= viewport()->height(); ++r) height += rowHeight(r);
            if (height > viewport()->height()) width += verticalScrollBar()->sizeHint().width();
        }
        return width;
    }

    void scrollTo(const QModelIndex& index, ScrollHint hint) override {
        if (!index.isValid()) return;
        if (fixedRows_ == 0 && fixedCols_ == 0) {
            QTableView::scrollTo(index, hint);
            return;
        }
        // A scrolled cell must come out from under the fixed cells; fixed ones never scroll.
        if (index.column() >= fixedCols_) {
            const int left = fixedWidth();
            const int x = columnViewportPosition(index.column());
            const int w = columnWidth(index.column());
            QScrollBar* bar = horizontalScrollBar();
            if (x < left) bar->setValue(bar->value() + x - left);
            else if (x + w > viewport()->width()) bar->setValue(bar->value() + std::min(x + w - viewport()->width(), x - left));
        }
        if (index.row() >= fixedRows_) {
            const int top = fixedHeight();
            const int y = rowViewportPosition(index.row());
            const int h = rowHeight(index.row());
            const int bottom = viewport()->height();
            QScrollBar* bar = verticalScrollBar();
            if (hint == PositionAtTop) bar->setValue(bar->value() + y - top);
            else if (hint == PositionAtBottom) bar->setValue(bar->value() + y + h - bottom);
            else if (hint == PositionAtCenter) bar->setValue(bar->value() + y - top - (bottom - top - h) / 2);
            else if (y < top) bar->setValue(bar->value() + y - top);
            else if (y + h > bottom) bar->setValue(bar->value() + std::min(y + h - bottom, y - top));
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTableView::resizeEvent(event);
        placeOverlays();
    }
    void updateGeometries() override {
        QTableView::updateGeometries();
        placeOverlays();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        QTableView* over = nullptr;
        for (QTableView* v : {static_cast<QTableView*>(this), top_, left_, corner_})
            if (v && watched == v->viewport()) over = v;  // the overlays are still being made
        if (!over) return QTableView::eventFilter(watched, event);
        // The overlays do not scroll of themselves: the wheel scrolls the table.
        if (over != this && event->type() == QEvent::Wheel) {
            QCoreApplication::sendEvent(viewport(), event);
            return true;
        }
        // Column edges are dragged in the fixed rows (anywhere when there is none).
        const bool dragsHere = over == top_ || over == corner_ || (over == this && fixedRows_ == 0);
        if (!dragsHere) return QTableView::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (drag_) {
                const int x = static_cast<int>(mouse->globalPosition().x());
                setColumnWidth(drag_->column, std::max(kNarrowest, drag_->width + x - drag_->from));
                return true;
            }
            if (mouse->buttons() == Qt::NoButton) {
                if (edgeAt(over, static_cast<int>(mouse->position().x())) >= 0) over->viewport()->setCursor(Qt::SplitHCursor);
                else over->viewport()->unsetCursor();
            }
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) break;
            const int column = edgeAt(over, static_cast<int>(mouse->position().x()));
            if (column < 0) break;
            drag_ = Drag{column, static_cast<int>(mouse->globalPosition().x()), columnWidth(column)};
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (drag_) {
                if (event->type() == QEvent::MouseButtonRelease) drag_.reset();
                return true;
            }
            break;
        default:
            break;
        }
        return QTableView::eventFilter(watched, event);
    }

private:
    static constexpr int kNarrowest = 8;
    struct Drag {
        int column;
        int from;   // where the press was, global x
        int width;  // the column's width then
    };

    QTableView* overlay(const char* name) {
        auto* o = new QTableView(this);
        o->setObjectName(QLatin1String(name));
        o->setModel(model());
        o->setSelectionModel(selectionModel());
        o->setItemDelegate(itemDelegate());
        o->horizontalHeader()->hide();
        o->verticalHeader()->hide();
        o->setFrameShape(QFrame::NoFrame);
        o->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        o->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        o->setHorizontalScrollMode(ScrollPerPixel);
        o->setVerticalScrollMode(ScrollPerPixel);
        o->setSelectionMode(SingleSelection);
        o->setEditTriggers(NoEditTriggers);
        o->setFocusPolicy(Qt::NoFocus);
        o->setWordWrap(false);
        // The shared current cell must not scroll an overlay away from its fixed cells.
        o->setAutoScroll(false);
        o->viewport()->installEventFilter(this);
        o->viewport()->setMouseTracking(true);
        connect(o, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { emit clicked(i); });
        connect(o, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { emit doubleClicked(i); });
        connect(o, &QAbstractItemView::pressed, this, [this](const QModelIndex& i) { emit pressed(i); });
        o->hide();
        return o;
    }

    int fixedWidth() const {
        int w = 0;
        for (int c = 0; c < std::min(fixedCols_, model()->columnCount()); ++c) w += columnWidth(c);
        return std::min(w, viewport()->width());
    }
    int fixedHeight() const {
        int h = 0;
        for (int r = 0; r < std::min(fixedRows_, model()->rowCount()); ++r) h += rowHeight(r);
        return std::min(h, viewport()->height());
    }

    void placeOverlays() {
        if (!top_ || !left_ || !corner_) return;
        const QRect port = viewport()->geometry();
        const int w = fixedCols_ > 0 ? fixedWidth() : 0;
        const int h = fixedRows_ > 0 ? fixedHeight() : 0;
        top_->setGeometry(port.x(), port.y(), port.width(), h);
        left_->setGeometry(port.x(), port.y(), w, port.height());
        corner_->setGeometry(port.x(), port.y(), w, h);
        top_->setVisible(h > 0);
        left_->setVisible(w > 0);
        corner_->setVisible(w > 0 && h > 0);
        corner_->raise();
        top_->verticalScrollBar()->setValue(0);
        left_->horizontalScrollBar()->setValue(0);
    }

    // The column whose right edge lies at x of `over`'s viewport, or -1.
    static int edgeAt(const QTableView* over, int x) {
        const int column = over->columnAt(x);
        if (column < 0) {
            const int last = over->model()->columnCount() - 1;
            if (last >= 0 && x - (over->columnViewportPosition(last) + over->columnWidth(last)) <= 3) return last;
            return -1;
        }
        const int left = over->columnViewportPosition(column);
        if (left + over->columnWidth(column) - x <= 4) return column;
        if (x - left <= 3 && column > 0) return column - 1;
        return -1;
    }

    QTableView* top_ = nullptr;
    QTableView* left_ = nullptr;
    QTableView* corner_ = nullptr;
    int fixedRows_ = 0;
    int fixedCols_ = 0;
    int widest_ = 0;
    std::optional<Drag> drag_;
};

// The tab control whose page `w` is, or null.
QTabWidget* tabControlOf(const QWidget* w) {
    const QWidget* stack = w->parentWidget();
    return stack && qobject_cast<const QStackedWidget*>(stack) ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

// How a widget is given its room: it is a window; a layout gives it its room; it is a
// page of a tab control, as wide as the tab control makes its pages; or it is placed
// at a fixed spot.
enum class Room { Window, Layout, TabPage, Placed };
Room roomOf(const QWidget* w) {
    if (w->isWindow()) return Room::Window;
    if (tabControlOf(w)) return Room::TabPage;
    return w->parentWidget()->layout() ? Room::Layout : Room::Placed;
}

// The widget that gives `w` its room: its parent, or for a page its tab control.
QWidget* holderOf(QWidget* w) {
    if (QTabWidget* tabs = tabControlOf(w)) return tabs;
    return w->parentWidget();
}

QScreen* screenOf(const QWidget* window) {
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}
// The pixels a window's frame adds to its width. Before it is shown, it has the frame of
// the window it belongs to, if that one is shown; else none is known.
int frameWidthOf(const QWidget* window) {
    if (!window->isVisible() && window->parentWidget()) window = window->parentWidget()->window();
    return window->isVisible() ? window->frameGeometry().width() - window->width() : 0;
}

// Widens a window to `width`, no wider than the screen; a shown window that now
// reaches past the screen's right edge moves left to stay on it.
void widenWindow(QWidget* window, int width) {
    QScreen* screen = screenOf(window);
    const QRect room = screen ? screen->availableGeometry() : QRect();
    if (screen) width = std::min(width, room.width() - frameWidthOf(window));
    if (width <= window->width()) return;
    window->resize(width, window->height());
    if (!screen || !window->isVisible()) return;
    const int past = window->frameGeometry().right() - room.right();
    if (past > 0) window->move(std::max(room.left(), window->x() - past), window->y());
}

// Widens a widget placed at a fixed spot by `by` pixels; the widgets placed to its
// right move along.
void widenPlaced(QWidget* w, int by) {
    const int right = w->geometry().right();
    w->resize(w->width() + by, w->height());
    for (QWidget* beside : w->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (beside != w && beside->x() > right) beside->move(beside->x() + by, beside->y());
}

// The room a widget has right of the widgets placed in it, beyond as much as it keeps
// left of them. A tab page has the width its tab control gives its pages once shown
// (before, none is known, and none is counted).
int spareRoom(const QWidget* holder) {
    int width = holder->width();
    if (QTabWidget* tabs = tabControlOf(holder)) width = tabs->isVisible() ? holder->parentWidget()->width() : 0;
    const QRect held = holder->childrenRect();
    return std::max(0, width - 1 - held.right() - std::max(0, held.left()));
}

// The room the widgets that hold a placed view have to spare, up to the one a layout or
// the window gives its room: the view grows that far before its window must grow.
int spareAbove(const QWidget* view) {
    int spare = 0;
    for (const QWidget* holder = view->parentWidget();;) {
        spare += spareRoom(holder);
        const Room room = roomOf(holder);
        if (room == Room::TabPage) {
            const QTabWidget* tabs = tabControlOf(holder);
            if (roomOf(tabs) != Room::Placed) return spare;
            holder = tabs->parentWidget();
        } else if (room == Room::Placed) {
            holder = holder->parentWidget();
        } else {
            return spare;
        }
    }
}

// Grows a grid view placed at a fixed spot to `wanted` pixels wide (its window no wider
// than the screen): the widgets placed to its right move along, and the widgets it
// stands in grow to hold it, up to its window. A placed widget grows itself; a tab
// control placed at a fixed spot grows to hold its pages; where a layout gives a widget
// its room, the widget asks the layout for the width, and the window grows with it. A
// widget placed at a fixed spot above a laid-out one would not pass the width on, so
// then the view keeps its width.
void growPlaced(QTableView* view, int wanted) {
    QWidget* window = view->window();
    bool underLayout = false;
    for (QWidget* w = holderOf(view); w != window; w = holderOf(w)) {
        const Room room = roomOf(w);
        if (room == Room::Layout) underLayout = true;
        else if (room == Room::Placed && underLayout) return;
    }
    // It grows into the room its holders have to spare, then as far as the window can grow.
    QScreen* screen = screenOf(window);
    const int room = screen ? screen->availableGeometry().width() - frameWidthOf(window) - window->width() : 0;
    int by = std::min(wanted - view->width(), spareAbove(view) + std::max(0, room));
    if (by <= 0) return;
    QWidget* child = view;
    while (true) {
        QWidget* holder = child->parentWidget();
        const QRect before = holder->childrenRect();
        widenPlaced(child, by);
        const QRect held = holder->childrenRect();
        const Room room = roomOf(holder);
        if (room == Room::TabPage) {
            // A page not shown yet has no width of its own: it keeps as much room right of
            // its widgets as left of them.
            const int needed = held.right() + 1 + std::max(0, held.left());
            holder->setMinimumWidth(std::max(holder->minimumWidth(), needed));
            // A laid-out tab control asks its layout for its pages' widths; a placed one
            // grows to hold them.
            QTabWidget* tabs = tabControlOf(holder);
            if (roomOf(tabs) != Room::Placed) return;
            by = tabs->minimumSizeHint().width() - tabs->width();
            if (by <= 0) return;
            child = tabs;
            continue;
        }
        // It keeps the room it had right of its widgets, no more than it has left of them.
        const int margin = std::max(0, std::min(before.left(), holder->width() - 1 - before.right()));
        const int needed = held.right() + 1 + margin;
        if (holder->width() >= needed) return;
        if (room == Room::Window) {
            widenWindow(holder, needed);
            return;
        }
        if (room == Room::Layout) {
            holder->setMinimumWidth(needed);
            return;
        }
        by = needed - holder->width();
        child = holder;
    }
}

// Grows the window of a laid-out grid view to what its layout asks for (the view asks
// for all its columns), no wider than the screen.
void growLaidOut(QTableView* view) {
    QWidget* window = view->window();
    if (!window->layout()) return;
    // The layouts on the way up ask their widgets afresh, shown or not.
    for (QWidget* w = view; w != window; w = w->parentWidget()) {
        w->updateGeometry();
        if (QLayout* layout = w->parentWidget()->layout()) layout->invalidate();
    }
    widenWindow(window, window->sizeHint().width());
}

} // namespace

QTableView* makeGridView(QWidget* parent, const char* objectName) {
    auto* view = new GridView(parent);
    view->setObjectName(objectName);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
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
    const GridModel& shown = model->grid();
    const int defaultWidth = view->horizontalHeader()->defaultSectionSize();
    for (int c = 0; c < shown.cols; ++c) {
        const std::size_t i = static_cast<std::size_t>(c);
        const int designed = i < widths.size() && widths[i] > 0 ? px(widths[i]) : defaultWidth;
        // The headings: the fixed rows' cells, and every cell of a fixed column (the rows' captions).
        const int headingRows = c < shown.fixedCols ? shown.rows : std::min(shown.fixedRows, shown.rows);
        int width = designed;
        for (int r = 0; r < headingRows; ++r)
            width = std::max(width, gridTextWidth(view, QString::fromStdString(shown.text(r, c))));
        view->setColumnWidth(c, width);
    }
    for (std::size_t r = 0; r < heights.size(); ++r)
        if (heights[r] > 0) view->setRowHeight(static_cast<int>(r), px(heights[r]));
    auto* gridView = dynamic_cast<GridView*>(view);
    if (!gridView) return;
    gridView->showFixed(shown.fixedRows, shown.fixedCols);
    // A view placed at a fixed spot grows to hold its columns. A view in a layout takes
    // the room the layout gives it and asks it for all its columns: its window grows to
    // hold a grid wider than any the view showed before.
    QWidget* holder = view->parentWidget();
    if (!holder) return;
    const int full = gridView->fullWidth();
    if (!holder->layout()) {
        growPlaced(view, full);
        return;
    }
    view->updateGeometry();
    if (gridView->widestYet(full)) growLaidOut(view);
}

void fitGridToCells(QTableView* view) {
    QAbstractItemModel* model = view->model();
    int full = 2 * view->frameWidth();
    for (int c = 0; c < model->columnCount(); ++c) {
        int width = view->columnWidth(c);
        for (int r = 0; r < model->rowCount(); ++r)
            width = std::max(width, gridTextWidth(view, model->index(r, c).data().toString()));
        view->setColumnWidth(c, width);
        full += width;
    }
    view->setMinimumWidth(full);
}

} // namespace tq
