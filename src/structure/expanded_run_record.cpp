/*
 * Describes the 2603-byte expanded run record: the layout table is built once, name by name, in
 * byte order, and the numbered speed, factor-code and category fields are looked up once and
 * cached for index access. Records hold their own bytes, while ExpandedRunView edits records in
 * place inside a larger buffer. Setters, text and values, go through a view so both classes share
 * one set of rules for cutting text and encoding values.
 */
#include "structure/expanded_run_record.h"

#include <array>
#include <stdexcept>

#include "common/binary_fields.h"
#include "common/cp932.h"

namespace tq {

namespace {

using B = RecordLayout::Builder;

// Code widths of factor slots 1 to 30.
constexpr std::array<std::size_t, ExpandedRunRecord::kFactorSlots> kFactorCodeWidths = {
    9, 11, 9, 4, 5, 6, 5, 4, 3, 3, 4, 3, 6, 6, 6, 4, 4, 6, 5, 10, 10, 5, 10, 6, 4, 4, 8, 6, 6, 4};

// Makes the names that the numbered accessors look up, e.g. numbered("speed", 3) gives "speed[3]".
std::string numbered(const char* name, std::size_t k) { return std::string(name) + "[" + std::to_string(k) + "]"; }

// A pedigree entry: breeding number 10, name 36 (not in entry 2), birth year 4, birthplace 20.
void pedigreeEntry(B& b, std::size_t entry, bool withName) {
    const std::string p = numbered("pedigree", entry) + ".";
    b.add(p + "id", 10);
    // Entry 2 has no name field, so its entry is 34 bytes where the others are 70.
    if (withName) b.add(p + "name", 36);
    b.add(p + "birth_year", 4).add(p + "birthplace", 20);
}

RecordLayout makeLayout() {
    B b("EX", ExpandedRunRecord::kLength);
    // The run, as its runner record holds it.
    b.add("record_kind", 2).add("data_kind", 1).add("created_year", 4).add("created_month", 2).add("created_day", 2)
        .add("year", 4).add("monthday", 4).add("course", 2).add("kai", 2).add("nichi", 2).add("race_number", 2)
        .add("bracket", 1).add("horse_number", 2).add("horse_id", 10)
        .add("foal_order", 2).add("weekday", 1).add("unused1", 10)
        // Sale fields: part of the layout, never filled.
        .add("sale_market_code", 6).add("sale_organiser", 40).add("sale_market_name", 80).add("sale_start", 8)
        .add("sale_end", 8).add("sale_age", 1).add("sale_price", 10)
        // The horse master.
        .add("birth_year", 4).add("birth_month", 2).add("birth_day", 2).add("invited_region", 20)
        .add("breeder_code", 8).add("breeder_name", 72).add("birthplace", 20);
    // Entries are added in order 1, 2, 3..7, and the builder takes fields in byte order, so this
    // order fixes their positions.
    pedigreeEntry(b, 1, true);
    pedigreeEntry(b, 2, false);
    for (std::size_t e = 3; e <= 7; ++e) pedigreeEntry(b, e, true);
    // The runner record again.
    b.add("horse_name", 36).add("unused2", 1).add("horse_symbol", 2).add("sex", 1).add("breed", 1).add("coat", 2)
        .add("east_west", 1).add("trainer_code", 5).add("trainer_name", 8).add("owner_code", 6).add("unused3", 64)
        .add("colours", 60).add("weight_carried", 3).add("weight_carried_before", 3).add("blinkers", 1)
        .add("reserved2", 1).add("jockey_code", 5)
        // The jockey master.
        .add("jockey_birth_year", 4).add("jockey_birth_month", 2).add("jockey_birth_day", 2).add("jockey_sex", 1)
        .add("jockey_invited_region", 20).add("jockey_qualification", 1)
        // The runner record: jockey, body weight and result.
        .add("jockey_code_before", 5).add("jockey_name", 8).add("jockey_name_before", 8).add("apprentice", 1)
        .add("apprentice_before", 1).add("body_weight", 3).add("body_weight_sign", 1).add("body_weight_change", 3)
        .add("abnormality", 1).add("order", 2).add("placing", 2).add("dead_heat", 1).add("dead_heat_count", 1)
        .add("time", 4).add("margin", 3).add("margin2", 3).add("margin3", 3).add("corner1", 2).add("corner2", 2)
        .add("corner3", 2).add("corner4", 2).add("win_odds", 4).add("win_popularity", 2).add("prize", 8)
        .add("added_prize", 8).add("reserved3", 3).add("reserved4", 3).add("last4f", 3).add("last3f", 3)
        .add("time_diff", 4)
        // The race.
        .add("grade", 1).add("grade_before", 1).add("race_kind", 2).add("race_symbol", 3).add("weight_rule", 1)
        .repeat("race_condition", 5, 3).add("distance", 4).add("distance_before", 4).add("track", 2)
        .add("track_before", 2).add("course_class", 2).add("course_class_before", 2)
        .repeat("race_prize", 7, 8).repeat("race_prize_before", 5, 8).repeat("race_added_prize", 5, 8)
        .repeat("race_added_prize_before", 3, 8).add("start_time", 4).add("start_time_before", 4)
        .add("registered", 2).add("starters", 2).add("finishers", 2).add("weather", 1).add("turf_going", 1)
        .add("dirt_going", 1).repeat("lap", 25, 3).add("hurdle_mile_time", 4).add("first3f", 3).add("first4f", 3)
        .add("race_last3f", 3).add("race_last4f", 3)
        .group("corner", 4, {{"number", 1}, {"laps", 1}, {"order", 70}});
    // The factor calculation's texts.
    for (std::size_t k = 1; k <= ExpandedRunRecord::kSpeedTexts; ++k) b.add(numbered("speed", k), 7);
    // Slot k takes its width from kFactorCodeWidths[k - 1], so slot 1 is 9 bytes and slot 2 is 11.
    for (std::size_t k = 1; k <= ExpandedRunRecord::kFactorSlots; ++k)
        b.add(numbered("factor_code", k), kFactorCodeWidths[k - 1]);
    // Starts at 0, so there are 31 category fields, one more than there are factor slots.
    for (std::size_t k = 0; k <= ExpandedRunRecord::kFactorSlots; ++k) b.add(numbered("category", k), 4);
    // The numeric block and the line end.
    for (std::size_t i = 0; i < ExpandedRunRecord::kValueCount; ++i) b.add(numbered("value", i), 4);
    // The CR LF closes the record at bytes 2602-2603.
    b.add("crlf", 2);
    return b.build();
}

// Holds the field pointers so index access needs no name lookup. Index 0 of speed and factor stays
// null and is never reached, because their accessors reject 0.
struct Tables {
    RecordLayout layout = makeLayout();
    std::array<const Field*, ExpandedRunRecord::kSpeedTexts + 1> speed{};
    std::array<const Field*, ExpandedRunRecord::kFactorSlots + 1> factor{};
    std::array<const Field*, ExpandedRunRecord::kFactorSlots + 1> category{};
    Tables() {
        for (std::size_t k = 1; k <= ExpandedRunRecord::kSpeedTexts; ++k) speed[k] = &layout.field(numbered("speed", k));
        for (std::size_t k = 1; k <= ExpandedRunRecord::kFactorSlots; ++k)
            factor[k] = &layout.field(numbered("factor_code", k));
        for (std::size_t k = 0; k <= ExpandedRunRecord::kFactorSlots; ++k)
            category[k] = &layout.field(numbered("category", k));
    }
};

const Tables& tables() {
    // A function-local static is built once, on first use, and its initialisation is thread-safe
    // in C++11 and later.
    static const Tables t;
    return t;
}

} // namespace

const RecordLayout& ExpandedRunRecord::layout() { return tables().layout; }

const Field& ExpandedRunRecord::speedField(std::size_t k) {
    if (k < 1 || k > kSpeedTexts) throw std::out_of_range("no speed text " + std::to_string(k));
    return *tables().speed[k];
}

const Field& ExpandedRunRecord::factorCodeField(std::size_t slot) {
    if (slot < 1 || slot > kFactorSlots) throw std::out_of_range("no factor slot " + std::to_string(slot));
    return *tables().factor[slot];
}

const Field& ExpandedRunRecord::categoryField(std::size_t k) {
    // k is unsigned, so only the upper bound needs a check, and element 0 is accepted.
    if (k > kFactorSlots) throw std::out_of_range("no category element " + std::to_string(k));
    return *tables().category[k];
}

ExpandedRunRecord::ExpandedRunRecord() : bytes_(kLength, ' ') {
    // Zeroes all 452 bytes of the numeric block, so every value reads back as 0.0f rather than as
    // blanks.
    bytes_.replace(kValuesPos - 1, 4 * kValueCount, 4 * kValueCount, '\0');
    bytes_[kLength - 2] = '\r';
    bytes_[kLength - 1] = '\n';
}

// Input longer than kLength is cut. Input that is short is padded with blanks, even over the
// numeric block and the line end, unlike the default constructor.
ExpandedRunRecord::ExpandedRunRecord(std::string_view bytes) : bytes_(bytes.substr(0, kLength)) {
    bytes_.resize(kLength, ' ');
}

void ExpandedRunRecord::assign(std::string_view bytes) {
    bytes_.assign(bytes.substr(0, kLength));
    bytes_.resize(kLength, ' ');
}

// Goes through a view so that the cut which never splits a CP932 double-byte character is written
// in one place only.
void ExpandedRunRecord::set(const Field& f, std::string_view bytes) { view().set(f, bytes); }

void ExpandedRunRecord::copy(const Field& f, std::string_view bytes) {
    // Cuts at the width with no regard to characters. For example, "ABC" copied into an 8-byte
    // field gives n = 3 and then 5 blanks.
    const std::size_t n = bytes.size() < f.width ? bytes.size() : f.width;
    bytes_.replace(f.pos - 1, n, bytes.substr(0, n));
    bytes_.replace(f.pos - 1 + n, f.width - n, f.width - n, ' ');
}

float ExpandedRunRecord::value(std::size_t i) const {
    if (i >= kValueCount) throw std::out_of_range("no value " + std::to_string(i));
    // The offset is kValuesPos - 1 + 4i, so value 99 starts at byte offset 2545.
    return readFloat32LE(bytes_, valueOffset(i));
}

void ExpandedRunRecord::setValue(std::size_t i, float v) { view().setValue(i, v); }

std::size_t ExpandedRunView::cutLength(std::string_view bytes, std::size_t width) {
    // The length of the prefix that cutBytes keeps, which is at most width and falls short of it
    // by one byte when a double-byte character would straddle the limit.
    return cp932::cutBytes(bytes, width).size();
}

float ExpandedRunView::value(std::size_t i) const {
    if (i >= ExpandedRunRecord::kValueCount) throw std::out_of_range("no value " + std::to_string(i));
    return readFloat32LE(bytes(), ExpandedRunRecord::valueOffset(i));
}

} // namespace tq
