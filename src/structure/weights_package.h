#pragma once
// The factor-weights package under OPTION1N: the factor masters of horses, sires,
// dams, jockeys and trainers, the dam-foal list, two JV-Data snapshots and, per
// surface, the factor weight tables. The package is made outside the program and
// only read here: a missing file is never created. A missing master reads as empty
// (every lookup then finds nothing and the caller takes its default) and the caller
// reports it; a missing or broken weight table is an error.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/app_files.h"
#include "common/files.h"
#include "common/string_map.h"
#include "common/record_file.h"
#include "jvlink/record_layout.h"

namespace tq {

// Record lengths of the package's own record kinds and of the breeding-horse snapshot.
constexpr std::size_t kLenHorseFactor = 228, kLenBreedingFactor = 402, kLenJockeyTrainerFactor = 121,
                      kLenDamFoal = 22, kLenBreedingHorse = 251;

// Layouts (name, 1-based position, width). Fields the program does not read are
// named "unused..." and kept for their width.
//
// HorseFactorRecord (228): horse_id, flat_value, flat_count, hurdle_count,
// flat_amount, hurdle_amount, hurdle_value.
const RecordLayout& horseFactorLayout();
// SireFactorRecord and DamFactorRecord (402, one layout): breeding_number,
// flat_count, hurdle_count, flat_amount, hurdle_amount, total_amount,
// hurdle_value_any, turf_going[0..3], dirt_going[0..3], hurdle_going[0..3]
// (going 1 to 4), turf_distance[0..2], dirt_distance[0..2] (up to 1600 m,
// 1601 to 2200 m, longer).
const RecordLayout& breedingFactorLayout();
// JockeyTrainerFactorRecord (121): code, turf_value, dirt_value, hurdle_value.
const RecordLayout& jockeyTrainerFactorLayout();
// DamFoalRecord (22): dam_id, foal_id.
const RecordLayout& damFoalLayout();
// BreedingHorseRecord (HN, 251), the JV-Data breeding-horse master of the snapshot:
// head, breeding_number, horse_id, horse_name, horse_name_kana, horse_name_en,
// birth_year, sex, breed, coat, import_class, import_year, birthplace, sire_id, dam_id.
const RecordLayout& breedingHorseLayout();

// A fixed-record file of the package, read whole. A missing file is an empty set,
// `present` is false, and nothing is created.
struct PackageRecords {
    fs::path file;
    std::string name;  // the relative name, for reports
    bool present = false;
    RecordSet records;
};
PackageRecords loadPackageRecords(const fs::path& appDir, std::string_view relativeName, std::size_t length);

// The text that reports a missing package master (the caller shows it and goes on
// with the defaults).
std::string missingMasterText(std::string_view relativeName);

// The two JV-Data snapshots: jockeys (stored KS layout, 4161 bytes) and breeding horses.
PackageRecords loadJockeySnapshot(const fs::path& appDir);
PackageRecords loadBreedingSnapshot(const fs::path& appDir);

enum class FactorMasterKind { Horse, HorseThisWeek, Sire, Dam, DamList, Jockey, Trainer };

std::string_view factorMasterFile(FactorMasterKind kind);
const RecordLayout& factorMasterLayout(FactorMasterKind kind);

// A factor master with the lookup every reader uses: the first record whose key
// field equals the key in every byte. The index is built once, keeping the first
// record of each key.
class FactorMaster {
public:
    FactorMaster() = default;
    FactorMaster(FactorMasterKind kind, PackageRecords records);
    static FactorMaster load(const fs::path& appDir, FactorMasterKind kind);

    FactorMasterKind kind() const { return kind_; }
    bool present() const { return data_.present; }
    const PackageRecords& records() const { return data_; }
    const RecordLayout& layout() const { return factorMasterLayout(kind_); }
    std::size_t count() const { return data_.records.count(); }

    // The first record with this key (compared with the whole key field); nullopt
    // when none. The factor codes do not look up a blank or all-zero key
    // (isBlankOrZeroKey) and take their default instead.
    std::optional<std::string_view> find(std::string_view key) const;

