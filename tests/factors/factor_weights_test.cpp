/*
 * Tests the data models behind the viewer without widgets: weight text formatting, the item grids,
 * the legend, the age charts and the per-surface tab records. Most models come from
 * loadFactorViewer, which returns an ok flag and an error message together with everything it
 * managed to read, so the failure tests check partial contents. Each case writes its own
 * FactorPackage into a TempDir; itemGrids is indexed from 0 while items are numbered 1 to 30. The
 * show tests run the "factors" show, on the demo package or on a broken one, and cut its output
 * into "# name RxC" blocks.
 */
#include "factors/factor_weights.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>

#include "common/stage_host.h"
#include "common/text_files.h"
#include "demo/demo_week.h"
#include "support/factor_package.h"
#include "support/stage_show.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::FactorPackage;
using test::TempDir;

constexpr Surface kSurfaces[] = {Surface::Turf, Surface::Dirt, Surface::Hurdle};

// Used only to label failures in SCOPED_TRACE.
const char* surfaceName(Surface s) { return s == Surface::Turf ? "turf" : s == Surface::Dirt ? "dirt" : "hurdle"; }

TEST(WeightText, FloorsToThousandthsOfTheSingleAndWritesFixedPoint) {
    const struct {
        float weight;
        const char* text;
    } cases[] = {
        {57.1239f, "57.123"}, {58.0f, "58"},       {0.5f, "0.5"},         {0.0f, "0"},
        {-0.0f, "0"},         {-1.2344f, "-1.235"}, {-0.0005f, "-0.001"}, {0.0005f, "0"},
        {57.3f, "57.299"},    {0.7f, "0.699"},     {57.3125f, "57.312"},
        // From 10^7 up single precision holds fewer than three decimals; still no exponent.
        {1.0e7f, "10000000"}, {12345678.0f, "12345680"}, {-123456789.0f, "-123456800"},
    };
    for (const auto& c : cases) EXPECT_EQ(WeightText(c.weight), c.text) << c.weight;
    // formatSingle turns to an exponent at 1e7, where WeightText still writes fixed point.
    EXPECT_EQ(formatSingle(1.0e7f), "1E+07");  // where the item-line text turns to an exponent
}

// The rule every item grid follows, on a small package of each surface.
TEST(FillItemGrid, OneRowPerCategoryUnderTheHeader) {
    for (Surface s : kSurfaces) {
        SCOPED_TRACE(surfaceName(s));
        TempDir dir;
        FactorPackage p;
        // Fields are code, count, closing, pace and overall weight; the grid shows them as code,
        // the three speeds, count and reference.
        p.items[3] = {{"12 ", "0", "57.1239", "-0.0005", "0.5"}, {"A817", "-3", "1", "2", "3"}};
        p.fill(5, 7);
        p.write(dir.path(), s);
        const FactorViewerModels m = loadFactorViewer(dir.path(), s);
        ASSERT_TRUE(m.ok) << m.error;

        const GridModel& g3 = m.itemGrids[2];
        EXPECT_EQ(g3.name, factorItemTab(s, 3).grid);
        // Header row plus the two categories.
        ASSERT_EQ(g3.rows, 3);
        EXPECT_EQ(g3.cols, 6);
        // One fixed header row and one fixed code column.
        EXPECT_EQ(g3.fixedRows, 1);
        EXPECT_EQ(g3.fixedCols, 1);
        const std::vector<std::string> header{"コード番号", "上がり速度", "ペース速度", "走破速度", "延出走数", "参照番地"};
        for (int c = 0; c < 6; ++c) EXPECT_EQ(g3.text(0, c), header[static_cast<std::size_t>(c)]);
        EXPECT_EQ(g3.text(1, 0), "12 ");  // the code as stored, trailing blank included
        EXPECT_EQ(g3.text(1, 4), "0");
        EXPECT_EQ(g3.text(2, 4), "-3");
        EXPECT_EQ(g3.text(2, 0), "A817");
        // Hurdle uses the overall weight 0.5 in every speed column.
        if (s == Surface::Hurdle) {
            // One whole-race file: the three columns carry the same weight.
            for (int c = 1; c <= 3; ++c) EXPECT_EQ(g3.text(1, c), "0.5");
        } else {
            // Flat surfaces floor each weight: 57.1239 becomes 57.123 and -0.0005 becomes -0.001.
            EXPECT_EQ(g3.text(1, 1), "57.123");
            EXPECT_EQ(g3.text(1, 2), "-0.001");
            EXPECT_EQ(g3.text(1, 3), "0.5");
        }

        const GridModel& g5 = m.itemGrids[4];
        ASSERT_EQ(g5.rows, 8);
        // fill numbers each category: the reference column holds j and the code holds "5-j".
        for (int j = 1; j <= 7; ++j) {
            EXPECT_EQ(g5.text(j, 5), std::to_string(j));
            EXPECT_EQ(g5.text(j, 0), "5-" + std::to_string(j));
        }
        EXPECT_EQ(m.itemGrids[0].rows, 1) << "an item without categories shows its header alone";
        EXPECT_EQ(m.itemGrids[0].text(0, 5), "参照番地");
    }
}

