/*
 * Checks the fixed-width record layouts of the JV data kinds and the parsers and copiers built on
 * them. Each kind has a delivered layout for parsing incoming records and a stored layout for
 * writing them. A layout is an ordered list of fields with 1-based positions and widths that cover
 * the record exactly and end in a CR LF field. Group fields carry names like lap[3] or
 * corner[0].order, and indexOf, element and groupCount look them up by name. Parsing any byte
 * string yields every field and sets lengthMismatch on a wrong length; copying pads to the stored
 * length, which for the jockey master is shorter than the delivered one.
 */
#include "jvlink/jv_records.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "common/cp932.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::fixtureRecord;
using test::sj;

// Trailing blanks are cut before CP932 decoding, so a field padded with blanks compares equal to
// its UTF-8 text.
std::string text(const ParsedRecord& p, std::string_view name) {
    return cp932::decode(cp932::trimRight(p.get(name)));
}

TEST(RecordLayouts, EveryTableTilesItsRecordExactly) {
    std::vector<const RecordLayout*> all;
    // Both layouts of each kind are checked.
    for (JvKind k : {JvKind::RA, JvKind::SE, JvKind::UM, JvKind::KS, JvKind::HR, JvKind::O1, JvKind::O2,
                     JvKind::O4, JvKind::O5, JvKind::O6}) {
        all.push_back(&deliveredLayout(k));
        all.push_back(&storedLayout(k));
    }
    for (const RecordLayout* l : all) {
        // Positions are 1-based, so the first field must start at 1.
        std::size_t next = 1;
        for (const Field& f : l->fields()) {
            // Each field must start right after the one before it: no gap, no overlap.
            ASSERT_EQ(f.pos, next) << l->kind() << " " << f.name;
            ASSERT_GT(f.width, 0u) << l->kind() << " " << f.name;
            next += f.width;
        }
        // next − 1 is the last byte covered, which must be the record length.
        EXPECT_EQ(next - 1, l->length()) << l->kind();
        EXPECT_EQ(l->fields().back().name, "crlf") << l->kind();
        // The crlf field starts at length − 1, so it covers the last two bytes.
        EXPECT_EQ(l->fields().back().pos, l->length() - 1) << l->kind();
    }
}

TEST(RecordLayouts, PositionsOfThePublishedLayout) {
    struct Case { JvKind kind; bool stored; const char* field; std::size_t pos; std::size_t width; };
    const Case cases[] = {
        {JvKind::RA, false, "distance", 698, 4},         {JvKind::RA, false, "lap[0]", 891, 3},
        {JvKind::RA, false, "corner[3].order", 1200, 70}, {JvKind::RA, false, "update_class", 1270, 1},
        {JvKind::SE, false, "horse_id", 31, 10},          {JvKind::SE, false, "rivals[2].horse_name", 496, 36},
        {JvKind::SE, false, "time_diff", 532, 4},         {JvKind::UM, false, "pedigree[13].name", 813, 36},
        {JvKind::UM, false, "registered_races", 1605, 3}, {JvKind::UM, false, "placing_going[11].count[5]", 1482, 3},
        {JvKind::KS, false, "periods[0].year", 1016, 4},  {JvKind::KS, false, "periods[2].year", 3120, 4},
        {JvKind::KS, true, "periods[1].year", 2064, 4},   {JvKind::KS, true, "periods[2].year", 3112, 4},
        {JvKind::KS, true, "periods[0].hurdle_added_prize", 1016 + 31, 9},
        {JvKind::KS, true, "periods[0].flat_placing[0]", 1016 + 40, 6},
        {JvKind::KS, true, "periods[0].hurdle_placing[0]", 1016 + 76, 6},
        {JvKind::KS, true, "periods[0].course_placing[0]", 1016 + 112, 6},
        {JvKind::KS, true, "periods[0].distance_placing[0]", 1016 + 832, 6},
        {JvKind::HR, false, "trifecta[5].popularity", 714, 4}, {JvKind::HR, false, "wide[0].combination", 294, 4},
        {JvKind::O1, false, "bracket_quinella[0].combination", 604, 2},
        {JvKind::O2, false, "entries[152].combination", 2017, 4}, {JvKind::O2, false, "votes", 2030, 11},
        {JvKind::O4, false, "votes", 4019, 11},           {JvKind::O5, false, "votes", 12281, 11},
        {JvKind::O6, false, "entries[4895].combination", 83256, 6}, {JvKind::O6, false, "votes", 83273, 11},
    };
    // The stored KS positions show each period block 4 bytes shorter than delivered:
    // periods[2].year moves from 3120 to 3112.
    for (const auto& c : cases) {
        const RecordLayout& l = c.stored ? storedLayout(c.kind) : deliveredLayout(c.kind);
        const Field& f = l.field(c.field);
        EXPECT_EQ(f.pos, c.pos) << c.field;
        EXPECT_EQ(f.width, c.width) << c.field;
    }
    // 83262 = 83256 + 6: the odds of entry 4895 start right after its six-byte combination.
    EXPECT_EQ(deliveredLayout(JvKind::O6).element("entries", 4895, "odds").pos, 83262u);
    // Laps are 3 bytes each, so lap[24] lies 24 × 3 = 72 bytes after lap[0].
    EXPECT_EQ(deliveredLayout(JvKind::RA).element("lap", 24).pos, 891u + 72u);
}

