/*
 * Tests the factor calculation over horses' expanded run files: category lookup, the scores of one
 * record, and whole runs of CalculateExpandedFactors and FactorCalculationRun against table files
 * written into a temporary package folder. Tables come either in memory through tablesOf or as
 * files through writeTables, both from the same Items map, so one description of categories drives
 * both paths. The Calculation fixture writes turf tables and empty master files before each test;
 * horses are written with writeHorse and read back record by record with readHorse. One test runs
 * the once-per-run and the every-record table readings over the same input and expects
 * byte-identical files.
 */
#include "structure/factor_calculation.h"

#include <gtest/gtest.h>

#include <map>

#include "common/cp932.h"
#include "common/text_files.h"
#include "support/test_support.h"

namespace tq {
namespace {

using R = ExpandedRunRecord;
using test::TempDir;

// One category of an item: its code, its sample count and its closing, pace and overall weights,
// in the order tablesOf and writeTables consume them.
struct Cat {
    std::string code;  // padded to the item's width when written
    std::int32_t count;
    float closing, pace, overall;
};
using Items = std::map<int, std::vector<Cat>>;

// Categories are added in map order of item, then in listed order, each code fitted to its item's
// width by factorCodeWidth, so lookups see the padded text the table files would hold. The tests
// read the resulting positions as 1-based indices, with 0 meaning no match.
FactorWeightTables tablesOf(const Items& items) {
    FactorWeightTables t;
    t.hasWeights = true;
    t.clear();
    for (const auto& [k, cats] : items)
        for (const Cat& c : cats)
            t.addCategory(k, FactorCategory{cp932::fitField(c.code, factorCodeWidth(k)), c.count, c.closing, c.pace,
                                            c.overall});
    return t;
}

// Writes one surface's table files into the package folder.
void writeTables(const fs::path& app, Surface s, const Items& items) {
    // One string per table file: the totals get one line per item for every item from 1 to
    // kFactorItems, the other files one line per category, items in ascending order.
    std::string total, codes, counts, closing, pace, overall;
    for (int k = 1; k <= kFactorItems; ++k) {
        auto it = items.find(k);
        // An item absent from the map still gets a total line of 0, so the total file always has
        // kFactorItems lines and the per-category files stay aligned with it.
        const std::vector<Cat> none;
        const std::vector<Cat>& cats = it == items.end() ? none : it->second;
        total += ItemLine().integer(static_cast<std::int64_t>(cats.size())).str();
        for (const Cat& c : cats) {
            codes += ItemLine().text(cp932::fitField(c.code, factorCodeWidth(k))).str();
            counts += ItemLine().integer(c.count).str();
            closing += ItemLine().single(c.closing).str();
            pace += ItemLine().single(c.pace).str();
            overall += ItemLine().single(c.overall).str();
        }
    }
    // Each file goes to the name factorTableFileName gives for this surface and file kind.
    auto put = [&](FactorTableFile f, const std::string& bytes) {
        test::writeBytes(appFile(app, factorTableFileName(s, f)), bytes);
    };
    put(FactorTableFile::TotalData, total);
    put(FactorTableFile::ItemCategory, codes);
    put(FactorTableFile::ItemCategoryCount, counts);
    // The hurdle surface gets only overall weights; its closing and pace weight files are not
    // written.
    if (s == Surface::Hurdle) {
        put(FactorTableFile::OverallWeights, overall);
    } else {
        put(FactorTableFile::ClosingWeights, closing);
        put(FactorTableFile::PaceWeights, pace);
        put(FactorTableFile::OverallWeights, overall);
    }
}

// ---------------------------------------------------------------------------
// Category lookup.

TEST(FindFactorCategory, ExactTextThenSlotTwoFallback) {
    // Item 1 holds a duplicated "2024", item 2 holds both exact codes and the "6"-prefixed codes
    // the slot-2 fallback reaches, and item 6 holds a blank category.
    const FactorWeightTables t = tablesOf({
        {1, {{"2019", 1, 0, 0, 0}, {"2024", 1, 0, 0, 0}, {"2024", 1, 0, 0, 0}}},
        {2, {{"6711", 1, 0, 0, 0}, {"67", 1, 0, 0, 0}, {"57", 1, 0, 0, 0}, {"A711", 1, 0, 0, 0}, {"6", 1, 0, 0, 0}}},
        {6, {{"67", 1, 0, 0, 0}, {"", 1, 0, 0, 0}}},
    });
    struct Case {
        const char* what;
        int k;
        std::string code;
        std::size_t expected;
    };
    // Expected values are 1-based category indices, 0 for no match. Worked fallback: slot-2 code
    // "37" is not present, so "6" followed by characters 2 to 5 gives "67", found at index 2; a
    // blank 11-character code becomes "6" plus blanks, found as the "6" category at index 5.
    const Case cases[] = {
        {"padded code", 1, "2024     ", 2},
        {"code without its trailing blanks matches nothing", 1, "2019", 0},
        {"first of two equal categories", 1, "2024     ", 2},
        {"unknown code", 1, "2030     ", 0},
        {"blank code", 1, std::string(9, ' '), 0},
        {"exact slot 2 code before the fallback", 2, cp932::fitField("57", 11), 3},
        // Course letter 3 with bracket 7 on dirt: "37" is not there, "67" is.
        {"slot 2 fallback: 6 and characters 2 to 5", 2, cp932::fitField("37", 11), 2},
        {"slot 2 fallback compares 5 characters", 2, cp932::fitField("B711", 11), 1},
        {"slot 2 without any match", 2, cp932::fitField("38", 11), 0},
        {"no fallback for other slots", 6, cp932::fitField("37", 6), 0},
        // The code of every run that is not coded: blank at the slot's width.
        {"blank code of a slot with a blank category", 6, std::string(6, ' '), 2},
        {"blank code narrower than its slot", 6, std::string(2, ' '), 0},
        {"blank slot 2 code through the fallback", 2, std::string(11, ' '), 5},
    };
    // Every case is checked both through FindFactorCategory and through a FactorCategoryIndex
    // built from the same tables, which must return the same index.
    const FactorCategoryIndex index(t);
    for (const Case& c : cases) {
        EXPECT_EQ(FindFactorCategory(t, c.k, c.code), c.expected) << c.what;
        EXPECT_EQ(index.find(c.k, c.code), c.expected) << c.what << " (index)";
    }
}

// ---------------------------------------------------------------------------
// Scores of one record.

// A turf record at 2000 m with measured speed texts and the given category indices.
R scoredRecord(const std::map<std::size_t, std::size_t>& indices) {
    // Speed texts 1 and 3 are set and speed text 2 is left as built; every factor slot gets a
    // category index, 0 where the map has none, written as decimal text.
    R rec;
    rec.set("distance", "2000");
    rec.set("track", "11");
    rec.setSpeedText(1, "6260869");
    rec.setSpeedText(3, "6095238");
    for (std::size_t k = 1; k <= R::kFactorSlots; ++k) {
        auto it = indices.find(k);
        rec.setCategoryIndex(k, std::to_string(it == indices.end() ? 0 : it->second));
    }
    return rec;
}

// Worked numbers: item 1 gives 57.25, 55.5 and 56.75; item 5 gives 25.0, 0.5 and -20.0. The
// closing sum stays 57.25, the pace is 55.5 + 0.5 = 56.0 and the overall is 56.75 - 20.0 = 36.75.
TEST(ComputeFactorScores, SumsBaseAndSmallCorrectionsAndKeepsEveryWeight) {
    FactorWeightTables t = tablesOf({
        {1, {{"2024", 10, 57.25f, 55.5f, 56.75f}}},
        {5, {{"45", 3, 25.0f, 0.5f, -20.0f}}},
        {6, {{"A0", 1234, 0, 0, 0}}},
        {19, {{"13", 7, 0, 0, 0}}},
    });
    FillBaseCategories(t);
    R rec = scoredRecord({{1, 1}, {5, 1}, {6, 1}, {19, 1}});
    ComputeFactorScores(rec, t);

    // 25.0 is stored but not added; -20.0 is added; the base is always added.
    EXPECT_EQ(rec.value(5), 25.0f);
    // The closing weight of slot 5 sits at value 5, its pace weight 31 places later and its
    // overall weight 62 places later.
    EXPECT_EQ(rec.value(31 + 5), 0.5f);
    EXPECT_EQ(rec.value(62 + 5), -20.0f);
    EXPECT_EQ(rec.value(1), 57.25f);
    EXPECT_EQ(rec.value(2), 0.0f);
    EXPECT_EQ(rec.value(R::kPredictedClosing), 57.25f);
    EXPECT_EQ(rec.value(R::kPredictedPace), 56.0f);
    EXPECT_EQ(rec.value(R::kPredictedOverall), 36.75f);
    // Speed texts 4 to 6 hold the predictions times 100000 as seven digits: 57.25 becomes
    // "5725000".
    EXPECT_EQ(rec.speedText(4), "5725000");
    EXPECT_EQ(rec.speedText(5), "5600000");
    EXPECT_EQ(rec.speedText(6), "3675000");
    // Sample counts of slots 6, 18, 19, 20 and 21.
    EXPECT_EQ(rec.speedText(7), "0001234");
    EXPECT_EQ(rec.speedText(8), "0000000");
    EXPECT_EQ(rec.speedText(9), "0000007");
    EXPECT_EQ(rec.speedText(11), "0000000");
    // 2000 / (1400 / 56 + 600 / 57.25) with each step in single precision.
    EXPECT_EQ(rec.value(R::kCompositeOverall), 56.36922836303711f);
    EXPECT_EQ(rec.value(R::kMeasuredClosing), 62.60868835449219f);
    EXPECT_EQ(rec.value(R::kMeasuredPace), 0.0f);
    EXPECT_EQ(rec.value(R::kMeasuredOverall), 60.9523811340332f);
    // Values 100 to 104 match differences of the values above: 60.952 - 56.369 = 4.583, 36.75 -
    // 56.369 = -19.619, 62.609 - 57.25 = 5.359, 0 - 56 = -56 and 60.952 - 36.75 = 24.202.
    EXPECT_EQ(rec.value(100), 4.583152770996094f);
    EXPECT_EQ(rec.value(101), -19.61922836303711f);
    EXPECT_EQ(rec.value(102), 5.3586883544921875f);
    EXPECT_EQ(rec.value(103), -56.0f);
    EXPECT_EQ(rec.value(104), 24.202381134033203f);
    EXPECT_EQ(rec.value(105), -296.19049072265625f);
    for (std::size_t i = 106; i < R::kValueCount; ++i) EXPECT_EQ(rec.value(i), 0.0f) << i;
    // Speed text 12 is left blank by the scoring.
    EXPECT_EQ(rec.speedText(12), std::string(7, ' '));
}

TEST(ComputeFactorScores, ItemOneBaseForUnknownAndEmptyCategories) {
    FactorWeightTables t = tablesOf({
        {1, {{"2024", 10, 57.25f, 55.5f, 56.75f}, {"2023", 0, 1.0f, 2.0f, 3.0f}, {"2022", 5, 50.0f, 50.0f, 50.0f}}},
        {2, {{"5711", 10, 1.5f, 1.5f, 1.5f}}},
    });
    FillBaseCategories(t);
    // Each case sets item 1's index to 0 (unknown), 2 (the "2023" category with count 0) or 3
    // (counted "2022"), and item 2's to 0 or 1.
    FillBaseCategories(t);  // a second time changes nothing
    struct Case {
        const char* what;
        std::size_t item1, item2;
        float closing;
    };
    const Case cases[] = {
        {"unknown year: category 0 takes category 1", 0, 0, 57.25f},
        {"empty category takes category 1", 2, 0, 57.25f},
        {"counted category keeps its weights", 3, 0, 50.0f},
        {"unknown code of another item adds 0", 1, 0, 57.25f},
        {"known code of another item", 1, 1, 58.75f},
    };
    // A fresh record per case keeps one case's scores from leaking into the next.
    for (const Case& c : cases) {
        R rec = scoredRecord({{1, c.item1}, {2, c.item2}});
        ComputeFactorScores(rec, t);
        EXPECT_EQ(rec.value(R::kPredictedClosing), c.closing) << c.what;
        // Value 1 holds item 1's closing weight alone, so it is the total minus item 2's 1.5
        // whenever item 2 is found: 58.75 - 1.5 = 57.25.
        EXPECT_EQ(rec.value(1), c.closing - (c.item2 ? 1.5f : 0.0f)) << c.what;
        EXPECT_EQ(rec.value(2), c.item2 ? 1.5f : 0.0f) << c.what;
    }
}

// The composite's single-precision formula has the predicted closing speed in a denominator; with
// that speed 0 the composite is 0, so predicted minus composite equals the predicted overall 56
// and speed text 4 reads all zeros.
TEST(ComputeFactorScores, ZeroPredictedSpeedGivesNoComposite) {
    FactorWeightTables t = tablesOf({{1, {{"2024", 10, 0.0f, 55.0f, 56.0f}}}});
    FillBaseCategories(t);
    R rec = scoredRecord({{1, 1}});
    ComputeFactorScores(rec, t);
    EXPECT_EQ(rec.value(R::kCompositeOverall), 0.0f);
    EXPECT_EQ(rec.value(R::kPredictedOverall), 56.0f);
    EXPECT_EQ(rec.value(R::kPredictedMinusComposite), 56.0f);
    EXPECT_EQ(rec.speedText(4), "0000000");
}

// On hurdle track 53 at 3000 m each prediction is 60 + 0.5 = 60.5; the composite goes through
// divisions, so it is compared only within float tolerance, and the closing/pace ratio stays 0.
TEST(ComputeFactorScores, HurdleWeightsGiveEqualSums) {
    FactorWeightTables t = tablesOf({{1, {{"2024", 10, 60.0f, 60.0f, 60.0f}}}, {3, {{"x", 1, 0.5f, 0.5f, 0.5f}}}});
    FillBaseCategories(t);
    R rec = scoredRecord({{1, 1}, {3, 1}});
    rec.set("track", "53");
    rec.set("distance", "3000");
    ComputeFactorScores(rec, t);
    EXPECT_EQ(rec.value(R::kPredictedClosing), 60.5f);
    EXPECT_EQ(rec.value(R::kPredictedPace), 60.5f);
    EXPECT_EQ(rec.value(R::kPredictedOverall), 60.5f);
    EXPECT_FLOAT_EQ(rec.value(R::kCompositeOverall), 60.5f);
    EXPECT_EQ(rec.value(R::kClosingPaceRatio), 0.0f);
}

// ---------------------------------------------------------------------------
// The calculation over the horses' files.

// A run of `date` ("yyyymmdd") on turf track 11 at racecourse 05, 2000 m.
R run(const std::string& date, const char* track = "11") {
    // Every run has horse 2020100001, trainer 01001, jockey 01002, sire 1120000001, prize 12000,
    // win odds 0035, time 2010 and last3f 345; only date and track vary.
    R r;
    const std::pair<const char*, std::string> fields[] = {
        {"record_kind", "SE"}, {"data_kind", "7"}, {"year", date.substr(0, 4)}, {"monthday", date.substr(4, 4)},
        {"course", "05"}, {"kai", "02"}, {"nichi", "04"}, {"race_number", "11"}, {"bracket", "7"},
        {"horse_number", "13"}, {"horse_id", "2020100001"}, {"birth_year", "2014"}, {"birth_month", "04"},
        {"birth_day", "10"}, {"pedigree[1].id", "1120000001"}, {"horse_symbol", "00"}, {"sex", "1"},
        {"trainer_code", "01001"}, {"weight_carried", "570"}, {"jockey_code", "01002"}, {"jockey_birth_year", "1990"},
        {"apprentice", "0"}, {"body_weight", "480"}, {"abnormality", "0"}, {"order", "01"}, {"time", "2010"},
        {"win_odds", "0035"}, {"prize", "00012000"}, {"last3f", "345"}, {"time_diff", "-003"}, {"grade", "A"},
        {"race_symbol", "A01"}, {"race_condition[4]", "999"}, {"distance", "2000"}, {"track", track},
        {"course_class", "  "}, {"registered", "18"}, {"weather", "1"}, {"turf_going", "1"}, {"dirt_going", "1"},
    };
    for (const auto& [name, value] : fields) r.set(name, value);
    return r;
}

// Records are joined with no separator, so an empty list writes an empty file.
void writeHorse(const fs::path& app, const std::string& id, const std::vector<R>& recs) {
    std::string bytes;
    for (const R& r : recs) bytes += r.bytes();
    test::writeBytes(appFile(app, "UMAGOTOEXTHISWEEKN\\" + id + "EX.dat"), bytes);
}

// Splits the file into whole kLength records; a trailing partial record is dropped.
std::vector<R> readHorse(const fs::path& app, const std::string& id) {
    const std::string bytes = test::readBytes(appFile(app, "UMAGOTOEXTHISWEEKN\\" + id + "EX.dat"));
    std::vector<R> out;
    for (std::size_t at = 0; at + R::kLength <= bytes.size(); at += R::kLength)
        out.emplace_back(std::string_view(bytes).substr(at, R::kLength));
    return out;
}

// Item 2's "5711" is course letter 5, bracket 7 and track 11, the code run() produces on turf;
// item 1 covers the 2024 and 2016 race years.
const Items& turfItems() {
    static const Items items = {
        {1, {{"2024", 100, 57.25f, 55.5f, 56.75f}, {"2016", 100, 50.0f, 49.0f, 48.0f}}},
        {2, {{"5711", 10, 0.5f, 0.25f, 0.75f}}},
        {5, {{"45", 10, 25.0f, 0.5f, -1.0f}}},
    };
    return items;
}

class Calculation : public ::testing::Test {
protected:
    // Only turf tables are written, so any dirt or hurdle run reaches a missing table unless a
    // test writes those surfaces; every master kind gets an empty file.
    void SetUp() override {
        writeTables(app.path(), Surface::Turf, turfItems());
        for (auto kind : {FactorMasterKind::Jockey, FactorMasterKind::HorseThisWeek, FactorMasterKind::Sire,
                          FactorMasterKind::Dam, FactorMasterKind::Trainer})
            test::writeBytes(appFile(app.path(), factorMasterFile(kind)), "");
    }
    // OncePerRun is the default reading; tests pass EveryRecord to compare the two.
    FactorCalculationResult calculate(const std::vector<std::string>& ids,
                                      FactorTableReading reading = FactorTableReading::OncePerRun) {
        return CalculateExpandedFactors(app.path(), ids, host, reading);
    }
    TempDir app;
    RecordingStageHost host;
};

// Ten runs from 2016 to 2024; only the last four are coded, and records 1 to 6 are still scored
// through category 0.
TEST_F(Calculation, TenRecordHorseCodesItsLastFourRuns) {
    std::vector<R> recs;
    for (int year = 2016; year <= 2024; ++year) recs.push_back(run(std::to_string(year) + "0505"));
    recs.push_back(run("20240601"));
    writeHorse(app.path(), "2020100001", recs);

    const FactorCalculationResult result = calculate({"2020100001"});
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.horses, 1u);
    EXPECT_EQ(factorCalculationNotes(result), "");