TEST(FillLegend, ColoursTheThreeSpeedCellsAndKeepsTheirLayout) {
    // The turf legend is one plain row of four cells with no fixed row or column.
    const GridModel turf = FillLegend(factorWeightViewerVariant(Surface::Turf));
    EXPECT_EQ(turf.name, "TurfBonreiFG");
    EXPECT_EQ(turf.rows, 1);
    EXPECT_EQ(turf.fixedRows + turf.fixedCols, 0);
    EXPECT_EQ(turf.colWidths, (std::vector<int>{2500, 3000, 3000, 2500}));
    EXPECT_EQ(turf.text(0, 1), "ペース(スタートから3F地点）影響速度");
    EXPECT_EQ(turf.text(0, 3), "縦軸の単位はKm/hr(時速)");
    // The first three cells carry palette names; the fourth has no background.
    EXPECT_EQ(turf.at(0, 0).back, "lightred");
    EXPECT_EQ(turf.at(0, 1).back, "lightgreen");
    EXPECT_EQ(turf.at(0, 2).back, "lightblue");
    EXPECT_EQ(turf.at(0, 3).back, "");
    // paletteColour maps each name to a 24-bit RGB value and reports success.
    std::uint32_t rgb = 0;
    ASSERT_TRUE(paletteColour("lightred", rgb));
    EXPECT_EQ(rgb, 0xFF0000u);
    ASSERT_TRUE(paletteColour("lightgreen", rgb));
    EXPECT_EQ(rgb, 0x00FF00u);
    ASSERT_TRUE(paletteColour("lightblue", rgb));
    EXPECT_EQ(rgb, 0x0000FFu);

    // The hurdle legend instead has a fixed header row and column, a repeated caption over three
    // cells and an empty second row.
    const GridModel hurdle = FillLegend(factorWeightViewerVariant(Surface::Hurdle));
    EXPECT_EQ(hurdle.name, "shogBonreiFG");
    EXPECT_EQ(hurdle.rows, 2);
    EXPECT_EQ(hurdle.fixedRows, 1);
    EXPECT_EQ(hurdle.fixedCols, 1);
    EXPECT_EQ(hurdle.colWidths, (std::vector<int>{2000, 2000, 2000, 6000}));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(hurdle.text(0, c), "走破（１F平均）影響速度");
    for (int c = 0; c < 4; ++c) EXPECT_EQ(hurdle.text(1, c), "");
}

