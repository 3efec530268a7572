#pragma once
// The 30 factor codes of a run. Each factor slot has a small procedure that reads the
// run's expanded record, earlier records of the same horse and, for some slots, one
// factor master of the weights package, and returns the code under which the slot's
// category is looked up in the factor-weight tables.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "structure/expanded_run_record.h"
#include "structure/weights_package.h"

namespace tq {

// Where the codes find master rows.
class FactorMasterRows {
public:
    virtual ~FactorMasterRows() = default;
    // The first row of the master whose key field equals `key` in every byte; nullopt
    // when no row has it (a missing master has no rows). The codes read the jockey,
    // this week's horse, sire, dam and trainer masters.
    virtual std::optional<std::string_view> row(FactorMasterKind master, std::string_view key) = 0;
};

// One run being coded: record r (1-based) of the horse's records, oldest first, whole
// records one after another.
struct FactorRun {
    std::string_view records;
    std::size_t r;
    FactorMasterRows& masters;
    // Set by a procedure when a field it reads as a number is not one; the code it
    // returns is then its default.
    bool badInput = false;

    std::string_view record() const { return recordAt(r); }
    std::string_view recordAt(std::size_t n) const {
        return records.substr((n - 1) * ExpandedRunRecord::kLength, ExpandedRunRecord::kLength);
    }
    // The previous valid run (r >= 2): r - 1, or r - 2 when run r - 1 has an
    // abnormality (a scratching), but never before record 1.
    std::size_t previousValidRun() const;
};

using FactorProcedure = std::string (*)(FactorRun&);

struct FactorSlot {
    FactorProcedure compute;
};

constexpr std::size_t kFactorSlots = ExpandedRunRecord::kFactorSlots;

// Slots 1 to 30 (element 0 is slot 1). Slot k's code goes into the record's
// factor_code[k] field, left-aligned and blank-filled.
const std::array<FactorSlot, kFactorSlots>& factorSlots();

std::string FactorMeetingYear(FactorRun& run);
std::string FactorCourseTrack(FactorRun& run);
std::string FactorLastRunDistanceClass(FactorRun& run);
std::string FactorCarriedWeight(FactorRun& run);
std::string FactorCumulativePrize(FactorRun& run);
std::string FactorRaceSymbol(FactorRun& run);
std::string FactorJockeyPlaceRate(FactorRun& run);
std::string FactorHorsePlaceRate(FactorRun& run);
std::string FactorRacesRun(FactorRun& run);
std::string FactorWeightRatio(FactorRun& run);
std::string FactorBodyWeight(FactorRun& run);
std::string FactorAgeMonths(FactorRun& run);
std::string FactorSireTotalEarnings(FactorRun& run);
std::string FactorRaceInterval(FactorRun& run);
std::string FactorLastRunOdds(FactorRun& run);
std::string FactorSireGoing(FactorRun& run);
std::string FactorDamGoing(FactorRun& run);
std::string FactorJockeyAge(FactorRun& run);
std::string FactorTrainerPlaceRate(FactorRun& run);
std::string FactorSireEarnings(FactorRun& run);
std::string FactorRaceNumber(FactorRun& run);
std::string FactorDistance(FactorRun& run);
std::string FactorSireDistance(FactorRun& run);
std::string FactorHorseNumber(FactorRun& run);
std::string FactorSymbolOrBirthMonth(FactorRun& run);
std::string FactorLastRunTimeDiff(FactorRun& run);
std::string FactorMeetingDay(FactorRun& run);
std::string FactorFieldSize(FactorRun& run);
std::string FactorWeatherGoing(FactorRun& run);
std::string FactorOwnerEarnings(FactorRun& run);

} // namespace tq
