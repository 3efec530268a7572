#include "predict/tansho_bet.h"

#include <algorithm>
#include <stdexcept>

#include "common/app_files.h"
#include "common/keys.h"
#include "common/text_files.h"
#include "predict/bet_ticket_csv.h"
#include "predict/combination_text.h"
#include "predict/race_step.h"
#include "predict/race_writers.h"

namespace tq {

void WriteTanshoBetCsv(WeeklyRun& run) {
    PredictionFormState& s = run.state;
    // The race is the one whose identity the run settled, as for every writer.
    const std::string& raceId = currentRaceId(s);
    const std::string key = raceKeyOfRaceId(raceId);
    if (key == s.LastKeyTansho) return;
    s.LastKeyTansho = key;
    const std::string name = betTicketFileName(kWinBetFolder, key, run.venueForFileName(key.substr(8, 2)));

    // Ranks 1 and 2, each found over the horse numbers in ascending order.
    const auto n = static_cast<std::size_t>(std::clamp<std::int32_t>(s.RunnerCount, 0, kMaxHorseNumber));
    std::string lines;
    for (int rank : {1, 2}) {
        for (std::size_t h = 1; h <= n; ++h) {
            const auto value = parseNumber(s.PredRank[h]);
            if (value && *value == rank) lines += betTicketLine(key, "01", twoDigits(h));
        }
    }
    run.writeOutput("win bet file", name, lines);
}

} // namespace tq