// Item 12's categories from 1 and from 34, by position.
TEST(FillAgeChart, ReadsItem12ByPositionAtFullPrecision) {
    for (Surface s : kSurfaces) {
        SCOPED_TRACE(surfaceName(s));
        const FactorWeightViewerVariant& v = factorWeightViewerVariant(s);
        // R is 33 rows (months 27 to 59) for turf and dirt and 20 (40 to 59) for hurdle.
        const int R = v.chartRows;
        TempDir dir;
        FactorPackage p;
        p.fill(12, 40);  // shorter than the female chart reads (66, hurdle 53)
        // Index 0 is category 1, where the male chart begins.
        p.items[12][0] = {"127", "5", "0.1234567", "3.1", "-2.75"};
        // Index 33 is category 34, where the female chart begins.
        p.items[12][33] = {"227", "5", "-0.0005", "1.5", "0.25"};
        p.write(dir.path(), s);
        const FactorViewerModels m = loadFactorViewer(dir.path(), s);
        ASSERT_TRUE(m.ok) << m.error;

        const AgeChart& male = m.maleChart;
        EXPECT_EQ(male.name, v.maleChart);
        ASSERT_EQ(male.values.size(), static_cast<std::size_t>(R));
        EXPECT_EQ(male.rowLabels.front(), s == Surface::Hurdle ? "40" : "27");
        EXPECT_EQ(male.rowLabels.back(), "59");
        EXPECT_EQ(male.axisMin, -2.5);
        EXPECT_EQ(male.axisMax, 2.5);  // 3.1 lies beyond it; the axis keeps its range
        EXPECT_EQ(male.axisDivisions, 10);

        // The chart as a grid: a header row over R value rows, with a label column before the
        // three speeds.
        const GridModel mg = ageChartGrid(male);
        EXPECT_EQ(mg.name, v.maleChart);
        ASSERT_EQ(mg.rows, R + 1);
        ASSERT_EQ(mg.cols, 4);
        EXPECT_EQ(mg.text(0, 0), "");
        EXPECT_EQ(mg.text(0, 1), "上がり");
        EXPECT_EQ(mg.text(0, 2), "ペース");
        EXPECT_EQ(mg.text(0, 3), "走破");
        EXPECT_EQ(mg.text(1, 0), male.rowLabels.front());
        // Hurdle again uses the overall weight, -2.75, in every column.
        if (s == Surface::Hurdle) {
            EXPECT_EQ(mg.text(1, 1), "-2.75");
            EXPECT_EQ(mg.text(1, 2), "-2.75");
        } else {
            EXPECT_EQ(mg.text(1, 1), "0.1234567");  // not cut to thousandths
            EXPECT_EQ(mg.text(1, 2), "3.1");
        }
        EXPECT_EQ(mg.text(1, 3), "-2.75");
        EXPECT_EQ(mg.text(2, 3), "0.5");  // category 2: 2 / 8 + 0.25
        // Every row, the header included, keeps the three speed backgrounds.
        for (int r = 0; r <= R; ++r) {
            EXPECT_EQ(mg.at(r, 1).back, "lightred");
            EXPECT_EQ(mg.at(r, 2).back, "lightgreen");
            EXPECT_EQ(mg.at(r, 3).back, "lightblue");
        }
        // The axis prints as a one-row grid of minimum, maximum and divisions.
        EXPECT_EQ(formatGridModel(ageChartAxisGrid(male)), "# " + std::string(v.maleChart) + ".axis 1x3\n-2.5\t2.5\t10\n-\t-\t-\n");

        const GridModel fg = ageChartGrid(m.femaleChart);
        EXPECT_EQ(fg.name, v.femaleChart);
        EXPECT_EQ(fg.text(1, 3), "0.25");  // category 34
        // Category 34's closing weight on flat surfaces, and its overall weight 0.25 on hurdle.
        EXPECT_EQ(fg.text(1, 1), s == Surface::Hurdle ? "0.25" : "-0.0005");
        EXPECT_EQ(fg.text(7, 3), "5.25");                          // category 40, the last one: 40 / 8 + 0.25
        // The package stops at category 40, so later rows read 0 instead of failing.
        EXPECT_EQ(fg.text(8, 3), "0");                              // beyond item 12's categories
        EXPECT_EQ(fg.text(R, 0), "59");
        EXPECT_EQ(fg.text(R, 1), "0");
    }
}