// A field is found by its own name, through its row: each name of every table leads
// back to its field, and a name that is no field's (an element out of range, a number
// written another way, a group element without its sub-field) to none.
TEST(RecordLayouts, EveryFieldIsFoundByItsNameAndNoOtherNameIsAField) {
    // Every field's name leads back to its own index, in both layouts of each kind.
    for (JvKind k : {JvKind::RA, JvKind::SE, JvKind::UM, JvKind::KS, JvKind::HR, JvKind::O1, JvKind::O2,
                     JvKind::O4, JvKind::O5, JvKind::O6})
        for (const RecordLayout* l : {&deliveredLayout(k), &storedLayout(k)})
            for (std::size_t i = 0; i < l->fields().size(); ++i)
                ASSERT_EQ(l->indexOf(l->fields()[i].name), i) << l->kind() << " " << l->fields()[i].name;

    struct Case { JvKind kind; const char* name; };
    // A missing or out-of-range index, a leading zero, a malformed bracket, a negative index, a
    // sub-field on a plain array, a missing sub-field, wrong case, an empty name and an index too
    // big for any integer all give npos.
    const Case none[] = {
        {JvKind::RA, "lap"},            {JvKind::RA, "lap[25]"},         {JvKind::RA, "lap[03]"},
        {JvKind::RA, "lap[3"},          {JvKind::RA, "lap[]"},           {JvKind::RA, "lap[-1]"},
        {JvKind::RA, "lap[3].order"},   {JvKind::RA, "corner[0]"},       {JvKind::RA, "corner[0]."},
        {JvKind::RA, "corner[4].order"}, {JvKind::RA, "corner[0].order[0]"}, {JvKind::RA, "distance[0]"},
        {JvKind::RA, "Distance"},       {JvKind::RA, ""},                {JvKind::UM, "placing_track[0].count"},
        {JvKind::UM, "placing_track[0].count[6]"}, {JvKind::O6, "entries[4896].odds"},
        {JvKind::O6, "entries[99999999999].odds"},
    };
    for (const Case& c : none) EXPECT_EQ(deliveredLayout(c.kind).indexOf(c.name), RecordLayout::npos) << c.name;
    // groupCount gives a group's element count, and 0 for a name that is no group.
    EXPECT_EQ(deliveredLayout(JvKind::UM).groupCount("placing_track"), 7u);
    EXPECT_EQ(deliveredLayout(JvKind::RA).groupCount("lap"), 25u);
    EXPECT_EQ(deliveredLayout(JvKind::RA).groupCount("distance"), 0u);
    // element builds the full name from group, index and sub-field.
    EXPECT_EQ(deliveredLayout(JvKind::UM).element("placing_track", 6, "count[5]").name, "placing_track[6].count[5]");
    // element throws std::out_of_range when the built name is no field: count needs its own index,
    // and distance is no group.
    EXPECT_THROW(deliveredLayout(JvKind::UM).element("placing_track", 0, "count"), std::out_of_range);
    EXPECT_THROW(deliveredLayout(JvKind::RA).element("distance", 0), std::out_of_range);
}

