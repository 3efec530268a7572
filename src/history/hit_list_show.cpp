#include "history/hit_list_show.h"

#include "common/grid_model.h"
#include "history/hit_list.h"

namespace tq {

int showHitList(const fs::path& appDir, StageHost& host, const std::vector<std::string>& args, std::FILE* out) {
    if (!args.empty()) return ShowBadArguments;
    host.status("Text6", menu_text::kHitListStart);
    const HitList list = LoadHitList(appDir, host);
    host.status("Text6", endTextWithReport(menu_text::kHitListEnd, hitListReport(list)));
    printGrid(out, list.tekichuFG);
    GridModel label("Label1", 1, 1);
    label.setText(0, 0, kHitListLabel);
    printGrid(out, label);
    return ShowOk;
}

} // namespace tq