// The captions, grids and notes of the thirty tabs of each variant.
TEST(FactorItemTabs, TheTabsOfTheThreeVariants) {
    // note is a note number, with 0 meaning no note; box is the note widget's name, or empty when
    // the tab has none.
    struct Case {
        Surface s;
        int k;
        const char* caption;
        int cols;
        bool fixedCol;
        const char* box;
        int note;
    };
    const Case cases[] = {
        {Surface::Turf, 1, "F1 開催年", 6, true, "Text11", 1},
        {Surface::Hurdle, 1, "F1 開催年度", 6, true, "Text1", 6},
        {Surface::Turf, 2, "F2 場所TC距離仮柵回次", 6, true, "Text5", 2},
        {Surface::Dirt, 2, "F2 場所TC距離回次", 6, true, "Text5", 20},
        {Surface::Hurdle, 2, "F2 場所距離TC", 6, true, "Text6", 12},
        {Surface::Hurdle, 4, "F4　負担重量", 6, true, "Text11", 1},
        {Surface::Turf, 6, "F6 馬競走記号", 6, false, "Text1", 6},
        {Surface::Dirt, 6, "F6 馬競走記号", 7, false, "Text1", 6},
        {Surface::Hurdle, 6, "F6　馬競走記号", 7, true, "Text12", 5},
        {Surface::Turf, 10, "F10 負担重量％", 6, true, "Text14", 10},
        {Surface::Dirt, 10, "F10 負担重量%", 6, true, "Text14", 10},
        {Surface::Dirt, 12, "F12 馬齢(月齢）", 6, true, "Text6", 12},
        {Surface::Hurdle, 12, "F12 馬齢（月齢）", 6, true, "Text16", 0},
        {Surface::Hurdle, 15, "F15 前前走オッズ", 6, true, "", 0},
        {Surface::Hurdle, 20, "F20　種牡馬アーニング", 6, false, "Text10", 6},
        {Surface::Dirt, 20, "F20 種牡馬アーニング", 6, true, "Text9", 6},
        {Surface::Hurdle, 21, "F21 レース番号", 6, true, "", 0},
        {Surface::Turf, 22, "F22 前前走着差", 6, true, "Text23", 0},
        {Surface::Turf, 24, "F24　馬番土日", 6, true, "Text31", 16},
        {Surface::Dirt, 24, "F24　馬番土日", 6, true, "Text31", 16},
        {Surface::Hurdle, 24, "F24 馬番", 6, true, "Text5", 20},
        {Surface::Hurdle, 27, "F27 回次日次", 6, true, "", 0},
        {Surface::Turf, 28, "F28 出走頭数", 6, true, "Text25", 17},
        {Surface::Dirt, 28, "F28 出走頭数", 6, true, "Text27", 19},
        {Surface::Hurdle, 28, "F28　登録頭数", 6, true, "Text26", 18},
        {Surface::Turf, 30, "F30 馬主アーニング", 6, true, "Text27", 19},
        {Surface::Dirt, 30, "F30 馬主アーニング", 6, true, "Text25", 17},
    };
    TempDir dir;
    // Empty packages give every grid its header row alone, so rows is 1 in each case.
    FactorPackage().write(dir.path(), Surface::Turf);  // no categories anywhere
    FactorPackage().write(dir.path(), Surface::Dirt);
    FactorPackage().write(dir.path(), Surface::Hurdle);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(surfaceName(c.s)) + " F" + std::to_string(c.k));
        const FactorItemTab& tab = factorItemTab(c.s, c.k);
        EXPECT_EQ(tab.caption, c.caption);
        EXPECT_EQ(tab.noteBox, c.box);
        EXPECT_EQ(tab.note, c.note);
        const FactorViewerModels m = loadFactorViewer(dir.path(), c.s);
        ASSERT_TRUE(m.ok) << m.error;
        const GridModel& g = m.itemGrids[static_cast<std::size_t>(c.k - 1)];
        EXPECT_EQ(g.cols, c.cols);
        EXPECT_EQ(g.fixedCols, c.fixedCol ? 1 : 0);
        EXPECT_EQ(g.rows, 1);
        // Only dirt and hurdle F6 have a seventh column, and its header is blank.
        for (int col = 6; col < g.cols; ++col) EXPECT_EQ(g.text(0, col), "") << "column 6 has no header";
        EXPECT_EQ(g.colWidths[0], c.k == 2 ? 1200 : 0) << "item 2's column 0, also without categories";
        if (!tab.noteBox.empty()) {
            // A note box prints as a 1x1 grid holding the note text, or nothing for note 0.
            EXPECT_EQ(noteBoxGrid(tab).text(0, 0), c.note ? factorNote(c.note) : "");
        }
    }
    // Notes keep their half-width and full-width characters.
    EXPECT_TRUE(factorNote(2).ends_with("新潟直線1000ｍについてはトラックコードの代わりに馬番を使用しています。"));
    EXPECT_TRUE(factorNote(20).ends_with("中山ダート1200ｍが非常に特異なコースである事が分かると思います。"));
    EXPECT_NE(factorNote(16).find("９歳で第8子"), std::string_view::npos);
    EXPECT_NE(factorNote(15).find("１日辺り333ｇ"), std::string_view::npos);
}

