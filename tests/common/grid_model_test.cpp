/*
 * Tests GridModel by checking its printed form, which holds the texts and then the colours, by
 * checking that resize keeps cells inside both sizes, and by checking that palette names map to
 * RGB values.
 */
#include "common/grid_model.h"

#include <gtest/gtest.h>

namespace tq {
namespace {

TEST(GridModel, PrintsTextsThenColoursWithBlanksForTabsAndLineEnds) {
    GridModel grid("G", 2, 2, 1, 0);
    grid.setText(0, 0, "a\tb");
    grid.setText(0, 1, "x\r\ny");
    grid.setText(1, 1, "z");
    grid.setColours(1, 0, "white");
    grid.setColours(1, 1, "", "lightred");
    // Tab, CR and LF inside a text each print as a blank, so "x\r\ny" prints as "x  y". An empty
    // foreground prints as "-", so a background alone prints as "-/lightred".
    EXPECT_EQ(formatGridModel(grid), "# G 2x2\na b\tx  y\n\tz\n-\t-\nwhite\t-/lightred\n");
}

TEST(GridModel, ResizeKeepsCellsInsideBothSizes) {
    GridModel grid("G", 2, 2);
    grid.setText(1, 1, "kept");
    grid.setText(0, 1, "kept too");
    grid.resize(3, 2);
    EXPECT_EQ(grid.text(1, 1), "kept");
    EXPECT_EQ(grid.text(0, 1), "kept too");
    EXPECT_EQ(grid.text(2, 1), "");
    // Shrinking to one column drops column 1, so at(0, 1) is out of range afterwards.
    grid.resize(2, 1);
    EXPECT_EQ(grid.cols, 1);
    EXPECT_THROW(grid.at(0, 1), std::out_of_range);
}

TEST(GridModel, PaletteNamesGiveTheWindowsColours) {
    struct Case {
        const char* name;
        std::uint32_t rgb;
    };
    const Case cases[] = {{"black", 0x000000},     {"blue", 0x000080},      {"lightblue", 0x0000FF},
                          {"lightgreen", 0x00FF00}, {"lightcyan", 0x00FFFF}, {"lightred", 0xFF0000},
                          {"lightmagenta", 0xFF00FF}, {"yellow", 0xFFFF00}, {"white", 0xFFFFFF}};
    for (const Case& c : cases) {
        // Starting from 1 proves that a match overwrites rgb, even for black's 0x000000.
        std::uint32_t rgb = 1;
        EXPECT_TRUE(paletteColour(c.name, rgb)) << c.name;
        EXPECT_EQ(rgb, c.rgb) << c.name;
    }
    std::uint32_t rgb = 0;
    EXPECT_FALSE(paletteColour("orange", rgb));
}

} // namespace
} // namespace tq
