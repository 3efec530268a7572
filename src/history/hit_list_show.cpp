#include "history/hit_list_show.h"

#include <optional>

#include "common/folder_lock.h"
#include "common/grid_model.h"
#include "history/hit_list.h"

namespace tq {

int showHitList(const fs::path& appDir, StageHost& host, const std::vector<std::string>& args, std::FILE* out) {
    if (!args.empty()) return ShowBadArguments;
    // The load writes ATARILIST.txt.
    std::optional<FolderLock> lock = takeFolderLockOrSay(appDir, steps::kHitList, host);
    if (!lock) return ShowFailed;
    host.status("Text6", menu_text::kHitListStart);
    const HitList list = LoadHitList(appDir, host);
    const std::string report = hitListReport(list);
    host.status("Text6", endTextWithReport(menu_text::kHitListEnd, report));
    printGrid(out, list.tekichuFG);
    GridModel label("Label1", 1, 1);
    label.setText(0, 0, kHitListLabel);
    printGrid(out, label);
    // A file passed over unread leaves the list whole; one not written leaves it old.
    const bool ended = finishOrSay(*lock, list.failedFiles.empty(), host);
    return report.empty() && ended ? ShowOk : ShowFailed;
}

} // namespace tq
