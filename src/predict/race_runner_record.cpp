/*
 * Maps each named text field and the three float blocks of a fixed-length runner record onto byte
 * offsets in one string. A layout is built once from field widths. A lazily created table derives
 * from it, for every per-entry field, the position of entry 0 and the spacing between entries,
 * plus pointers to each entry's and each single field's layout entry. Accessors use that table,
 * check the entry or block index, and read or overwrite bytes in place, so the string keeps
 * exactly kLength bytes. Two free helpers build a race's file name from its key and check a horse
 * number.
 */
#include "predict/race_runner_record.h"

#include <array>
#include <stdexcept>

#include "common/app_files.h"
#include "common/binary_fields.h"
#include "common/cp932.h"
#include "common/keys.h"

namespace tq {

namespace {

constexpr std::size_t E = RaceRunnerRecord::kEntries;

RecordLayout makeLayout() {
    using B = RecordLayout::Builder;
    // The widths added here total kLength: per entry 16+1+2+10+8+4+2+2+2+2+4+2+4+3+8+3 = 73 bytes,
    // times 65 = 4745, plus 231 bytes of single fields gives the 4976-byte text part; the blocks
    // are 70 elements of 4-byte floats (24, 24 and 20 items: 6720, 6720, 5600 bytes), giving
    // offsets 11696, 18416 and 24016, then 4 and 2 bytes reach 24022.
    B b("RACE", RaceRunnerRecord::kLength);
    b.group("race_id", E, {{"year", 4}, {"monthday", 4}, {"course", 2}, {"kai", 2}, {"nichi", 2}, {"race_number", 2}})
        .repeat("bracket", E, 1)
        .repeat("horse_number", E, 2)
        .repeat("horse_id", E, 10)
        .add("horse_name", 36)
        .repeat("jockey_name", E, 8)
        .repeat("distance", E, 4)
        .repeat("track", E, 2)
        .repeat("registered", E, 2)
        .repeat("order", E, 2)
        .repeat("placing", E, 2)
        .repeat("time", E, 4)
        .repeat("win_popularity", E, 2)
        .repeat("win_odds", E, 4)
        .repeat("last3f", E, 3)
        .repeat("trainer_name", E, 8)
        .add("sire_name", 36)
        .add("breeder_name", 70)
        .add("dam_sire_name", 36)
        .add("age", 2)
        .add("sex", 1)
        .add("start_time", 4)
        .group("conditions", E, {{"weather", 1}, {"turf_going", 1}, {"dirt_going", 1}})
        .add("weight_carried", 3)
        .add("body_weight", 3)
        .add("body_weight_sign", 1)
        .add("body_weight_change", 3)
        .add("abnormality", 1)
        .add("jockey_samples", 7)
        .add("trainer_samples", 7)
        .add("sire_samples", 7)
        .add("dam_sire_samples", 7)
        .add("breeder_samples", 7)
        .add("closing_weights", RaceRunnerRecord::kBlockElements * RaceRunnerRecord::kWeightItems * 4)
        .add("pace_weights", RaceRunnerRecord::kBlockElements * RaceRunnerRecord::kWeightItems * 4)
        .add("speed_results", RaceRunnerRecord::kBlockElements * RaceRunnerRecord::kSpeedItems * 4)
        .add("adjustment", 4)
        .add("crlf", 2);
    return b.build();
}

// Where entry 0 of a per-entry field lies and how far apart its entries are.
struct EntrySpan {
    std::size_t pos0;    // 1-based position of entry 0
    std::size_t width;
    // Bytes from one entry's start to the next entry's start, measured from the layout rather than
    // assumed equal to width.
    std::size_t stride;
    const char* group;
    const char* sub;
};

struct Tables {
    // Declared first, so it is built before the constructor body reads it; the arrays below are
    // indexed by the EntryField (24) and RunnerField (17) values.
    RecordLayout layout = makeLayout();
    std::array<EntrySpan, 24> entries{};
    // Every entry's field of each kind; the layout's own, but for the whole RaceId.
    std::array<std::array<const Field*, E>, 24> entryFields{};
    // The whole RaceId of each entry, "race_id[e]": the layout has its parts alone.
    std::array<std::string, E> raceIdNames;
    std::array<Field, E> raceIds{};
    std::array<const Field*, 17> runner{};

