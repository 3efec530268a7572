/*
 * Checks the fixed layout of one runner record of a race file: where each text field of each of
 * the 65 entries lies, where the single runner fields lie, and where the three float blocks, the
 * adjustment and the line end sit. Records are built empty, one field is written, and the whole
 * byte string is compared with an empty record holding only that value, so a write that spills
 * into any other byte fails. Width fitting, zero filling of a cut read, and a round trip through a
 * RACE file with RecordFileWriter and RecordSet are checked last.
 */
#include "predict/race_runner_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/record_file.h"
#include "support/test_support.h"

namespace tq {
namespace {

using EF = RaceRunnerRecord::EntryField;
using RF = RaceRunnerRecord::RunnerField;
using test::sj;

// A value of `width` bytes that differs from field to field.
std::string marker(std::size_t width, char c) { return std::string(width, c); }

// The record with `value` at 1-based `pos`, all else as in `base`.
std::string with(std::string base, std::size_t pos, const std::string& value) {
    // replace with a count of value.size() overwrites exactly that many bytes from the 0-based
    // start, so the record keeps its length; with(fresh, 1041, "A") changes byte 1040 only.
    return base.replace(pos - 1, value.size(), value);
}

TEST(RaceRunnerRecord, TextFieldsAtTheirOneBasedPositions) {
    // Start and width of each field; entry e lies at start + e * width.
    struct Case { EF f; std::size_t start; std::size_t width; };
    // The per-entry fields run back to back over 65 entries: RaceId's 16 × 65 bytes end at 1040,
    // so Bracket starts at 1041, and its 65 one-byte entries put HorseNumber at 1106.
    const Case perEntry[] = {
        {EF::RaceId, 1, 16},       {EF::Bracket, 1041, 1},     {EF::HorseNumber, 1106, 2},
        {EF::HorseId, 1236, 10},   {EF::JockeyName, 1922, 8},  {EF::Distance, 2442, 4},
        {EF::Track, 2702, 2},      {EF::Registered, 2832, 2},  {EF::Order, 2962, 2},
        {EF::Placing, 3092, 2},    {EF::Time, 3222, 4},        {EF::WinPopularity, 3482, 2},
        {EF::WinOdds, 3612, 4},    {EF::Last3F, 3872, 3},      {EF::TrainerName, 4067, 8},
    };
    const RaceRunnerRecord fresh;
    char c = 'A';
    for (const Case& k : perEntry) {
        // Entries 0, 1 and 64 are the first, second and last of the 65; entry 65 throws further
        // down.
        for (std::size_t e : {0u, 1u, 64u}) {
            const std::size_t pos = k.start + e * k.width;
            EXPECT_EQ(RaceRunnerRecord::entryField(k.f, e).pos, pos) << int(k.f) << " entry " << e;
            RaceRunnerRecord r;
            const std::string v = marker(k.width, c);
            r.setEntry(k.f, e, v);
            // The marker letter advances with each field, so a field written at another field's
            // place would also show the wrong letter.
            EXPECT_EQ(r.bytes(), with(fresh.bytes(), pos, v)) << int(k.f) << " entry " << e;
            EXPECT_EQ(r.entry(k.f, e), v);
        }
        ++c;
    }
    // Weather, turf going and dirt going share three bytes per entry from 4736.
    for (std::size_t e : {0u, 1u, 64u}) {
        // The three one-byte conditions are interleaved per entry rather than kept as three
        // arrays, so entry e's weather is at 4736 + 3e.
        EXPECT_EQ(RaceRunnerRecord::entryField(EF::Weather, e).pos, 4736 + 3 * e);
        EXPECT_EQ(RaceRunnerRecord::entryField(EF::TurfGoing, e).pos, 4737 + 3 * e);
        EXPECT_EQ(RaceRunnerRecord::entryField(EF::DirtGoing, e).pos, 4738 + 3 * e);
    }
    struct Single { RF f; std::size_t pos; std::size_t width; };
    // The single fields continue the same run: trainer names end at 4067 + 8 × 65 − 1 = 4586, so
    // SireName starts at 4587, and BreederSamples (4970, 7 bytes) ends at 4976, where the closing
    // weights begin.
    const Single singles[] = {
        {RF::HorseName, 1886, 36},     {RF::SireName, 4587, 36},        {RF::BreederName, 4623, 70},
        {RF::DamSireName, 4693, 36},   {RF::Age, 4729, 2},              {RF::Sex, 4731, 1},
        {RF::StartTime, 4732, 4},      {RF::WeightCarried, 4931, 3},    {RF::BodyWeight, 4934, 3},
        {RF::BodyWeightSign, 4937, 1}, {RF::BodyWeightChange, 4938, 3}, {RF::Abnormality, 4941, 1},
        {RF::JockeySamples, 4942, 7},  {RF::TrainerSamples, 4949, 7},   {RF::SireSamples, 4956, 7},
        {RF::DamSireSamples, 4963, 7}, {RF::BreederSamples, 4970, 7},
    };
    for (const Single& k : singles) {
        RaceRunnerRecord r;
        const std::string v = marker(k.width, c++);
        r.set(k.f, v);
        EXPECT_EQ(r.bytes(), with(fresh.bytes(), k.pos, v)) << int(k.f);
        EXPECT_EQ(RaceRunnerRecord::runnerField(k.f).width, k.width) << int(k.f);
    }
}

TEST(RaceRunnerRecord, ZeroBasedOffsetsSeenByTheRaceView) {
    // The race view addresses the record by 0-based offsets.
    struct Case { EF f; std::size_t e; std::size_t offset; std::size_t width; };
    // Course is bytes 8–9 and RaceNumber bytes 14–15 of each 16-byte race id, so entry 64's course
    // is at 8 + 16 × 64 = 1032.
    const Case cases[] = {
        {EF::RaceId, 0, 0, 16},          {EF::Course, 0, 8, 2},           {EF::Course, 64, 8 + 16 * 64, 2},
        {EF::RaceNumber, 1, 14 + 16, 2}, {EF::Bracket, 0, 1040, 1},       {EF::HorseNumber, 0, 1105, 2},
        {EF::HorseId, 0, 1235, 10},      {EF::JockeyName, 0, 1921, 8},    {EF::Distance, 0, 2441, 4},
        {EF::Track, 0, 2701, 2},         {EF::Track, 64, 2701 + 128, 2},  {EF::Registered, 0, 2831, 2},
        {EF::Order, 0, 2961, 2},         {EF::Time, 0, 3221, 4},          {EF::WinPopularity, 0, 3481, 2},
        {EF::WinOdds, 0, 3611, 4},       {EF::Last3F, 0, 3871, 3},        {EF::TrainerName, 0, 4066, 8},
    };
    for (const Case& c : cases) {
        const Field f = RaceRunnerRecord::entryField(c.f, c.e);
        EXPECT_EQ(f.pos - 1, c.offset) << f.name;
        EXPECT_EQ(f.width, c.width) << f.name;
    }
    EXPECT_EQ(RaceRunnerRecord::runnerField(RF::HorseName).pos - 1, 1885u);
    EXPECT_EQ(RaceRunnerRecord::runnerField(RF::SireName).pos - 1, 4586u);
    EXPECT_EQ(RaceRunnerRecord::runnerField(RF::DamSireName).pos - 1, 4692u);
    // JockeySamples is at 1-based 4942, so its offset is 4941; the five sample counts follow each
    // other every 7 bytes.
    std::size_t offset = 4941;
    for (RF f : {RF::JockeySamples, RF::TrainerSamples, RF::SireSamples, RF::DamSireSamples, RF::BreederSamples}) {
        EXPECT_EQ(RaceRunnerRecord::runnerField(f).pos - 1, offset);
        offset += 7;
    }
}

// The field a caller gets keeps its name after the call, as the layout's fields do.
TEST(RaceRunnerRecord, AnEntryFieldKeepsItsName) {
    struct Case { EF f; std::size_t e; const char* name; std::size_t pos; };
    const Case cases[] = {
        {EF::RaceId, 0, "race_id[0]", 1},          {EF::RaceId, 64, "race_id[64]", 1 + 16 * 64},
        {EF::Course, 3, "race_id[3].course", 9 + 16 * 3}, {EF::HorseNumber, 12, "horse_number[12]", 1106 + 2 * 12},
        {EF::Weather, 64, "conditions[64].weather", 4736 + 3 * 64},
    };
    // The names are checked only after all five calls, so each returned name has to stay as it was
    // after later calls.
    std::vector<Field> fields;
    for (const Case& c : cases) fields.push_back(RaceRunnerRecord::entryField(c.f, c.e));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].name, cases[i].name);
        EXPECT_EQ(fields[i].pos, cases[i].pos) << cases[i].name;
    }
}

