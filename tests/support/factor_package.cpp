/*
 * Builds a set of factor weight files for tests. fill appends generated categories to one item,
 * and write walks items 1..kFactorItems, joins each category field into its own CRLF text, then
 * writes each text to the file the surface names. The fields are texts, so they are written as
 * they are.
 */
#include "support/factor_package.h"

#include "common/cp932.h"
#include "support/test_support.h"

namespace tq::test {

FactorPackage& FactorPackage::fill(int item, int n) {
    // at() throws std::out_of_range for an item outside 0..kFactorItems, because the array holds
    // kFactorItems + 1 slots.
    auto& cats = items.at(static_cast<std::size_t>(item));
    for (int j = 1; j <= n; ++j) {
        // For item 3 and j = 2, base is 0.25, giving code "3-2", count "2" and weights "0.250000",
        // "0.375000" and "0.500000" in std::to_string's six decimals.
        const double base = j / 8.0;
        cats.push_back({std::to_string(item) + "-" + std::to_string(j), std::to_string(j), std::to_string(base),
                        std::to_string(base + 0.125), std::to_string(base + 0.25)});
    }
    return *this;
}

void FactorPackage::write(const fs::path& appDir, Surface surface) const {
    std::string total, codes, counts, closing, pace, overall;
    for (int k = 1; k <= kFactorItems; ++k) {
        const auto& cats = items[static_cast<std::size_t>(k)];
        const std::string& t = totals[static_cast<std::size_t>(k)];
        // A line break follows every tenth item and a comma follows the others, so 30 items make
        // three lines. An empty total writes the item's category count.
        total += (t.empty() ? std::to_string(cats.size()) : t) + (k % 10 == 0 ? "\r\n" : ",");
        for (const auto& c : cats) {
            codes += "\"" + cp932::encode(c.code) + "\"\r\n";
            counts += c.count + "\r\n";
            closing += c.closing + "\r\n";
            pace += c.pace + "\r\n";
            overall += c.overall + "\r\n";
        }
    }
    auto put = [&](FactorTableFile f, const std::string& bytes) {
        writeBytes(appFile(appDir, factorTableFileName(surface, f)), bytes);
    };
    put(FactorTableFile::TotalData, total);
    put(FactorTableFile::ItemCategory, codes);
    put(FactorTableFile::ItemCategoryCount, counts);
    put(FactorTableFile::OverallWeights, overall);
    // The closing and pace texts are still built for the hurdle, but they are not written.
    if (surface != Surface::Hurdle) {
        put(FactorTableFile::ClosingWeights, closing);
        put(FactorTableFile::PaceWeights, pace);
    }
}

} // namespace tq::test
