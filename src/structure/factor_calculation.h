#pragma once
// The factor calculation: completes every listed horse's expanded run records with
// the measured speeds and factor codes of its last four runs, the category index of
// every code in the factor-weight tables of the run's surface, the category weights,
// the predicted speeds and the result values that the prediction reads.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "structure/expanded_run_record.h"
#include "structure/weights_package.h"
#include "common/files.h"
#include "common/string_map.h"
#include "common/stage_host.h"

namespace tq {

// The surface of a run by its track code: "10"-"22" turf, "23"-"29" dirt, "50"-"59"
// hurdle; any other code has none.
std::optional<Surface> surfaceOfTrack(std::string_view trackCode);

// The category index of each of the 30 slots (element k for slot k; element 0 unused).
using CategoryIndices = std::array<std::size_t, ExpandedRunRecord::kFactorSlots + 1>;

// Item k's category for a code: the first category whose text equals the code in
// every byte, trailing blanks included; for slot 2 only, when none does, the first
// whose first 5 characters equal "6" followed by characters 2 to 5 of the code; else 0.
// This is the plain scan over the categories.
std::size_t FindFactorCategory(const FactorWeightTables& tables, int k, std::string_view code);

// The same answers as FindFactorCategory, through indexes built once per table.
class FactorCategoryIndex {
public:
    explicit FactorCategoryIndex(const FactorWeightTables& tables);
    std::size_t find(int k, std::string_view code) const;

private:
    std::size_t lookUp(int k, std::string_view code) const;
    const FactorWeightTables* tables_;
    StringMap<std::size_t> slotTwoPrefix_;  // first 5 characters, first category
    // The answer for a blank code of slot k's full width (the code of every run that is
    // not coded), found once.
    std::array<std::size_t, ExpandedRunRecord::kFactorSlots + 1> blank_{};
};

// The 30 category indices of a record's codes (each code field taken whole, its width
// and trailing blanks included), found by `find`.
CategoryIndices MapFactorCodesToCategories(const ExpandedRunView& record,
                                           const std::function<std::size_t(int, std::string_view)>& find);

// The base speed of item 1: its category 0, and every category of item 1 with a
// sample count of 0, take the weights of its category 1. Doing it again changes nothing.
void FillBaseCategories(FactorWeightTables& tables);

// For a record whose category index texts are written and tables with weights and
// counts (base categories filled): speed texts 4 to 11, the weights of the three
// blocks and result values 93 to 105.
void ComputeFactorScores(ExpandedRunRecord& record, const FactorWeightTables& tables);
// The same for a record where it lies among a horse's records.
void ComputeFactorScores(ExpandedRunView record, const FactorWeightTables& tables);

struct [[nodiscard]] FactorCalculationResult {
    bool completed = false;          // every listed horse went through all three passes
    std::string failure;             // why it stopped (UTF-8), when not completed
    std::size_t horses = 0;          // horses whose records were calculated
    std::size_t defaultedInputs = 0; // speeds and codes that took their default because a field was no number
    std::vector<std::string> skippedHorses;  // listed ids that are no horse ids or whose file failed
    std::vector<std::string> missingMasters; // factor masters that are not in the package
    // Horse ids whose file was not calculated to the end: skipped, and, when the run
    // stopped, the horse it stopped at and every horse after it.
    std::vector<std::string> unfinished;
};

// How the tables are read. Once per run is the program's way; reading them again for
// every record (and every master for every code) is the plain way, kept to check that
// both give the same files.
enum class FactorTableReading { OncePerRun, EveryRecord };

// Runs the calculation over the horses' files <id>EX.dat in `folder` (empty: the
// expanded folder, UMAGOTOEXTHISWEEKN) in list order, moving "ProgressBar4" (records of the horse, first pass) and "ProgressBar3"
// (horses). A missing or broken table file of a surface stops it where it is met;
// each horse's file is rewritten whole once its records are done (and, when the run
// stops, with what was done for it so far).
// On `threads` threads (once per run only; one: in list order) the horses are
// calculated side by side and the files are the same; a run that stops counts the
// horses after the one it stopped at as unfinished, though some may have been
// rewritten by then.
FactorCalculationResult CalculateExpandedFactors(const fs::path& appDir, const std::vector<std::string>& horseIds,
                                                 StageHost& host,
                                                 FactorTableReading reading = FactorTableReading::OncePerRun,
                                                 const fs::path& folder = {}, unsigned threads = 1);

// The once-per-run calculation of this week's horses one at a time, on records held in
// memory (button ⑤ calculates each horse right after its build and writes its file
// once). Every input is read when it is made: masters and the tables of every surface
// (a table that cannot be read throws FileReadError there; a missing or broken one
// stops the first horse that needs it).
class FactorCalculationRun {
public:
    // `live`, when given, is told of the records' progress ("ProgressBar4"): only when
    // the horses are calculated in order on the calling thread. `horsesThisWeek`, when
    // given, is this week's extract of the horse master (KYOSOBATHISWEEK.dat) as the run
    // is about to write it, looked up in place of the file. The masters and tables are
    // read on up to `threads` threads.
    FactorCalculationRun(const fs::path& appDir, std::vector<std::string> horseIds, StageHost* live,
                         std::optional<std::string_view> horsesThisWeek = std::nullopt, unsigned threads = 1);
    ~FactorCalculationRun();
    FactorCalculationRun(const FactorCalculationRun&) = delete;
    FactorCalculationRun& operator=(const FactorCalculationRun&) = delete;

    // Completes the expanded records (whole records, in file order) of horse `h` of the
    // list in place. False when the horse is not calculated: not a horse id, the run
    // stopped at it (the tables of a surface failed, or it threw), or the run stopped at
    // an earlier horse in list order. Horses may be calculated on several threads.
    bool calculate(std::size_t h, std::string& records);

    // Once every horse was given: as CalculateExpandedFactors says. On several threads a
    // horse after the one the run stopped at may have been calculated all the same; it
    // is listed as unfinished.
    FactorCalculationResult result() const;

private:
    struct State;
    std::vector<std::string> horseIds_;
    StageHost* live_;
    std::vector<std::string> missingMasters_;
    std::unique_ptr<State> state_;
};

// What "Text3" says of a calculation after the button's "計算終了": what took defaults
// and the missing masters; empty when nothing.
std::string factorCalculationNotes(const FactorCalculationResult& result);
// Why a calculation failed, for "Text3" in place of "計算終了": why it stopped, and
// the count of horses whose calculation could not be read or written.
std::string factorCalculationFailureText(const FactorCalculationResult& result);

} // namespace tq