TEST(RaceRunnerRecord, BinaryBlocksAndLineEnd) {
    const RecordLayout& l = raceRunnerLayout();
    // 24022 is the adjustment's offset 24016, plus its 4 bytes, plus 2 for CR LF.
    EXPECT_EQ(l.length(), 24022u);
    EXPECT_EQ(l.field("closing_weights").pos - 1, 4976u);
    EXPECT_EQ(l.field("pace_weights").pos - 1, 11696u);
    EXPECT_EQ(l.field("speed_results").pos - 1, 18416u);
    EXPECT_EQ(l.field("adjustment").pos - 1, 24016u);
    EXPECT_EQ(l.field("crlf").pos - 1, 24020u);

    EXPECT_EQ(RaceRunnerRecord::closingWeightOffset(0, 0), 4976u);
    // A closing or pace weight element holds 24 floats, 96 bytes: element 1, item 23 is 4976 + 96
    // + 23 × 4.
    EXPECT_EQ(RaceRunnerRecord::closingWeightOffset(1, 23), 4976u + 96 + 92);
    // 70 elements × 96 bytes end the closing block at 4976 + 6720 = 11696, so the last float
    // starts 4 bytes before the pace block.
    EXPECT_EQ(RaceRunnerRecord::closingWeightOffset(69, 23), 11696u - 4);
    EXPECT_EQ(RaceRunnerRecord::paceWeightOffset(64, 6), 11696u + 96 * 64 + 24);
    // A speed result element holds 20 floats, 80 bytes; 70 of them end at 18416 + 5600 = 24016,
    // the adjustment.
    EXPECT_EQ(RaceRunnerRecord::speedResultOffset(1, 7), 18416u + 80 + 28);
    EXPECT_EQ(RaceRunnerRecord::speedResultOffset(69, 19), 24016u - 4);
    // The limits are 70 elements, 24 weight items, 20 speed items and 65 entries, so each first
    // index past them throws.
    EXPECT_THROW(RaceRunnerRecord::closingWeightOffset(70, 0), std::out_of_range);
    EXPECT_THROW(RaceRunnerRecord::paceWeightOffset(0, 24), std::out_of_range);
    EXPECT_THROW(RaceRunnerRecord::speedResultOffset(0, 20), std::out_of_range);
    EXPECT_THROW(RaceRunnerRecord::entryField(EF::Track, 65), std::out_of_range);

    RaceRunnerRecord r;
    r.setSpeedResult(64, speed_item::kCompositeOverall, 57.5f);  // 0x42660000
    r.setClosingWeight(0, 6, -1.25f);                            // 0xBFA00000
    r.setAdjustment(0.5f);                                       // 0x3F000000
    const std::string& b = r.bytes();
    // The expected bytes hold each float's bit pattern from the comment, lowest byte first.
    EXPECT_EQ(b.substr(18416 + 80 * 64 + 24, 4), std::string("\x00\x00\x66\x42", 4));
    EXPECT_EQ(b.substr(4976 + 24, 4), std::string("\x00\x00\xA0\xBF", 4));
    EXPECT_EQ(b.substr(24016, 4), std::string("\x00\x00\x00\x3F", 4));
    EXPECT_EQ(b.substr(24020), "\r\n");
    // Item 6 read back is the slot written as kCompositeOverall.
    EXPECT_EQ(r.speedResult(64, 6), 57.5f);
    EXPECT_EQ(r.closingWeight(0, 6), -1.25f);
    EXPECT_EQ(r.paceWeight(0, 6), 0.0f);
    EXPECT_EQ(r.adjustment(), 0.5f);
}

