#pragma once
// Odds records for the tests of the odds downloads and the odds set.
#include <string>
#include <utility>
#include <vector>

#include "jvlink/jv_records.h"

namespace tq::test {

// An odds record of `kind` for race `race` of 2024-12-01 at racecourse 05, listing
// the given (combination, odds field) entries (O2, O4, O5 and O6 have entries). It
// ends in its CR LF: one line of an odds file.
inline std::string oddsRecord(JvKind kind, int race, const std::vector<std::pair<std::string, std::string>>& entries = {}) {
    const RecordLayout& l = deliveredLayout(kind);
    RecordBuilder b(l);
    b.set("record_kind", jvKindName(kind)).set("data_kind", "4").num("year", 2024).num("monthday", 1201);
    b.set("course", "05").set("kai", "05").set("nichi", "02").num("race_number", race);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        b.set(l.element("entries", i, "combination"), entries[i].first);
        b.set(l.element("entries", i, "odds"), entries[i].second);
    }
    return b.bytes();
}

} // namespace tq::test
