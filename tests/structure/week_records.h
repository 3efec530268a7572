#pragma once
// This week's records for the structure-build and cancellation tests: real JV-Data
// records with the fields that a case is about set anew.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "jvlink/jv_records.h"
#include "support/test_support.h"

namespace tq::test {

// `record` with the named fields of its kind's layout set (blank-padded or cut).
inline std::string withFields(std::string record, JvKind kind,
                              std::initializer_list<std::pair<const char*, std::string>> fields) {
    const RecordLayout& l = deliveredLayout(kind);
    for (const auto& [name, value] : fields) {
        const Field& f = l.field(name);
        std::string v = value.substr(0, f.width);
        v.resize(f.width, ' ');
        record.replace(f.pos - 1, f.width, v);
    }
    return record;
}

// A race: date yyyymmdd, data kind, racecourse, race number; `tag` goes into the race
// name so a test can tell records of the same key apart.
inline std::string raceRecord(const std::string& date, char kind, const std::string& course, int race,
                              const std::string& tag = "", const std::string& kai = "02",
                              const std::string& nichi = "07") {
    return withFields(fixtureRecord("RA.jvd"), JvKind::RA,
                      {{"data_kind", std::string(1, kind)},
                       {"year", date.substr(0, 4)},
                       {"monthday", date.substr(4, 4)},
                       {"course", course},
                       {"kai", kai},
                       {"nichi", nichi},
                       {"race_number", zeroPad(race, 2)},
                       {"race_name", tag}});
}

// A runner of a race; `created` is the record's creation date yyyymmdd.
inline std::string runnerRecord(const std::string& date, char kind, const std::string& course, int race,
                                int horseNumber, const std::string& horseId, const std::string& created = "20240601",
                                const std::string& tag = "") {
    return withFields(fixtureRecord("SE.jvd"), JvKind::SE,
                      {{"data_kind", std::string(1, kind)},
                       {"created_year", created.substr(0, 4)},
                       {"created_month", created.substr(4, 2)},
                       {"created_day", created.substr(6, 2)},
                       {"year", date.substr(0, 4)},
                       {"monthday", date.substr(4, 4)},
                       {"course", course},
                       {"kai", "02"},
                       {"nichi", "07"},
                       {"race_number", zeroPad(race, 2)},
                       {"horse_number", zeroPad(horseNumber, 2)},
                       {"horse_id", horseId},
                       {"owner_name", tag}});
}

// A horse master with its dam's breeding number.
inline std::string horseRecord(const std::string& horseId, const std::string& damId, const std::string& tag = "") {
    return withFields(fixtureRecord("UM.jvd"), JvKind::UM,
                      {{"horse_id", horseId}, {"pedigree[1].id", damId}, {"owner_name", tag}});
}

inline std::string joined(const std::vector<std::string>& records) {
    std::string out;
    for (const auto& r : records) out += r;
    return out;
}

// The records of a fixed-record file, split by length.
inline std::vector<std::string> recordsOf(const fs::path& file, std::size_t length) {
    std::string bytes = readBytes(file);
    std::vector<std::string> out;
    for (std::size_t p = 0; p + length <= bytes.size(); p += length) out.push_back(bytes.substr(p, length));
    EXPECT_EQ(bytes.size() % length, 0u) << file;
    return out;
}

} // namespace tq::test