TEST(RaceRunnerRecord, NewRecordIsAllZeroButItsLineEnd) {
    const RaceRunnerRecord r;
    ASSERT_EQ(r.bytes().size(), RaceRunnerRecord::kLength);
    // The first non-zero byte must be the CR at kCrLfOffset, so all bytes before it are zero.
    EXPECT_EQ(r.bytes().find_first_not_of('\0'), RaceRunnerRecord::kCrLfOffset);
    EXPECT_EQ(r.bytes().substr(RaceRunnerRecord::kCrLfOffset), "\r\n");
    EXPECT_EQ(r.entry(EF::HorseNumber, 0), std::string(2, '\0'));
    for (std::size_t e = 0; e < RaceRunnerRecord::kBlockElements; ++e) {
        for (std::size_t j = 0; j < RaceRunnerRecord::kWeightItems; ++j) {
            ASSERT_EQ(r.closingWeight(e, j), 0.0f);
            ASSERT_EQ(r.paceWeight(e, j), 0.0f);
        }
        for (std::size_t j = 0; j < RaceRunnerRecord::kSpeedItems; ++j) ASSERT_EQ(r.speedResult(e, j), 0.0f);
    }
    EXPECT_EQ(r.adjustment(), 0.0f);
}

TEST(RaceRunnerRecord, TextIsFittedToTheFieldWidth) {
    RaceRunnerRecord r;
    r.setEntry(EF::HorseId, 3, "123");
    // A short value is padded with spaces up to the field's 10 bytes.
    EXPECT_EQ(r.entry(EF::HorseId, 3), "123       ");
    // A 72-byte breeder name keeps its first 70 bytes.
    std::string name;
    // Each kanji is two bytes after sj, so 36 of them make 72 bytes, two more than the field
    // holds.
    for (int i = 0; i < 36; ++i) name += sj("牧");
    ASSERT_EQ(name.size(), 72u);
    r.set(RF::BreederName, name);
    EXPECT_EQ(r.get(RF::BreederName), name.substr(0, 70));
    // A short read (a cut file) is completed with zero bytes.
    const RaceRunnerRecord cut(std::string_view("2024"));
    EXPECT_EQ(cut.bytes().size(), RaceRunnerRecord::kLength);
    EXPECT_EQ(cut.entry(EF::Year, 0), "2024");
    EXPECT_EQ(cut.entry(EF::MonthDay, 0), std::string(4, '\0'));
}