TEST(FactorItemTabs, EveryRecordIsTabKWithItsOwnBox) {
    for (Surface s : kSurfaces) {
        SCOPED_TRACE(surfaceName(s));
        std::set<std::string_view> boxes, grids;
        int boxCount = 0;
        for (int k = 1; k <= kFactorItems; ++k) {
            const FactorItemTab& tab = factorItemTab(s, k);
            EXPECT_EQ(tab.k, k);
            const std::string head = "F" + std::to_string(k);
            // Each caption starts with "F" and its item number, then a half-width or full-width
            // space.
            ASSERT_EQ(tab.caption.substr(0, head.size()), head);
            const std::string_view gap = tab.caption.substr(head.size());
            EXPECT_TRUE(gap.starts_with(" ") || gap.starts_with("　")) << tab.caption;
            EXPECT_GE(tab.note, 0);
            EXPECT_LE(tab.note, 20);
            // A tab with a note must have a box to hold it.
            if (tab.note > 0) {
                EXPECT_FALSE(tab.noteBox.empty());
            }
            if (!tab.noteBox.empty()) {
                ++boxCount;
                // Box and grid names must be unique within one surface.
                EXPECT_TRUE(boxes.insert(tab.noteBox).second) << tab.noteBox << " named twice";
            }
            EXPECT_TRUE(grids.insert(tab.grid).second) << tab.grid;
        }
        // Hurdle F15, F21 and F27 have no box, leaving 27; the flat surfaces have one on every
        // tab.
        EXPECT_EQ(boxCount, s == Surface::Hurdle ? 27 : 30);
    }
}

