#include "history/hit_list_show.h"

#include "app/show.h"
#include "app/startup.h"
#include "history/hit_list.h"

namespace tq {

int showHitList(StageContext& ctx, const std::vector<std::string>& args, std::FILE* out) {
    if (!args.empty()) return ShowBadArguments;
    // The load writes ATARILIST.txt.
    const std::optional<FolderLock> lock = lockFolderForShow(ctx);
    if (!lock) return ShowFailed;
    ctx.host.status("Text6", menu_text::kHitListStart);
    const HitList list = LoadHitList(ctx.appDir, ctx.host);
    const std::string report = hitListReport(list);
    ctx.host.status("Text6", endTextWithReport(menu_text::kHitListEnd, report));
    printGrid(out, list.tekichuFG);
    GridModel label("Label1", 1, 1);
    label.setText(0, 0, kHitListLabel);
    printGrid(out, label);
    return report.empty() ? ShowOk : ShowFailed;
}

} // namespace tq
