/*
 * Appends one line per race to the speed-index file of the race's date. The line is built and
 * checked in full before the append, and the last key is set only after it. Scores become whole
 * metres per hour: 58.5 gives 58500.
 */
#include "predict/speed_index.h"

#include <cmath>

#include "common/app_files.h"
#include "common/keys.h"

namespace tq {

std::string speedIndexFileName(std::string_view raceDate) {
    const std::string key = std::string(kSpeedIndexFilePrefix) + std::string(raceDate);
    return keyedFileName(kSpeedIndexFolder, key, kSpeedIndexFileSuffix);
}

std::optional<std::string> speedIndexLine(const PredictionFormState& s) {
    const std::string& raceId = currentRaceId(s);
    if (s.RunnerCount < 1) return std::nullopt;
    std::string line = raceId + ",";
    for (std::int64_t h = 1; h <= s.RunnerCount; ++h) {
        const auto& score = s.Score.at(static_cast<std::size_t>(h));
        if (!score) throw WriterError(std::to_string(h) + " 番の馬に得点がありません");
        const float metresPerHour = *score * 1000.0f;
        if (!std::isfinite(metresPerHour) || std::fabs(metresPerHour) > 1e15f)
            throw WriterError(std::to_string(h) + " 番の馬の得点が使えません");
        // Floor rounds negative values down, so -0.5 gives -500.
        const auto value = static_cast<long long>(std::floor(metresPerHour));
        if (h > 1) line += ",";
        line += std::to_string(value) + "," + twoDigitsPlus100(fixedHorseValue(s.PredRank, h));
    }
    return line + "\r\n";
}

void WriteSpeedIndexCsv(WeeklyRun& run) {
    PredictionFormState& s = run.state;
    const std::string raceDate = currentRaceId(s).substr(0, 8);
    // The line is built whole before anything is added, so a failure leaves no part of it.
    const std::optional<std::string> line = speedIndexLine(s);
    // A race without runners still appends empty text to the date's file; a throw above leaves
    // both the file and LastKeySpeedIndex unchanged.
    run.files.append(speedIndexFileName(raceDate), line ? *line : std::string(), dateOf(raceDate));
    s.LastKeySpeedIndex = raceDate;
}

} // namespace tq