// The fields of each real record as parsed, and its stored copy where the stored layout is
// the delivered one (the jockey master's own layout is checked below; odds are not stored).
TEST(RealRecords, FieldsOfEachKind) {
    using Fields = std::vector<std::pair<const char*, const char*>>;
    struct Case {
        const char* file;
        ParsedRecord (*parse)(std::string_view);
        std::string (*copy)(const ParsedRecord&);  // the record's own bytes again, or none
        Fields bytes;                              // field: its bytes
        Fields texts;                              // field: its text without trailing blanks
    };
    const Case cases[] = {
        {"SE.jvd", ParseRecordSE, CopyRunnerRecordToFile,
         {{"record_kind", "SE"},
          {"data_kind", "2"},
          {"horse_number", "01"},
          {"horse_id", "2021100446"},
          {"body_weight", "   "}},  // blanks on a race card
         {{"horse_name", "メジャーデビュー"}, {"owner_name", "石川　秀守"}}},
        {"RA.jvd", ParseRecordRA, CopyRaceRecordToFile,
         {{"year", "2023"},
          {"monthday", "0902"},
          {"course", "01"},
          {"kai", "02"},
          {"nichi", "07"},
          {"race_number", "01"},
          {"distance", "1200"},
          {"track", "17"},
          {"start_time", "0950"},
          {"registered", "08"}},
         {}},
        {"HR.jvd", ParseRecordHR, CopyPayoutRecordToFile,
         {{"starters", "11"},
          {"win[0].horse", "06"},
          {"win[0].payout", "000000560"},
          {"win[0].popularity", "02"},
          {"place[0].payout", "000000120"},
          {"quinella[0].combination", "0406"},
          {"quinella[0].payout", "000000230"},
          {"trio[0].combination", "030406"},
          {"trifecta[0].combination", "060403"},
          {"trifecta[0].payout", "000012980"},
          {"trifecta[0].popularity", "0038"}},
         {}},
        {"UM.jvd", ParseRecordUM, CopyHorseRecordToFile,
         {{"horse_id", "2012101547"}, {"pedigree[0].id", "1120002127"}},
         {{"horse_name", "シゲルシチフクジン"},
          {"pedigree[0].name", "ストーミングホーム"},
          {"breeder_name", "ダーレー・ジャパン・ファーム"}}},
        {"KS.jvd", ParseRecordKS, nullptr,
         {{"jockey_code", "00422"}, {"periods[0].flat_main_prize", "0005135400"}},
         {{"jockey_name", "内田　博幸"}}},
        {"O1.jvd", ParseRecordO1, nullptr,
         {{"win[0].horse", "01"},
          {"win[0].odds", "0789"},
          {"win[27].odds", "    "},  // unused slots are blanks, not zeros
          {"place[0].low", "0032"}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string rec = fixtureRecord(c.file);
        const ParsedRecord p = c.parse(rec);
        // A real record has exactly its layout's length.
        EXPECT_FALSE(p.lengthMismatch);
        // Bytes are compared raw, texts after trimming and decoding.
        for (const auto& [field, bytes] : c.bytes) EXPECT_EQ(p.get(field), bytes) << field;
        for (const auto& [field, utf8] : c.texts) EXPECT_EQ(text(p, field), utf8) << field;
        // KS is stored in its own layout and O1 is not stored, so neither has a copy here.
        if (c.copy) {
            EXPECT_EQ(c.copy(p), rec);
        }
    }
}

TEST(RealRecords, JockeyMasterStoredIn4161Bytes) {
    const std::string rec = fixtureRecord("KS.jvd");
    // The fixture has the delivered length and the stored copy has kLenKS.
    ASSERT_EQ(rec.size(), kLenKSDelivered);
    const std::string stored = CopyJockeyRecordToFile(ParseRecordKS(rec));
    ASSERT_EQ(stored.size(), kLenKS);
    // The first 1015 bytes, all before the first period block, are copied unchanged.
    EXPECT_EQ(stored.substr(0, 1015), rec.substr(0, 1015));
    // Byte offset 1015 is position 1016, the first block's year.
    EXPECT_EQ(stored.substr(1015, 4), "2023");
    EXPECT_EQ(stored.substr(1019, 9), "000513540");  // the first nine of the ten digits
    EXPECT_EQ(stored.substr(2063, 4), "2022");       // the second block starts 4 bytes earlier
    EXPECT_EQ(stored.substr(2067, 9), "000507440");
    // Every later field stands 4 bytes earlier per preceding block.
    const auto& d = deliveredLayout(JvKind::KS);
    const auto& s = storedLayout(JvKind::KS);
    for (int block = 0; block < 3; ++block) {
        std::string name = "periods[" + std::to_string(block) + "].distance_placing[5]";
        // Positions are 1-based, hence the − 1 for substr; the placing bytes themselves match.
        EXPECT_EQ(rec.substr(d.field(name).pos - 1, 6), stored.substr(s.field(name).pos - 1, 6));
        // Each block ends 4 bytes earlier in the stored layout: block 0's field moves by 4, block
        // 2's by 12.
        EXPECT_EQ(d.field(name).pos - s.field(name).pos, 4u * block + 4u);
    }
    // CR LF fills offsets 4159 and 4160, the last two of 4161 bytes.
    EXPECT_EQ(stored.substr(4159), "\r\n");
}

TEST(BadRecords, ShortRaceRecordIsStoredPadded) {
    // Only the first 27 bytes of a race record.
    const std::string rec = fixtureRecord("RA.jvd").substr(0, 27);
    ParsedRecord ra = ParseRecordRA(rec);
    EXPECT_TRUE(ra.lengthMismatch);
    // Fields wholly inside the bytes still parse; weekday lies beyond them and reads empty.
    EXPECT_EQ(ra.get("race_number"), "01");
    EXPECT_EQ(ra.get("weekday"), "");
    const std::string stored = CopyRaceRecordToFile(ra);
    ASSERT_EQ(stored.size(), kLenRA);
    // The copy keeps the cut record's bytes first and pads with blanks to kLenRA.
    EXPECT_EQ(stored, rec + std::string(kLenRA - 27, ' '));  // no CR LF
}

TEST(BadRecords, OldHorseMasterLayoutIsFlagged) {
    const std::string rec = fixtureRecord("UM-old-1577.jvd");
    ASSERT_EQ(rec.size(), 1577u);
    ParsedRecord um = ParseRecordUM(rec);
    // The 1577-byte record is shorter than the horse layout and is flagged, yet its stored copy
    // has the full length.
    EXPECT_TRUE(um.lengthMismatch);
    EXPECT_EQ(CopyHorseRecordToFile(um).size(), kLenUM);
}

TEST(BadRecords, NoByteSequenceCrashesAParser) {
    // Truncations and overlong forms of every real record, and bytes that are not CP932 at all.
    for (const char* name : {"RA.jvd", "SE.jvd", "UM.jvd", "KS.jvd", "HR.jvd", "O1.jvd"}) {
        const std::string rec = fixtureRecord(name);
        // The kind is read from the real record and reused for every cut.
        const JvKind kind = jvKindOf(rec);
        for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(11), std::size_t(28), rec.size() / 2,
                              rec.size() - 1, rec.size() + 5}) {
            // Lengths past the real one are padded with 0xFF bytes.
            std::string cut = n <= rec.size() ? rec.substr(0, n) : rec + std::string(n - rec.size(), '\xFF');
            ParsedRecord p = ParseRecord(kind, cut);
            // The parse always yields every field of the layout, whatever the length.
            EXPECT_EQ(p.fields.size(), deliveredLayout(kind).fields().size()) << name << " " << n;
            // Flagged exactly when the length differs from the real record's.
            EXPECT_EQ(p.lengthMismatch, n != rec.size()) << name << " " << n;
            // O1 has no stored form, so only the other kinds are copied.
            if (kind != JvKind::O1) {
                // A copy always has the stored length.
                EXPECT_EQ(CopyToStoredRecord(kind, p).size(), storedLayout(kind).length());
            }
        }
    }
    // 3000 identical bytes must parse without throwing, for the RA and O6 layouts alike.
    const std::string junk(3000, '\x81');
    for (JvKind k : {JvKind::RA, JvKind::O6}) EXPECT_NO_THROW(ParseRecord(k, junk));
    // Unrecognised input gives Unknown.
    EXPECT_EQ(jvKindOf("X"), JvKind::Unknown);
}

TEST(RecordBuilder, BuildsRecordsThatParseBack) {
    RecordBuilder b(deliveredLayout(JvKind::SE));
    // set writes text into a field, num writes a number zero-padded to the field width.
    b.set("record_kind", "SE").set("data_kind", "7").num("horse_number", 7).set("horse_name", sj("テスト馬"));
    // The builder's bytes have the full record length, with CR LF already at the end.
    ASSERT_EQ(b.bytes().size(), kLenSE);
    EXPECT_EQ(b.bytes().substr(kLenSE - 2), "\r\n");
    ParsedRecord p = ParseRecordSE(b.bytes());
    // 7 in a two-byte field reads 07.
    EXPECT_EQ(p.get("horse_number"), "07");
    EXPECT_EQ(text(p, "horse_name"), "テスト馬");
    // zeroPad keeps only the last digits when the number is wider than asked: 12345 in 3 gives
    // 345.
    EXPECT_EQ(zeroPad(12345, 3), "345");
}

} // namespace
} // namespace tq