// A package that cannot be read whole: the loader's message and what was read.
TEST(LoadFactorViewer, ABrokenPackageGivesItsMessageAndWhatWasRead) {
    const auto fileOf = [](FactorTableFile f) { return factorTableFileName(Surface::Turf, f); };
    struct Case {
        const char* what;
        std::function<void(FactorPackage&)> breakIt;
        std::function<void(const fs::path&)> after;  // done to the files once written
        FactorTableFile file;                        // the file the message names
        std::array<int, 3> rows;                     // rows of the grids of items 1, 4 and 12
    };
    // A full load would give items 1, 4 and 12 rows of 3, 4 and 6.
    const Case cases[] = {
        {"a missing file", nullptr,
         [&](const fs::path& app) { fs::remove(appFile(app, fileOf(FactorTableFile::ItemCategoryCount))); },
         FactorTableFile::ItemCategoryCount, {1, 1, 1}},
        {"a short category file", nullptr,
         [&](const fs::path& app) {
             const fs::path f = appFile(app, fileOf(FactorTableFile::ItemCategory));
             std::string bytes = test::readBytes(f);
             // Cuts the file at the last quote before its final bytes, which drops item 12's last
             // category and leaves 5 rows.
             bytes.resize(bytes.rfind("\"", bytes.size() - 4));  // without its last item
             test::writeBytes(f, bytes);
         },
         FactorTableFile::ItemCategory, {3, 4, 5}},
        {"a count of 6001", [](FactorPackage& p) { p.totals[4] = "6001"; }, nullptr, FactorTableFile::TotalData,
         {1, 1, 1}},
        {"a weight abc", [](FactorPackage& p) { p.items[4][1].pace = "abc"; }, nullptr, FactorTableFile::PaceWeights,
         {3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        FactorPackage p;
        p.fill(1, 2).fill(4, 3).fill(12, 5);
        if (c.breakIt) c.breakIt(p);
        p.write(dir.path(), Surface::Turf);
        if (c.after) c.after(dir.path());
        const FactorViewerModels m = loadFactorViewer(dir.path(), Surface::Turf);
        EXPECT_FALSE(m.ok);
        EXPECT_NE(m.error.find(fileOf(c.file)), std::string::npos) << m.error;
        // Every model is there; items not reached show their header row alone.
        EXPECT_EQ(m.legend.rows, 1);
        EXPECT_EQ(m.itemGrids[0].rows, c.rows[0]);
        EXPECT_EQ(m.itemGrids[3].rows, c.rows[1]);
        EXPECT_EQ(m.itemGrids[11].rows, c.rows[2]);
        EXPECT_EQ(m.itemGrids[29].rows, 1);
        // The male chart keeps its 33 rows even when loading fails.
        EXPECT_EQ(m.maleChart.values.size(), 33u);
        // Category 1's overall weight is 1/8 + 0.25 when item 12 was read, and 0 otherwise.
        EXPECT_EQ(m.maleChart.values[0][2], c.rows[2] > 1 ? 1 / 8.0f + 0.25f : 0.0f);
    }
}

TEST(LoadFactorViewer, EveryLoadStartsFromEmptyTables) {
    TempDir dir;
    FactorPackage big;
    big.fill(12, 66).fill(7, 9);
    big.write(dir.path(), Surface::Dirt);
    const FactorViewerModels first = loadFactorViewer(dir.path(), Surface::Dirt);
    ASSERT_TRUE(first.ok);
    // Category 66, the female chart's last row, is filled by the larger package.
    EXPECT_EQ(first.femaleChart.values[32][2], 66 / 8.0f + 0.25f);

    FactorPackage small;
    small.fill(12, 34).fill(7, 2);
    small.write(dir.path(), Surface::Dirt);
    const FactorViewerModels second = loadFactorViewer(dir.path(), Surface::Dirt);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.itemGrids[6].rows, 3);
    // Category 34 now ends item 12, so every later female row must be 0 and nothing may carry over
    // from the first load.
    EXPECT_EQ(second.femaleChart.values[0][2], 34 / 8.0f + 0.25f);
    EXPECT_EQ(second.femaleChart.values[1][2], 0.0f) << "no entry of the earlier, larger package";
    EXPECT_EQ(second.femaleChart.values[32][2], 0.0f);
}

// The printed block of one model: from "# <name> " to the next model.
std::string block(const std::string& out, const std::string& name) {
    // The trailing space keeps "# Chart" from matching "# Chart.axis".
    const std::size_t at = out.find("# " + name + " ");
    if (at == std::string::npos) return {};
    const std::size_t end = out.find("\n# ", at);
    // Keeps the newline before the next block; an empty string means the name was not printed.
    return out.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

TEST(ShowFactors, HurdleTab12OnTheDemoPackage) {
    TempDir dir;
    demo::layOutDemoWeek(dir.path());
    const test::ShowRun run = test::runShow(dir.path(), "factors hurdle 12");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string& out = run.out;
    // The tables are read directly so the printed weights can be compared with them.
    const FactorTablesLoad t = ReadFactorWeightTables(dir.path(), Surface::Hurdle);
    ASSERT_TRUE(t.ok);

    // The models in the window's order, tab F12 alone.
    std::vector<std::string> names;
    // Takes the text between each block's "# " and the next space, which is the model's name.
    for (std::size_t at = out.find("# "); at != std::string::npos; at = out.find("\n# ", at + 1))
        names.push_back(out.substr(out.find("# ", at) + 2, out.find(' ', out.find("# ", at) + 2) - out.find("# ", at) - 2));
    EXPECT_EQ(names, (std::vector<std::string>{"SSTab1", "shogBonreiFG", "SSTab5", "MaleAgeShogChart",
                                               "MaleAgeShogChart.axis", "FemaleAgeShogChart", "FemaleAgeShogChart.axis",
                                               "Text16", "BareiHurdFG"}));
    const std::string tabs = block(out, "SSTab1");
    EXPECT_NE(tabs.find("# SSTab1 30x2\nF1 開催年度\t\nF2 場所距離TC\t*\n"), std::string::npos) << tabs;
    EXPECT_NE(block(out, "SSTab5").find("F12　馬齢（月齢）数値\t*\n"), std::string::npos);
    EXPECT_EQ(block(out, "Text16"), "# Text16 1x1\n\n-\n");

    // The demo lists the months where the charts read them: females 40..59 from category 34.
    const std::string female = block(out, "FemaleAgeShogChart");
    ASSERT_NE(female.find("# FemaleAgeShogChart 21x4\n\t上がり\tペース\t走破\n"), std::string::npos) << female;
    for (int r = 1; r <= 20; ++r) {
        // Female rows 1 to 20 are categories 34 to 53, with codes "240" to "259"; male categories
        // 1 to 20 have codes "140" to "159".
        const FactorCategory& c = t.tables.category(12, static_cast<std::size_t>(33 + r));
        EXPECT_EQ(c.code, "2" + std::to_string(39 + r));
        // Hurdle prints the overall weight in all three columns at full precision.
        const std::string w = formatSingle(c.overall);
        EXPECT_NE(female.find("\n" + std::to_string(39 + r) + "\t" + w + "\t" + w + "\t" + w + "\n"), std::string::npos)
            << r;
        EXPECT_EQ(t.tables.category(12, static_cast<std::size_t>(r)).code, "1" + std::to_string(39 + r));
    }
    EXPECT_NE(female.find("-\tlightred\tlightgreen\tlightblue\n"), std::string::npos);
    EXPECT_EQ(block(out, "FemaleAgeShogChart.axis"), "# FemaleAgeShogChart.axis 1x3\n-2.5\t2.5\t10\n-\t-\t-\n");
    for (Surface flat : {Surface::Turf, Surface::Dirt}) {  // 27..59 months from categories 1 and 34
        const FactorTablesLoad f = ReadFactorWeightTables(dir.path(), flat);
        ASSERT_TRUE(f.ok);
        for (int r = 1; r <= 33; ++r) {
            EXPECT_EQ(f.tables.category(12, static_cast<std::size_t>(r)).code, "1" + std::to_string(26 + r));
            EXPECT_EQ(f.tables.category(12, static_cast<std::size_t>(33 + r)).code, "2" + std::to_string(26 + r));
        }
    }
    const std::string grid = block(out, "BareiHurdFG");
    // Header row plus one row for each item-12 category, across six columns.
    EXPECT_NE(grid.find("# BareiHurdFG " + std::to_string(t.tables.categoryCount(12) + 1) + "x6\n"), std::string::npos);
}

TEST(ShowFactors, ABrokenPackageIsNamedOnStandardErrorAndExitsOne) {
    TempDir dir;
    FactorPackage p;
    p.fill(1, 2);
    p.write(dir.path(), Surface::Turf);
    // Without the pace file the load fails, but what was read is still printed.
    fs::remove(appFile(dir.path(), factorTableFileName(Surface::Turf, FactorTableFile::PaceWeights)));
    const test::ShowRun run = test::runShow(dir.path(), "factors turf 1");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("OPTION1N\\QA1SibaPaceWeightData201901N2025.dat"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("# YearTurfFG 1x6\n"), std::string::npos) << run.out;

    RecordingStageHost host;
    std::FILE* sink = std::tmpfile();
    // Calling showFactors directly: a load failure returns 1 and leaves one message.
    EXPECT_EQ(showFactors(dir.path(), host, {"turf"}, sink), 1);
    EXPECT_EQ(host.messages().size(), 1u);
    // An unknown surface, a tab beyond 30 or no arguments each return 2.
    EXPECT_EQ(showFactors(dir.path(), host, {"grass"}, sink), 2);
    EXPECT_EQ(showFactors(dir.path(), host, {"turf", "31"}, sink), 2);
    EXPECT_EQ(showFactors(dir.path(), host, {}, sink), 2);
    std::fclose(sink);
}

} // namespace
} // namespace tq