    // The numeric value of a value field of a record; nullopt when the field is not
    // a number.
    std::optional<double> value(std::string_view record, std::string_view field) const;

private:
    FactorMasterKind kind_ = FactorMasterKind::Horse;
    PackageRecords data_;
    StringMap<std::size_t> first_;
};

// True when a key is all blanks, all zeros, or empty: the keys the factor codes do
// not look up.
bool isBlankOrZeroKey(std::string_view key);

// The dam-foal list: the rows of one dam stand together, her foals in order of birth.
class DamFoalList {
public:
    DamFoalList() = default;
    explicit DamFoalList(PackageRecords records);
    static DamFoalList load(const fs::path& appDir);

    bool present() const { return data_.present; }
    const PackageRecords& records() const { return data_; }

    // The foal position of a horse: from the first row of its dam, that row and the
    // rows after it, 21 at most, are compared with the horse id; the first match
    // gives its place (1 for the dam's first row). No row of the dam, or no match
    // among those rows, gives 1.
    int foalPosition(std::string_view damId, std::string_view horseId) const;

private:
    PackageRecords data_;
    std::unordered_map<std::string, std::size_t> firstRowOfDam_;
};

// The foal order text of a position: "01" to "21".
std::string foalOrderCode(int position);

// ---------------------------------------------------------------------------
// Factor weight tables.

enum class Surface { Turf, Dirt, Hurdle };
constexpr int kFactorItems = 30;
constexpr std::size_t kMaxFactorCategories = 6000;

// File stem of a surface: "Siba", "Dirt", "Shog".
std::string_view surfaceStem(Surface surface);

enum class FactorTableFile { TotalData, ItemCategory, ItemCategoryCount, ClosingWeights, PaceWeights, OverallWeights };
// The relative name of a table file, such as "OPTION1N\QA1SibaTotalData201901N2025.dat".
// The hurdle surface has only the overall-weight file; its name is returned for the
// three weight kinds.
std::string factorTableFileName(Surface surface, FactorTableFile file);

// The width of factor slot k's code (k = 1..30), as the expanded run record holds it;
// category texts are padded to it.
std::size_t factorCodeWidth(int item);

struct FactorCategory {
    std::string code;       // exactly as the table holds it (padded to the item's width)
    std::int32_t count = 0; // sample count: the past runs behind the category
    float closing = 0.0f;   // km/h, the last 600 m
    float pace = 0.0f;      // km/h, from the start to 600 m before the finish
    float overall = 0.0f;   // km/h, the whole race
};

// One surface's tables: per item k = 1..30 its categories j = 0..count, row 0 being
// the empty row (no code, count 0, weights 0).
class FactorWeightTables {
public:
    Surface surface = Surface::Turf;
    bool hasWeights = false;

    std::size_t categoryCount(int item) const { return items_.at(item).size() - 1; }
    const FactorCategory& category(int item, std::size_t j) const { return items_.at(item).at(j); }
    FactorCategory& category(int item, std::size_t j) { return items_.at(item).at(j); }
    // The first category of the item whose code equals `code` in every byte
    // (trailing blanks included); 0 when none.
    std::size_t find(int item, std::string_view code) const;

    // Building (the loader and tests).
    void clear();
    void addCategory(int item, FactorCategory category);

private:
    std::array<std::vector<FactorCategory>, kFactorItems + 1> items_{};
    std::array<StringMap<std::size_t>, kFactorItems + 1> index_{};
};

enum class FactorTableDetail {
    Codes,       // TotalData and ItemCategory
    WithWeights  // also ItemCategoryCount and the three weight files
};

struct FactorTablesLoad {
    bool ok = false;
    std::string error;  // the reported text when not ok
    FactorWeightTables tables;
};

// Reads one surface's tables item by item (how the items stand on lines does not
// matter). A missing table file, a category count above 6000, an item that is not
// a number where one is read, and a file that ends too early are errors.
FactorTablesLoad loadFactorWeightTables(const fs::path& appDir, Surface surface, FactorTableDetail detail);

} // namespace tq
