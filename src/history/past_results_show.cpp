#include "history/past_results_show.h"

#include "common/grid_model.h"
#include "history/past_day_view.h"
#include "history/past_results.h"

namespace tq {

namespace {
GridModel textGrid(const std::string& name, const std::string& text) {
    GridModel grid(name, 1, 1);
    grid.setText(0, 0, text);
    return grid;
}
} // namespace

int showPastResults(const fs::path& appDir, StageHost& host, const std::vector<std::string>& args, std::FILE* out) {
    if (args.size() > 1) return ShowBadArguments;
    host.status("Text6", menu_text::kPastResultsStart);
    const PastResultsList list = LoadPastResults(appDir, host);
    host.status("Text6", endTextWithReport(menu_text::kPastResultsEnd, pastResultsReport(list)));

    GridModel list1("List1", static_cast<int>(list.entries.size()), 1);
    for (std::size_t i = 0; i < list.entries.size(); ++i) list1.setText(static_cast<int>(i), 0, list.entries[i]);
    printGrid(out, list1);
    if (args.empty()) return ShowOk;

    const std::string& key = args.front();
    const std::string* entry = nullptr;
    for (const std::string& e : list.entries)
        if (e.size() >= key.size() && e.compare(e.size() - key.size(), key.size(), key) == 0 && key.size() == 14)
            entry = &e;
    if (!entry) {
        std::fprintf(stderr, "show pastresults: no entry has the key %s\n", key.c_str());
        return ShowNoSuchItem;
    }
    const PastDayView view = BuildDayView(appDir, *entry);
    printGrid(out, view.KakoSeiFG);
    printGrid(out, view.TekiKaiFG);
    printGrid(out, textGrid("Text1", view.Text1));
    printGrid(out, view.TanFukuFG);
    printGrid(out, view.TFTekiKaiFG);
    for (std::size_t r = 0; r < kDayViewRaces; ++r) {
        printGrid(out, textGrid("Text2(" + std::to_string(r) + ")", view.Text2[r]));
        printGrid(out, view.RACEFG[r]);
        printGrid(out, view.TKFG[r]);
    }
    return ShowOk;
}

} // namespace tq