TEST(RaceRunnerRecord, RoundTripThroughTheRaceFile) {
    test::TempDir dir;
    auto name = raceRunnerFileName("202406010501");
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, "RACE\\202406010501.dat");
    // An 11-digit key and a key holding path characters both give no file name.
    EXPECT_FALSE(raceRunnerFileName("20240601050"));
    EXPECT_FALSE(raceRunnerFileName("..\\x\\0000000"));

    std::vector<RaceRunnerRecord> written(2);
    for (std::size_t h = 0; h < written.size(); ++h) {
        RaceRunnerRecord& r = written[h];
        r.setEntry(EF::RaceId, 0, "2024060105030801");
        r.setEntry(EF::HorseNumber, 0, h == 0 ? "01" : "02");
        r.setEntry(EF::RaceId, 1, "2024051905020611");
        r.set(RF::HorseName, sj("メジャーデビュー"));
        r.setSpeedResult(0, speed_item::kCompositeOverall, 58.125f + static_cast<float>(h));
        r.setPaceWeight(1, 23, -0.75f);
    }
    const fs::path file = dir / *name;
    ASSERT_TRUE(ensureFolder(file.parent_path()));
    RecordFileWriter w(file, RaceRunnerRecord::kLength);
    for (const auto& r : written) w.add(r.bytes());
    ASSERT_TRUE(w.commit());
    EXPECT_EQ(fs::file_size(file), 2 * RaceRunnerRecord::kLength);

    const RecordSet set = RecordSet::load(file, RaceRunnerRecord::kLength);
    // The set holds one record per horse number, read with 1-based record(h).
    ASSERT_EQ(set.count(), 2u);  // record count = highest horse number
    for (std::size_t h = 1; h <= 2; ++h) {
        const RaceRunnerRecord r(set.record(h));
        EXPECT_EQ(r.bytes(), written[h - 1].bytes());
        // Entry 0's id "2024060105030801" has "05" at bytes 8–9, and entry 1's id ends in "11".
        EXPECT_EQ(r.entry(EF::Course, 0), "05");
        EXPECT_EQ(r.entry(EF::RaceNumber, 1), "11");
        EXPECT_EQ(r.get(RF::HorseName).substr(0, 16), sj("メジャーデビュー"));
        EXPECT_EQ(r.speedResult(0, 6), 58.125f + static_cast<float>(h - 1));
        EXPECT_EQ(r.paceWeight(1, 23), -0.75f);
    }
}

} // namespace
} // namespace tq
