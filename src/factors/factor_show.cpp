// `torqave-stage show factors`: a factor-weight viewer's models in the order the window
// holds them.
#include <cstdio>

#include "common/grid_model.h"
#include "factors/factor_weights.h"

namespace tq {

namespace {

// Maps the first argument to a surface; on an unknown name it returns false and leaves `surface`
// untouched.
bool parseSurface(const std::string& name, Surface& surface) {
    if (name == "turf") surface = Surface::Turf;
    else if (name == "dirt") surface = Surface::Dirt;
    else if (name == "hurdle") surface = Surface::Hurdle;
    else return false;
    return true;
}

// Prints one tab's models in window order: tab 12 gives the inner tab control, each age chart's
// values grid then axis grid (male first), the note box and then item grid 12 at index 11; any
// other tab gives its item grid, then its note box.
void printTab(std::FILE* out, const FactorViewerModels& m, const FactorItemTab& tab) {
    const FactorWeightViewerVariant& v = *m.variant;
    if (tab.k == 12) {
        const std::vector<std::string> inner(v.innerCaptions.begin(), v.innerCaptions.end());
        printGrid(out, tabControlGrid(v.innerTabs, inner, v.openingInnerTab));
        for (const AgeChart* chart : {&m.maleChart, &m.femaleChart}) {
            printGrid(out, ageChartGrid(*chart));
            printGrid(out, ageChartAxisGrid(*chart));
        }
        if (!tab.noteBox.empty()) printGrid(out, noteBoxGrid(tab));
        printGrid(out, m.itemGrids[11]);
        return;
    }
    printGrid(out, m.itemGrids[static_cast<std::size_t>(tab.k - 1)]);
    if (!tab.noteBox.empty()) printGrid(out, noteBoxGrid(tab));
}

} // namespace

int showFactors(const fs::path& appDir, StageHost& host, const std::vector<std::string>& args, std::FILE* out) {
    Surface surface = Surface::Turf;
    // One or two arguments, the first a surface name; parseSurface is only reached once args[0]
    // exists.
    if (args.empty() || args.size() > 2 || !parseSurface(args[0], surface)) {
        std::fprintf(stderr, "show factors: turf, dirt or hurdle, then an optional tab 1..30\n");
        return ShowBadArguments;
    }
    int only = 0;
    if (args.size() == 2) {
        const std::string& k = args[1];
        // At most two characters and nothing but digits, so stoi cannot throw or overflow: "07"
        // gives 7, while "0", "31" and "+5" are refused.
        if (k.empty() || k.size() > 2 || k.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(k) < 1 || std::stoi(k) > kFactorItems) {
            std::fprintf(stderr, "show factors: no tab %s (1..30)\n", k.c_str());
            return ShowBadArguments;
        }
        only = std::stoi(k);
    }
    const FactorViewerModels m = loadFactorViewer(appDir, surface);
    // A failed read is reported but not fatal: every model below is still printed from what was
    // read.
    if (!m.ok) host.message(m.error);

    std::vector<std::string> captions;
    for (const FactorItemTab& tab : factorItemTabs(surface)) captions.emplace_back(tab.caption);
    // openingTab is a tab number, so turf's 12 marks row 11 of the SSTab1 grid.
    printGrid(out, tabControlGrid("SSTab1", captions, m.variant->openingTab - 1));
    printGrid(out, m.legend);
    for (const FactorItemTab& tab : factorItemTabs(surface))
        if (only == 0 || tab.k == only) printTab(out, m, tab);
    return m.ok ? ShowOk : 1;  // the package could not be read whole
}

} // namespace tq
