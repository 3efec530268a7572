/*
 * Builds and fills the Qt window for one surface's factor weights: a caption list beside a stack
 * of pages, one page per tab, and a legend grid below. The constructor runs buildControls, which
 * creates every widget and gives each an object name taken from the variant and tab tables.
 * Form_Load then loads the models once and finds the widgets by those names with findChild to fill
 * them. Form_Load must follow construction, as makeFactorWeightViewer does, and the window reads
 * nothing back afterwards.
 */
#include "factors/factor_weight_window.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontDatabase>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>

#include "ui/grid_table_model_qt.h"
#include "ui/text_qt.h"
#include "ui/twips_qt.h"

namespace tq {

namespace {

// The grids' font: the system's Japanese font (a gothic one when there is one) at 9 points.
QFont gridFont() {
    // Picks the first Japanese family whose name contains "Gothic" in any case or "Sans" exactly
    // as written, else the first Japanese family; with no Japanese family at all, the general
    // system font keeps its own family.
    const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
    QString chosen;
    for (const QString& f : families)
        if (f.contains(QLatin1String("Gothic"), Qt::CaseInsensitive) || f.contains(QLatin1String("Sans"))) {
            chosen = f;
            break;
        }
    if (chosen.isEmpty() && !families.isEmpty()) chosen = families.front();
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!chosen.isEmpty()) font.setFamily(chosen);
    font.setPointSize(9);
    return font;
}

QTableView* gridView(QWidget* parent, std::string_view name, const QFont& font) {
    QTableView* view = makeGridView(parent, std::string(name).c_str());
    view->setFont(font);
    view->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
    return view;
}

// A note box: one line, or a wrapping box for the longer notes. Editable; nothing reads it back.
QWidget* noteBox(QWidget* parent, const FactorItemTab& tab) {
    if (tab.singleLine) {
        auto* box = new QLineEdit(parent);
        box->setObjectName(u(tab.noteBox));
        return box;
    }
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(u(tab.noteBox));
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Fixed at four text lines plus 12 pixels; longer notes scroll inside the box.
    box->setFixedHeight(box->fontMetrics().lineSpacing() * 4 + 12);
    return box;
}

void setNote(QWidget* box, std::string_view note) {
    // Dispatches on the box's actual type as made by noteBox; any other widget, or a null one, is
    // left alone. The cursor goes back to 0 so a single-line box shows the note's start rather
    // than its end.
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->setText(u(note));
        line->setCursorPosition(0);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(box)) {
        text->setPlainText(u(note));
    }
}

QChart* makeChart(const AgeChart& data) {
    auto* chart = new QChart;
    auto* months = new QBarCategoryAxis(chart);
    // One category per row label, so point r of each series sits over row r's month.
    for (const std::string& label : data.rowLabels) months->append(u(label));
    // 33 months side by side: the labels are cut to "…" when a month has less than about
    // 24 pixels, so they are a little smaller than the chart's default.
    QFont small = months->labelsFont();
    small.setPointSize(8);
    months->setLabelsFont(small);
    auto* speeds = new QValueAxis(chart);
    speeds->setRange(data.axisMin, data.axisMax);
    // Ticks count the divisions' end points: with the default -2.5..2.5 and 10 divisions, 11 ticks
    // 0.5 apart.
    speeds->setTickCount(data.axisDivisions + 1);
    chart->addAxis(months, Qt::AlignBottom);
    chart->addAxis(speeds, Qt::AlignLeft);
    for (std::size_t s = 0; s < 3; ++s) {
        auto* series = new QLineSeries(chart);
        series->setName(u(kAgeSeriesNames[s]));
        for (std::size_t r = 0; r < data.values.size(); ++r)
            series->append(static_cast<qreal>(r), static_cast<qreal>(data.values[r][s]));
        // A series can be attached only to axes of a chart it already belongs to, hence addSeries
        // before attachAxis.
        chart->addSeries(series);
        series->setColor(paletteQColor(kAgeSeriesColours[s]));
        series->attachAxis(months);
        series->attachAxis(speeds);
    }
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    return chart;
}

} // namespace

FactorWeightViewer::FactorWeightViewer(fs::path appDir, Surface surface, StageHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), appDir_(std::move(appDir)), variant_(factorWeightViewerVariant(surface)),
      host_(host) {
    setObjectName(u(variant_.window));
    setWindowTitle(u(variant_.caption));
    // Must run before the resize below, which adds the fixed width buildControls gives SSTab1.
    buildControls();
    // The variant's client area, widened by the caption list that
    // stands in place of rows of tabs.
    resize(px(variant_.clientWidth) + SSTab1->width(), px(variant_.clientHeight));
}

// k is 1-based; the stack holds page k at index k - 1, and an index outside it gives nullptr.
QWidget* FactorWeightViewer::page(int k) const { return SSTab1Pages->widget(k - 1); }

