#pragma once
// A small factor weight table set of one surface, written in the package's item syntax:
// per item its categories with code, sample count and three weights as the files hold
// them (texts, so that a test can write items that are not numbers).
#include <array>
#include <string>
#include <vector>

#include "common/files.h"
#include "structure/weights_package.h"

namespace tq::test {

struct FactorPackageCategory {
    std::string code;  // UTF-8; written as CP932
    std::string count = "0";
    std::string closing = "0", pace = "0", overall = "0";  // the hurdle files hold `overall` alone
};

struct FactorPackage {
    std::array<std::vector<FactorPackageCategory>, kFactorItems + 1> items;  // 1..30
    // The category-count file's item k; empty: the number of categories of item k.
    std::array<std::string, kFactorItems + 1> totals;

    // Adds n categories to item k: codes "<k>-<j>", counts j, weights j / 8 + 0.125 x s (s = 0, 1, 2).
    FactorPackage& fill(int item, int n);
    // Writes the surface's files (four for the hurdle, six for the others).
    void write(const fs::path& appDir, Surface surface) const;
};

} // namespace tq::test
