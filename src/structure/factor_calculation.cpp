#include "structure/factor_calculation.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <charconv>

#include "structure/factor_codes.h"
#include "structure/factor_fields.h"
#include "structure/measured_speeds.h"
#include "structure/week_files.h"
#include "common/keys.h"
#include "common/record_file.h"
#include "common/work_pool.h"

namespace tq {

using namespace factors;

namespace {

const Field& layoutField(const char* name) { return ExpandedRunRecord::layout().field(name); }

struct CalcFields {
    const Field raceDate{"race_date", layoutField("year").pos, 8};
    const Field& racecourse = layoutField("course");
    const Field& track = layoutField("track");
    const Field& distance = layoutField("distance");
    // Speed text k, factor code k and category element k, found once.
    std::array<const Field*, ExpandedRunRecord::kSpeedTexts + 1> speed{};
    std::array<const Field*, ExpandedRunRecord::kFactorSlots + 1> code{};
    std::array<const Field*, ExpandedRunRecord::kFactorSlots + 1> category{};
    // Byte ranges of a record: the 30 factor codes, the 30 category indices, speed texts
    // 4 to 11, each of the three blocks of 30 weights (0-based offset, size).
    struct Range {
        std::size_t at, size;
    };
    Range codes, categories, predictedSpeeds;
    std::array<Range, 3> weights{};
    CalcFields() {
        for (std::size_t k = 1; k <= ExpandedRunRecord::kSpeedTexts; ++k) speed[k] = &ExpandedRunRecord::speedField(k);
        for (std::size_t k = 1; k <= ExpandedRunRecord::kFactorSlots; ++k) {
            code[k] = &ExpandedRunRecord::factorCodeField(k);
            category[k] = &ExpandedRunRecord::categoryField(k);
        }
        codes = span(code.begin() + 1, code.end());
        categories = span(category.begin() + 1, category.end());
        predictedSpeeds = span(speed.begin() + 4, speed.begin() + 12);
        std::size_t b = 0;
        for (std::size_t first : {ExpandedRunRecord::kClosingWeights, ExpandedRunRecord::kPaceWeights,
                                  ExpandedRunRecord::kOverallWeights})
            weights[b++] = {ExpandedRunRecord::valueOffset(first + 1), 4 * ExpandedRunRecord::kFactorSlots};
    }
    // The bytes of fields that follow one another.
    template <typename It>
    static Range span(It first, It last) {
        const Range r{(*first)->pos - 1, (*(last - 1))->pos - 1 + (*(last - 1))->width - ((*first)->pos - 1)};
        std::size_t at = r.at;
        for (It f = first; f != last; at += (*f)->width, ++f)
            if ((*f)->pos - 1 != at) throw std::logic_error("fields that do not follow one another");
        return r;
    }
};

const CalcFields& fld() {
    static const CalcFields fields;
    return fields;
}

constexpr std::int64_t kFirstFactorDate = 20160101;

// Slots whose category sample counts become speed texts 7 to 11.
constexpr int kSampleCountSlots[] = {6, 18, 19, 20, 21};

// The first two of the three qualifying conditions: dated 2016-01-01 or later, at a
// racecourse "01" to "10". `noNumber` is set when the date is not a number.
bool datedAndAtJraCourse(const ExpandedRunView& rec, bool& noNumber) {
    const CalcFields& f = fld();
    auto date = fieldNumber(rec.get(f.raceDate));
    if (!date) {
        noNumber = true;
        return false;
    }
    return *date >= kFirstFactorDate && textBetween(rec.get(f.racecourse), "01", "10");
}

bool datedFrom2016(const ExpandedRunView& rec) {
    auto date = fieldNumber(rec.get(fld().raceDate));
    return date && *date >= kFirstFactorDate;
}

// Masters looked up through an index built once per run.
class IndexedMasters : public FactorMasterRows {
public:
    // Every master read now, in the order of kKinds.
    explicit IndexedMasters(const fs::path& appDir) : appDir_(appDir) {
        for (std::size_t i = 0; i < kKinds.size(); ++i) load(i);
    }
    // No master read yet: each is read by load(). `horsesThisWeek`: the HorseThisWeek
    // master's bytes, when they are not to be read from its file.
    struct Deferred {};
    IndexedMasters(Deferred, const fs::path& appDir, std::optional<std::string_view> horsesThisWeek)
        : appDir_(appDir), horsesThisWeek_(horsesThisWeek) {}