    const std::vector<R> out = readHorse(app.path(), "2020100001");
    ASSERT_EQ(out.size(), 10u);
    for (std::size_t n = 1; n <= 6; ++n) {
        const R& r = out[n - 1];
        EXPECT_EQ(r.factorCode(1), std::string(9, ' ')) << n;
        EXPECT_EQ(r.speedText(1), std::string(7, ' ')) << n;
        EXPECT_EQ(r.categoryIndex(1), "0   ") << n;
        EXPECT_EQ(r.categoryIndex(30), "0   ") << n;
        // Item 1's category 0 carries category 1's weights; nothing else adds.
        EXPECT_EQ(r.value(R::kPredictedClosing), 57.25f) << n;
        EXPECT_EQ(r.value(R::kPredictedPace), 55.5f) << n;
        EXPECT_EQ(r.value(R::kPredictedOverall), 56.75f) << n;
        EXPECT_EQ(r.speedText(4), "5725000") << n;
    }
    for (std::size_t n = 7; n <= 10; ++n) {
        const R& r = out[n - 1];
        // Slot 9 holds the number of earlier runs, so record n reads n - 1 as three digits: 006
        // for record 7, 009 for record 10.
        EXPECT_EQ(r.factorCode(9), (n == 10 ? "009" : "00" + std::to_string(n - 1))) << n;
        // Speed text 1 equals 600 m over last3f 34.5 s, 62.60869 km/h times 100000; speed text 3
        // equals 2000 m over time 2010 read as 121.0 s, 59.50413 km/h.
        EXPECT_EQ(r.speedText(1), "6260869") << n;
        EXPECT_EQ(r.speedText(3), "5950413") << n;
        // Course letter 5, bracket 7, track 11.
        EXPECT_EQ(r.factorCode(2), "5711       ") << n;
        EXPECT_EQ(r.categoryIndex(2), "1   ") << n;
    }
    // Record 10 is 2024: category 1 of item 1; record 7 is 2022: unknown, category 0.
    EXPECT_EQ(out[9].categoryIndex(1), "1   ");
    EXPECT_EQ(out[6].categoryIndex(1), "0   ");
    // Record 10: 9 earlier runs of 12000 give log code 50, not a category.
    EXPECT_EQ(out[9].factorCode(5), "50   ");
    // Item 1 gives 57.25, item 2's "5711" adds 0.5, and item 5's code 50 matches no category, so
    // the closing is 57.75.
    EXPECT_EQ(out[9].value(R::kPredictedClosing), 57.75f);
    // The measured values come from the speed texts.
    EXPECT_EQ(out[9].value(R::kMeasuredClosing), 62.60868835449219f);

