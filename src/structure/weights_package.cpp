/*
 * Describes the fixed-width records of the prediction package files and loads them: factor masters
 * indexed by their first field, the dam and foal list indexed by dam, and per-surface factor
 * weight tables read item by item from several text files. The layouts are built once into one
 * function-local static and handed out by reference. A missing master or list file loads as an
 * empty record set with present false rather than failing, while a missing or malformed table file
 * stops loadFactorWeightTables with an error text. The tables are read in order: the category
 * counts of every item first, then codes, weights and sample counts category by category, from all
 * files together.
 */
#include "structure/weights_package.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "common/app_files.h"
#include "structure/expanded_run_record.h"
#include "structure/factor_fields.h"
#include "common/text_files.h"
#include "jvlink/jv_records.h"

namespace tq {

namespace {

using B = RecordLayout::Builder;

RecordLayout makeHorseFactor() {
    B b("HorseFactor", kLenHorseFactor);
    b.add("horse_id", 10).add("flat_value", 6).add("unused1", 6).add("flat_count", 6).add("hurdle_count", 6)
        .add("flat_amount", 9).add("hurdle_amount", 9).repeat("unused2", 2, 9).repeat("unused3", 6, 6)
        .add("hurdle_value", 6).repeat("unused4", 19, 6).add("crlf", 2);
    return b.build();
}

RecordLayout makeBreedingFactor() {
    B b("BreedingFactor", kLenBreedingFactor);
    b.add("breeding_number", 10).repeat("unused1", 4, 6).add("flat_count", 6).add("hurdle_count", 6)
        .add("flat_amount", 9).add("hurdle_amount", 9).add("total_amount", 9).add("unused2", 9)
        .repeat("unused3", 6, 6).add("hurdle_value_any", 6).repeat("turf_going", 4, 6).repeat("dirt_going", 4, 6)
        .repeat("hurdle_going", 4, 6).repeat("turf_distance", 3, 6).repeat("dirt_distance", 3, 6)
        .repeat("unused4", 28, 6).add("crlf", 2);
    return b.build();
}

RecordLayout makeJockeyTrainerFactor() {
    B b("JockeyTrainerFactor", kLenJockeyTrainerFactor);
    b.add("code", 5).repeat("unused1", 4, 6).add("turf_value", 6).add("dirt_value", 6).add("hurdle_value", 6)
        .repeat("unused2", 7, 6).repeat("unused3", 2, 9).repeat("unused4", 2, 6).add("crlf", 2);
    return b.build();
}

RecordLayout makeDamFoal() {
    B b("DamFoal", kLenDamFoal);
    b.add("dam_id", 10).add("foal_id", 10).add("crlf", 2);
    return b.build();
}

RecordLayout makeBreedingHorse() {
    B b("HN", kLenBreedingHorse);
    b.add("record_kind", 2).add("data_kind", 1).add("created_year", 4).add("created_month", 2).add("created_day", 2)
        .add("breeding_number", 10).add("reserved1", 8).add("horse_id", 10).add("reserved2", 1)
        .add("horse_name", 36).add("horse_name_kana", 40).add("horse_name_en", 80).add("birth_year", 4)
        .add("sex", 1).add("breed", 1).add("coat", 2).add("import_class", 1).add("import_year", 4)
        .add("birthplace", 20).add("sire_id", 10).add("dam_id", 10).add("crlf", 2);
    return b.build();
}

struct PackageLayouts {
    RecordLayout horse = makeHorseFactor(), breeding = makeBreedingFactor(),
                 jockeyTrainer = makeJockeyTrainerFactor(), damFoal = makeDamFoal(),
                 breedingHorse = makeBreedingHorse();
};

// A function-local static: built on the first call, with initialisation safe under concurrent
// first calls, and every layout accessor returns a reference into it that lives as long as the
// program.
const PackageLayouts& packageLayouts() {
    static const PackageLayouts l;
    return l;
}

} // namespace

const RecordLayout& horseFactorLayout() { return packageLayouts().horse; }
const RecordLayout& breedingFactorLayout() { return packageLayouts().breeding; }
const RecordLayout& jockeyTrainerFactorLayout() { return packageLayouts().jockeyTrainer; }
const RecordLayout& damFoalLayout() { return packageLayouts().damFoal; }
const RecordLayout& breedingHorseLayout() { return packageLayouts().breedingHorse; }

// When readFile gives no value, present is false and the record set is built from no bytes, so
// callers see zero records instead of an error; records are then numbered from 1 to count(), as
// the loops below use them.
PackageRecords loadPackageRecords(const fs::path& appDir, std::string_view relativeName, std::size_t length) {
    PackageRecords p;
    p.file = appFile(appDir, relativeName);
    p.name = std::string(relativeName);
    auto bytes = readFile(p.file);
    p.present = bytes.has_value();
    p.records = RecordSet(bytes ? std::move(*bytes) : std::string(), length);
    return p;
}

// The text for a master whose present is false; the load goes on with its empty records.
std::string missingMasterText(std::string_view relativeName) {
    return "予想因子マスタがありません。既定値で続けます: " + std::string(relativeName);
}

PackageRecords loadJockeySnapshot(const fs::path& appDir) {
    return loadPackageRecords(appDir, package::kJockeySnapshot, kLenKS);
}

PackageRecords loadBreedingSnapshot(const fs::path& appDir) {
    return loadPackageRecords(appDir, package::kBreedingSnapshot, kLenBreedingHorse);
}

// The trailing empty name is reached only for a value outside the enumeration.
std::string_view factorMasterFile(FactorMasterKind kind) {
    switch (kind) {
    case FactorMasterKind::Horse: return package::kHorseMaster;
    case FactorMasterKind::HorseThisWeek: return package::kHorseMasterThisWeek;
    case FactorMasterKind::Sire: return package::kSireMaster;
    case FactorMasterKind::Dam: return package::kDamMaster;
    case FactorMasterKind::DamList: return package::kDamListMaster;
    case FactorMasterKind::Jockey: return package::kJockeyMaster;
    case FactorMasterKind::Trainer: return package::kTrainerMaster;
    }
    return {};
}

// Kinds share layouts: both horse masters use the horse layout, sire, dam and dam-list masters the
// breeding layout, jockey and trainer the jockey-trainer layout. An unknown kind throws, since
// there is no layout to return a reference to.
const RecordLayout& factorMasterLayout(FactorMasterKind kind) {
    switch (kind) {
    case FactorMasterKind::Horse:
    case FactorMasterKind::HorseThisWeek: return horseFactorLayout();
    case FactorMasterKind::Sire:
    case FactorMasterKind::Dam:
    case FactorMasterKind::DamList: return breedingFactorLayout();
    case FactorMasterKind::Jockey:
    case FactorMasterKind::Trainer: return jockeyTrainerFactorLayout();
    }
    throw std::invalid_argument("unknown factor master kind");
}

// The index is keyed by the layout's first field; emplace does not overwrite, so of records with
// the same key the lowest record number is the one find returns.
FactorMaster::FactorMaster(FactorMasterKind kind, PackageRecords records) : kind_(kind), data_(std::move(records)) {
    const Field& key = layout().fields().front();
    for (std::size_t n = 1; n <= data_.records.count(); ++n)
        first_.emplace(std::string(RecordLayout::cut(data_.records.record(n), key)), n);  // keeps the first
}

FactorMaster FactorMaster::load(const fs::path& appDir, FactorMasterKind kind) {
    return FactorMaster(kind, loadPackageRecords(appDir, factorMasterFile(kind), factorMasterLayout(kind).length()));
}

// The returned view points into data_'s bytes and is valid only while this master lives.
std::optional<std::string_view> FactorMaster::find(std::string_view key) const {
    auto it = first_.find(key);
    if (it == first_.end()) return std::nullopt;
    return data_.records.record(it->second);
}

// Only spaces and digits pass to parseNumber: for example " 12" is parsed, while "1.5", "-3" or a
// letter give nullopt.
std::optional<double> FactorMaster::value(std::string_view record, std::string_view field) const {
    std::string_view text = layout().cut(record, field);
    for (char c : text)
        if (c != ' ' && (c < '0' || c > '9')) return std::nullopt;
    return parseNumber(text);
}

bool isBlankOrZeroKey(std::string_view key) { return factors::isBlankOrZeros(key); }

// Only each dam's first row is indexed; foalPosition scans forward from it.
DamFoalList::DamFoalList(PackageRecords records) : data_(std::move(records)) {
    const Field& dam = damFoalLayout().field("dam_id");
    for (std::size_t n = 1; n <= data_.records.count(); ++n)
        firstRowOfDam_.emplace(std::string(RecordLayout::cut(data_.records.record(n), dam)), n);
}

DamFoalList DamFoalList::load(const fs::path& appDir) {
    return DamFoalList(loadPackageRecords(appDir, package::kDamFoalList, kLenDamFoal));
}

// Looks at the dam's first row and the 20 rows after it, offsets 0 to 20, and returns offset + 1
// for the first row whose foal id matches: a match two rows after the first gives 3. An unknown
// dam, no match, or running past the last record all give 1.
int DamFoalList::foalPosition(std::string_view damId, std::string_view horseId) const {
    auto it = firstRowOfDam_.find(std::string(damId));
    if (it == firstRowOfDam_.end()) return 1;
    const Field& foal = damFoalLayout().field("foal_id");
    const std::size_t count = data_.records.count();
    for (std::size_t offset = 0; offset <= 20; ++offset) {
        std::size_t n = it->second + offset;
        if (n > count) break;  // a row beyond the last record matches nothing
        if (RecordLayout::cut(data_.records.record(n), foal) == horseId) return static_cast<int>(offset) + 1;
    }
    return 1;
}

// The position as two characters padded with zeros by zeroPad.
std::string foalOrderCode(int position) { return zeroPad(position, 2); }

// ---------------------------------------------------------------------------

std::string_view surfaceStem(Surface surface) {
    switch (surface) {
    case Surface::Turf: return "Siba";
    case Surface::Dirt: return "Dirt";
    case Surface::Hurdle: return "Shog";
    }
    return {};
}

// Hurdle has no closing or pace weight file of its own: both names become the overall weights
// file, so loadFactorWeightTables, which opens the closing file for hurdle, reads the overall
// file. Every name is placed under package::kFolder.
std::string factorTableFileName(Surface surface, FactorTableFile file) {
    const std::string s(surfaceStem(surface));
    const std::string period = "201901N2025.dat";
    if (surface == Surface::Hurdle &&
        (file == FactorTableFile::ClosingWeights || file == FactorTableFile::PaceWeights))
        file = FactorTableFile::OverallWeights;
    const auto name = [](const std::string& fileName) { return folderFileName(package::kFolder, fileName); };
    switch (file) {
    case FactorTableFile::TotalData: return name("QA1" + s + "TotalData" + period);
    case FactorTableFile::ItemCategory: return name(s + "ItemCategory" + period);
    case FactorTableFile::ItemCategoryCount: return name(s + "ItemCategoryCount" + period);
    case FactorTableFile::ClosingWeights: return name("QA1" + s + "AgariWeightData" + period);
    case FactorTableFile::PaceWeights: return name("QA1" + s + "PaceWeightData" + period);
    case FactorTableFile::OverallWeights: return name("QA1" + s + "SohaWeightData" + period);
    }
    return {};
}

std::size_t factorCodeWidth(int item) {
    return ExpandedRunRecord::factorCodeField(static_cast<std::size_t>(item)).width;
}

// Returns the category's position in the item's list, or 0 when the code is absent; position 0 is
// the placeholder category, so a lookup miss lands on default values. at() throws for an item past
// the last index.
std::size_t FactorWeightTables::find(int item, std::string_view code) const {
    const auto& index = index_.at(static_cast<std::size_t>(item));
    auto it = index.find(code);
    return it == index.end() ? 0 : it->second;
}

// Each list, slot 0 included though items run from 1, restarts with one default category at
// position 0, so real categories are numbered from 1 and 0 can mean not found.
void FactorWeightTables::clear() {
    for (std::size_t k = 0; k <= kFactorItems; ++k) {
        items_[k].assign(1, FactorCategory{});
        index_[k].clear();
    }
}

// The new category's position is the list size before the push, so the first one added gets 1; a
// list that clear never set up gets its placeholder first. A repeated code keeps its first
// position in the index while the later category is still stored, reachable only by position.
void FactorWeightTables::addCategory(int item, FactorCategory category) {
    auto& cats = items_.at(static_cast<std::size_t>(item));
    if (cats.empty()) cats.emplace_back();
    index_.at(static_cast<std::size_t>(item)).emplace(category.code, cats.size());  // keeps the first
    cats.push_back(std::move(category));
}

namespace {

// Reads the items of one table file in order and says where it went wrong.
class TableReader {
public:
    // The whole file is read into memory and handed to an ItemReader; a missing file fails with an
    // error naming it.
    bool open(const fs::path& appDir, const std::string& name, std::string& error) {
        name_ = name;
        auto bytes = readFile(appFile(appDir, name));
        if (!bytes) {
            error = "予想因子テーブルがありません: " + name;
            return false;
        }
        reader_.emplace(std::move(*bytes));
        return true;
    }

