/*
 * Declares each JV-Data kind's fixed-width field layout with RecordLayout::Builder and builds each
 * layout once, on first use. ParseRecord cuts a delivered record into per-field strings.
 * CopyToStoredRecord rebuilds the stored record from those strings. appendStoredRecord makes the
 * same stored bytes straight from the delivered bytes, using precomputed copy pieces. Only KS has
 * a stored layout different from its delivered one; RecordBuilder goes the other way and fills a
 * blank record field by field.
 */
#include "jvlink/jv_records.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "common/cp932.h"

namespace tq {

namespace {

using B = RecordLayout::Builder;

// Record kind, data kind and creation date: the head of every kind.
B& head(B& b) {
    // 11 bytes: 2 + 1 + 4 + 2 + 2.
    return b.add("record_kind", 2).add("data_kind", 1).add("created_year", 4).add("created_month", 2).add(
        "created_day", 2);
}

// The RaceId parts that follow the head of RA, SE, HR and the odds kinds.
B& raceId(B& b) {
    // 16 bytes, so with the head every race kind's own fields begin at byte 28.
    return b.add("year", 4).add("monthday", 4).add("course", 2).add("kai", 2).add("nichi", 2).add("race_number", 2);
}

// repeat(name, count, width) adds count fields of one width, and group adds count blocks of its
// sub-fields; the widths reach kLenRA. For example, the corner group is 4 × (1 + 1 + 70) = 288
// bytes, ending at byte 1269, and update_class and CR LF close at 1272.
RecordLayout makeRA() {
    B b("RA", kLenRA);
    raceId(head(b));
    b.add("weekday", 1).add("special_race_number", 4).add("race_name", 60).add("race_subtitle", 60)
        .add("race_name_bracket", 60).add("race_name_en", 120).add("race_subtitle_en", 120)
        .add("race_name_bracket_en", 120).add("short_name10", 20).add("short_name6", 12).add("short_name3", 6)
        .add("race_name_class", 1).add("grade_edition", 3).add("grade", 1).add("grade_before", 1)
        .add("race_kind", 2).add("race_symbol", 3).add("weight_rule", 1).repeat("race_condition", 5, 3)
        .add("race_condition_name", 60).add("distance", 4).add("distance_before", 4).add("track", 2)
        .add("track_before", 2).add("course_class", 2).add("course_class_before", 2).repeat("prize", 7, 8)
        .repeat("prize_before", 5, 8).repeat("added_prize", 5, 8).repeat("added_prize_before", 3, 8)
        .add("start_time", 4).add("start_time_before", 4).add("registered", 2).add("starters", 2)
        .add("finishers", 2).add("weather", 1).add("turf_going", 1).add("dirt_going", 1).repeat("lap", 25, 3)
        .add("hurdle_mile_time", 4).add("first3f", 3).add("first4f", 3).add("last3f", 3).add("last4f", 3)
        .group("corner", 4, {{"number", 1}, {"laps", 1}, {"order", 70}})
        .add("update_class", 1).add("crlf", 2);
    return b.build();
}

// The rivals group is 3 blocks of a 10-byte id and a 36-byte name, 138 bytes.
RecordLayout makeSE() {
    B b("SE", kLenSE);
    raceId(head(b));
    b.add("bracket", 1).add("horse_number", 2).add("horse_id", 10).add("horse_name", 36).add("horse_symbol", 2)
        .add("sex", 1).add("breed", 1).add("coat", 2).add("age", 2).add("east_west", 1).add("trainer_code", 5)
        .add("trainer_name", 8).add("owner_code", 6).add("owner_name", 64).add("colours", 60)
        .add("reserved1", 60).add("weight_carried", 3).add("weight_carried_before", 3).add("blinkers", 1)
        .add("reserved2", 1).add("jockey_code", 5).add("jockey_code_before", 5).add("jockey_name", 8)
        .add("jockey_name_before", 8).add("apprentice", 1).add("apprentice_before", 1).add("body_weight", 3)
        .add("body_weight_sign", 1).add("body_weight_change", 3).add("abnormality", 1).add("order", 2)
        .add("placing", 2).add("dead_heat", 1).add("dead_heat_count", 1).add("time", 4).add("margin", 3)
        .add("margin2", 3).add("margin3", 3).add("corner1", 2).add("corner2", 2).add("corner3", 2)
        .add("corner4", 2).add("win_odds", 4).add("win_popularity", 2).add("prize", 8).add("added_prize", 8)
        .add("reserved3", 3).add("reserved4", 3).add("last4f", 3).add("last3f", 3)
        .group("rivals", 3, {{"horse_id", 10}, {"horse_name", 36}})
        .add("time_diff", 4).add("update_class", 1).add("mining_class", 1).add("mining_time", 5)
        .add("mining_plus", 4).add("mining_minus", 4).add("mining_rank", 2).add("running_style", 1)
        .add("crlf", 2);
    return b.build();
}

// UM has no RaceId, so horse_id follows the 11-byte head at byte 12.
RecordLayout makeUM() {
    B b("UM", kLenUM);
    head(b);
    b.add("horse_id", 10).add("deleted", 1).add("registered_year", 4).add("registered_month", 2)
        .add("registered_day", 2).add("deleted_year", 4).add("deleted_month", 2).add("deleted_day", 2)
        .add("birth_year", 4).add("birth_month", 2).add("birth_day", 2).add("horse_name", 36)
        .add("horse_name_kana", 36).add("horse_name_en", 60).add("in_training", 1).add("reserved", 19)
        .add("horse_symbol", 2).add("sex", 1).add("breed", 1).add("coat", 2)
        .group("pedigree", 14, {{"id", 10}, {"name", 36}})
        .add("east_west", 1).add("trainer_code", 5).add("trainer_name", 8).add("invited_region", 20)
        .add("breeder_code", 8).add("breeder_name", 72).add("birthplace", 20).add("owner_code", 6)
        .add("owner_name", 64).add("flat_main_prize", 9).add("hurdle_main_prize", 9).add("flat_added_prize", 9)
        .add("hurdle_added_prize", 9).add("flat_earned_prize", 9).add("hurdle_earned_prize", 9)
        .repeat("placing_all", 6, 3).repeat("placing_jra", 6, 3)
        .group("placing_track", 7, {{"count", 3, 6}})
        .group("placing_going", 12, {{"count", 3, 6}})
        .group("placing_distance", 6, {{"count", 3, 6}})
        .repeat("running_style", 4, 3).add("registered_races", 3).add("crlf", 2);
    return b.build();
}

// KS: the stored form has 9-byte prize totals in each period block.
RecordLayout makeKS(bool stored) {
    // Each of the three period blocks has four prize fields, so the one-byte-narrower stored prize
    // makes the record 3 × 4 = 12 bytes shorter: 4173 − 12 = 4161.
    const std::size_t prize = stored ? 9 : 10;
    B b("KS", stored ? kLenKS : kLenKSDelivered);
    head(b);
    b.add("jockey_code", 5).add("deleted", 1).add("licence_year", 4).add("licence_month", 2).add("licence_day", 2)
        .add("licence_end_year", 4).add("licence_end_month", 2).add("licence_end_day", 2).add("birth_year", 4)
        .add("birth_month", 2).add("birth_day", 2).add("jockey_name", 34).add("reserved", 34)
        .add("jockey_name_kana", 30).add("jockey_short_name", 8).add("jockey_name_en", 80).add("sex", 1)
        .add("qualification", 1).add("apprentice", 1).add("east_west", 1).add("invited_region", 20)
        .add("trainer_code", 5).add("trainer_name", 8)
        .group("first_rides", 2,
               {{"year", 4}, {"monthday", 4}, {"course", 2}, {"kai", 2}, {"nichi", 2}, {"race_number", 2},
                {"starters", 2}, {"horse_id", 10}, {"horse_name", 36}, {"placing", 2}, {"abnormality", 1}})
        .group("first_wins", 2,
               {{"year", 4}, {"monthday", 4}, {"course", 2}, {"kai", 2}, {"nichi", 2}, {"race_number", 2},
                {"starters", 2}, {"horse_id", 10}, {"horse_name", 36}})
        .group("graded_wins", 3,
               {{"year", 4}, {"monthday", 4}, {"course", 2}, {"kai", 2}, {"nichi", 2}, {"race_number", 2},
                {"race_name", 60}, {"short_name10", 20}, {"short_name6", 12}, {"short_name3", 6}, {"grade", 1},
                {"starters", 2}, {"horse_id", 10}, {"horse_name", 36}})
        .group("periods", 3,
               {{"year", 4}, {"flat_main_prize", prize}, {"hurdle_main_prize", prize}, {"flat_added_prize", prize},
                {"hurdle_added_prize", prize}, {"flat_placing", 6, 6}, {"hurdle_placing", 6, 6},
                {"course_placing", 6, 120}, {"distance_placing", 6, 36}})
        .add("crlf", 2);
    return b.build();
}

// 27 head bytes, 4 for the counts, 71 one-byte flags, 615 bytes of payout groups and CR LF make
// 719.
RecordLayout makeHR() {
    B b("HR", kLenHR);
    raceId(head(b));
    b.add("registered", 2).add("starters", 2).repeat("not_established", 9, 1).repeat("special", 9, 1)
        .repeat("refund", 9, 1).repeat("refund_horse", 28, 1).repeat("refund_bracket", 8, 1)
        .repeat("refund_same_bracket", 8, 1)
        .group("win", 3, {{"horse", 2}, {"payout", 9}, {"popularity", 2}})
        .group("place", 5, {{"horse", 2}, {"payout", 9}, {"popularity", 2}})
        .group("bracket_quinella", 3, {{"combination", 2}, {"payout", 9}, {"popularity", 2}})
        .group("quinella", 3, {{"combination", 4}, {"payout", 9}, {"popularity", 3}})
        .group("wide", 7, {{"combination", 4}, {"payout", 9}, {"popularity", 3}})
        .group("reserved", 3, {{"combination", 4}, {"payout", 9}, {"popularity", 3}})
        .group("exacta", 6, {{"combination", 4}, {"payout", 9}, {"popularity", 3}})
        .group("trio", 3, {{"combination", 6}, {"payout", 9}, {"popularity", 3}})
        .group("trifecta", 6, {{"combination", 6}, {"payout", 9}, {"popularity", 4}})
        .add("crlf", 2);
    return b.build();
}

// The odds kinds share 39 leading bytes: the 27 of head and RaceId, then 12 for announce time and
// counts.
B& oddsHead(B& b) {
    raceId(head(b));
    return b.add("announce_month", 2).add("announce_day", 2).add("announce_hour", 2).add("announce_minute", 2)
        .add("registered", 2).add("starters", 2);
}

// 39 leading bytes, 4 sale flags, win 28 × 8, place 28 × 12, bracket quinella 36 × 9, three
// 11-byte vote totals and CR LF make 962.
RecordLayout makeO1() {
    B b("O1", kLenO1);
    oddsHead(b);
    b.add("win_sale", 1).add("place_sale", 1).add("bracket_quinella_sale", 1).add("place_payout_key", 1)
        .group("win", 28, {{"horse", 2}, {"odds", 4}, {"popularity", 2}})
        .group("place", 28, {{"horse", 2}, {"low", 4}, {"high", 4}, {"popularity", 2}})
        .group("bracket_quinella", 36, {{"combination", 2}, {"odds", 5}, {"popularity", 2}})
        .add("win_votes", 11).add("place_votes", 11).add("bracket_quinella_votes", 11).add("crlf", 2);
    return b.build();
}

// For every caller below, length = 53 + entries × (combo + odds + popularity), where 53 is the
// leading bytes, sale flag, vote total and CR LF.
RecordLayout makeCombinationOdds(const char* kind, std::size_t length, std::size_t entries, std::size_t combo,
                                 std::size_t odds, std::size_t popularity) {
    B b(kind, length);
    oddsHead(b);
    b.add("sale", 1)
        .group("entries", entries, {{"combination", combo}, {"odds", odds}, {"popularity", popularity}})
        .add("votes", 11).add("crlf", 2);
    return b.build();
}

// Each kind's layout is built the first time it is asked for (thread-safe), so that
// a stage builds only the layouts of the kinds it reads: the odds kinds have thousands
// of named fields (O6 alone 14,688).
template <typename Make>
const RecordLayout& once(Make make) {
    // The static exists once per instantiation, and every lambda is its own type, so each call
    // site in deliveredLayout and storedLayout keeps its own layout.
    static const RecordLayout layout = make();
    return layout;
}

} // namespace

// Bytes past the second are never looked at; a record under two bytes or with an unlisted code is
// Unknown.
JvKind jvKindOf(std::string_view r) {
    if (r.size() < 2) return JvKind::Unknown;
    std::string_view k = r.substr(0, 2);
    if (k == "RA") return JvKind::RA;
    if (k == "SE") return JvKind::SE;
    if (k == "UM") return JvKind::UM;
    if (k == "KS") return JvKind::KS;
    if (k == "HR") return JvKind::HR;
    if (k == "O1") return JvKind::O1;
    if (k == "O2") return JvKind::O2;
    if (k == "O4") return JvKind::O4;
    if (k == "O5") return JvKind::O5;
    if (k == "O6") return JvKind::O6;
    return JvKind::Unknown;
}

const char* jvKindName(JvKind kind) {
    static const char* names[] = {"RA", "SE", "UM", "KS", "HR", "O1", "O2", "O4", "O5", "O6", "??"};
    return names[static_cast<int>(kind)];
}

const RecordLayout& deliveredLayout(JvKind kind) {
    switch (kind) {
    case JvKind::RA: return once([] { return makeRA(); });
    case JvKind::SE: return once([] { return makeSE(); });
    case JvKind::UM: return once([] { return makeUM(); });
    case JvKind::KS: return once([] { return makeKS(false); });
    case JvKind::HR: return once([] { return makeHR(); });
    case JvKind::O1: return once([] { return makeO1(); });
    case JvKind::O2: return once([] { return makeCombinationOdds("O2", kLenO2, 153, 4, 6, 3); });
    case JvKind::O4: return once([] { return makeCombinationOdds("O4", kLenO4, 306, 4, 6, 3); });
    case JvKind::O5: return once([] { return makeCombinationOdds("O5", kLenO5, 816, 6, 6, 3); });
    // 4896 blocks of 6 + 7 + 4 = 17 bytes make 83,232, and with the other 53 bytes that is kLenO6,
    // 83,285.
    case JvKind::O6: return once([] { return makeCombinationOdds("O6", kLenO6, 4896, 6, 7, 4); });
    case JvKind::Unknown: break;
    }
    // Unknown, or any value not matched above, gets std::invalid_argument instead of a layout.
    throw std::invalid_argument("no layout for an unknown record kind");
}

const RecordLayout& storedLayout(JvKind kind) {
    // Every kind but KS returns the very object of its delivered layout, which CopyToStoredRecord
    // detects by address.
    return kind == JvKind::KS ? once([] { return makeKS(true); }) : deliveredLayout(kind);
}

// The delivered layout is used whatever the record's length, which is only flagged. pos starts at
// 1, the 1-based scheme of Field::pos that RecordBuilder::set and storedPieces subtract 1 from.
ParsedRecord ParseRecord(JvKind kind, std::string_view record) {
    ParsedRecord p;
    p.layout = &deliveredLayout(kind);
    p.lengthMismatch = record.size() != p.layout->length();
    p.fields.reserve(p.layout->fields().size());
    std::size_t pos = 1;
    for (const Field& f : p.layout->fields()) p.fields.emplace_back(TakeField(record, pos, f.width));
    return p;
}

// None of these checks the record's leading bytes against its kind.
ParsedRecord ParseRecordRA(std::string_view r) { return ParseRecord(JvKind::RA, r); }
ParsedRecord ParseRecordSE(std::string_view r) { return ParseRecord(JvKind::SE, r); }
ParsedRecord ParseRecordUM(std::string_view r) { return ParseRecord(JvKind::UM, r); }
ParsedRecord ParseRecordKS(std::string_view r) { return ParseRecord(JvKind::KS, r); }
ParsedRecord ParseRecordHR(std::string_view r) { return ParseRecord(JvKind::HR, r); }
ParsedRecord ParseRecordO1(std::string_view r) { return ParseRecord(JvKind::O1, r); }
ParsedRecord ParseRecordO2(std::string_view r) { return ParseRecord(JvKind::O2, r); }
ParsedRecord ParseRecordO4(std::string_view r) { return ParseRecord(JvKind::O4, r); }
ParsedRecord ParseRecordO5(std::string_view r) { return ParseRecord(JvKind::O5, r); }
ParsedRecord ParseRecordO6(std::string_view r) { return ParseRecord(JvKind::O6, r); }

// When the stored layout is the parse's own layout, field i is copied by index. For KS, each
// stored field is looked up by name, so a name missing from the parse throws std::out_of_range.
std::string CopyToStoredRecord(JvKind kind, const ParsedRecord& parsed) {
    const RecordLayout& stored = storedLayout(kind);
    std::string out;
    out.reserve(stored.length());
    const bool sameLayout = parsed.layout == &stored;
    for (std::size_t i = 0; i < stored.fields().size(); ++i) {
        const Field& f = stored.fields()[i];
        const std::string& text = sameLayout ? parsed.fields[i] : parsed.get(f.name);
        // Cut by bytes: the stored field keeps the first `width` bytes as delivered.
        std::size_t n = text.size() < f.width ? text.size() : f.width;
        out.append(text, 0, n);
        // A delivered 10-byte KS prize "0000012345" keeps "000001234", and a 3-byte text in a
        // 5-byte field gets 2 blanks.
        out.append(f.width - n, ' ');
    }
    return out;
}

namespace {

// A run of the stored record's bytes taken from the delivered record: `take` bytes at
// `from` (as far as the record reaches), blank-padded to `width`.
struct StoredPiece {
    // 0-based offset in the delivered record.
    std::size_t from;
    std::size_t take;
    // Bytes this piece adds to the stored record; any beyond take are blanks.
    std::size_t width;
};

// The pieces that make a kind's stored record: one per stored field (the delivered field
// of its name, cut at its width), runs of fields copied whole joined into one piece.
std::vector<StoredPiece> storedPieces(JvKind kind) {
    const RecordLayout& delivered = deliveredLayout(kind);
    std::vector<StoredPiece> pieces;
    for (const Field& f : storedLayout(kind).fields()) {
        const Field& d = delivered.field(f.name);
        // take is the smaller width, so a narrower stored field copies only its first bytes.
        const StoredPiece piece{d.pos - 1, std::min(d.width, f.width), f.width};
        if (!pieces.empty()) {
            StoredPiece& last = pieces.back();
            // Joins only when the previous piece copied its full width and ends where this one
            // starts. In KS a 10-byte prize stored at 9 has take 9, but the next field starts 10
            // bytes on, so a new piece begins.
            if (last.take == last.width && last.from + last.take == piece.from) {
                last.take += piece.take;
                last.width += piece.width;
                continue;
            }
        }
        pieces.push_back(piece);
    }
    return pieces;
}

} // namespace

void appendStoredRecord(JvKind kind, std::string_view record, std::string& out) {
    // Built on the first call, indexed by JvKind value: 0 to 4 are RA, SE, UM, KS and HR in
    // enumerator order.
    static const std::array<std::vector<StoredPiece>, 5> kPieces = {
        storedPieces(JvKind::RA), storedPieces(JvKind::SE), storedPieces(JvKind::UM), storedPieces(JvKind::KS),
        storedPieces(JvKind::HR)};
    const auto k = static_cast<std::size_t>(kind);
    // O1 onward and Unknown land here; for Unknown, storedLayout throws std::invalid_argument.
    if (k >= kPieces.size()) {
        // The odds kinds are stored as delivered.
        const std::size_t length = storedLayout(kind).length();
        const std::size_t n = std::min(record.size(), length);
        out.append(record.data(), n);
        out.append(length - n, ' ');
        return;
    }
    for (const StoredPiece& p : kPieces[k]) {
        // For a 500-byte record, a piece from 480 taking 50 copies 20 bytes and pads 30; a piece
        // starting at or past the end pads its whole width.
        const std::size_t n = p.from < record.size() ? std::min(p.take, record.size() - p.from) : 0;
        // With nothing to copy, the pointer stays at the record's start instead of past its data.
        out.append(record.data() + (n > 0 ? p.from : 0), n);
        out.append(p.width - n, ' ');
    }
}

std::string CopyRaceRecordToFile(const ParsedRecord& p) { return CopyToStoredRecord(JvKind::RA, p); }
std::string CopyRunnerRecordToFile(const ParsedRecord& p) { return CopyToStoredRecord(JvKind::SE, p); }
std::string CopyHorseRecordToFile(const ParsedRecord& p) { return CopyToStoredRecord(JvKind::UM, p); }
std::string CopyJockeyRecordToFile(const ParsedRecord& p) { return CopyToStoredRecord(JvKind::KS, p); }
std::string CopyPayoutRecordToFile(const ParsedRecord& p) { return CopyToStoredRecord(JvKind::HR, p); }

// The sign is dropped and the last width digits kept: −5 at width 3 gives "005", and 12345 gives
// "345".
std::string zeroPad(long long value, std::size_t width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() >= width) return digits.substr(digits.size() - width);
    return std::string(width - digits.size(), '0') + digits;
}

// The record starts as layout.length() blanks, and a layout with a crlf field gets its CR LF here
// without any set call.
RecordBuilder::RecordBuilder(const RecordLayout& layout) : layout_(layout), bytes_(layout.length(), ' ') {
    std::size_t crlf = layout.indexOf("crlf");
    if (crlf != RecordLayout::npos) set(layout.fields()[crlf], "\r\n");
}

RecordBuilder& RecordBuilder::set(const Field& f, std::string_view bytes) {
    // Replaces the field's width of bytes at offset pos − 1 with what cp932::fitField makes of the
    // input for that width.
    bytes_.replace(f.pos - 1, f.width, cp932::fitField(bytes, f.width));
    return *this;
}

RecordBuilder& RecordBuilder::set(std::string_view name, std::string_view bytes) {
    return set(layout_.field(name), bytes);
}

// Through zeroPad, a negative value loses its sign and an over-long one loses its leading digits.
RecordBuilder& RecordBuilder::num(const Field& f, long long value) { return set(f, zeroPad(value, f.width)); }
RecordBuilder& RecordBuilder::num(std::string_view name, long long value) { return num(layout_.field(name), value); }

} // namespace tq