    // The last event sets ProgressBar3 to 100; ProgressBar4 reports 70, 80, 90 and 100, one per
    // coded record 7 to 10 out of 10.
    EXPECT_EQ(host.events().back().control, "ProgressBar3");
    EXPECT_EQ(host.events().back().value, 100);
    std::vector<long> bar4;
    for (const auto& e : host.events())
        if (e.kind == RecordingStageHost::Event::Progress && e.control == "ProgressBar4") bar4.push_back(e.value);
    EXPECT_EQ(bar4, (std::vector<long>{70, 80, 90, 100}));
}

// A run before 2016 and one at racecourse 44 get neither codes nor speeds; a track-30 run is coded
// but has no surface, so its speed is zero and nothing is scored.
TEST_F(Calculation, RunsThatDoNotQualify) {
    R before2016 = run("20151231");
    before2016.setValue(R::kCompositeOverall, 0.0f);
    R overseas = run("20230505");
    overseas.set("course", "44");
    R track30 = run("20240505", "30");
    writeHorse(app.path(), "2020100001", {before2016, overseas, track30});
    ASSERT_TRUE(calculate({"2020100001"}).completed);
    const std::vector<R> out = readHorse(app.path(), "2020100001");
    ASSERT_EQ(out.size(), 3u);
    for (std::size_t n = 0; n < 2; ++n) {
        EXPECT_EQ(out[n].speedText(1), std::string(7, ' ')) << n;
        EXPECT_EQ(out[n].factorCode(1), std::string(9, ' ')) << n;
    }
    // Track 30 is coded but has no surface.
    EXPECT_EQ(out[2].factorCode(1), "2024     ");
    EXPECT_EQ(out[2].speedText(1), "0000000");
    // No record of the three gets a category index, a sample count or any nonzero value.
    for (const R& r : out) {
        EXPECT_EQ(r.categoryIndex(1), "    ");
        EXPECT_EQ(r.categoryIndex(30), "    ");
        EXPECT_EQ(r.speedText(7), std::string(7, ' '));
        for (std::size_t i = 0; i < R::kValueCount; ++i) EXPECT_EQ(r.value(i), 0.0f) << i;
    }
}

// Record 1's prize feeds record 2's slot 5 as an earlier prize, and record 2's blank birth year
// feeds its slot 12; both count as defaulted inputs while horse 2020100002 is calculated normally.
TEST_F(Calculation, NonNumericFieldTakesDefaultsAndTheRunGoesOn) {
    R first = run("20240101");
    first.set("prize", "0001200A");
    R second = run("20240201");
    second.set("birth_year", "    ");
    writeHorse(app.path(), "2020100001", {first, second});
    writeHorse(app.path(), "2020100002", {run("20240301")});

    const FactorCalculationResult result = calculate({"2020100001", "2020100002"});
    EXPECT_TRUE(result.completed);
    // The prize of record 1 (slot 5 of record 2) and the birth date (slot 12 of record 2).
    EXPECT_EQ(result.defaultedInputs, 2u);
    EXPECT_EQ(factorCalculationNotes(result), "（数値でない項目のため既定値にしたもの 2件）");
    const std::vector<R> a = readHorse(app.path(), "2020100001");
    EXPECT_EQ(a[1].factorCode(5), "00   ");
    EXPECT_EQ(a[1].factorCode(12), "   ");
    EXPECT_EQ(a[1].factorCode(13), "00    ");
    // With the birth and prize codes defaulted, the closing is still 57.25 + 0.5 = 57.75.
    EXPECT_EQ(a[1].speedText(4), "5775000");
    const std::vector<R> b = readHorse(app.path(), "2020100002");
    EXPECT_EQ(b[0].categoryIndex(1), "1   ");
}

// Horse 2's dirt track 24 needs dirt tables that SetUp never writes, so the run stops there.
TEST_F(Calculation, MissingTableStopsWithFailureText) {
    writeHorse(app.path(), "2020100001", {run("20240101")});
    writeHorse(app.path(), "2020100002", {run("20240101", "24")});
    const R untouched = run("20240101");
    writeHorse(app.path(), "2020100003", {untouched});

    const FactorCalculationResult result = calculate({"2020100001", "2020100002", "2020100003"});
    EXPECT_FALSE(result.completed);
    const std::string text = factorCalculationFailureText(result);
    // rfind with position 0 succeeds only when the text starts with the fixed prefix.
    EXPECT_EQ(text.rfind("因子計算を中止しました。", 0), 0u) << text;
    EXPECT_NE(text.find("OPTION1N\\QA1DirtTotalData201901N2025.dat"), std::string::npos) << text;
    EXPECT_EQ(readHorse(app.path(), "2020100001")[0].categoryIndex(1), "1   ");
    // The dirt horse keeps its first pass; the next horse is not reached.
    EXPECT_EQ(readHorse(app.path(), "2020100002")[0].factorCode(1), "2024     ");
    // Horse 3 comes after the stop, so its file keeps the bytes it was written with.
    EXPECT_EQ(readHorse(app.path(), "2020100003")[0].bytes(), untouched.bytes());
}

// On one thread and on several: a horse whose file cannot be written is named, and
// the run stops at the first horse in list order whose tables fail, every horse from
// it on counted as unfinished, the horses before it calculated.
TEST_F(Calculation, AFailingHorseIsNamedAndAStopEndsTheRunAtItsHorseOnAnyThreads) {
    // The same scenario on one thread and on four must give the same result lists.
    for (unsigned threads : {1u, 4u}) {
        std::vector<std::string> ids;
        for (int n = 1; n <= 12; ++n) {
            ids.push_back("20201000" + std::string(n < 10 ? "0" : "") + std::to_string(n));
            writeHorse(app.path(), ids.back(), {run("20240101", n == 9 ? "24" : "11")});  // 9: no dirt tables
        }
        const fs::path failing = appFile(app.path(), "UMAGOTOEXTHISWEEKN\\2020100003EX.dat");
        // The injector makes AtomicFile fail only for horse 3's file; it is reset right after the
        // call so later writes go through normally.
        AtomicFile::failureInjector() = [&](const fs::path& p) { return p == failing; };
        const FactorCalculationResult result =
            CalculateExpandedFactors(app.path(), ids, host, FactorTableReading::OncePerRun, {}, threads);
        AtomicFile::failureInjector() = nullptr;
        EXPECT_FALSE(result.completed) << threads;
        EXPECT_NE(result.failure.find("QA1DirtTotalData"), std::string::npos) << result.failure;
        EXPECT_EQ(result.skippedHorses, std::vector<std::string>{"2020100003"}) << threads;
        EXPECT_EQ(result.unfinished, (std::vector<std::string>{"2020100003", "2020100009", "2020100010", "2020100011",
                                                               "2020100012"}))
            << threads;
        // Twelve horses minus the five unfinished leaves the seven counted and calculated.
        EXPECT_EQ(result.horses, 7u) << threads;
        for (int n : {1, 2, 4, 5, 6, 7, 8}) EXPECT_EQ(readHorse(app.path(), ids[n - 1])[0].categoryIndex(1), "1   ") << n;
    }
}

// Horses calculated one after another on one thread: a short horse after a long one
// gets its own records only, whatever the long one left behind.
TEST_F(Calculation, AShortHorseAfterALongOneKeepsOnlyItsOwnRecords) {
    // The long horse has nine records, the short one a single record with a horse name set so its
    // text part can be compared.
    std::vector<R> longRuns;
    for (int year = 2016; year <= 2024; ++year) longRuns.push_back(run(std::to_string(year) + "0505"));
    writeHorse(app.path(), "2020100001", longRuns);
    R shortRun = run("20240303");
    shortRun.set("horse_name", "SHORT");
    writeHorse(app.path(), "2020100002", {shortRun});

    const FactorCalculationResult result = calculate({"2020100001", "2020100002"});
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(readHorse(app.path(), "2020100001").size(), 9u);
    const std::vector<R> out = readHorse(app.path(), "2020100002");
    ASSERT_EQ(out.size(), 1u);
    // A file of exactly one record shows none of the long horse's nine records was carried into
    // the short horse's output.
    EXPECT_EQ(test::readBytes(appFile(app.path(), "UMAGOTOEXTHISWEEKN\\2020100002EX.dat")).size(), R::kLength);
    // The bytes up to kBuildTextEnd, including the horse name, are copied from the input
    // unchanged.
    EXPECT_EQ(out[0].bytes().substr(0, R::kBuildTextEnd), shortRun.bytes().substr(0, R::kBuildTextEnd));
    EXPECT_EQ(out[0].categoryIndex(1), "1   ");
}

TEST_F(Calculation, BrokenTableStops) {
    // The turf pace weights file is overwritten with a line that is no number, after SetUp wrote
    // the good tables.
    test::writeBytes(appFile(app.path(), factorTableFileName(Surface::Turf, FactorTableFile::PaceWeights)),
                     "1.5,abc\r\n");
    writeHorse(app.path(), "2020100001", {run("20240101")});
    const FactorCalculationResult result = calculate({"2020100001"});
    EXPECT_FALSE(result.completed);
    // The indices were written before the weights failed.
    EXPECT_EQ(readHorse(app.path(), "2020100001")[0].categoryIndex(1), "1   ");
}

// The run of the stage reads every table before the first horse, the tables with
// weights once for both passes: a table that fails is still reported as when each
// pass reads its own, the codes' failure before the weights'.
TEST_F(Calculation, TheStageRunReportsTheTableThatFailsFirst) {
    using F = FactorTableFile;
    struct Case {
        const char* what;
        std::vector<std::pair<F, std::string>> files;  // table files written over the good ones
        F named;  // the file the failure names
    };
    const Case cases[] = {
        {"a weight that is no number", {{F::PaceWeights, "1.5,abc\r\n"}}, F::PaceWeights},
        {"codes that end early, and a weight that is no number before that",
         {{F::ItemCategory, "2024     \r\n2016     \r\n"}, {F::ClosingWeights, "abc\r\n"}},
         F::ItemCategory},
    };
    writeHorse(app.path(), "2020100001", {run("20240101")});
    const std::string records = test::readBytes(appFile(app.path(), "UMAGOTOEXTHISWEEKN\\2020100001EX.dat"));
    for (const Case& c : cases) {
        for (unsigned threads : {1u, 4u}) {
            // The good tables are rewritten for every case and thread count, so each run starts
            // from the full set before its broken files go over it.
            writeTables(app.path(), Surface::Turf, turfItems());
            for (const auto& [file, bytes] : c.files)
                test::writeBytes(appFile(app.path(), factorTableFileName(Surface::Turf, file)), bytes);
            // The run is built directly, with no host and no table reading given; calculate(0,
            // bytes) handles the first horse of the list on bytes in memory and must report
            // failure.
            FactorCalculationRun run(app.path(), {"2020100001"}, nullptr, std::nullopt, threads);
            std::string bytes = records;
            EXPECT_FALSE(run.calculate(0, bytes)) << c.what;
            const FactorCalculationResult result = run.result();
            EXPECT_FALSE(result.completed) << c.what;
            EXPECT_NE(result.failure.find(factorTableFileName(Surface::Turf, c.named)), std::string::npos)
                << c.what << ", " << threads << " threads: " << result.failure;
        }
    }
}

TEST_F(Calculation, MissingMastersGiveDefaultsAndAreNamed) {
    // With this master file absent the run still completes, names the file in missingMasters and
    // in the notes, does not create it, and slot 17 takes "10".
    fs::remove(appFile(app.path(), "OPTION1N\\MARE.dat"));
    writeHorse(app.path(), "2020100001", {run("20240101")});
    const FactorCalculationResult result = calculate({"2020100001"});
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.missingMasters, (std::vector<std::string>{"OPTION1N\\MARE.dat"}));
    EXPECT_EQ(factorCalculationNotes(result), "（" + missingMasterText("OPTION1N\\MARE.dat") + "）");
    EXPECT_FALSE(fileExists(appFile(app.path(), "OPTION1N\\MARE.dat")));
    EXPECT_EQ(readHorse(app.path(), "2020100001")[0].factorCode(17), "10  ");
}