    // Each call takes the next item of the file; running out means the file ended before the
    // counts said it would.
    std::optional<std::string> text(int item, std::size_t j, std::string& error) {
        auto t = reader_->next();
        if (!t) error = where("が途中で終わっています", item, j);
        return t;
    }

    std::optional<double> number(int item, std::size_t j, std::string& error) {
        auto t = text(item, j, error);
        if (!t) return std::nullopt;
        auto v = parseNumber(*t);
        if (!v || !std::isfinite(*v)) error = where("に数値でない項目があります", item, j);
        return v;
    }

    // Accepts only whole values within the int32 range: "12" passes, "12.5" or 3000000000 fail
    // with an error.
    std::optional<std::int32_t> whole(int item, std::size_t j, std::string& error) {
        auto v = number(item, j, error);
        if (!v) return std::nullopt;
        if (*v != std::floor(*v) || *v < std::numeric_limits<std::int32_t>::min() ||
            *v > std::numeric_limits<std::int32_t>::max()) {
            error = where("に整数でない件数があります", item, j);
            return std::nullopt;
        }
        return static_cast<std::int32_t>(*v);
    }

private:
    // Names the item and, when j is above 0, the category; j 0 marks a per-item value, as the
    // counts file holds.
    std::string where(const char* what, int item, std::size_t j) const {
        std::string s = "予想因子テーブル" + std::string(what) + "（項目" + std::to_string(item);
        if (j > 0) s += "、カテゴリ" + std::to_string(j);
        return s + "）: " + name_;
    }

