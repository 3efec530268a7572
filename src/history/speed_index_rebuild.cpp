/*
 * Builds the speed-index race list and one set of per-date lines from each DayCourseKey's results
 * file, then writes them all with writeFileIfChanged. Each RC item gives a RaceId and a distance.
 * The HS items after it fill slots by horse number with a speed from speedFromEstimatedTime and
 * two rank digits. Nothing is written until every key has been read. Read errors and write
 * failures are collected in the result rather than thrown.
 */
#include "history/speed_index_rebuild.h"

#include <array>
#include <cmath>
#include <map>
#include <optional>

#include "common/app_files.h"
#include "common/keys.h"
#include "common/text_files.h"
#include "history/past_day_view.h"
#include "predict/speed_index.h"

namespace tq {

namespace {

constexpr int kItemsBeforeQ1 = 1000;  // items looked at for a race's "Q1" at most
constexpr std::size_t kSlots = 20;    // horse numbers 0..19; slot 0 is never written

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The two digits of a rank: the last two characters of its value plus 100.
std::string rankDigits(std::string_view rank) {
    // Adding 100 keeps two digits for ranks 0 to 99: rank 3 gives 103 and so "03", and rank 12
    // gives 112 and so "12".
    const std::string digits = std::to_string(static_cast<long long>(leadingValue(rank)) + 100);
    return digits.substr(digits.size() - 2);
}

} // namespace

long long speedFromEstimatedTime(std::string_view t, long long distance) {
    if (t.size() != 7 || !isDigit(t[0]) || t[1] != '.' || !isDigit(t[2]) || !isDigit(t[3]) || t[4] != '.' ||
        !isDigit(t[5]) || !isDigit(t[6]))
        return 0;
    // Example: "1.35.20" gives a fraction of 35 + 20/100 = 35.2 and 60 + 35.2 = 95.2 seconds; at
    // distance 1600 this is 1600 × 3600 / 95.2 ≈ 60504.2, floored to 60504.
    const float fraction = static_cast<float>((t[2] - '0') * 10 + (t[3] - '0')) +
                           static_cast<float>((t[5] - '0') * 10 + (t[6] - '0')) / 100.0f;
    const float seconds = 60.0f * static_cast<float>(t[0] - '0') + fraction;
    if (seconds <= 0) return 0;
    return static_cast<long long>(std::floor(static_cast<double>(distance) * 3600.0 / static_cast<double>(seconds)));
}

SpeedIndexRebuild RebuildSpeedIndexFiles(const fs::path& appDir, const std::vector<std::string>& keys,
                                         StageHost& host) {
    host.status("Text6", "TGFの外部指数作成開始");
    SpeedIndexRebuild rebuilt;
    std::string raceList;
    std::vector<std::pair<std::string, std::string>> dateFiles;  // date, content; in the order first met
    std::string date;                                            // the date whose file is being built
    for (const std::string& key : keys) {
        if (!isDayCourseKey(key)) continue;
        const std::string name = keyedFileName(kHitFolder, key, kHitCheckResultsSuffix);
        std::optional<std::string> bytes;
        try {
            bytes = readFile(appFile(appDir, name));
        } catch (const FileReadError&) {
            rebuilt.unreadableFiles.push_back(name);
            continue;
        }
        // A key with no results file gives an empty optional and is skipped here without a note;
        // only a read error is listed in unreadableFiles.
        if (!bytes) continue;
        ItemReader items(std::move(*bytes));
        while (auto item = items.next()) {
            if (*item != "RC") continue;
            std::array<std::string, 9> rc;
            // A missing item becomes an empty field, so a file cut short inside an RC still yields
            // nine fields; rc[2] completes the RaceId and rc[8] holds the distance.
            for (auto& field : rc) field = items.next().value_or("");
            const std::string raceId = key + rc[2];
            const auto distance = static_cast<long long>(leadingValue(rc[8]));
            raceList += raceId + "\r\n";
            host.status("Text6", raceId + "TGFの外部指数作成中");
            // A new date entry opens whenever the key's first eight characters differ from the
            // previous key's, so consecutive keys of one date share one entry.
            if (key.compare(0, 8, date) != 0) {
                date = key.substr(0, 8);
                dateFiles.emplace_back(date, std::string());
            }
            std::array<std::string, kSlots> slots;
            // The thirteen HS fields read below do not count toward the limit. The scan ends at
            // Q1, at the end of the items or at the limit, and the outer loop then looks for the
            // next RC.
            for (int n = 0; n < kItemsBeforeQ1; ++n) {
                auto next = items.next();
                if (!next || *next == "Q1") break;
                if (*next != "HS") continue;
                std::array<std::string, 13> hs;
                for (auto& field : hs) field = items.next().value_or("");
                const double horse = leadingValue(hs[2]);
                if (horse < 0 || horse >= static_cast<double>(kSlots)) continue;
                slots[static_cast<std::size_t>(horse)] =
                    std::to_string(speedFromEstimatedTime(hs[12], distance)) + "," + rankDigits(hs[3]);
            }
            // Counts the unbroken run of filled slots from horse 1: horses 1, 2, 3 and 5 give last
            // = 3, so horse 5 is left out of the line.
            std::size_t last = 0;
            while (last + 1 < kSlots && !slots[last + 1].empty()) ++last;
            // A race with an empty horse 1 slot gets no line, but its RaceId is already in the
            // race list and its date entry is already open, so that date's file is still written.
            if (last == 0) continue;
            std::string& out = dateFiles.back().second;
            out += raceId;
            for (std::size_t h = 1; h <= last; ++h) out += "," + slots[h];
            out += "\r\n";
        }
    }
    std::vector<std::string>& failed = rebuilt.failedFiles;
    const std::string raceListName = folderFileName(kSpeedIndexFolder, kSpeedIndexRaceList);
    if (!writeFileIfChanged(appFile(appDir, raceListName), raceList)) failed.push_back(raceListName);
    // A date met twice (its days not next to each other) keeps what its last run built, as
    // when the file was created anew each time.
    std::map<std::string, std::string> files;
    for (auto& [d, content] : dateFiles) files[d] = std::move(content);
    // The map orders the files by date, so they are written in ascending date order.
    for (const auto& [d, content] : files)
        if (!writeFileIfChanged(appFile(appDir, speedIndexFileName(d)), content))
            failed.push_back(speedIndexFileName(d));
    return rebuilt;
}

} // namespace tq