void FactorWeightViewer::buildControls() {
    const QFont font = gridFont();
    auto* outer = new QVBoxLayout(this);
    auto* tabsRow = new QHBoxLayout;
    outer->addLayout(tabsRow, 1);

    SSTab1 = new QListWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1Pages = new QStackedWidget(this);
    SSTab1Pages->setObjectName(QStringLiteral("SSTab1Pages"));
    tabsRow->addWidget(SSTab1);
    tabsRow->addWidget(SSTab1Pages, 1);

    // List rows and stack pages are added in the same order, so row i and page i belong to the
    // same tab and the currentRowChanged link below can pass the row straight through as a page
    // index.
    for (const FactorItemTab& tab : factorItemTabs(variant_.surface)) {
        SSTab1->addItem(u(tab.caption));
        auto* page = new QWidget(SSTab1Pages);
        // Pages are named F<k>, e.g. F12; the grids and note boxes inside take the tab table's
        // names, which Form_Load later looks up.
        page->setObjectName(QStringLiteral("F%1").arg(tab.k));
        auto* layout = new QVBoxLayout(page);
        if (tab.k == 12) {
            innerTabs = new QTabWidget(page);
            innerTabs->setObjectName(u(variant_.innerTabs));
            for (std::string_view name : {variant_.maleChart, variant_.femaleChart}) {
                auto* view = new QChartView(innerTabs);
                view->setObjectName(u(name));
                view->setRenderHint(QPainter::Antialiasing);
                innerTabs->addTab(view, u(name == variant_.maleChart ? variant_.innerCaptions[0] : variant_.innerCaptions[1]));
            }
            auto* third = new QWidget(innerTabs);
            auto* thirdLayout = new QVBoxLayout(third);
            thirdLayout->addWidget(gridView(third, tab.grid, font), 1);
            // The hurdle viewer's F12 box lies under the item-12 grid; the others' under the inner tabs.
            const bool boxOnThird = variant_.surface == Surface::Hurdle;
            if (boxOnThird && !tab.noteBox.empty()) thirdLayout->addWidget(noteBox(third, tab));
            innerTabs->addTab(third, u(variant_.innerCaptions[2]));
            layout->addWidget(innerTabs, 1);
            if (!boxOnThird && !tab.noteBox.empty()) layout->addWidget(noteBox(page, tab));
        } else {
            layout->addWidget(gridView(page, tab.grid, font), 1);
            if (!tab.noteBox.empty()) layout->addWidget(noteBox(page, tab));
        }
        SSTab1Pages->addWidget(page);
    }
    connect(SSTab1, &QListWidget::currentRowChanged, SSTab1Pages, &QStackedWidget::setCurrentIndex);
    // Every caption in view: the list is as wide as its widest caption and as tall as all rows.
    SSTab1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SSTab1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SSTab1->setFixedWidth(SSTab1->sizeHintForColumn(0) + 2 * SSTab1->frameWidth() + 8);
    // For example, 30 rows of equal height give a minimum of 30 row heights plus both frames.
    SSTab1->setMinimumHeight(SSTab1->sizeHintForRow(0) * SSTab1->count() + 2 * SSTab1->frameWidth());

    legendGrid = gridView(this, variant_.legendGrid, font);
    legendGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    legendGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(legendGrid);
}

// Each lookup depends on the object names set in buildControls; the charts are set when the loop
// reaches tab 12, before that tab's grid is filled like every other.
void FactorWeightViewer::Form_Load() {
    const FactorViewerModels m = loadFactorViewer(appDir_, variant_.surface);
    if (!m.ok) host_.message(m.error);

    showGrid(legendGrid, m.legend);
    // The legend shows whole: its columns hold their texts, the window holds its columns.
    fitGridToCells(legendGrid);
    // Fixed at the rows' total height plus top and bottom frames, so no vertical scrolling is
    // needed; its scroll bars were switched off in buildControls.
    legendGrid->setFixedHeight(legendGrid->verticalHeader()->length() + 2 * legendGrid->frameWidth());

    for (const FactorItemTab& tab : factorItemTabs(variant_.surface)) {
        if (tab.k == 12) {
            findChild<QChartView*>(u(variant_.maleChart))->setChart(makeChart(m.maleChart));
            findChild<QChartView*>(u(variant_.femaleChart))->setChart(makeChart(m.femaleChart));
        }
        showGrid(findChild<QTableView*>(u(tab.grid)), m.itemGrids[static_cast<std::size_t>(tab.k - 1)]);
        if (tab.note > 0) setNote(findChild<QWidget*>(u(tab.noteBox)), factorNote(tab.note));
    }
    // openingTab is a tab number, so turf's 12 selects row 11 and page F12 through the row-to-page
    // link; openingInnerTab is already an index.
    SSTab1->setCurrentRow(variant_.openingTab - 1);
    innerTabs->setCurrentIndex(variant_.openingInnerTab);
}

FactorWeightViewer* makeFactorWeightViewer(const fs::path& appDir, Surface surface, StageHost& host, QWidget* parent) {
    auto* viewer = new FactorWeightViewer(appDir, surface, host, parent);
    // The window frees itself when closed, so callers must not keep the pointer past that.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->Form_Load();
    return viewer;
}

} // namespace tq
