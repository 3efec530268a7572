#include "history/past_results_show.h"

#include <optional>

#include "common/folder_lock.h"
#include "common/grid_model.h"
#include "common/keys.h"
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
    if (args.size() == 1 && !isDayCourseKey(args.front())) {
        std::fprintf(stderr, "show pastresults: %s is not a 14-digit DayCourseKey\n", args.front().c_str());
        return ShowBadArguments;
    }
    // The load rewrites the index and the speed-index files.
    std::optional<FolderLock> lock = takeFolderLockOrSay(appDir, steps::kPastResults, host);
    if (!lock) return ShowFailed;
    RemovePastResultsTemporaries(appDir);
    host.status("Text6", menu_text::kPastResultsStart);
    PastResultsList list = ScanPastResults(appDir, host);
    const std::string* entry = nullptr;
    if (!args.empty()) {
        for (std::size_t i = 0; i < list.keys.size(); ++i)
            if (list.keys[i] == args.front()) entry = &list.entries[i];
        // Before the load writes anything.
        if (!entry) {
            std::fprintf(stderr, "show pastresults: no entry has the key %s\n", args.front().c_str());
            return ShowNoSuchItem;
        }
    }
    WritePastResultsFiles(appDir, host, list);
    // The day as a click on its entry shows it; a file it cannot read is named under the
    // end text with the load's.
    std::optional<PastDayView> view;
    if (entry) view = BuildDayView(appDir, *entry);
    std::vector<std::string> unreadable = list.unreadableFiles;
    if (view) unreadable.insert(unreadable.end(), view->unreadableFiles.begin(), view->unreadableFiles.end());
    const std::string report = fileFailuresReport(list.failedFiles, unreadable);
    host.status("Text6", endTextWithReport(menu_text::kPastResultsEnd, report));

    GridModel list1("List1", static_cast<int>(list.entries.size()), 1);
    for (std::size_t i = 0; i < list.entries.size(); ++i) list1.setText(static_cast<int>(i), 0, list.entries[i]);
    printGrid(out, list1);
    if (view) {
        printGrid(out, view->KakoSeiFG);
        printGrid(out, view->TekiKaiFG);
        printGrid(out, textGrid("Text1", view->Text1));
        printGrid(out, view->TanFukuFG);
        printGrid(out, view->TFTekiKaiFG);
        for (std::size_t r = 0; r < kDayViewRaces; ++r) {
            printGrid(out, textGrid("Text2(" + std::to_string(r) + ")", view->Text2[r]));
            printGrid(out, view->RACEFG[r]);
            printGrid(out, view->TKFG[r]);
        }
    }
    // A file passed over unread leaves the index and the speed indexes whole; one not
    // written leaves some of them old.
    const bool ended = finishOrSay(*lock, list.failedFiles.empty(), host);
    return report.empty() && ended ? ShowOk : ShowFailed;
}

} // namespace tq