    // Reads master kKinds[i] and indexes it (the masters may be read side by side).
    void load(std::size_t i) {
        const FactorMasterKind kind = kKinds[i];
        if (kind != FactorMasterKind::HorseThisWeek || !horsesThisWeek_) {
            masters_[i] = FactorMaster::load(appDir_, kind);
            return;
        }
        PackageRecords given{appFile(appDir_, factorMasterFile(kind)), std::string(factorMasterFile(kind)), true,
                             RecordSet(std::string(*horsesThisWeek_), factorMasterLayout(kind).length())};
        masters_[i] = FactorMaster(kind, std::move(given));
    }
    std::optional<std::string_view> row(FactorMasterKind kind, std::string_view key) override {
        for (std::size_t i = 0; i < kKinds.size(); ++i)
            if (kKinds[i] == kind) return masters_[i].find(key);
        return std::nullopt;
    }
    static constexpr std::array<FactorMasterKind, 5> kKinds = {FactorMasterKind::Jockey, FactorMasterKind::HorseThisWeek,
                                                               FactorMasterKind::Sire, FactorMasterKind::Dam,
                                                               FactorMasterKind::Trainer};

private:
    fs::path appDir_;
    std::optional<std::string_view> horsesThisWeek_;
    std::array<FactorMaster, 5> masters_;
};

// Masters read from the file and scanned from record 1 for every lookup.
class ScanningMasters : public FactorMasterRows {
public:
    explicit ScanningMasters(fs::path appDir) : appDir_(std::move(appDir)) {}
    std::optional<std::string_view> row(FactorMasterKind kind, std::string_view key) override {
        PackageRecords file =
            loadPackageRecords(appDir_, factorMasterFile(kind), factorMasterLayout(kind).length());
        for (std::size_t n = 1; n <= file.records.count(); ++n) {
            std::string_view rec = file.records.record(n);
            if (rec.substr(0, key.size()) == key) {
                row_ = std::string(rec);
                return std::string_view(row_);
            }
        }
        return std::nullopt;
    }

private:
    fs::path appDir_;
    std::string row_;
};

// Where passes 2 and 3 get a surface's tables.
class TableSource {
public:
    virtual ~TableSource() = default;
    // The category finder of a surface; nullptr with `error` set when its tables fail.
    virtual bool mapCategories(Surface s, const ExpandedRunView& rec, CategoryIndices& out, std::string& error) = 0;
    // Tables with weights and counts, base categories filled; nullptr when they fail.
    virtual const FactorWeightTables* weights(Surface s, std::string& error) = 0;
    // Whether a surface's tables, once read, stay the same for every record (so that
    // records with the same codes get the same answers without asking again).
    virtual bool keptForTheRun() const { return false; }
};

// Each surface's tables read once, on first use, and indexed.
class LoadedTables : public TableSource {
public:
    explicit LoadedTables(fs::path appDir) : appDir_(std::move(appDir)) {}

    // Reads a surface's tables now (the surfaces may be read side by side), so that a
    // table that cannot be read throws here, before any horse; a missing or broken one
    // still stops the horse that needs it. The tables with weights are read once and
    // their codes indexed; only when they fail are the codes read alone, so that the
    // codes fail, or not, as they do when read on first use.
    void load(Surface s) {
        Tables& t = tables_[static_cast<std::size_t>(s)];
        weighted(s, t);
        std::call_once(t.codesOnce, [&] {
            if (t.weighted) t.index = std::make_unique<FactorCategoryIndex>(*t.weighted);
            else loadCodes(s, t);
        });
    }

    bool mapCategories(Surface s, const ExpandedRunView& rec, CategoryIndices& out, std::string& error) override {
        // The horses' threads share the tables: each surface's is loaded once, by the
        // first that needs it, and a load that failed fails every later use alike.
        Tables& t = tables_[static_cast<std::size_t>(s)];
        std::call_once(t.codesOnce, [&] { loadCodes(s, t); });
        if (!t.index) {
            error = t.codesError;
            return false;
        }
        const FactorCategoryIndex& index = *t.index;
        out = MapFactorCodesToCategories(rec, [&index](int k, std::string_view code) { return index.find(k, code); });
        return true;
    }

    bool keptForTheRun() const override { return true; }

