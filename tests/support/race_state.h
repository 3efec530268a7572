#pragma once
// A race of the weekly run as the scoring and ranking leave it in the state, for the
// tests of the per-race writers.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "predict/prediction_state.h"
#include "support/test_support.h"

namespace tq::test {

// One runner; texts are UTF-8 and stored as CP932.
struct RunnerRow {
    RunnerRow(std::string predRank, float score, std::string arrival = " 0", std::string popularity = " 0")
        : predRank(std::move(predRank)), score(score), arrival(std::move(arrival)), popularity(std::move(popularity)) {}
    std::string predRank;    // as the rank table holds it: " 1"
    float score = 0;
    std::string arrival;     // " 1"
    std::string popularity;  // " 2"
    std::string bracket = "1";
    std::string horseName = "テストホース";
    std::string jockey = "騎手";
    std::string trainer = "調教師";
    std::string sex = "牡";
    std::string age = "03";
    std::string weight = "57.0";
    std::string estTime = "1.35.00";
    std::optional<std::string> estLast3F = "35.50";
    std::string actualTime = "1.35.2 ";
    std::string actualLast3F = "35.1 ";
    float actualSpeed = 60.0f;
    std::array<std::string, 5> grades = {"A", "B", "C", "D", "E"};
};

// Sets RunnerCount and the per-runner and fixed per-horse tables: horse h = rows[h-1].
void fillRunners(PredictionFormState& state, const std::vector<RunnerRow>& rows);

// Writes a code table with the racecourse names 01 札幌 and 05 東京 into the
// application folder and loads it into the state.
void loadCourseNames(const TempDir& dir, PredictionFormState& state);

// A stored payout record of a race, every payout field blank.
std::string payoutRecord(std::string_view raceId);

// The failures of a run other than those of the formation-bet export: that writer
// fails on purpose on a race of fewer runners than its bets take (under four, or
// under nine without a registered-runner count), as the small races of many tests are.
std::vector<std::string> failuresBesidesFormationBets(const std::vector<std::string>& failures);

// A one-record runner file body: a runner record whose entry 0 holds `raceId`.
std::string runnerRecordOf(std::string_view raceId);

} // namespace tq::test
