#pragma once
// Lookup of the week's payout records (HRTHISWEEKN.dat) by RaceKey, for the writers
// that take a race's payouts from the file: the last record of the race in file
// order wins, as a scan from the first record to the last would leave it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/record_file.h"

namespace tq {

class PayoutIndex {
public:
    // `records` must outlive the index; the index is built at the first lookup, so
    // the records are loaded before that.
    explicit PayoutIndex(const RecordSet& records) : records_(records) {}

    // The last record whose year, month-day, racecourse code and race number
    // (positions 12-21 and 26-27) equal `raceKey`; nullopt when none does.
    std::optional<std::string_view> lastOfRace(std::string_view raceKey);

private:
    const RecordSet& records_;
    bool built_ = false;
    std::unordered_map<std::string, std::size_t> index_;  // RaceKey -> record number
};

} // namespace tq