    const FactorWeightTables* weights(Surface s, std::string& error) override {
        Tables& t = tables_[static_cast<std::size_t>(s)];
        weighted(s, t);
        if (!t.weighted) error = t.weightsError;
        return t.weighted.get();
    }

private:
    struct Tables {
        std::once_flag weightsOnce, codesOnce;
        std::unique_ptr<FactorWeightTables> weighted;  // with weights and counts, base categories filled
        std::string weightsError;
        std::unique_ptr<FactorWeightTables> codes;  // the codes read alone
        std::unique_ptr<FactorCategoryIndex> index;  // over the weighted tables or the codes
        std::string codesError;
    };
    void weighted(Surface s, Tables& t) {
        std::call_once(t.weightsOnce, [&] {
            FactorTablesLoad load = loadFactorWeightTables(appDir_, s, FactorTableDetail::WithWeights);
            if (!load.ok) {
                t.weightsError = load.error;
                return;
            }
            t.weighted = std::make_unique<FactorWeightTables>(std::move(load.tables));
            FillBaseCategories(*t.weighted);
        });
    }
    void loadCodes(Surface s, Tables& t) {
        FactorTablesLoad load = loadFactorWeightTables(appDir_, s, FactorTableDetail::Codes);
        if (!load.ok) {
            t.codesError = load.error;
            return;
        }
        t.codes = std::make_unique<FactorWeightTables>(std::move(load.tables));
        t.index = std::make_unique<FactorCategoryIndex>(*t.codes);
    }
    fs::path appDir_;
    std::array<Tables, 3> tables_;
};

// Tables read again for every record and searched by the plain scan.
class RereadTables : public TableSource {
public:
    explicit RereadTables(fs::path appDir) : appDir_(std::move(appDir)) {}

    bool mapCategories(Surface s, const ExpandedRunView& rec, CategoryIndices& out, std::string& error) override {
        FactorTablesLoad load = loadFactorWeightTables(appDir_, s, FactorTableDetail::Codes);
        if (!load.ok) {
            error = load.error;
            return false;
        }
        const FactorWeightTables& t = load.tables;
        out = MapFactorCodesToCategories(rec, [&t](int k, std::string_view code) { return FindFactorCategory(t, k, code); });
        return true;
    }