    Tables() {
        using F = RaceRunnerRecord::EntryField;
        struct Name { F f; const char* group; const char* sub; };
        // Every EntryField except RaceId, which has no element of its own and is derived from Year
        // after this loop.
        const Name names[] = {
            {F::Year, "race_id", "year"},          {F::MonthDay, "race_id", "monthday"},
            {F::Course, "race_id", "course"},      {F::Meeting, "race_id", "kai"},
            {F::Day, "race_id", "nichi"},          {F::RaceNumber, "race_id", "race_number"},
            {F::Bracket, "bracket", ""},           {F::HorseNumber, "horse_number", ""},
            {F::HorseId, "horse_id", ""},          {F::JockeyName, "jockey_name", ""},
            {F::Distance, "distance", ""},         {F::Track, "track", ""},
            {F::Registered, "registered", ""},     {F::Order, "order", ""},
            {F::Placing, "placing", ""},           {F::Time, "time", ""},
            {F::WinPopularity, "win_popularity", ""}, {F::WinOdds, "win_odds", ""},
            {F::Last3F, "last3f", ""},             {F::TrainerName, "trainer_name", ""},
            {F::Weather, "conditions", "weather"}, {F::TurfGoing, "conditions", "turf_going"},
            {F::DirtGoing, "conditions", "dirt_going"},
        };
        for (const Name& n : names) {
            const Field& first = layout.element(n.group, 0, n.sub);
            const Field& second = layout.element(n.group, 1, n.sub);
            // The stride is the gap between entries 0 and 1, and every later entry is taken to lie
            // at pos0 + e * stride.
            entries[static_cast<std::size_t>(n.f)] = {first.pos, first.width, second.pos - first.pos, n.group, n.sub};
            for (std::size_t e = 0; e < E; ++e)
                entryFields[static_cast<std::size_t>(n.f)][e] = &layout.element(n.group, e, n.sub);
        }
        // The whole RaceId: the six parts of one race_id element together.
        const EntrySpan& year = entries[static_cast<std::size_t>(F::Year)];
        // RaceId starts where entry 0's year starts and is one race_id stride wide, so it spans a
        // whole element; it needs the Year span, which is why it follows the loop.
        entries[static_cast<std::size_t>(F::RaceId)] = {year.pos0, year.stride, year.stride, "race_id", ""};
        for (std::size_t e = 0; e < E; ++e) {
            raceIdNames[e] = "race_id[" + std::to_string(e) + "]";
            // Synthesized fields named like the layout's elements, with entry e at year.pos0 + e *
            // stride.
            raceIds[e] = {raceIdNames[e], year.pos0 + e * year.stride, year.stride};
            entryFields[static_cast<std::size_t>(F::RaceId)][e] = &raceIds[e];
        }

        using R = RaceRunnerRecord::RunnerField;
        const std::pair<R, const char*> single[] = {
            {R::HorseName, "horse_name"},         {R::SireName, "sire_name"},
            {R::BreederName, "breeder_name"},     {R::DamSireName, "dam_sire_name"},
            {R::Age, "age"},                      {R::Sex, "sex"},
            {R::StartTime, "start_time"},         {R::WeightCarried, "weight_carried"},
            {R::BodyWeight, "body_weight"},       {R::BodyWeightSign, "body_weight_sign"},
            {R::BodyWeightChange, "body_weight_change"}, {R::Abnormality, "abnormality"},
            {R::JockeySamples, "jockey_samples"}, {R::TrainerSamples, "trainer_samples"},
            {R::SireSamples, "sire_samples"},     {R::DamSireSamples, "dam_sire_samples"},
            {R::BreederSamples, "breeder_samples"},
        };
        // Each single field is looked up by the name it was added under in makeLayout.
        for (const auto& [f, name] : single) runner[static_cast<std::size_t>(f)] = &layout.field(name);
    }
};

const Tables& tables() {
    // A function-local static is built on first use, initialised once even across threads, and
    // lives for the program, so the Field references handed out stay valid.
    static const Tables t;
    return t;
}

const EntrySpan& span(RaceRunnerRecord::EntryField f, std::size_t e) {
    // Only the entry is checked here; an EntryField value outside the table makes entries.at throw
    // std::out_of_range as well.
    if (e >= RaceRunnerRecord::kEntries) throw std::out_of_range("runner record entry " + std::to_string(e));
    return tables().entries.at(static_cast<std::size_t>(f));
}

std::size_t blockOffset(std::size_t base, std::size_t items, std::size_t e, std::size_t j) {
    if (e >= RaceRunnerRecord::kBlockElements || j >= items)
        throw std::out_of_range("runner record block element " + std::to_string(e) + "/" + std::to_string(j));
    // Items of one entry are contiguous: closing weights e = 1, j = 3 gives 4976 + 4 * (24 + 3) =
    // 5084; the last speed result, e = 69, j = 19, is 18416 + 4 * 1399 = 24012 and ends right at
    // kAdjustmentOffset.
    return base + 4 * (items * e + j);
}

} // namespace

const RecordLayout& raceRunnerLayout() { return tables().layout; }

RaceRunnerRecord::RaceRunnerRecord() : bytes_(kLength, '\0') {
    // kCrLfOffset is 24020, so the last two bytes hold CR LF and everything before them stays
    // zero.
    bytes_[kCrLfOffset] = '\r';
    bytes_[kCrLfOffset + 1] = '\n';
}

RaceRunnerRecord::RaceRunnerRecord(std::string_view bytes) : bytes_(bytes.substr(0, kLength)) {
    // Longer input has already been cut to kLength and shorter input is padded with zero bytes, so
    // every accessor's offsets stay inside the string.
    bytes_.resize(kLength, '\0');
}

std::string_view RaceRunnerRecord::entry(EntryField f, std::size_t e) const {
    const EntrySpan& s = span(f, e);
    // pos0 is 1-based, hence the - 1; with a 16-byte race_id stride, entry 2 of RaceId starts 32
    // bytes past entry 0's year.
    return std::string_view(bytes_).substr(s.pos0 - 1 + e * s.stride, s.width);
}

void RaceRunnerRecord::setEntry(EntryField f, std::size_t e, std::string_view value) {
    const EntrySpan& s = span(f, e);
    // fitField yields exactly width bytes, so replace swaps bytes one for one and the record
    // length never changes.
    bytes_.replace(s.pos0 - 1 + e * s.stride, s.width, cp932::fitField(value, s.width));
}

std::string_view RaceRunnerRecord::get(RunnerField f) const {
    return RecordLayout::cut(bytes_, runnerField(f));
}

void RaceRunnerRecord::set(RunnerField f, std::string_view value) {
    const Field& field = runnerField(f);
    // The same in-place replacement as setEntry, from the layout's 1-based pos.
    bytes_.replace(field.pos - 1, field.width, cp932::fitField(value, field.width));
}

const Field& RaceRunnerRecord::entryField(EntryField f, std::size_t e) {
    span(f, e);  // throws for an entry past the last
    return *tables().entryFields.at(static_cast<std::size_t>(f))[e];
}

const Field& RaceRunnerRecord::runnerField(RunnerField f) { return *tables().runner.at(static_cast<std::size_t>(f)); }

std::size_t RaceRunnerRecord::closingWeightOffset(std::size_t e, std::size_t j) {
    return blockOffset(kClosingWeightsOffset, kWeightItems, e, j);
}
std::size_t RaceRunnerRecord::paceWeightOffset(std::size_t e, std::size_t j) {
    return blockOffset(kPaceWeightsOffset, kWeightItems, e, j);
}
std::size_t RaceRunnerRecord::speedResultOffset(std::size_t e, std::size_t j) {
    return blockOffset(kSpeedResultsOffset, kSpeedItems, e, j);
}

float RaceRunnerRecord::closingWeight(std::size_t e, std::size_t j) const {
    // The offset is checked before the read, so an out-of-range e or j throws instead of reading
    // into a neighbouring block.
    return readFloat32LE(bytes_, closingWeightOffset(e, j));
}
float RaceRunnerRecord::paceWeight(std::size_t e, std::size_t j) const {
    return readFloat32LE(bytes_, paceWeightOffset(e, j));
}
float RaceRunnerRecord::speedResult(std::size_t e, std::size_t j) const {
    return readFloat32LE(bytes_, speedResultOffset(e, j));
}
float RaceRunnerRecord::adjustment() const { return readFloat32LE(bytes_, kAdjustmentOffset); }

void RaceRunnerRecord::setClosingWeight(std::size_t e, std::size_t j, float v) {
    writeFloat32LE(bytes_, closingWeightOffset(e, j), v);
}
void RaceRunnerRecord::setPaceWeight(std::size_t e, std::size_t j, float v) {
    writeFloat32LE(bytes_, paceWeightOffset(e, j), v);
}
void RaceRunnerRecord::setSpeedResult(std::size_t e, std::size_t j, float v) {
    writeFloat32LE(bytes_, speedResultOffset(e, j), v);
}
void RaceRunnerRecord::setAdjustment(float v) { writeFloat32LE(bytes_, kAdjustmentOffset, v); }

std::optional<std::string> raceRunnerFileName(std::string_view raceKey) {
    // The key is checked first, so no file name is ever built from a malformed key.
    if (!isRaceKey(raceKey)) return std::nullopt;
    return keyedFileName(kRaceFolder, raceKey, kRaceFileSuffix);
}

bool isRunnerHorseNumber(std::string_view horseNumber) {
    // With exactly two digits the string comparison orders like the numbers: "00" and "19" are
    // rejected, "09" passes, and "9" already fails isDigits.
    return isDigits(horseNumber, 2) && horseNumber >= "01" && horseNumber <= "18";
}

} // namespace tq
