#include "app/show.h"

#include "factors/factor_weights.h"

namespace tq {

const std::vector<ShowEntry>& allShows() {
    static const std::vector<ShowEntry> shows = {
        {"factors", "turf|dirt|hurdle [K]", "a factor-weight viewer: SSTab1, the legend, then every tab (or tab FK)",
         [](StageContext& ctx, const std::vector<std::string>& args, std::FILE* out) {
             return showFactors(ctx.appDir, ctx.host, args, out);
         }},
    };
    return shows;
}

const ShowEntry* findShow(const std::string& name) {
    for (const auto& s : allShows())
        if (s.name == name) return &s;
    return nullptr;
}

void printGrid(std::FILE* out, const GridModel& grid) {
    const std::string text = formatGridModel(grid);
    std::fwrite(text.data(), 1, text.size(), out);
}

} // namespace tq
