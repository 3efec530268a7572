#include "structure/expanded_build.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "structure/expanded_run_record.h"
#include "structure/factor_fields.h"
#include "structure/week_files.h"
#include "common/app_files.h"
#include "common/cp932.h"
#include "common/keys.h"
#include "common/text_numbers.h"
#include "common/record_file.h"
#include "common/string_map.h"
#include "common/work_pool.h"
#include "jvlink/jv_records.h"

namespace tq {

namespace {

enum class Source { Runner, Race, Horse, Jockey };

// Bytes carried over from a source record into the expanded record: `width` bytes from
// 0-based `src` to 0-based `to`.
struct Copy {
    Source from;
    std::size_t to, src, width;
};

// Which field of the expanded record comes from which field of which source record.
// Every pair has the same width, so each field is carried over byte for byte. Fields
// that follow each other in both records are carried over in one piece: bytes a short
// source record lacks are blanks either way.
std::vector<Copy> makeCopyPlan() {
    const RecordLayout& ex = ExpandedRunRecord::layout();
    const RecordLayout& se = deliveredLayout(JvKind::SE);
    const RecordLayout& ra = deliveredLayout(JvKind::RA);
    const RecordLayout& um = deliveredLayout(JvKind::UM);
    const RecordLayout& ks = storedLayout(JvKind::KS);
    std::vector<Copy> plan;
    auto add = [&](Source from, const RecordLayout& l, const std::string& to, const std::string& src) {
        const Field& t = ex.field(to);
        const Field& s = l.field(src);
        if (t.width != s.width) throw std::logic_error("expanded field " + to + " is not as wide as " + src);
        if (!plan.empty()) {
            Copy& last = plan.back();
            if (last.from == from && last.to + last.width == t.pos - 1 && last.src + last.width == s.pos - 1) {
                last.width += t.width;
                return;
            }
        }
        plan.push_back({from, t.pos - 1, s.pos - 1, t.width});
    };
    auto same = [&](Source from, const RecordLayout& l, std::initializer_list<const char*> names) {
        for (const char* n : names) add(from, l, n, n);
    };
    auto repeated = [&](Source from, const RecordLayout& l, const std::string& to, const std::string& src, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            add(from, l, to + "[" + std::to_string(i) + "]", src + "[" + std::to_string(i) + "]");
    };

    same(Source::Runner, se,
         {"record_kind", "data_kind", "created_year", "created_month", "created_day", "year", "monthday", "course",
          "kai", "nichi", "race_number", "bracket", "horse_number", "horse_id", "horse_name", "horse_symbol", "sex",
          "breed", "coat", "east_west", "trainer_code", "trainer_name", "owner_code", "colours", "weight_carried",
          "weight_carried_before", "blinkers", "reserved2", "jockey_code", "jockey_code_before", "jockey_name",
          "jockey_name_before", "apprentice", "apprentice_before", "body_weight", "body_weight_sign",
          "body_weight_change", "abnormality", "order", "placing", "dead_heat", "dead_heat_count", "time", "margin",
          "margin2", "margin3", "corner1", "corner2", "corner3", "corner4", "win_odds", "win_popularity", "prize",
          "added_prize", "reserved3", "reserved4", "last4f", "last3f", "time_diff"});

    same(Source::Race, ra,
         {"weekday", "grade", "grade_before", "race_kind", "race_symbol", "weight_rule", "distance", "distance_before",
          "track", "track_before", "course_class", "course_class_before", "start_time", "start_time_before",
          "registered", "starters", "finishers", "weather", "turf_going", "dirt_going", "hurdle_mile_time", "first3f",
          "first4f"});
    repeated(Source::Race, ra, "race_condition", "race_condition", 5);
    repeated(Source::Race, ra, "race_prize", "prize", 7);
    repeated(Source::Race, ra, "race_prize_before", "prize_before", 5);
    repeated(Source::Race, ra, "race_added_prize", "added_prize", 5);
    repeated(Source::Race, ra, "race_added_prize_before", "added_prize_before", 3);
    repeated(Source::Race, ra, "lap", "lap", 25);
    add(Source::Race, ra, "race_last3f", "last3f");
    add(Source::Race, ra, "race_last4f", "last4f");
    for (std::size_t i = 0; i < 4; ++i)
        for (const char* sub : {"number", "laps", "order"}) {
            const std::string n = "corner[" + std::to_string(i) + "]." + sub;
            add(Source::Race, ra, n, n);
        }

    same(Source::Horse, um,
         {"birth_year", "birth_month", "birth_day", "invited_region", "breeder_code", "breeder_name", "birthplace"});
    add(Source::Horse, um, "pedigree[1].id", "pedigree[0].id");      // the sire
    add(Source::Horse, um, "pedigree[1].name", "pedigree[0].name");
    add(Source::Horse, um, "pedigree[2].id", "pedigree[1].id");      // the dam
    add(Source::Horse, um, "pedigree[7].name", "pedigree[3].name");  // the sire's dam

    add(Source::Jockey, ks, "jockey_birth_year", "birth_year");
    add(Source::Jockey, ks, "jockey_birth_month", "birth_month");
    add(Source::Jockey, ks, "jockey_birth_day", "birth_day");
    add(Source::Jockey, ks, "jockey_sex", "sex");
    add(Source::Jockey, ks, "jockey_invited_region", "invited_region");
    add(Source::Jockey, ks, "jockey_qualification", "qualification");
    return plan;
}

const std::vector<Copy>& copyPlan() {
    static const std::vector<Copy> plan = makeCopyPlan();
    return plan;
}

// The fields the build reads by name, found once.
struct KeyFields {
    const Field *horseId, *damId;                   // horse master
    const Field *jockeyCode;                        // stored jockey master
    const Field *course, *runnerHorseId, *runnerJockeyCode;  // runner
    // The race key's fields, of runner and race records alike.
    const Field *year, *monthday, *race;
};

const KeyFields& keyFields() {
    static const KeyFields f = [] {
        const RecordLayout& um = deliveredLayout(JvKind::UM);
        const RecordLayout& se = deliveredLayout(JvKind::SE);
        const RecordLayout& ra = deliveredLayout(JvKind::RA);
        std::size_t keyWidth = 0;
        for (const char* name : {"year", "course", "monthday", "race_number"}) {
            if (se.field(name).pos != ra.field(name).pos) throw std::logic_error(std::string("race key field ") + name);
            keyWidth += se.field(name).width;
        }
        if (keyWidth != 4 + 2 + 4 + 2) throw std::logic_error("race key width");
        return KeyFields{&um.field("horse_id"),       &um.field("pedigree[1].id"),
                         &storedLayout(JvKind::KS).field("jockey_code"), &se.field("course"),
                         &se.field("horse_id"),       &se.field("jockey_code"),
                         &se.field("year"),           &se.field("monthday"),
                         &se.field("race_number")};
    }();
    return f;
}

// The race key by which runs find their race: year, racecourse code, month-day, race
// number (runner and race records hold them at the same places), each at its full
// width, blank-padded where the record is short.
class RaceKey {
public:
    explicit RaceKey(std::string_view record) {
        const KeyFields& f = keyFields();
        for (const Field* field : {f.year, f.course, f.monthday, f.race}) {
            const std::string_view v = RecordLayout::cut(record, *field);
            v.copy(bytes_ + size_, v.size());
            std::fill(bytes_ + size_ + v.size(), bytes_ + size_ + field->width, ' ');
            size_ += field->width;
        }
    }
    std::string_view view() const { return {bytes_, size_}; }

private:
    char bytes_[4 + 2 + 4 + 2];
    std::size_t size_ = 0;
};

struct HorseRow {
    std::string_view record;
    std::string foalOrder;
};

// The four tables of one build, each loaded once, with the lookups the build needs:
// race and jockey by the last match in file order (the package's jockey file read
// after this week's), horse by the last match.
struct Tables {
    RecordSet horses, weekJockeys, packageJockeys, races;
    StringMap<HorseRow> horseById;
    StringMap<std::string_view> jockeyByCode;
    StringMap<std::string_view> raceByKey;
};

void setProgress(StageHost& host, long& shown, std::size_t done, std::size_t total) {
    const long value = total == 0 ? 100 : static_cast<long>(done * 100 / total);
    if (value != shown) host.progress("ProgressBar3", shown = value, 100);
}

// The four tables, read without a word to the host, so that the read may run on any
// thread of the build (the horse table's progress is shown afterwards, by
// showTablesProgress).
void loadTables(const fs::path& appDir, Tables& t) {
    t.horses = RecordSet::load(appFile(appDir, kSortedHorseFile), kLenUM);
    const DamFoalList foals = DamFoalList::load(appDir);
    for (std::size_t i = 1; i <= t.horses.count(); ++i) {
        std::string_view rec = t.horses.record(i);
        std::string id = factors::fieldText(rec, *keyFields().horseId);
        HorseRow row{rec, GetFoalOrderCode(foals, factors::fieldText(rec, *keyFields().damId), id)};
        t.horseById.insert_or_assign(std::move(id), std::move(row));
    }
    t.weekJockeys = RecordSet::load(appFile(appDir, kJockeyFile), kLenKS);
    t.packageJockeys = loadJockeySnapshot(appDir).records;
    for (const RecordSet* set : {&t.weekJockeys, &t.packageJockeys})
        for (std::size_t i = 1; i <= set->count(); ++i)
            t.jockeyByCode.insert_or_assign(factors::fieldText(set->record(i), *keyFields().jockeyCode), set->record(i));
    t.races = RecordSet::load(appFile(appDir, kSortedRaceFile), kLenRA);
    for (std::size_t i = 1; i <= t.races.count(); ++i)
        t.raceByKey.insert_or_assign(std::string(RaceKey(t.races.record(i)).view()), t.races.record(i));
}

// "ProgressBar3" through the horse table, as its records were taken in.
void showTablesProgress(const Tables& t, StageHost& host) {
    long shown = -1;
    for (std::size_t i = 1; i <= t.horses.count(); ++i) setProgress(host, shown, i, t.horses.count());
}

// Appends the expanded record of one run to `out`.
void appendExpanded(std::string& out, std::string_view run, std::string_view race, const HorseRow* horse,
                    std::string_view jockey) {
    static const Field& foalOrder = ExpandedRunRecord::layout().field("foal_order");
    static const ExpandedRunRecord blank;
    const std::size_t at = out.size();
    out += blank.bytes();
    for (const Copy& c : copyPlan()) {
        std::string_view from;
        switch (c.from) {
        case Source::Runner: from = run; break;
        case Source::Race: from = race; break;
        case Source::Horse: from = horse ? horse->record : std::string_view(); break;
        case Source::Jockey: from = jockey; break;
        }
        if (from.empty()) continue;
        // Carried over as the bytes stand, blank-padded where the source is short.
        const std::size_t n = c.src >= from.size() ? 0 : std::min(c.width, from.size() - c.src);
        char* field = out.data() + at + c.to;
        if (n > 0) from.copy(field, n, c.src);
        std::fill(field + n, field + c.width, ' ');
    }
    if (horse) ExpandedRunView(out.data() + at).set(foalOrder, horse->foalOrder);
}

// The entry keyed by a field's bytes at their full width (as fieldText gives them),
// looked up in place when the record holds the whole field.
template <typename Map>
auto findByField(const Map& map, std::string_view record, const Field& f) {
    const std::string_view v = RecordLayout::cut(record, f);
    return v.size() == f.width ? map.find(v) : map.find(factors::fieldText(record, f));
}

// The expanded records of one horse's history, in history order, written over `out`.
void convertHorse(const Tables& t, const RecordSet& history, std::string& out) {
    out.clear();
    const std::size_t h = history.count();
    std::size_t first = 1;
    // Leading runs outside the JRA racecourses "01" to "10" are skipped.
    while (first <= h) {
        const std::string course = factors::fieldText(history.record(first), *keyFields().course);
        if (course >= "01" && course <= "10") break;
        ++first;
    }
    if (first > h) return;
    const HorseRow* horse = nullptr;
    if (auto it = findByField(t.horseById, history.record(first), *keyFields().runnerHorseId);
        it != t.horseById.end())
        horse = &it->second;

    constexpr std::size_t L = ExpandedRunRecord::kLength;
    out.reserve((h - first + 1) * L);
    for (std::size_t i = first; i <= h; ++i) {
        std::string_view run = history.record(i);
        std::string_view race, jockey;
        if (auto r = t.raceByKey.find(RaceKey(run).view()); r != t.raceByKey.end()) {
            race = r->second;
            if (auto j = findByField(t.jockeyByCode, run, *keyFields().runnerJockeyCode);
                j != t.jockeyByCode.end())
                jockey = j->second;
        }
        appendExpanded(out, run, race, horse, jockey);
    }
    // A last record older than the one before it is dropped; an equal date stays.
    if (out.size() >= 2 * L) {
        // The creation date: created_year, created_month and created_day, 8 bytes.
        static const Field date{"created", ExpandedRunRecord::layout().field("created_year").pos, 8};
        auto created = [&](std::size_t at) {
            return leadingDigitsValue(RecordLayout::cut(std::string_view(out).substr(at, L), date));
        };
        if (created(out.size() - L) < created(out.size() - 2 * L)) out.resize(out.size() - L);
    }
}

} // namespace

std::string GetFoalOrderCode(const DamFoalList& foals, std::string_view damId, std::string_view horseId) {
    return foalOrderCode(foals.foalPosition(damId, horseId));
}

ExpandedBuildResult BuildExpandedStructure(const fs::path& appDir, const std::vector<std::string>& horseIds,
                                           StageHost& host, const fs::path& folder, unsigned threads,
                                           const CompleteExpandedRecords& complete,
                                           const std::function<bool()>& beforeWrites,
                                           const std::function<bool()>& alongside) {
    ExpandedBuildResult result;
    Tables tables;
    // Every input is read before any file is written, so an input that cannot be read
    // fails the build with no file replaced. The build's tables (item 0, which the
    // calling thread takes first unless a worker is quicker), `alongside`
    // (item 1), the output folder's listing (item 2: so that a file not there yet, on
    // the week's first run none is, is written without being opened first to compare
    // it) and the histories, in list order, are read side by side. What fails is told as
    // if they were read one after the other: `alongside` first, then the tables, the
    // listing and the histories; `alongside` refusing leaves the others untold.
    constexpr std::size_t kTables = 0, kAlongside = 1, kFirstHistory = 3;
    bool goOn = true;
    std::vector<RecordSet> histories(horseIds.size());
    std::optional<std::unordered_set<std::string>> present;
    const std::vector<std::exception_ptr> readErrors =
        runOnThreads(horseIds.size() + kFirstHistory, threads, [&](std::size_t i) {
            if (i == kTables) {
                loadTables(appDir, tables);
            } else if (i == kAlongside) {
                if (alongside) goOn = alongside();
            } else if (i < kFirstHistory) {
                present = fileNamesIn(folder.empty() ? appFile(appDir, kExpandedFolder) : folder);
            } else if (const std::size_t j = i - kFirstHistory; isHorseId(horseIds[j])) {
                histories[j] = RecordSet::load(historyFile(appDir, horseIds[j]), kLenSE);
            }
        });
    if (readErrors[kAlongside]) std::rethrow_exception(readErrors[kAlongside]);
    if (!goOn) return result;
    for (const std::exception_ptr& e : readErrors)
        if (e) std::rethrow_exception(e);
    showTablesProgress(tables, host);
    if (beforeWrites && !beforeWrites()) return result;

    // Each horse on its own, on the pool (the tables are only read there): its records
    // are built and completed in memory, and its file written once. One that fails is
    // counted and the build goes on.
    std::vector<std::size_t> records(horseIds.size(), 0);
    std::vector<char> written(horseIds.size(), 0);
    std::atomic<bool> unreadable{false};
    long shown = -1;
    const std::vector<std::exception_ptr> errors = runOnThreads(
        horseIds.size(), threads,
        [&](std::size_t j) {
            if (unreadable) return;
            const std::string& id = horseIds[j];
            if (!isHorseId(id)) throw std::invalid_argument("not a horse id");
            try {
                // The thread's buffer, kept from horse to horse.
                thread_local std::string bytes;
                convertHorse(tables, histories[j], bytes);
                histories[j] = RecordSet();
                if (complete && !complete(j, bytes)) return;  // not completed: it keeps its last file
                const fs::path file = expandedFileIn(appDir, folder, id);
                records[j] = bytes.size() / ExpandedRunRecord::kLength;
                written[j] = 1;
                const bool there = !present || present->count(file.filename().string()) > 0;
                if (there && fileHolds(file, bytes)) return;
                if (!writeFileAtomic(file, bytes)) throw std::runtime_error("cannot write");
            } catch (const FileReadError&) {
                unreadable = true;
                throw;
            }
        },
        [&](std::size_t done) { setProgress(host, shown, done, horseIds.size()); });
    for (std::size_t j = 0; j < horseIds.size(); ++j) {
        if (!errors[j]) {
            if (!written[j]) continue;
            ++result.horses;
            result.records += records[j];
            continue;
        }
        try {
            std::rethrow_exception(errors[j]);
        } catch (const FileReadError&) {
            throw;  // an unreadable input fails the stage, not the horse
        } catch (const std::exception&) {
            result.failed.push_back(horseIds[j]);
        }
    }
    return result;
}

} // namespace tq
