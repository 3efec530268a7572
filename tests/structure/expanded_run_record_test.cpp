/*
 * Checks the fixed layout of ExpandedRunRecord and its byte behaviour. The layout tests walk
 * `R::layout().fields()` three ways: as one unbroken run from byte 1, against a table of 1-based
 * rows, and against 0-based "offset:width x count" runs. They also check the index helpers
 * (speedField, categoryField, factorCodeField, valueOffset) against the positions they compute.
 * The record tests then show how the 2603 bytes split: blank text up to 0-based 2149, a zeroed
 * block of 113 four-byte little-endian floats, and CR LF. They also cover how set, get and value
 * pad, truncate, round-trip and reject indexes.
 */
#include "structure/expanded_run_record.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tq {
namespace {

using R = ExpandedRunRecord;

// True when some field of the layout starts at 1-based position `pos`.
bool fieldStartsAt(std::size_t pos) {
    // Linear scan over every field. Used to prove that a row's end falls on a field boundary.
    for (const Field& f : R::layout().fields())
        if (f.pos == pos) return true;
    return false;
}

// Same scan as fieldStartsAt, but returns the field itself, or nullptr when no field begins at
// `pos`.
const Field* fieldAt(std::size_t pos) {
    for (const Field& f : R::layout().fields())
        if (f.pos == pos) return &f;
    return nullptr;
}

// The fields must follow one another with no gap or overlap. Their widths must add up to kLength,
// so the CR LF at 2602 makes the record 2603 bytes long. The named constants are pinned here too:
// kTextEnd is 2146 + 3 = 2149, and kBuildTextEnd is 1709.
TEST(ExpandedRunRecordLayout, TilesTheWholeRecord) {
    std::size_t next = 1;
    for (const Field& f : R::layout().fields()) {
        // ASSERT, not EXPECT: after one misplaced field, every later position would fail too.
        ASSERT_EQ(f.pos, next) << f.name;
        next += f.width;
    }
    // `next` is one past the last byte covered, so `next - 1` is the record length.
    EXPECT_EQ(next - 1, R::kLength);
    EXPECT_EQ(R::layout().field("crlf").pos, 2602u);
    EXPECT_EQ(R::layout().field("category[30]").pos + 3, R::kTextEnd);
    EXPECT_EQ(R::layout().field("value[0]").pos, R::kValuesPos);
    EXPECT_EQ(R::layout().field("speed[1]").pos, R::kBuildTextEnd + 1);
}

// Rows of the record's table: 1-based position, width and the first field of the row.
// A row of several fields (a date, a pedigree entry, a block) must start a field at its
// position and end where the next field starts.
TEST(ExpandedRunRecordLayout, PositionsOfEveryRow) {
    // `first` names the field that must start the row. The fields inside a multi-field row are
    // covered by the tiling test.
    struct Row { std::size_t pos, width; const char* first; };
    // For example, the pedigree row {335, 70} must start "pedigree[1].id" at 335, and some field
    // must start at 405. The last row {2146, 4} requires a field at 2150, the first float value.
    const Row rows[] = {
        {1, 2, "record_kind"}, {3, 1, "data_kind"}, {4, 8, "created_year"}, {12, 4, "year"}, {16, 4, "monthday"},
        {20, 2, "course"}, {22, 2, "kai"}, {24, 2, "nichi"}, {26, 2, "race_number"}, {28, 1, "bracket"},
        {29, 2, "horse_number"}, {31, 10, "horse_id"}, {41, 2, "foal_order"}, {43, 1, "weekday"},
        {44, 10, "unused1"}, {54, 6, "sale_market_code"}, {60, 40, "sale_organiser"}, {100, 80, "sale_market_name"},
        {180, 8, "sale_start"}, {188, 8, "sale_end"}, {196, 1, "sale_age"}, {197, 10, "sale_price"},
        {207, 8, "birth_year"}, {215, 20, "invited_region"}, {235, 8, "breeder_code"}, {243, 72, "breeder_name"},
        {315, 20, "birthplace"}, {335, 70, "pedigree[1].id"}, {405, 34, "pedigree[2].id"}, {439, 70, "pedigree[3].id"},
        {509, 70, "pedigree[4].id"}, {579, 70, "pedigree[5].id"}, {649, 70, "pedigree[6].id"},
        {719, 70, "pedigree[7].id"}, {789, 36, "horse_name"}, {825, 1, "unused2"}, {826, 2, "horse_symbol"},
        {828, 1, "sex"}, {829, 1, "breed"}, {830, 2, "coat"}, {832, 1, "east_west"}, {833, 5, "trainer_code"},
        {838, 8, "trainer_name"}, {846, 6, "owner_code"}, {852, 64, "unused3"}, {916, 60, "colours"},
        {976, 3, "weight_carried"}, {979, 3, "weight_carried_before"}, {982, 1, "blinkers"}, {983, 1, "reserved2"},
        {984, 5, "jockey_code"}, {989, 8, "jockey_birth_year"}, {997, 1, "jockey_sex"},
        {998, 20, "jockey_invited_region"}, {1018, 1, "jockey_qualification"}, {1019, 5, "jockey_code_before"},
        {1024, 8, "jockey_name"}, {1032, 8, "jockey_name_before"}, {1040, 1, "apprentice"},
        {1041, 1, "apprentice_before"}, {1042, 3, "body_weight"}, {1045, 1, "body_weight_sign"},
        {1046, 3, "body_weight_change"}, {1049, 1, "abnormality"}, {1050, 2, "order"}, {1052, 2, "placing"},
        {1054, 1, "dead_heat"}, {1055, 1, "dead_heat_count"}, {1056, 4, "time"}, {1060, 3, "margin"},
        {1063, 3, "margin2"}, {1066, 3, "margin3"}, {1069, 2, "corner1"}, {1071, 2, "corner2"}, {1073, 2, "corner3"},
        {1075, 2, "corner4"}, {1077, 4, "win_odds"}, {1081, 2, "win_popularity"}, {1083, 8, "prize"},
        {1091, 8, "added_prize"}, {1099, 3, "reserved3"}, {1102, 3, "reserved4"}, {1105, 3, "last4f"},
        {1108, 3, "last3f"}, {1111, 4, "time_diff"}, {1115, 1, "grade"}, {1116, 1, "grade_before"},
        {1117, 2, "race_kind"}, {1119, 3, "race_symbol"}, {1122, 1, "weight_rule"}, {1123, 15, "race_condition[0]"},
        {1138, 4, "distance"}, {1142, 4, "distance_before"}, {1146, 2, "track"}, {1148, 2, "track_before"},
        {1150, 2, "course_class"}, {1152, 2, "course_class_before"}, {1154, 56, "race_prize[0]"},
        {1210, 40, "race_prize_before[0]"}, {1250, 40, "race_added_prize[0]"}, {1290, 24, "race_added_prize_before[0]"},
        {1314, 4, "start_time"}, {1318, 4, "start_time_before"}, {1322, 2, "registered"}, {1324, 2, "starters"},
        {1326, 2, "finishers"}, {1328, 1, "weather"}, {1329, 1, "turf_going"}, {1330, 1, "dirt_going"},
        {1331, 75, "lap[0]"}, {1406, 4, "hurdle_mile_time"}, {1410, 3, "first3f"}, {1413, 3, "first4f"},
        {1416, 3, "race_last3f"}, {1419, 3, "race_last4f"}, {1422, 288, "corner[0].number"}, {1710, 140, "speed[1]"},
        {1850, 176, "factor_code[1]"}, {1859, 11, "factor_code[2]"}, {2022, 4, "factor_code[30]"},
        {2026, 124, "category[0]"}, {2146, 4, "category[30]"},
    };
    for (const Row& r : rows) {
        const Field& f = R::layout().field(r.first);
        EXPECT_EQ(f.pos, r.pos) << r.first;
        // Only the row's end boundary is checked here.
        EXPECT_TRUE(fieldStartsAt(r.pos + r.width)) << r.first << ": no field starts after the row";
    }
    // Twenty 7-byte speed texts. Speed 20 starts at 1710 + 7 * 19 = 1843 and ends at 1849, just
    // before factor_code[1] at 1850.
    for (std::size_t k = 1; k <= 20; ++k) EXPECT_EQ(R::speedField(k).pos, 1710 + 7 * (k - 1)) << k;
    // Category slots 0..30 are 4 bytes each. Slot 30 starts at 2026 + 120 = 2146.
    for (std::size_t k = 0; k <= 30; ++k) EXPECT_EQ(R::categoryField(k).pos, 2026 + 4 * k) << k;
    // Factor code widths vary. They sum to 176, so the codes run from 1850 to 2025 and category[0]
    // starts at 2026.
    const std::size_t widths[] = {9, 11, 9, 4, 5, 6, 5, 4, 3, 3, 4, 3, 6, 6, 6, 4, 4, 6, 5, 10, 10, 5, 10, 6, 4, 4, 8, 6, 6, 4};
    std::size_t pos = 1850;
    // Each code starts where the previous one ended. For example, code 2 starts at 1850 + 9 =
    // 1859, and code 30 at 2026 - 4 = 2022.
    for (std::size_t k = 1; k <= 30; ++k) {
        EXPECT_EQ(R::factorCodeField(k).pos, pos) << k;
        EXPECT_EQ(R::factorCodeField(k).width, widths[k - 1]) << k;
        pos += widths[k - 1];
    }
}

// The same record described with 0-based offsets: "offset:width x count" runs of fields.
TEST(ExpandedRunRecordLayout, ZeroBasedOffsetsOfTheReaders) {
    // Element i of a run is at 0-based `offset + i * width`, which is 1-based `offset + i * width
    // + 1`.
    struct Run { std::size_t offset, width, count; };
    // For example, {1153, 8, 20} covers the four race prize rows of 56, 40, 40 and 24 bytes, which
    // is 7 + 5 + 5 + 3 = 20 eight-byte fields. The value blocks step by 31 * 4 = 124 bytes.
    const Run runs[] = {
        {0, 2, 1}, {2, 1, 1}, {3, 4, 1}, {7, 2, 1}, {9, 2, 1}, {11, 4, 1}, {15, 4, 1}, {19, 2, 4}, {27, 1, 1},
        {28, 2, 1}, {30, 10, 1}, {40, 2, 1}, {42, 1, 1}, {53, 6, 1}, {59, 40, 1}, {99, 80, 1}, {179, 8, 1},
        {187, 8, 1}, {195, 1, 1}, {196, 10, 1}, {206, 4, 1}, {210, 2, 1}, {212, 2, 1}, {214, 20, 1}, {234, 8, 1},
        {242, 72, 1}, {314, 20, 1}, {334, 10, 1}, {344, 36, 1}, {380, 4, 1}, {384, 20, 1}, {404, 10, 1},
        {414, 4, 1}, {418, 20, 1}, {508, 10, 1}, {518, 36, 1}, {554, 4, 1}, {558, 20, 1}, {788, 36, 1},
        {825, 2, 1}, {827, 1, 1}, {828, 1, 1}, {829, 2, 1}, {831, 1, 1}, {832, 5, 1}, {837, 8, 1}, {845, 6, 1},
        {915, 60, 1}, {975, 3, 1}, {978, 3, 1}, {981, 1, 1}, {983, 5, 1}, {988, 4, 1}, {992, 2, 1}, {994, 2, 1},
        {996, 1, 1}, {997, 20, 1}, {1017, 1, 1}, {1018, 5, 1}, {1023, 8, 1}, {1031, 8, 1}, {1039, 1, 1},
        {1040, 1, 1}, {1041, 3, 1}, {1044, 1, 1}, {1045, 3, 1}, {1048, 1, 1}, {1049, 2, 1}, {1051, 2, 1},
        {1053, 1, 1}, {1054, 1, 1}, {1055, 4, 1}, {1059, 3, 3}, {1068, 2, 4}, {1076, 4, 1}, {1080, 2, 1},
        {1082, 8, 1}, {1090, 8, 1}, {1098, 3, 4}, {1110, 4, 1}, {1114, 1, 1}, {1115, 1, 1}, {1116, 2, 1},
        {1118, 3, 1}, {1121, 1, 1}, {1122, 3, 5}, {1137, 4, 1}, {1141, 4, 1}, {1145, 2, 4}, {1153, 8, 20},
        {1313, 4, 1}, {1317, 4, 1}, {1321, 2, 3}, {1327, 1, 3}, {1330, 3, 4}, {1405, 4, 1}, {1409, 3, 4},
        {1421, 1, 2}, {1423, 70, 1}, {1493, 1, 2}, {1495, 70, 1}, {1565, 1, 2}, {1567, 70, 1}, {1637, 1, 2},
        {1639, 70, 1}, {1709, 7, 11},
        // Weights of slots 0..30 in three blocks, results 0..19, the line end.
        {2149, 4, 31}, {2273, 4, 31}, {2397, 4, 31}, {2521, 4, 20}, {2601, 2, 1},
    };
    for (const Run& r : runs) {
        for (std::size_t i = 0; i < r.count; ++i) {
            // The +1 converts the 0-based offset to the layout's 1-based position.
            const Field* f = fieldAt(r.offset + i * r.width + 1);
            // ASSERT so a missing field stops the test before `f` is dereferenced.
            ASSERT_NE(f, nullptr) << "offset " << r.offset << " element " << i;
            EXPECT_EQ(f->width, r.width) << f->name;
        }
    }
    const std::size_t widths[] = {9, 11, 9, 4, 5, 6, 5, 4, 3, 3, 4, 3, 6, 6, 6, 4, 4, 6, 5, 10, 10, 5, 10, 6, 4, 4, 8, 6, 6, 4};
    // 1849 is factor_code[1]'s 1-based 1850 minus one.
    std::size_t offset = 1849;
    for (std::size_t k = 1; k <= 30; ++k) {
        EXPECT_EQ(R::factorCodeField(k).pos - 1, offset) << k;
        offset += widths[k - 1];
    }
    // 1849 + 176 = 2025, the 0-based start of category[0].
    EXPECT_EQ(offset, 2025u);
    // For slot 30, 2025 + 120 = 2145 (0-based), the same byte as 1-based 2146 in the row table.
    for (std::size_t i = 1; i <= 30; ++i) EXPECT_EQ(R::categoryField(i).pos - 1, 2025 + 4 * i) << i;
    // valueOffset(i) is 2149 + 4 * i. Pace weights start at index 31 (2149 + 124), overall weights
    // at 62, measured closing at 93. The last index, 112, sits at 2597, which ends at 2600 just
    // before the CR LF.
    EXPECT_EQ(R::valueOffset(R::kPaceWeights), 2273u);
    EXPECT_EQ(R::valueOffset(R::kOverallWeights), 2397u);
    EXPECT_EQ(R::valueOffset(R::kMeasuredClosing), 2521u);
    EXPECT_EQ(R::valueOffset(R::kValueCount - 1), 2521u + 4 * 19);
}

// 2149 spaces + 452 zero bytes (113 values * 4) + CR LF = 2603.
TEST(ExpandedRunRecord, StartsBlankWithZeroValuesAndALineEnd) {
    R r;
    const std::string& b = r.bytes();
    ASSERT_EQ(b.size(), 2603u);
    EXPECT_EQ(b.substr(0, 2149), std::string(2149, ' '));
    EXPECT_EQ(b.substr(2149, 452), std::string(452, '\0'));
    EXPECT_EQ(b.substr(2601), "\r\n");
    // All-zero bytes decode as 0.0f for each of the 113 values.
    for (std::size_t i = 0; i < R::kValueCount; ++i) EXPECT_EQ(r.value(i), 0.0f);
}

// kCompositeOverall is index 99, at byte 2149 + 396 = 2545. kClosingWeights + 1 is index 1, at
// 2153. Both are written as IEEE singles, least significant byte first.
TEST(ExpandedRunRecord, ValuesAreLittleEndianSinglesAtTheirOffsets) {
    R r;
    r.setValue(R::kCompositeOverall, 1.0f);
    r.setValue(R::kClosingWeights + 1, -2.5f);
    EXPECT_EQ(r.bytes().substr(2149 + 4 * 99, 4), std::string("\x00\x00\x80\x3F", 4));
    EXPECT_EQ(r.bytes().substr(2153, 4), std::string("\x00\x00\x20\xC0", 4));
    // Reading the bytes back gives the same values and identical bytes.
    R back(r.bytes());
    EXPECT_EQ(back.value(99), 1.0f);
    EXPECT_EQ(back.value(1), -2.5f);
    EXPECT_EQ(back.bytes(), r.bytes());
    // 113 equals kValueCount, one past the last index, so the call throws.
    EXPECT_THROW(r.value(113), std::out_of_range);
}

TEST(ExpandedRunRecord, TextFieldsKeepTheirBytesAndWidths) {
    R r;
    // The 16 bytes go into the 36-byte horse_name, so get returns them plus 20 spaces.
    const std::string name = test::sj("メジャーデビュー");  // 16 bytes of full-width characters
    r.set("horse_name", name);
    EXPECT_EQ(r.get("horse_name"), name + std::string(20, ' '));
    // Factor code 1 is 9 wide, so "2019" gets 5 trailing spaces.
    r.setFactorCode(1, "2019");
    EXPECT_EQ(r.factorCode(1), "2019     ");
    // Category slot 30 is 1-based 2146, 0-based 2145. "12" is padded to 4 bytes.
    r.setCategoryIndex(30, "12");
    EXPECT_EQ(r.bytes().substr(2145, 4), "12  ");
    // Speed texts are 7 wide, so a longer text is cut to its first 7 bytes.
    r.setSpeedText(20, "1234567890");
    EXPECT_EQ(r.speedText(20), "1234567");
    // Byte 2149 is the first byte of the float block. Writing slot 30, the last text field, does
    // not spill into it.
    EXPECT_EQ(r.bytes().substr(2149, 4), std::string(4, '\0'));  // the block after the texts is untouched
    // A record read from short bytes is padded to the full length.
    EXPECT_EQ(R(std::string_view("SE7")).bytes().size(), 2603u);
}

} // namespace
} // namespace tq