    std::string name_;
    std::optional<ItemReader> reader_;
};

} // namespace

// Always opens and reads the counts file and the codes file; the weight and sample-count files are
// opened only when detail asks for weights.
FactorTablesLoad loadFactorWeightTables(const fs::path& appDir, Surface surface, FactorTableDetail detail) {
    FactorTablesLoad result;
    FactorWeightTables& t = result.tables;
    t.surface = surface;
    t.hasWeights = detail == FactorTableDetail::WithWeights;
    t.clear();
    std::string& error = result.error;

    TableReader total;
    if (!total.open(appDir, factorTableFileName(surface, FactorTableFile::TotalData), error)) return result;
    // Indexed by item from 1; slot 0 stays unused.
    std::array<std::size_t, kFactorItems + 1> counts{};
    for (int k = 1; k <= kFactorItems; ++k) {
        auto n = total.whole(k, 0, error);
        if (!n) return result;
        // Each count must lie between 0 and kMaxFactorCategories; it decides how many items are
        // read for that item from every other file.
        if (*n < 0 || static_cast<std::size_t>(*n) > kMaxFactorCategories) {
            error = "予想因子テーブルのカテゴリ数 " + std::to_string(*n) + " が0から6000の範囲にありません（項目" +
                    std::to_string(k) + "）: " + factorTableFileName(surface, FactorTableFile::TotalData);
            return result;
        }
        counts[static_cast<std::size_t>(k)] = static_cast<std::size_t>(*n);
    }

    // Without weights only the codes file is read, and each category keeps default weights and
    // count. For hurdle the closing file is the overall weights file, and its value fills all
    // three weights.
    TableReader codes, sampleCounts, closing, pace, overall;
    if (!codes.open(appDir, factorTableFileName(surface, FactorTableFile::ItemCategory), error)) return result;
    const bool weights = t.hasWeights;
    const bool oneWeightFile = surface == Surface::Hurdle;
    if (weights) {
        if (!closing.open(appDir, factorTableFileName(surface, FactorTableFile::ClosingWeights), error)) return result;
        if (!oneWeightFile) {
            if (!pace.open(appDir, factorTableFileName(surface, FactorTableFile::PaceWeights), error)) return result;
            if (!overall.open(appDir, factorTableFileName(surface, FactorTableFile::OverallWeights), error))
                return result;
        }
        if (!sampleCounts.open(appDir, factorTableFileName(surface, FactorTableFile::ItemCategoryCount), error))
            return result;
    }

    // The files are read together: for item k and category j, one item is taken from each open
    // file, so all must list categories in the same order. The first short or bad file stops the
    // load with ok false and the tables partly filled.
    for (int k = 1; k <= kFactorItems; ++k) {
        for (std::size_t j = 1; j <= counts[static_cast<std::size_t>(k)]; ++j) {
            FactorCategory c;
            auto code = codes.text(k, j, error);
            if (!code) return result;
            c.code = std::move(*code);
            if (weights) {
                auto w1 = closing.number(k, j, error);
                if (!w1) return result;
                c.closing = static_cast<float>(*w1);
                if (oneWeightFile) {
                    c.pace = c.overall = c.closing;
                } else {
                    auto w2 = pace.number(k, j, error);
                    if (!w2) return result;
                    auto w3 = overall.number(k, j, error);
                    if (!w3) return result;
                    c.pace = static_cast<float>(*w2);
                    c.overall = static_cast<float>(*w3);
                }
                auto n = sampleCounts.whole(k, j, error);
                if (!n) return result;
                c.count = *n;
            }
            t.addCategory(k, std::move(c));
        }
    }
    // ok only after every category of every item was read; items left over at the ends of the
    // files are not checked.
    result.ok = true;
    return result;
}

} // namespace tq