// Horse 1 has no file, horse 2 an empty file and "../x" is not a plain id; the empty file stays
// empty and is not skipped, while the other two are skipped and counted as unfinished.
TEST_F(Calculation, HorsesWithoutFilesOrRecords) {
    writeHorse(app.path(), "2020100002", {});
    const FactorCalculationResult result = calculate({"2020100001", "2020100002", "../x"});
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.skippedHorses, (std::vector<std::string>{"2020100001", "../x"}));
    EXPECT_FALSE(fileExists(appFile(app.path(), "UMAGOTOEXTHISWEEKN\\2020100001EX.dat")));
    EXPECT_EQ(test::readBytes(appFile(app.path(), "UMAGOTOEXTHISWEEKN\\2020100002EX.dat")), "");
    EXPECT_EQ(factorCalculationNotes(result), "");
    EXPECT_EQ(factorCalculationFailureText(result), "計算できなかった馬 2頭。");
    EXPECT_EQ(result.unfinished, (std::vector<std::string>{"2020100001", "../x"}));
}

TEST_F(Calculation, TablesReadOnceGiveTheSameFilesAsReadingThemForEveryRecord) {
    writeTables(app.path(), Surface::Hurdle, {{1, {{"2024", 3, 58.0f, 58.0f, 58.0f}}}});
    Items dirt = turfItems();
    dirt[2] = {{"67", 3, 1.0f, 2.0f, 3.0f}};
    writeTables(app.path(), Surface::Dirt, dirt);
    std::vector<R> a, b;
    // Months 1 to 6 of 2024 alternate turf track 11 on odd months and dirt track 24 on even ones;
    // record 4 is marked with an abnormality.
    for (int m = 1; m <= 6; ++m) a.push_back(run("20240" + std::to_string(m) + "05", m % 2 ? "11" : "24"));
    a[3].set("abnormality", "1");
    // Runs before the last four, not coded, on both surfaces at several distances and
    // measured speeds: the same codes, their own result values.
    for (int m = 1; m <= 6; ++m) {
        // Early 2023 runs on dirt when m is 3 or 6, at 1200 to 2200 m; odd m get speed text 1 of
        // "61000" followed by m as two digits.
        R early = run("2023" + std::string(m < 10 ? "0" : "") + std::to_string(m) + "05", m % 3 ? "11" : "24");
        early.set("distance", std::to_string(1000 + 200 * m));
        if (m % 2) early.setSpeedText(1, "6" + std::to_string(100000 + m));
        // Inserting at m - 1 keeps the six early runs in order ahead of the 2024 runs, so the file
        // holds twelve records and index 11 is the June dirt run.
        a.insert(a.begin() + m - 1, early);
    }
    // Horse 2 runs on hurdle tracks 53 and 54 and on track 30, exercising the hurdle tables and a
    // track without a surface.
    b.push_back(run("20240105", "53"));
    b.push_back(run("20240205", "54"));
    b.push_back(run("20240305", "30"));
    writeHorse(app.path(), "2020100001", a);
    writeHorse(app.path(), "2020100002", b);
    ASSERT_TRUE(calculate({"2020100001", "2020100002"}).completed);
    const std::string once = test::readBytes(appFile(app.path(), "UMAGOTOEXTHISWEEKN\\2020100001EX.dat")) +
                             test::readBytes(appFile(app.path(), "UMAGOTOEXTHISWEEKN\\2020100002EX.dat"));
    writeHorse(app.path(), "2020100001", a);
    writeHorse(app.path(), "2020100002", b);
    ASSERT_TRUE(calculate({"2020100001", "2020100002"}, FactorTableReading::EveryRecord).completed);
    const std::string every = test::readBytes(appFile(app.path(), "UMAGOTOEXTHISWEEKN\\2020100001EX.dat")) +
                              test::readBytes(appFile(app.path(), "UMAGOTOEXTHISWEEKN\\2020100002EX.dat"));
    EXPECT_EQ(once, every);
    // Dirt, course letter 5 and bracket 7: "57" is found as "67".
    EXPECT_EQ(readHorse(app.path(), "2020100001")[11].categoryIndex(2), "1   ");
    // Two early turf runs at different distances share their weights, not their scores.
    const std::vector<R> out = readHorse(app.path(), "2020100001");
    EXPECT_EQ(out[0].value(R::kPredictedClosing), out[1].value(R::kPredictedClosing));
    EXPECT_NE(out[0].value(R::kCompositeOverall), out[1].value(R::kCompositeOverall));
}

} // namespace
} // namespace tq
