#pragma once
// The factor-weight viewers FactorTURFVQ, FactorDIRTVQ and FactorHURDVQ as data: the
// three parameter sets of the one window they share, the thirty tabs of each, the notes,
// and the models a load builds from one surface's factor weight tables (item grids,
// legend, age charts). The window and `torqave-stage show factors` show the same models.
#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/grid_model.h"
#include "common/stage_host.h"
#include "structure/weights_package.h"

namespace tq {

struct TwipsRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// One viewer's parameter set.
struct FactorWeightViewerVariant {
    Surface surface;
    std::string_view window;   // "FactorTURFVQ"
    std::string_view button;   // the main-window button that opens it
    std::string_view caption;
    int clientWidth, clientHeight;  // twips
    TwipsRect tabs;                 // SSTab1
    std::string_view legendGrid;
    TwipsRect legend;
    int legendRows, legendCols;
    bool legendFixed;  // first row and first column fixed
    std::array<int, 4> legendWidths;
    std::array<std::string_view, 4> legendTexts;
    std::string_view innerTabs;  // the tab control on tab F12
    std::array<std::string_view, 3> innerCaptions;
    std::string_view maleChart, femaleChart;
    int chartRows;   // R
    int firstMonth;  // the label of chart row 1
    int openingTab;       // k of the tab shown when the window opens
    int openingInnerTab;  // 0..2
};

const FactorWeightViewerVariant& factorWeightViewerVariant(Surface surface);

// One tab of a viewer: tab k shows item k.
struct FactorItemTab {
    int k;
    std::string_view caption;
    std::string_view grid;
    int gridCols;       // 6, or 7 for two of the item-6 grids
    bool fixedCol;      // column 0 in header style
    int col0Width;      // twips; 0: the grid's default
    std::string_view noteBox;  // empty: the tab has no note box
    int note;                  // 1..20; 0: the box stays empty
    bool singleLine;
};

// The 30 tabs of a variant, tab k at index k - 1.
const std::array<FactorItemTab, kFactorItems>& factorItemTabs(Surface surface);
const FactorItemTab& factorItemTab(Surface surface, int k);
// Note text n (1..20).
std::string_view factorNote(int n);

// The text of a weight in an item grid: floor(w x 1000) / 1000 in single precision,
// then at most 7 significant digits in fixed-point notation ("57.123", "58", "-0.001").
std::string WeightText(float weight);

// The viewer's reading of the package: loadFactorWeightTables with the weights.
FactorTablesLoad ReadFactorWeightTables(const fs::path& appDir, Surface surface);

// Item k of the tables in the grid of tab k: header row, then one row per category.
GridModel FillItemGrid(const FactorWeightTables& tables, const FactorItemTab& tab);
// The colour legend under the tabs.
GridModel FillLegend(const FactorWeightViewerVariant& variant);

// Series colours of the age charts and the legend, palette names.
inline constexpr std::array<std::string_view, 3> kAgeSeriesColours{"lightred", "lightgreen", "lightblue"};
inline constexpr std::array<std::string_view, 3> kAgeSeriesNames{"上がり", "ペース", "走破"};

// One age chart: R rows labelled with their months, three series.
struct AgeChart {
    std::string name;
    std::vector<std::string> rowLabels;
    std::vector<std::array<float, 3>> values;  // closing, pace, whole race; full single precision
    double axisMin = -2.5, axisMax = 2.5;
    int axisDivisions = 10;
};

// Item 12's categories r + offset, r = 1..R, read by position; a category the tables
// do not hold plots as 0.
AgeChart FillAgeChart(const FactorWeightTables& tables, const FactorWeightViewerVariant& variant,
                      std::string_view name, int offset);

// Everything a viewer's load fills.
struct FactorViewerModels {
    const FactorWeightViewerVariant* variant = nullptr;
    bool ok = false;
    std::string error;  // the loader's text when not ok
    GridModel legend;
    std::array<GridModel, kFactorItems> itemGrids;  // tab k at index k - 1
    AgeChart maleChart, femaleChart;
};

// Reads the surface's tables (always from empty tables) and fills every model; after a
// failed read the models show what was read.
FactorViewerModels loadFactorViewer(const fs::path& appDir, Surface surface);

// The printed forms of `show factors`.
// A tab control: one row per tab, its caption and "*" on the tab shown first.
GridModel tabControlGrid(std::string_view name, const std::vector<std::string>& captions, int opening);
// A chart as (R + 1) x 4: row 0 the series names, then per row its label and the three
// values (formatSingle); each series' column carries the series' colour.
GridModel ageChartGrid(const AgeChart& chart);
// "<chart>.axis": minimum, maximum, divisions.
GridModel ageChartAxisGrid(const AgeChart& chart);
// A note box as 1 x 1 with its note (empty when the tab's box has none).
GridModel noteBoxGrid(const FactorItemTab& tab);

// `torqave-stage --app DIR show factors turf|dirt|hurdle [k]`: SSTab1, the legend, then
// each tab's models (or tab k's alone). A failed read goes to the host as a message;
// the models are printed all the same and the result is 1. Bad arguments give 2.
int showFactors(const fs::path& appDir, StageHost& host, const std::vector<std::string>& args, std::FILE* out);

} // namespace tq