    const FactorWeightTables* weights(Surface s, std::string& error) override {
        FactorTablesLoad load = loadFactorWeightTables(appDir_, s, FactorTableDetail::WithWeights);
        if (!load.ok) {
            error = load.error;
            return nullptr;
        }
        current_ = std::move(load.tables);
        FillBaseCategories(current_);
        return &current_;
    }

private:
    fs::path appDir_;
    FactorWeightTables current_;
};

// The decimal digits of n ("-" before a negative value), as decimalText gives them,
// in a buffer of the caller's.
struct DecimalDigits {
    explicit DecimalDigits(std::int64_t n) : size(static_cast<std::size_t>(std::to_chars(text, text + sizeof text, n).ptr - text)) {}
    std::string_view view() const { return {text, size}; }
    char text[24];
    std::size_t size;
};

// Speed text 4, 5 or 6: characters 2 to 8 of text(floor(v * 1000000) + 100000000).
void setPredictedSpeedText(ExpandedRunView record, std::size_t k, float v) {
    const auto scaled = static_cast<std::int64_t>(std::floor(static_cast<double>(v) * 1000000.0));
    const DecimalDigits s(scaled + 100000000);
    record.set(*fld().speed[k], s.size > 1 ? s.view().substr(1, 7) : std::string_view());
}

// A measured speed text as a value: its number / 100000; blank gives 0.
float measuredValue(std::string_view text) {
    auto n = fieldNumber(text);
    if (!n) return 0.0f;
    return static_cast<float>(static_cast<double>(*n) / 100000.0);
}

void setResultValues(ExpandedRunView record, float closing, float pace, float overall);

std::size_t indexOf(std::string_view text) {
    auto n = fieldNumber(text);
    return n ? static_cast<std::size_t>(*n) : 0;
}

} // namespace

std::optional<Surface> surfaceOfTrack(std::string_view code) {
    if (textBetween(code, "10", "22")) return Surface::Turf;
    if (textBetween(code, "23", "29")) return Surface::Dirt;
    if (textBetween(code, "50", "59")) return Surface::Hurdle;
    return std::nullopt;
}

std::size_t FindFactorCategory(const FactorWeightTables& tables, int k, std::string_view code) {
    const std::size_t count = tables.categoryCount(k);
    for (std::size_t j = 1; j <= count; ++j)
        if (tables.category(k, j).code == code) return j;
    if (k == 2) {
        const std::string wanted = "6" + std::string(code.substr(1, 4));
        for (std::size_t j = 1; j <= count; ++j)
            if (std::string_view(tables.category(k, j).code).substr(0, 5) == wanted) return j;
    }
    return 0;
}

FactorCategoryIndex::FactorCategoryIndex(const FactorWeightTables& tables) : tables_(&tables) {
    const std::size_t count = tables.categoryCount(2);
    for (std::size_t j = 1; j <= count; ++j)
        slotTwoPrefix_.emplace(std::string(std::string_view(tables.category(2, j).code).substr(0, 5)), j);
    for (std::size_t k = 1; k <= ExpandedRunRecord::kFactorSlots; ++k)
        blank_[k] = lookUp(static_cast<int>(k), std::string(fld().code[k]->width, ' '));
}

std::size_t FactorCategoryIndex::find(int k, std::string_view code) const {
    if (k >= 1 && k <= static_cast<int>(ExpandedRunRecord::kFactorSlots) &&
        code.size() == fld().code[static_cast<std::size_t>(k)]->width && isBlank(code))
        return blank_[static_cast<std::size_t>(k)];
    return lookUp(k, code);
}

std::size_t FactorCategoryIndex::lookUp(int k, std::string_view code) const {
    const std::size_t j = tables_->find(k, code);
    if (j != 0 || k != 2) return j;
    const std::string_view tail = code.substr(1, 4);
    char wanted[5] = {'6'};
    tail.copy(wanted + 1, tail.size());
    auto it = slotTwoPrefix_.find(std::string_view(wanted, 1 + tail.size()));
    return it == slotTwoPrefix_.end() ? 0 : it->second;
}

CategoryIndices MapFactorCodesToCategories(const ExpandedRunView& record,
                                           const std::function<std::size_t(int, std::string_view)>& find) {
    CategoryIndices out{};
    for (std::size_t k = 1; k <= ExpandedRunRecord::kFactorSlots; ++k)
        out[k] = find(static_cast<int>(k), record.get(*fld().code[k]));
    return out;
}

void FillBaseCategories(FactorWeightTables& tables) {
    const std::size_t count = tables.categoryCount(1);
    if (count == 0) return;
    const FactorCategory base = tables.category(1, 1);
    auto take = [&base](FactorCategory& c) {
        c.closing = base.closing;
        c.pace = base.pace;
        c.overall = base.overall;
    };
    take(tables.category(1, 0));
    for (std::size_t j = 1; j <= count; ++j)
        if (tables.category(1, j).count == 0) take(tables.category(1, j));
}

void ComputeFactorScores(ExpandedRunRecord& record, const FactorWeightTables& tables) {
    ComputeFactorScores(record.view(), tables);
}

void ComputeFactorScores(ExpandedRunView record, const FactorWeightTables& tables) {
    using R = ExpandedRunRecord;
    const CalcFields& f = fld();
    CategoryIndices j{};
    for (std::size_t k = 1; k <= R::kFactorSlots; ++k) {
        j[k] = indexOf(record.get(*f.category[k]));
        if (j[k] > tables.categoryCount(static_cast<int>(k))) j[k] = 0;
    }
    auto category = [&](std::size_t k) -> const FactorCategory& { return tables.category(static_cast<int>(k), j[k]); };

    for (std::size_t i = 0; i < std::size(kSampleCountSlots); ++i) {
        const std::int64_t count = category(static_cast<std::size_t>(kSampleCountSlots[i])).count;
        const DecimalDigits text(count + 10000000);
        record.set(*f.speed[7 + i], text.view().substr(text.size > 7 ? text.size - 7 : 0));
    }

    float closing = 0.0f, pace = 0.0f, overall = 0.0f;
    auto add = [](float& sum, std::size_t k, float w) {
        if (k == 1 || std::fabs(w) <= 20.0f) sum += w;
    };
    for (std::size_t k = 1; k <= R::kFactorSlots; ++k) {
        const FactorCategory& c = category(k);
        add(closing, k, c.closing);
        add(pace, k, c.pace);
        add(overall, k, c.overall);
        record.setValue(R::kClosingWeights + k, c.closing);
        record.setValue(R::kPaceWeights + k, c.pace);
        record.setValue(R::kOverallWeights + k, c.overall);
    }
    setPredictedSpeedText(record, 4, closing);
    setPredictedSpeedText(record, 5, pace);
    setPredictedSpeedText(record, 6, overall);
    setResultValues(record, closing, pace, overall);
}

namespace {

// Values 93 to 105 of a record from its predicted speeds (the weight sums), its own
// measured speeds and its distance.
void setResultValues(ExpandedRunView record, float closing, float pace, float overall) {
    using R = ExpandedRunRecord;
    const CalcFields& f = fld();
    const float measuredClosing = measuredValue(record.get(*f.speed[1]));
    const float measuredPace = measuredValue(record.get(*f.speed[2]));
    const float measuredOverall = measuredValue(record.get(*f.speed[3]));
    // The composite overall speed over the distance D: D / ((D - 600) / pace + 600 /
    // closing), each of the two steps kept in single precision. A predicted pace or
    // closing speed of 0 has no composite; it is 0.
    float composite = 0.0f;
    const double distance = static_cast<double>(fieldNumber(record.get(f.distance)).value_or(0));
    if (closing != 0.0f && pace != 0.0f) {
        const float time = static_cast<float>((distance - 600.0) / static_cast<double>(pace) +
                                              600.0 / static_cast<double>(closing));
        if (time != 0.0f) composite = static_cast<float>(distance / static_cast<double>(time));
    }
    float ratio = 0.0f;
    if (pace != closing)
        ratio = static_cast<float>(100.0 * (static_cast<double>(measuredOverall) - closing) /
                                   (static_cast<double>(pace) - closing));

    record.setValue(R::kMeasuredClosing, measuredClosing);
    record.setValue(R::kMeasuredPace, measuredPace);
    record.setValue(R::kMeasuredOverall, measuredOverall);
    record.setValue(R::kPredictedClosing, closing);
    record.setValue(R::kPredictedPace, pace);
    record.setValue(R::kPredictedOverall, overall);
    record.setValue(R::kCompositeOverall, composite);
    record.setValue(R::kMeasuredMinusComposite, measuredOverall - composite);
    record.setValue(R::kPredictedMinusComposite, overall - composite);
    record.setValue(R::kClosingDifference, measuredClosing - closing);
    record.setValue(R::kPaceDifference, measuredPace - pace);
    record.setValue(R::kOverallDifference, measuredOverall - overall);
    record.setValue(R::kClosingPaceRatio, ratio);
}

// What the calculation of one horse came to.
struct HorseCalculation {
    enum class State { NotRun, Skipped, Done, WriteFailed, Stopped, Threw } state = State::NotRun;
    bool stopWriteFailed = false;  // stopped, and what was done could not be written either
    std::size_t defaultedInputs = 0;
    std::string failure;  // why it stopped
};

// The three passes over one horse's expanded records, in memory: `bytes` holds them
// whole and is given back completed (Done), or with what was done when the tables of
// a surface fail (Stopped). `live`, on the one-thread road, is told of the progress
// as the records go; on the pool no one is.
HorseCalculation calculateRecords(std::string& bytes, FactorMasterRows& masters, TableSource& tables,
                                  StageHost* live) {
    using R = ExpandedRunRecord;
    using State = HorseCalculation::State;
    HorseCalculation out;
    const std::size_t count = recordCount(bytes.size(), R::kLength);
    if (count == 0) {
        out.state = State::Done;
        return out;
    }
    // The records are worked on where they lie: whole records, a short last one
    // blank-padded, the bytes of a part record beyond the count dropped.
    bytes.resize(count * R::kLength, ' ');
    const CalcFields& f = fld();
    auto record = [&bytes](std::size_t r) { return ExpandedRunView(bytes.data() + (r - 1) * R::kLength); };

    // Pass 1: measured speeds and factor codes of the last four records.
    const std::size_t first = count <= 3 ? 1 : count - 3;
    for (std::size_t r = first; r <= count; ++r) {
        ExpandedRunView rec = record(r);
        bool noNumber = false;
        const bool qualifies = datedAndAtJraCourse(rec, noNumber) && textBetween(rec.get(f.track), "10", "59");
        if (qualifies) {
            const auto speeds = {CalcClosingSpeed, CalcPaceSpeed, CalcRunSpeed};
            std::size_t k = 1;
            for (auto calc : speeds) {
                auto text = calc(rec.bytes());
                if (!text) {
                    ++out.defaultedInputs;
                    text = kBlankSpeedText;
                }
                rec.set(*f.speed[k++], *text);
            }
            for (std::size_t slot = 1; slot <= R::kFactorSlots; ++slot) {
                FactorRun run{bytes, r, masters};
                const std::string code = factorSlots()[slot - 1].compute(run);
                if (run.badInput) ++out.defaultedInputs;
                rec.set(*f.code[slot], code);
            }
        } else {
            for (std::size_t k = 1; k <= 3; ++k) rec.set(*f.speed[k], kBlankSpeedText);
            for (std::size_t slot = 1; slot <= R::kFactorSlots; ++slot) rec.set(*f.code[slot], "");
        }
        if (live && datedFrom2016(rec)) live->progress("ProgressBar4", static_cast<long>(r * 100 / count), 100);
    }
    if (live) live->yield();

    auto stop = [&](std::string error) {
        out.state = State::Stopped;
        out.failure = std::move(error);
        return out;
    };

    // Where the tables stay as they were read, a record of a surface whose codes (pass
    // 2) or category indices (pass 3) are those of an earlier record of the same surface
    // takes that record's answers: every run that is not coded has the same blank codes.
    const bool reuse = tables.keptForTheRun();
    auto same = [&](const char* a, const char* b, CalcFields::Range range) {
        return std::memcmp(a + range.at, b + range.at, range.size) == 0;
    };
    auto copy = [&](char* to, const char* from, CalcFields::Range range) {
        std::memcpy(to + range.at, from + range.at, range.size);
    };
    auto at = [&bytes](std::size_t r) { return bytes.data() + (r - 1) * R::kLength; };

    // Pass 2: the category index of every code in the tables of the run's surface.
    const std::string_view blankCodes = "    ";
    std::array<std::size_t, 3> codedLike{};  // by surface: a record whose indices were found, or 0
    for (std::size_t r = 1; r <= count; ++r) {
        ExpandedRunView rec = record(r);
        bool noNumber = false;
        const bool dated = datedAndAtJraCourse(rec, noNumber);
        if (noNumber) ++out.defaultedInputs;
        const auto surface = surfaceOfTrack(rec.get(f.track));
        if (dated && surface) {
            std::size_t& like = codedLike[static_cast<std::size_t>(*surface)];
            if (like != 0 && same(at(r), at(like), f.codes)) {
                copy(at(r), at(like), f.categories);
                continue;
            }
            if (reuse) like = r;
            CategoryIndices indices{};
            std::string error;
            if (!tables.mapCategories(*surface, rec, indices, error)) return stop(error);
            for (std::size_t k = 1; k <= R::kFactorSlots; ++k)
                rec.set(*f.category[k], DecimalDigits(static_cast<std::int64_t>(indices[k])).view());
        } else {
            for (std::size_t k = 1; k <= R::kFactorSlots; ++k) rec.set(*f.category[k], blankCodes);
        }
    }
    if (live) live->yield();

    // Pass 3: weights, predicted speeds and result values.
    std::array<std::size_t, 3> scoredLike{};  // by surface: a record whose weights were summed, or 0
    for (std::size_t r = 1; r <= count; ++r) {
        ExpandedRunView rec = record(r);
        bool noNumber = false;
        const bool dated = datedAndAtJraCourse(rec, noNumber);
        const auto surface = surfaceOfTrack(rec.get(f.track));
        if (dated && surface) {
            std::size_t& like = scoredLike[static_cast<std::size_t>(*surface)];
            if (like != 0 && same(at(r), at(like), f.categories)) {
                // The weights, their sums and the sample counts follow from the indices alone.
                copy(at(r), at(like), f.predictedSpeeds);
                for (const CalcFields::Range& block : f.weights) copy(at(r), at(like), block);
                const ExpandedRunView earlier = record(like);
                setResultValues(rec, earlier.value(R::kPredictedClosing), earlier.value(R::kPredictedPace),
                                earlier.value(R::kPredictedOverall));
                continue;
            }
            std::string error;
            const FactorWeightTables* t = tables.weights(*surface, error);
            if (!t) return stop(error);
            ComputeFactorScores(rec, *t);
            if (reuse) like = r;
        } else {
            for (std::size_t k = 7; k <= 10; ++k) rec.set(*f.speed[k], kBlankSpeedText);
            for (std::size_t k = 1; k <= R::kFactorSlots; ++k) {
                rec.setValue(R::kClosingWeights + k, 0.0f);
                rec.setValue(R::kPaceWeights + k, 0.0f);
                rec.setValue(R::kOverallWeights + k, 0.0f);
            }
        }
    }
    out.state = State::Done;
    return out;
}

// The three passes over one horse's file, which is rewritten whole at the end (or
// with what was done when the tables of a surface fail).
HorseCalculation calculateHorse(const fs::path& appDir, const fs::path& folder, const std::string& id,
                                FactorMasterRows& masters, TableSource& tables, StageHost* live,
                                std::mutex& fileLock) {
    // The files of one folder are created and renamed one at a time: the system
    // serialises them on the folder anyway, and threads waiting for it would spin.
    auto write = [&](const fs::path& file, const std::string& bytes) {
        std::lock_guard lock(fileLock);
        return writeFileAtomic(file, bytes);
    };
    using State = HorseCalculation::State;
    HorseCalculation out;
    if (!isHorseId(id)) {
        out.state = State::Skipped;
        return out;
    }
    const fs::path file = expandedFileIn(appDir, folder, id);
    auto bytes = readFile(file);
    if (!bytes) {
        out.state = State::Skipped;
        return out;
    }
    if (bytes->size() < ExpandedRunRecord::kLength) {
        out.state = State::Done;
        return out;
    }
    out = calculateRecords(*bytes, masters, tables, live);
    if (out.state == State::Stopped) out.stopWriteFailed = !write(file, *bytes);
    else if (!write(file, *bytes)) out.state = State::WriteFailed;
    if (out.state == State::Done && live) live->yield();
    return out;
}

// The first horse in list order at which a run stops: `stopAt` lowered to `h`.
void stopAtHorse(std::atomic<std::size_t>& stopAt, std::size_t h) {
    std::size_t seen = stopAt.load();
    while (h < seen && !stopAt.compare_exchange_weak(seen, h)) {
    }
}

// The result of a run from what each horse came to, in list order. A horse that threw
// stopped the run there, without a reason of its own.
void summarize(const std::vector<HorseCalculation>& outcomes, const std::vector<std::string>& horseIds,
               FactorCalculationResult& result) {
    using State = HorseCalculation::State;
    for (std::size_t h = 0; h < outcomes.size(); ++h) {
        const std::string& id = horseIds[h];
        const HorseCalculation& o = outcomes[h];
        result.defaultedInputs += o.defaultedInputs;
        switch (o.state) {
        case State::Done: ++result.horses; break;
        case State::Skipped:
        case State::WriteFailed:
            result.skippedHorses.push_back(id);
            result.unfinished.push_back(id);
            break;
        case State::Stopped:
        case State::Threw:
            if (o.stopWriteFailed || o.state == State::Threw) result.skippedHorses.push_back(id);
            result.failure = o.failure;
            result.unfinished.insert(result.unfinished.end(), horseIds.begin() + static_cast<long>(h), horseIds.end());
            return;
        case State::NotRun: break;
        }
    }
    result.completed = true;
}

std::vector<std::string> missingMastersOf(const fs::path& appDir) {
    std::vector<std::string> out;
    for (FactorMasterKind kind : IndexedMasters::kKinds)
        if (!fileExists(appFile(appDir, factorMasterFile(kind)))) out.emplace_back(factorMasterFile(kind));
    return out;
}

} // namespace

FactorCalculationResult CalculateExpandedFactors(const fs::path& appDir, const std::vector<std::string>& horseIds,
                                                 StageHost& host, FactorTableReading reading,
                                                 const fs::path& folder, unsigned threads) {
    using State = HorseCalculation::State;
    FactorCalculationResult result;
    result.missingMasters = missingMastersOf(appDir);

    std::unique_ptr<FactorMasterRows> masters;
    std::unique_ptr<TableSource> tables;
    if (reading == FactorTableReading::OncePerRun) {
        masters = std::make_unique<IndexedMasters>(appDir);
        tables = std::make_unique<LoadedTables>(appDir);
    } else {
        masters = std::make_unique<ScanningMasters>(appDir);
        tables = std::make_unique<RereadTables>(appDir);
        threads = 1;  // the plain way keeps the row it read: one thread only
    }

    // Each horse on its own. The first horse in list order at which the calculation
    // stops (or that throws) ends it there: on one thread no horse after it is
    // started; on the pool those already done count as unfinished all the same.
    const std::size_t horses = horseIds.size();
    const bool oneThread = threads <= 1;
    std::vector<HorseCalculation> outcomes(horses);
    std::atomic<std::size_t> stopAt{horses};
    std::mutex fileLock;
    const std::vector<std::exception_ptr> errors = runOnThreads(
        horses, oneThread ? 1 : threads,
        [&](std::size_t h) {
            if (h > stopAt.load()) return;
            try {
                outcomes[h] = calculateHorse(appDir, folder, horseIds[h], *masters, *tables, oneThread ? &host : nullptr,
                                             fileLock);
            } catch (...) {
                stopAtHorse(stopAt, h);
                throw;
            }
            if (outcomes[h].state == State::Stopped) stopAtHorse(stopAt, h);
            else if (oneThread) host.progress("ProgressBar3", static_cast<long>((h + 1) * 100 / horses), 100);
        },
        [&](std::size_t done) {
            if (oneThread) return;
            host.progress("ProgressBar3", static_cast<long>(done * 100 / horses), 100);
            host.yield();
        });

    for (std::size_t h = 0; h < horses && h <= stopAt.load(); ++h)
        if (errors[h]) std::rethrow_exception(errors[h]);
    summarize(outcomes, horseIds, result);
    return result;
}

struct FactorCalculationRun::State {
    State(const fs::path& appDir, std::size_t horses, std::optional<std::string_view> horsesThisWeek)
        : masters(IndexedMasters::Deferred{}, appDir, horsesThisWeek), tables(appDir), outcomes(horses),
          stopAt(horses) {}
    IndexedMasters masters;
    LoadedTables tables;
    std::vector<HorseCalculation> outcomes;
    std::atomic<std::size_t> stopAt;
};

FactorCalculationRun::FactorCalculationRun(const fs::path& appDir, std::vector<std::string> horseIds, StageHost* live,
                                           std::optional<std::string_view> horsesThisWeek, unsigned threads)
    : horseIds_(std::move(horseIds)), live_(live),
      state_(std::make_unique<State>(appDir, horseIds_.size(), horsesThisWeek)) {
    // The masters, then each surface's tables: read side by side, and what cannot be
    // read fails the run as the first of them in that order would.
    constexpr std::size_t masters = IndexedMasters::kKinds.size();
    constexpr Surface surfaces[] = {Surface::Turf, Surface::Dirt, Surface::Hurdle};
    const std::vector<std::exception_ptr> errors = runOnThreads(masters + std::size(surfaces), threads, [&](std::size_t i) {
        if (i < masters) state_->masters.load(i);
        else state_->tables.load(surfaces[i - masters]);
    });
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
    missingMasters_ = missingMastersOf(appDir);
    if (horsesThisWeek)  // given, it is there
        std::erase(missingMasters_, std::string(factorMasterFile(FactorMasterKind::HorseThisWeek)));
}

FactorCalculationRun::~FactorCalculationRun() = default;

bool FactorCalculationRun::calculate(std::size_t h, std::string& records) {
    using St = HorseCalculation::State;
    State& s = *state_;
    if (h > s.stopAt.load()) return false;
    HorseCalculation& out = s.outcomes[h];
    if (!isHorseId(horseIds_[h])) {
        out.state = St::Skipped;
        return false;
    }
    try {
        out = calculateRecords(records, s.masters, s.tables, live_);
    } catch (const FileReadError&) {
        stopAtHorse(s.stopAt, h);
        throw;
    } catch (const std::exception&) {
        out = HorseCalculation{};
        out.state = St::Threw;
        stopAtHorse(s.stopAt, h);
        return false;
    }
    if (out.state == St::Stopped) {
        stopAtHorse(s.stopAt, h);
        return false;
    }
    return true;
}

FactorCalculationResult FactorCalculationRun::result() const {
    FactorCalculationResult result;
    result.missingMasters = missingMasters_;
    summarize(state_->outcomes, horseIds_, result);
    return result;
}

std::string factorCalculationNotes(const FactorCalculationResult& result) {
    std::string text;
    if (result.defaultedInputs > 0)
        text += "（数値でない項目のため既定値にしたもの " + std::to_string(result.defaultedInputs) + "件）";
    for (const auto& name : result.missingMasters) text += "（" + missingMasterText(name) + "）";
    return text;
}

std::string factorCalculationFailureText(const FactorCalculationResult& result) {
    std::string text;
    if (!result.completed) text = "因子計算を中止しました。" + result.failure;
    if (!result.skippedHorses.empty())
        text += "計算できなかった馬 " + std::to_string(result.skippedHorses.size()) + "頭。";
    return text;
}

} // namespace tq
