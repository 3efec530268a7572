/*
 * Looks up a race's payout record by RaceKey through a map built on the first call; a later record
 * with the same key overwrites the earlier one.
 */
#include "predict/payout_index.h"

namespace tq {

std::optional<std::string_view> PayoutIndex::lastOfRace(std::string_view raceKey) {
    if (!built_) {
        built_ = true;
        for (std::size_t n = 1; n <= records_.count(); ++n) {
            const std::string_view r = records_.record(n);
            // Records too short to hold both key parts are left out of the map.
            if (r.size() < 27) continue;
            std::string key(r.substr(11, 10));
            key.append(r.substr(25, 2));
            index_[key] = n;
        }
    }
    auto it = index_.find(std::string(raceKey));
    if (it == index_.end()) return std::nullopt;
    return records_.record(it->second);
}

} // namespace tq
