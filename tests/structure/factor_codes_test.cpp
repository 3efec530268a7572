/*
 * Tests the code each factor slot computes from a horse's expanded run records. TestMasters serves
 * master rows from a map keyed by master kind and key text, the rows built by masterRow as blank
 * fixed-width lines with zero-padded numbers at 1-based positions. checkSlot copies baseRun into
 * as many records as a case asks for, applies the case's edits, joins the bytes and runs
 * factorSlots()[slot - 1].compute on a FactorRun whose coded run is the last record. Each case
 * checks both the returned code and the FactorRun's badInput flag.
 */
#include "structure/factor_codes.h"

#include <gtest/gtest.h>

#include <map>

#include "structure/expanded_run_record.h"

namespace tq {
namespace {

// A master row: blanks with value fields set at their 1-based positions.
struct Value {
    // pos is the 1-based start column and width the number of digits written.
    std::size_t pos, width;
    long long value;
};
// The key goes at column 1, each value is zero-padded to its width, and the last two characters
// become CRLF, so length counts the line ending.
std::string masterRow(std::size_t length, std::string_view key, std::initializer_list<Value> values) {
    std::string row(length, ' ');
    row.replace(0, key.size(), key);
    for (const Value& v : values) {
        std::string digits = std::to_string(v.value);
        digits.insert(0, v.width - digits.size(), '0');
        row.replace(v.pos - 1, v.width, digits);
    }
    row.replace(length - 2, 2, "\r\n");
    return row;
}

// The map owns each row, so the views row returns stay valid while the TestMasters object lives.
class TestMasters : public FactorMasterRows {
public:
    TestMasters() {
        // Jockeys: turf, dirt and hurdle values at 30, 36, 42.
        add(FactorMasterKind::Jockey, masterRow(121, "01002", {{30, 6, 12000}, {36, 6, 20000}, {42, 6, 4000}}));
        add(FactorMasterKind::Jockey, masterRow(121, "01003", {{30, 6, 3999}}));
        add(FactorMasterKind::Jockey, masterRow(121, "01004", {{30, 6, 40000}}));
        std::string broken = masterRow(121, "01005", {});
        // Puts a non-number into jockey 01005's turf column at 30 to drive slot 7's bad-input
        // case.
        broken.replace(29, 6, "12a000");
        add(FactorMasterKind::Jockey, broken);
        // A row exists for key 00000, yet slot 7's zero-key case gets the default 11, showing that
        // key is never looked up.
        add(FactorMasterKind::Jockey, masterRow(121, "00000", {{30, 6, 12000}}));
        // Trainers.
        add(FactorMasterKind::Trainer, masterRow(121, "01001", {{30, 6, 12000}, {36, 6, 180000}, {42, 6, 40000}}));
        // Horses: flat value 11, flat count 23, hurdle count 29, flat amount 35, hurdle
        // amount 44, hurdle value 107.
        add(FactorMasterKind::HorseThisWeek, masterRow(228, "2020100001",
                                           {{11, 6, 20000}, {107, 6, 8000}, {23, 6, 10}, {35, 9, 100000},
                                            {29, 6, 0}, {44, 9, 0}}));
        add(FactorMasterKind::HorseThisWeek, masterRow(228, "2020100002", {{11, 6, 0}, {23, 6, 0}, {35, 9, 0}}));
        add(FactorMasterKind::HorseThisWeek, masterRow(228, "2020100003", {{23, 6, 1}, {35, 9, 999999999}}));
        // Sires: counts 35/41, amounts 47/56, total 65, hurdle 119, going columns from 125,
        // distance columns from 197.
        add(FactorMasterKind::Sire,
            masterRow(402, "1120000001",
                      {{65, 9, 1000}, {35, 6, 100}, {47, 9, 1000000}, {41, 6, 2}, {56, 9, 200}, {119, 6, 8000},
                       {125, 6, 0}, {131, 6, 4000}, {137, 6, 12000}, {143, 6, 16000}, {155, 6, 20000},
                       {191, 6, 8000}, {197, 6, 8000}, {203, 6, 0}, {209, 6, 40000}, {215, 6, 44000}}));
        add(FactorMasterKind::Sire, masterRow(402, "1120000002", {{65, 9, 999}, {35, 6, 1}, {47, 9, 100000}}));
        add(FactorMasterKind::Sire, masterRow(402, "1120000003", {{65, 9, 0}, {35, 6, 0}, {47, 9, 0}}));
        // Dams.
        add(FactorMasterKind::Dam, masterRow(402, "1220000002", {{137, 6, 12000}, {131, 6, 4000}}));
    }
    std::optional<std::string_view> row(FactorMasterKind master, std::string_view key) override {
        auto it = rows_.find({master, std::string(key)});
        if (it == rows_.end()) return std::nullopt;
        return std::string_view(it->second);
    }

private:
    void add(FactorMasterKind m, const std::string& row) {
        // Jockey and trainer rows are keyed by their first 5 characters, every other kind by the
        // first 10.
        const std::size_t keyWidth = (m == FactorMasterKind::Jockey || m == FactorMasterKind::Trainer) ? 5 : 10;
        rows_.emplace(std::make_pair(m, row.substr(0, keyWidth)), row);
    }
    std::map<std::pair<FactorMasterKind, std::string>, std::string> rows_;
};

// A run of a 2024 race on turf track 11, with keys that the test masters know.
ExpandedRunRecord baseRun() {
    ExpandedRunRecord r;
    const std::pair<const char*, const char*> fields[] = {
        {"record_kind", "SE"}, {"data_kind", "7"}, {"year", "2024"}, {"monthday", "0505"}, {"course", "05"},
        {"kai", "02"}, {"nichi", "04"}, {"race_number", "11"}, {"bracket", "7"}, {"horse_number", "13"},
        {"horse_id", "2020100001"}, {"birth_year", "2020"}, {"birth_month", "04"}, {"birth_day", "10"},
        {"pedigree[1].id", "1120000001"}, {"pedigree[2].id", "1220000002"}, {"horse_symbol", "00"}, {"sex", "1"},
        {"trainer_code", "01001"}, {"weight_carried", "570"}, {"jockey_code", "01002"},
        {"jockey_birth_year", "1990"}, {"jockey_birth_month", "06"}, {"jockey_birth_day", "01"},
        {"apprentice", "1"}, {"body_weight", "480"}, {"abnormality", "0"}, {"order", "01"}, {"time", "2245"},
        {"win_odds", "0035"}, {"prize", "00012000"}, {"last3f", "345"}, {"time_diff", "-003"}, {"grade", "A"},
        {"race_symbol", "A01"}, {"race_condition[4]", "999"}, {"distance", "2400"}, {"track", "11"},
        {"course_class", "A "}, {"registered", "18"}, {"weather", "1"}, {"turf_going", "1"}, {"dirt_going", "2"},
    };
    for (const auto& [name, value] : fields) r.set(name, value);
    return r;
}

// Record 0 stands for the last record, the run being coded, whatever the case's record count.
struct Edit {
    std::size_t record;  // 1-based; 0 is the run being coded
    const char* field;
    const char* value;
};

// A case with records n builds n copies of baseRun; bad says whether the slot must mark bad input.
struct Case {
    const char* what;
    std::vector<Edit> edits;
    std::string expected;
    std::size_t records = 1;  // the run is the last record
    bool bad = false;
};

// Codes slot `slot` for each case and checks the code and the bad-input mark.
void checkSlot(std::size_t slot, const std::vector<Case>& cases) {
    TestMasters masters;
    for (const Case& c : cases) {
        // Every earlier run starts as the same copy, so date, prize and odds repeat unless an edit
        // changes them.
        std::vector<ExpandedRunRecord> recs(c.records, baseRun());
        for (const Edit& e : c.edits) recs[(e.record == 0 ? c.records : e.record) - 1].set(e.field, e.value);
        std::string bytes;
        for (const ExpandedRunRecord& rec : recs) bytes += rec.bytes();
        FactorRun run{bytes, c.records, masters};
        // Slots are numbered from 1 in the tests but factorSlots is indexed from 0.
        const std::string code = factorSlots()[slot - 1].compute(run);
        EXPECT_EQ(code, c.expected) << "slot " << slot << ": " << c.what;
        EXPECT_EQ(run.badInput, c.bad) << "slot " << slot << ": " << c.what;
    }
}

TEST(FactorCodes, RaceConditionSlots) {
    checkSlot(1, {{"race year", {}, "2024"}});
    // Slot 2 worked codes: course 05 gives letter 5, so track 10 with horse number 13 gives
    // "51310"; course 10 gives A and course 30 gives B; tracks 21 and 22 are written as 17 and 18;
    // dirt keeps letter and bracket only.
    checkSlot(2, {
        {"track 10: letter, horse number, track", {{0, "track", "10"}}, "51310"},
        {"track 11 at racecourse 10", {{0, "course", "10"}}, "A711"},
        {"track 18 at a racecourse outside 01-10", {{0, "course", "30"}, {0, "track", "18"}}, "B718"},
        {"track 21", {{0, "track", "21"}}, "5717"},
        {"track 22", {{0, "track", "22"}}, "5718"},
        {"dirt", {{0, "track", "24"}}, "57"},
        {"track 13 keeps its code alone", {{0, "track", "13"}}, "13"},
        {"hurdle", {{0, "track", "53"}}, "53"},
        {"track code that is no number", {{0, "track", "1A"}}, "", 1, true},
    });
    // Slot 4 is the carried weight in whole kilograms, truncated: 570 gives 57, 545 gives 54,
    // while 550 is moved up to 56.
    checkSlot(4, {{"57.0 kg", {}, "57"}, {"55 joins 56", {{0, "weight_carried", "550"}}, "56"},
                  {"54.5 kg", {{0, "weight_carried", "545"}}, "54"}});
    // Slot 6 takes the race symbol's first two characters, turning N2 into N0 only on dirt tracks
    // 23 and 24.
    checkSlot(6, {{"first two characters", {}, "A0"},
                  {"N2 on dirt track 23", {{0, "race_symbol", "N21"}, {0, "track", "23"}}, "N0"},
                  {"N2 on dirt track 24", {{0, "race_symbol", "N21"}, {0, "track", "24"}}, "N0"},
                  {"N2 on turf stays", {{0, "race_symbol", "N21"}}, "N2"},
                  {"N2 on dirt track 25 stays", {{0, "race_symbol", "N21"}, {0, "track", "25"}}, "N2"}});
    // Slot 21 joins race number and grade up to track 24; from track 25 only the grade is written.
    checkSlot(21, {{"race number and grade", {}, "11A"},
                   {"track 24", {{0, "track", "24"}}, "11A"},
                   {"grade alone above 24", {{0, "track", "25"}}, "A"}});
    // Hurdle distances fall into 2800, 2900, 3500 and 4000: 2801 to 2999 give 2900 and 3000 to
    // 3500 give 3500; a blank hurdle distance gives an empty code and bad input.
    checkSlot(22, {{"distance and course division", {}, "2400A "},
                   {"hurdle up to 2800", {{0, "track", "53"}, {0, "distance", "2800"}}, "2800"},
                   {"hurdle 2801", {{0, "track", "53"}, {0, "distance", "2801"}}, "2900"},
                   {"hurdle 2999", {{0, "track", "53"}, {0, "distance", "2999"}}, "2900"},
                   {"hurdle 3000", {{0, "track", "53"}, {0, "distance", "3000"}}, "3500"},
                   {"hurdle 3500", {{0, "track", "53"}, {0, "distance", "3500"}}, "3500"},
                   {"hurdle 3501", {{0, "track", "53"}, {0, "distance", "3501"}}, "4000"},
                   {"hurdle, blank distance", {{0, "track", "53"}, {0, "distance", "    "}}, "", 1, true}});
    // Slot 24 appends "1" to the horse number on the flat; over hurdles the number alone is
    // written, above 14 lowered to 14.
    checkSlot(24, {{"horse number and 1", {}, "131"},
                   {"hurdle: 15 becomes 14", {{0, "track", "53"}, {0, "horse_number", "15"}}, "14"},
                   {"hurdle: 14 stays", {{0, "track", "53"}, {0, "horse_number", "14"}}, "14"},
                   {"hurdle: 09", {{0, "track", "53"}, {0, "horse_number", "09"}}, "09"}});
    // Slot 25 writes the birth month plus "1" when the horse symbol is 00, otherwise the symbol
    // itself.
    checkSlot(25, {{"birth month", {}, "041"}, {"horse mark", {{0, "horse_symbol", "21"}}, "21"}});
    // Slot 27 is meeting and day, with 0310 on hurdles and 0311 on dirt track 25 both becoming
    // 0101.
    checkSlot(27, {{"meeting and day", {}, "0204"},
                   {"0310 on hurdles", {{0, "track", "53"}, {0, "kai", "03"}, {0, "nichi", "10"}}, "0101"},
                   {"0311 on dirt 25", {{0, "track", "25"}, {0, "kai", "03"}, {0, "nichi", "11"}}, "0101"},
                   {"0310 on turf stays", {{0, "kai", "03"}, {0, "nichi", "10"}}, "0310"}});
    // Slot 28 is the number of runners, raised to 08 when smaller; over hurdles 16 is lowered to
    // 14.
    checkSlot(28, {{"18 runners", {}, "18"},
                   {"small field joins 08", {{0, "registered", "05"}}, "08"},
                   {"hurdle 12", {{0, "track", "53"}, {0, "registered", "12"}}, "12"},
                   {"hurdle 16 joins 14", {{0, "track", "53"}, {0, "registered", "16"}}, "14"},
                   {"hurdle 07", {{0, "track", "53"}, {0, "registered", "07"}}, "08"}});
    // Slot 29 is weather, going and "00": weather 0 and 5 become 4, dirt tracks 23 to 49 read the
    // dirt going, hurdles and turf read the turf going.
    checkSlot(29, {{"weather and turf going", {{0, "turf_going", "3"}}, "1300"},
                   {"weather 5 becomes 4", {{0, "weather", "5"}}, "4100"},
                   {"weather 0 becomes 4", {{0, "weather", "0"}}, "4100"},
                   {"dirt going on dirt", {{0, "track", "23"}}, "1200"},
                   {"dirt going up to 49", {{0, "track", "30"}}, "1200"},
                   {"turf going on hurdles", {{0, "track", "53"}}, "1100"}});
}

TEST(FactorCodes, HorseSlots) {
    // Slot 9 counts earlier runs as three digits, at least 1 and at most 50: five records give
    // 004, sixty give 050.
    checkSlot(9, {{"first run", {}, "001"},
                  {"second run", {}, "001", 2},
                  {"fifth run", {}, "004", 5},
                  {"at most 50", {}, "050", 60}});
    // Slot 10 is the carried weight as per mille of carried plus body weight, limited to 96..114;
    // a filly adds 200. A blank body weight gives 100 without bad input, a carried weight that is
    // no number gives 100 with it.
    checkSlot(10, {
        // 57 kg on 480 kg: 57000 / 537 = 106.1.
        {"colt", {}, "106"},
        {"gelding like a colt", {{0, "sex", "3"}}, "106"},
        // 50 kg on 450 kg: exactly 100 per mille; a filly's 300 becomes 100.
        {"filly at 100 per mille", {{0, "sex", "2"}, {0, "weight_carried", "500"}, {0, "body_weight", "450"}}, "100"},
        {"colt at 100 per mille", {{0, "weight_carried", "500"}, {0, "body_weight", "450"}}, "100"},
        // 55 kg on 440 kg: 111.1, made even.
        {"filly", {{0, "sex", "2"}, {0, "weight_carried", "550"}, {0, "body_weight", "440"}}, "310"},
        {"heavy ratio limited to 114", {{0, "weight_carried", "600"}, {0, "body_weight", "300"}}, "114"},
        {"light ratio limited to 96", {{0, "weight_carried", "480"}, {0, "body_weight", "600"}}, "096"},
        {"filly light ratio", {{0, "sex", "2"}, {0, "weight_carried", "480"}, {0, "body_weight", "600"}}, "296"},
        {"blank body weight", {{0, "sex", "2"}, {0, "body_weight", "   "}}, "100"},
        {"carried weight no number", {{0, "weight_carried", "5A0"}}, "100", 1, true},
    });
    // The cases fit a band of body weight divided by 8, truncated, kept within 52..70 with 51
    // lowered to 50: 480 / 8 = 60, 416 / 8 = 52, 415 / 8 = 51 becomes 50, 568 / 8 = 71 becomes 70;
    // blank, zero and non-numeric weights give 50.
    checkSlot(11, {{"480 kg", {}, "60"},
                   {"up to band 51 joins 50", {{0, "body_weight", "415"}}, "50"},
                   {"band 52", {{0, "body_weight", "416"}}, "52"},
                   {"band 70", {{0, "body_weight", "567"}}, "70"},
                   {"band 71 joins 70", {{0, "body_weight", "568"}}, "70"},
                   {"blank", {{0, "body_weight", "   "}}, "50"},
                   {"zero", {{0, "body_weight", "000"}}, "50"},
                   {"no number", {{0, "body_weight", "4X0"}}, "50", 1, true}});
    // The first digit follows the sex, 1 for colts, 2 for fillies and 3 for geldings; the rest
    // comes from the age in months as the case comments trace, and a blank or impossible birth
    // date gives an empty code with bad input.
    checkSlot(12, {
        // 2020-04-10 to 2024-05-05: 1486 days, 50 months, 16 + 29.
        {"colt of 50 months", {}, "145"},
        // 2021-05-01 to 2023-11-01: 914 days, 30 months.
        {"gelding of 30 months", {{0, "sex", "3"}, {0, "year", "2023"}, {0, "monthday", "1101"},
                                   {0, "birth_year", "2021"}, {0, "birth_month", "05"}, {0, "birth_day", "01"}}, "334"},
        {"colt of 30 months", {{0, "year", "2023"}, {0, "monthday", "1101"}, {0, "birth_year", "2021"},
                                {0, "birth_month", "05"}, {0, "birth_day", "01"}}, "130"},
        // 2021-05-01 to 2023-06-01: 761 days, 25 months, at least 27 on the flat.
        {"young colt", {{0, "year", "2023"}, {0, "monthday", "0601"}, {0, "birth_year", "2021"},
                         {0, "birth_month", "05"}, {0, "birth_day", "01"}}, "127"},
        {"young filly over hurdles", {{0, "sex", "2"}, {0, "track", "53"}, {0, "year", "2023"}, {0, "monthday", "0601"},
                                       {0, "birth_year", "2021"}, {0, "birth_month", "05"}, {0, "birth_day", "01"}},
         "241"},
        {"young gelding over hurdles", {{0, "sex", "3"}, {0, "track", "53"}, {0, "year", "2023"},
                                         {0, "monthday", "0601"}, {0, "birth_year", "2021"}, {0, "birth_month", "05"},
                                         {0, "birth_day", "01"}}, "341"},
        // 1296 days: 43.2 months.
        {"43 months", {{0, "year", "2023"}, {0, "monthday", "1027"}, {0, "birth_year", "2020"}}, "143"},
        {"old horse limited to 90 months", {{0, "birth_year", "2012"}}, "159"},
        {"blank birth date", {{0, "birth_year", "    "}, {0, "birth_month", "  "}, {0, "birth_day", "  "}}, "", 1, true},
        {"no calendar date", {{0, "birth_month", "02"}, {0, "birth_day", "30"}}, "", 1, true},
    });
    // Slot 5 is ten times log10 of the earlier runs' prize sum, truncated and at most 66: sums of
    // 0 and 1 give 00, 10 gives 10, and the run's own prize is left out.
    checkSlot(5, {{"first run", {}, "00"},
                  {"no prize", {{1, "prize", "00000000"}}, "00", 2},
                  {"sum of 1", {{1, "prize", "00000001"}}, "00", 2},
                  {"sum of 10", {{1, "prize", "00000010"}}, "10", 2},
                  // 3 earlier runs of 12000: 36000, 10 log10 = 45.6.
                  {"sum of earlier runs only", {{0, "prize", "99999999"}}, "45", 4},
                  {"at most 66", {{1, "prize", "10000000"}}, "66", 2},
                  {"no number", {{1, "prize", "0001200A"}}, "00", 2, true}});
}

TEST(FactorCodes, PreviousRunSlots) {
    // Slot 3 joins the previous run's grade, a surface digit and D for the same distance, 2 when
    // the previous was shorter, 1 when longer; a first run gives 99901, or 99902 over 5000 m, and
    // a scratched previous run is passed over.
    checkSlot(3, {
        {"first run", {}, "99901"},
        {"first run over 5000 m", {{0, "distance", "5200"}}, "99902"},
        {"same distance", {{1, "grade", "C"}}, "C1D", 2},
        {"longer", {{1, "grade", "C"}, {1, "distance", "1800"}}, "C12", 2},
        {"shorter", {{1, "grade", "C"}, {1, "distance", "3000"}}, "C11", 2},
        {"previous on dirt 23", {{1, "track", "23"}}, "A2D", 2},
        {"previous on dirt 25", {{1, "track", "25"}}, "A3D", 2},
        {"previous of data kind A", {{1, "data_kind", "A"}}, "AAD", 2},
        {"previous of data kind B", {{1, "data_kind", "B"}, {1, "track", "53"}}, "ABD", 2},
        {"scratched previous run: the run before it",
         {{2, "abnormality", "1"}, {2, "grade", "E"}, {1, "grade", "C"}}, "C1D", 3},
        {"previous without a distance", {{1, "distance", "    "}}, "99901", 2, true},
    });
    // Slot 15 is ten times log10 of the previous win-odds field: 0035 gives 15.4, written 15, and
    // 1000 gives 30; zero, blank and dashed odds give 10.
    checkSlot(15, {{"first run", {}, "10"},
                   {"odds 3.5", {}, "15", 2},
                   {"odds 100.0: exactly 30", {{1, "win_odds", "1000"}}, "30", 2},
                   {"odds 99.9", {{1, "win_odds", "0999"}}, "29", 2},
                   {"no odds", {{1, "win_odds", "0000"}}, "10", 2},
                   {"blank odds", {{1, "win_odds", "    "}}, "10", 2},
                   {"scratched twice", {{1, "win_odds", "----"}}, "10", 2},
                   {"scratched previous run: the run before it",
                    {{2, "abnormality", "1"}, {2, "win_odds", "0000"}, {1, "win_odds", "1000"}}, "30", 3},
                   {"no number", {{1, "win_odds", "0X10"}}, "10", 2, true}});
    // Slot 26 maps the previous time difference: the sentinels 0000, blank, +999, -999 and 9999
    // give 0099; negative values fall into 0001 to 0006; +d gives d + 7 up to +050; and +000 for a
    // second place writes "+" and the margin.
    checkSlot(26, {
        {"first run", {}, "0099"},
        {"0000", {{1, "time_diff", "0000"}}, "0099", 2},
        {"blank", {{1, "time_diff", "    "}}, "0099", 2},
        {"+999", {{1, "time_diff", "+999"}}, "0099", 2},
        {"-999", {{1, "time_diff", "-999"}}, "0099", 2},
        {"9999", {{1, "time_diff", "9999"}}, "0099", 2},
        {"-000", {{1, "time_diff", "-000"}}, "0001", 2},
        {"-001", {{1, "time_diff", "-001"}}, "0002", 2},
        {"-002", {{1, "time_diff", "-002"}}, "0003", 2},
        {"-003", {{1, "time_diff", "-003"}}, "0004", 2},
        {"-004", {{1, "time_diff", "-004"}}, "0004", 2},
        {"-005", {{1, "time_diff", "-005"}}, "0005", 2},
        {"-009", {{1, "time_diff", "-009"}}, "0005", 2},
        {"-010", {{1, "time_diff", "-010"}}, "0006", 2},
        {"-998", {{1, "time_diff", "-998"}}, "0006", 2},
        {"+000", {{1, "time_diff", "+000"}}, "0007", 2},
        {"+000 second past the post", {{1, "time_diff", "+000"}, {1, "order", "02"}, {1, "margin", "A  "}}, "+A  ", 2},
        {"+001", {{1, "time_diff", "+001"}}, "0008", 2},
        {"+029", {{1, "time_diff", "+029"}}, "0036", 2},
        {"+050", {{1, "time_diff", "+050"}}, "0057", 2},
        {"+051", {{1, "time_diff", "+051"}}, "0099", 2},
        {"scratched previous run: the run before it",
         {{2, "abnormality", "4"}, {2, "time_diff", "0000"}, {1, "time_diff", "+001"}}, "0008", 3},
    });
}

// Slot 14's weeks fit days plus 3, divided by 7: 7 and 10 days give 01, 11 days 02; intervals past
// 26 weeks are grouped as 27, 52 or 78, and an impossible date gives the first-run code with bad
// input.
TEST(FactorCodes, RaceIntervalSlot) {
    // Dates of the records for the interval cases.
    checkSlot(14, {
        {"first run", {}, "21020"},
        {"7 days", {{1, "monthday", "0428"}}, "21010", 2},
        {"10 days is 1 week", {{1, "monthday", "0425"}}, "21010", 2},
        {"11 days is 2 weeks", {{1, "monthday", "0424"}}, "21020", 2},
        {"4 weeks", {{1, "monthday", "0407"}}, "21040", 2},
        {"26 weeks", {{1, "year", "2023"}, {1, "monthday", "1103"}}, "21260", 2},
        {"30 weeks join 27", {{1, "year", "2023"}, {1, "monthday", "1006"}}, "21270", 2},
        {"60 weeks join 52", {{1, "year", "2023"}, {1, "monthday", "0310"}}, "21520", 2},
        {"100 weeks join 78", {{1, "year", "2022"}, {1, "monthday", "0605"}}, "21780", 2},
        // Third run: 2 weeks after a 30-week break.
        {"short interval after a long one", {{2, "monthday", "0421"}, {1, "year", "2023"}, {1, "monthday", "0916"}},
         "21300", 3},
        {"short interval after a year", {{2, "monthday", "0421"}, {1, "year", "2023"}, {1, "monthday", "0320"}},
         "21310", 3},
        // Fourth run at the racecourse of the previous one.
        {"same racecourse", {{3, "monthday", "0428"}, {2, "monthday", "0331"}, {1, "monthday", "0303"}}, "11010", 4},
        {"other racecourse", {{3, "monthday", "0428"}, {3, "course", "06"}, {2, "monthday", "0331"},
                              {1, "monthday", "0303"}}, "21010", 4},
        // One week after a run that came 60 weeks after the one before.
        {"break two runs back", {{3, "monthday", "0428"}, {3, "course", "06"}, {2, "monthday", "0421"},
                                 {1, "year", "2023"}, {1, "monthday", "0213"}}, "21350", 4},
        // 21340 joins 21040: one week after a run 30 weeks after the one before.
        {"21340 joins 21040", {{3, "monthday", "0428"}, {3, "course", "06"}, {2, "monthday", "0421"},
                               {1, "year", "2023"}, {1, "monthday", "0916"}}, "21040", 4},
        {"11340 stays", {{3, "monthday", "0428"}, {2, "monthday", "0421"}, {1, "year", "2023"},
                         {1, "monthday", "0916"}}, "11340", 4},
        // Record 3 scratched: the interval is from record 2, d is 0 and c from 1 to 2.
        {"scratched previous run", {{3, "abnormality", "1"}, {3, "monthday", "0428"}, {2, "monthday", "0428"},
                                    {2, "course", "06"}, {1, "monthday", "0331"}}, "21010", 4},
        {"no calendar date", {{1, "monthday", "0230"}}, "21020", 2, true},
    });
}

TEST(FactorCodes, MasterSlots) {
    // Slot 7 reads the jockey's turf, dirt (tracks 23 to 29) or hurdle (from 30) column: 10 plus
    // the value over 4000, with 10 raised to 11 and at most 19; 12000 gives 13, 20000 gives 15,
    // 3999 gives 11.
    checkSlot(7, {{"turf", {}, "13"},
                  {"dirt", {{0, "track", "23"}}, "15"},
                  {"dirt up to 29", {{0, "track", "29"}}, "15"},
                  {"hurdle value from 30", {{0, "track", "30"}}, "11"},
                  {"band 0: 10 becomes 11", {{0, "jockey_code", "01003"}}, "11"},
                  {"band 10: above 19", {{0, "jockey_code", "01004"}}, "19"},
                  {"no row", {{0, "jockey_code", "09999"}}, "11"},
                  {"blank key", {{0, "jockey_code", "     "}}, "11"},
                  {"zero key is not looked up", {{0, "jockey_code", "00000"}}, "11"},
                  {"value no number", {{0, "jockey_code", "01005"}}, "11", 1, true}});
    // Slot 8 is the horse's flat or hurdle value over 4000: 20000 gives 5, 8000 gives 2; no row
    // and a zero key give 10.
    checkSlot(8, {{"flat", {}, "5"},
                  {"flat up to 49", {{0, "track", "49"}}, "5"},
                  {"hurdle", {{0, "track", "53"}}, "2"},
                  {"band 0", {{0, "horse_id", "2020100002"}}, "0"},
                  {"no row", {{0, "horse_id", "2020109999"}}, "10"},
                  {"zero key", {{0, "horse_id", "0000000000"}}, "10"}});
    // Slot 13 is ten times log10 of the sire's total: 1000 gives 30, 999 gives 29, 0 gives 00.
    checkSlot(13, {{"1000: exactly 30", {}, "30"},
                   {"999", {{0, "pedigree[1].id", "1120000002"}}, "29"},
                   {"0", {{0, "pedigree[1].id", "1120000003"}}, "00"},
                   {"no row", {{0, "pedigree[1].id", "1120009999"}}, "00"}});
    // Slot 16 is 10 plus the sire's going column over 4000: turf going 3 reads 12000 and gives 13,
    // dirt going 2 reads 20000 and gives 15; going 0 reads the going-1 column.
    checkSlot(16, {{"turf going 1", {}, "10"},
                   {"turf going 0 reads going 1", {{0, "turf_going", "0"}}, "10"},
                   {"turf going 2", {{0, "turf_going", "2"}}, "11"},
                   {"turf going 3 reads the going-3 column", {{0, "turf_going", "3"}}, "13"},
                   {"turf going 4", {{0, "turf_going", "4"}}, "14"},
                   {"dirt going 2 on dirt", {{0, "track", "23"}}, "15"},
                   {"hurdle going by the turf going", {{0, "track", "53"}, {0, "turf_going", "4"}}, "12"},
                   {"unknown going", {{0, "turf_going", " "}}, "10"},
                   {"no row", {{0, "pedigree[1].id", "1120009999"}, {0, "turf_going", "3"}}, "10"}});
    // The dam rows use the same going columns: going 3 reads 12000 and gives 13.
    checkSlot(17, {{"dam, going 3", {{0, "turf_going", "3"}}, "13"},
                   {"dam, going 2", {{0, "turf_going", "2"}}, "11"},
                   {"blank dam", {{0, "pedigree[2].id", "          "}, {0, "turf_going", "3"}}, "10"}});
    // Turf 12000 over 4000 gives 13, while dirt 180000 (band 45) and hurdle 40000 (band 10) both
    // give 110.
    checkSlot(19, {{"turf", {}, "13"},
                   {"dirt band 45 above 110", {{0, "track", "24"}}, "110"},
                   {"dirt up to 49", {{0, "track", "49"}}, "110"},
                   {"hurdle band 10", {{0, "track", "53"}}, "110"},
                   {"no row", {{0, "trainer_code", "09999"}}, "10"}});
    // Slot 20 is ten times log10 of the sire's amount per run: 1000000 over 100 runs is 10000 and
    // gives 40; the hurdle 200 over 2 is 100, 20 raised to 25; 100000 over 1 gives 50, limited to
    // 46.
    checkSlot(20, {{"flat: 10000 a run", {}, "40"},
                   {"flat up to 29", {{0, "track", "29"}}, "40"},
                   {"hurdle: 100 a run, 20 joins 25", {{0, "track", "30"}}, "25"},
                   {"above 46", {{0, "pedigree[1].id", "1120000002"}}, "46"},
                   {"no runs", {{0, "pedigree[1].id", "1120000003"}}, "0"},
                   {"no row", {{0, "pedigree[1].id", "1120009999"}}, "0"}});
    // Distances up to 1600 read the column at 197, where 8000 gives 12; at 1601 the column at 203
    // holds 0 and the code is 10.
    checkSlot(23, {{"turf up to 1600", {{0, "distance", "1600"}}, "12"},
                   {"turf 1601: 20 joins 10", {{0, "distance", "1601"}}, "10"},
                   {"turf over 2200: 310 joins 39", {{0, "distance", "2201"}}, "39"},
                   {"dirt: 111 joins 19", {{0, "track", "23"}, {0, "distance", "1400"}}, "19"},
                   {"hurdle any distance", {{0, "track", "53"}}, "12"},
                   {"no row", {{0, "pedigree[1].id", "1120009999"}}, "10"}});
    // The last digit is the apprentice flag on the flat and 0 from track 30; a blank or
    // non-numeric birth year gives 0231, the latter also marking bad input.
    checkSlot(18, {{"34 years, apprentice code", {}, "0331"},
                   {"blank birth year", {{0, "jockey_birth_year", "    "}}, "0231"},
                   {"hurdle: no apprentice code", {{0, "track", "30"}}, "0330"},
                   {"20 years", {{0, "jockey_birth_year", "2004"}}, "0201"},
                   {"21 years", {{0, "jockey_birth_year", "2003"}}, "0231"},
                   {"40 years", {{0, "jockey_birth_year", "1984"}}, "0381"},
                   {"41 years", {{0, "jockey_birth_year", "1983"}}, "0431"},
                   {"birth year no number", {{0, "jockey_birth_year", "19X0"}}, "0231", 1, true}});
    // Slot 30 is ten times log10 of the horse's flat amount per run: 100000 over 10 runs is 10000
    // and gives 40; without earnings the code comes from the run count.
    checkSlot(30, {{"10000 a run", {}, "40"},
                   {"hurdle without earnings, ninth run", {{0, "track", "53"}}, "9", 9},
                   {"no earnings, third run: 3 then 5", {{0, "horse_id", "2020100002"}}, "5", 3},
                   {"no earnings, twentieth run", {{0, "horse_id", "2020100002"}}, "19", 20},
                   {"above 53", {{0, "horse_id", "2020100003"}}, "53"},
                   {"no row", {{0, "horse_id", "2020109999"}}, "10"}});
}

} // namespace
} // namespace tq
