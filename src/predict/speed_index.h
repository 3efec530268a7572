#pragma once
// Speed-index files for an outside speed-index program: per race date one file
// SOKUDO\HR<yyyymmdd>.csv with one line per race of that date, the race's RaceId and
// for every horse number its predicted speed in metres per hour and its predicted
// rank. The program itself never reads them. Writer 11 of the per-race writers.
#include <optional>
#include <string>
#include <string_view>

#include "predict/race_writers.h"

namespace tq {

void WriteSpeedIndexCsv(WeeklyRun& run);

// The file of a race date (yyyymmdd), relative to the application folder.
std::string speedIndexFileName(std::string_view raceDate);

// The race's line with its CR LF: the RaceId, a comma, then for horse numbers 1 to
// RunnerCount the pairs value "," rank, joined by commas. value = Score x 1000 in
// single precision, rounded down; rank = two digits of the predicted rank. Throws
// WriterError when a score is missing or a rank does not read as a number. A race
// without runners has no line (nullopt).
std::optional<std::string> speedIndexLine(const PredictionFormState& state);

} // namespace tq
