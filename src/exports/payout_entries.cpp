/*
 * Reads the combination, payout and popularity of one paid entry from a stored HR record by
 * cutting the record with field descriptors from the HR layout. entryFields builds a per-kind
 * table of each entry's three fields on first use and keeps it. payoutEntry indexes that table by
 * the PayoutKind value, and trifectaSold reads the first trifecta combination through it.
 */
#include "exports/payout_entries.h"

#include <array>
#include <stdexcept>
#include <vector>

#include "jvlink/jv_records.h"
#include "predict/runner_texts.h"

namespace tq {

namespace {

struct EntryFields {
    const Field* combination;
    const Field* payout;
    const Field* popularity;
};

// The fields of every entry of every kind, looked up once.
const std::array<std::vector<EntryFields>, 8>& entryFields() {
    // The static local is built on the first call and reused on later calls.
    static const std::array<std::vector<EntryFields>, 8> table = [] {
        const RecordLayout& hr = storedLayout(JvKind::HR);
        struct Group {
            const char* name;
            const char* combination;
            std::size_t count;
        };
        // The group order must follow the PayoutKind enum order, because t[k] is later indexed by
        // the kind's value. Each count is the number of entries that kind has, for example win 3
        // and wide 7.
        const Group groups[] = {
            {"win", "horse", 3},         {"place", "horse", 5},       {"bracket_quinella", "combination", 3},
            {"quinella", "combination", 3}, {"wide", "combination", 7}, {"exacta", "combination", 6},
            {"trio", "combination", 3},  {"trifecta", "combination", 6},
        };
        std::array<std::vector<EntryFields>, 8> t;
        for (std::size_t k = 0; k < 8; ++k) {
            for (std::size_t i = 0; i < groups[k].count; ++i)
                t[k].push_back({&hr.element(groups[k].name, i, groups[k].combination),
                                &hr.element(groups[k].name, i, "payout"), &hr.element(groups[k].name, i, "popularity")});
        }
        return t;
    }();
    return table;
}

} // namespace

PayoutEntry payoutEntry(std::string_view record, PayoutKind kind, std::size_t entry) {
    const auto& fields = entryFields()[static_cast<std::size_t>(kind)];
    // Entries are 1-based, so entry 0, or Wide entry 8 when the layout holds 7, throws.
    if (entry < 1 || entry > fields.size()) throw std::out_of_range("no payout entry " + std::to_string(entry));
    const EntryFields& f = fields[entry - 1];
    return {RecordLayout::cut(record, *f.combination), RecordLayout::cut(record, *f.payout),
            RecordLayout::cut(record, *f.popularity)};
}

bool trifectaSold(std::string_view record) {
    auto value = readNumber(payoutEntry(record, PayoutKind::Trifecta, 1).combination);
    // A combination that cannot be read as a number also counts as not sold.
    return value && *value != 0;
}

} // namespace tq
