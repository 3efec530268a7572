/*
 * Tests the weights package readers: the fixed record layouts of the factor masters, key lookup in
 * those masters, the foal-position rule of the dam-foal list, and the factor weight tables that
 * are read per surface from up to six text files. Each test writes rows or tables into a fresh
 * TempDir and then loads them through the package's loaders. Fixed-length rows come from
 * RecordBuilder over the package layouts. Table sets come from makeTables, and a test may damage
 * one before writeTables puts it on disk. Missing files are checked to be reported or read as
 * empty, and never created.
 */
#include "structure/weights_package.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/cp932.h"
#include "jvlink/jv_records.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::TempDir;
using test::writeBytes;

// One jockey/trainer factor row with the given code and turf value. Dirt and hurdle are fixed at 1
// and 2, so a test can show that one field reads on its own when another is broken.
std::string jockeyRow(std::string_view code, long long turf) {
    RecordBuilder b(jockeyTrainerFactorLayout());
    b.set("code", code).num("turf_value", turf).num("dirt_value", 1).num("hurdle_value", 2);
    return b.bytes();
}

// One dam-foal row, 22 bytes long per the layout test below, holding a dam's breeding number and
// one foal's id.
std::string foalRow(std::string_view dam, std::string_view foal) {
    RecordBuilder b(damFoalLayout());
    b.set("dam_id", dam).set("foal_id", foal);
    return b.bytes();
}

TEST(WeightsPackageLayouts, RecordsHaveThePackageLengthsAndReadPositions) {
    EXPECT_EQ(horseFactorLayout().length(), 228u);
    EXPECT_EQ(horseFactorLayout().field("hurdle_value").pos, 107u);
    EXPECT_EQ(horseFactorLayout().field("hurdle_amount").pos, 44u);
    EXPECT_EQ(breedingFactorLayout().length(), 402u);
    EXPECT_EQ(breedingFactorLayout().field("total_amount").pos, 65u);
    EXPECT_EQ(breedingFactorLayout().field("hurdle_value_any").pos, 119u);
    EXPECT_EQ(breedingFactorLayout().field("hurdle_going[3]").pos, 191u);
    EXPECT_EQ(breedingFactorLayout().field("dirt_distance[2]").pos, 227u);
    EXPECT_EQ(jockeyTrainerFactorLayout().length(), 121u);
    EXPECT_EQ(jockeyTrainerFactorLayout().field("hurdle_value").pos, 42u);
    EXPECT_EQ(damFoalLayout().length(), 22u);
    EXPECT_EQ(breedingHorseLayout().length(), 251u);
    EXPECT_EQ(breedingHorseLayout().field("breeding_number").pos, 12u);
    EXPECT_EQ(breedingHorseLayout().field("birth_year").pos, 197u);
    EXPECT_EQ(breedingHorseLayout().field("birthplace").pos, 210u);
}

// Two of the three rows share key 01234. find must return the first, so turf reads 11111 rather
// than 22222, while count still includes the duplicate row.
TEST(FactorMaster, ADuplicateKeyYieldsTheFirstRow) {
    TempDir dir;
    writeBytes(dir / "OPTION1N\\KISHUSEISEI.dat",
               jockeyRow("01234", 11111) + jockeyRow("00777", 5) + jockeyRow("01234", 22222));
    FactorMaster m = FactorMaster::load(dir.path(), FactorMasterKind::Jockey);
    ASSERT_TRUE(m.present());
    ASSERT_EQ(m.count(), 3u);
    auto row = m.find("01234");
    ASSERT_TRUE(row);
    EXPECT_EQ(m.value(*row, "turf_value"), 11111.0);
    EXPECT_FALSE(m.find("01235"));
    EXPECT_FALSE(m.find("1234"));  // the whole key field must match
}

// Covers every master kind. Each absent file reads as not present and empty, finds nothing, is not
// created, and has a missing text that names its file.
TEST(FactorMaster, AMissingMasterReadsEmptyAndIsNotCreated) {
    TempDir dir;
    for (auto kind : {FactorMasterKind::Horse, FactorMasterKind::HorseThisWeek, FactorMasterKind::Sire,
                      FactorMasterKind::Dam, FactorMasterKind::DamList, FactorMasterKind::Jockey,
                      FactorMasterKind::Trainer}) {
        FactorMaster m = FactorMaster::load(dir.path(), kind);
        EXPECT_FALSE(m.present());
        EXPECT_EQ(m.count(), 0u);
        EXPECT_FALSE(m.find("0000100001"));
        EXPECT_FALSE(fileExists(appFile(dir.path(), factorMasterFile(kind)))) << factorMasterFile(kind);
        EXPECT_NE(missingMasterText(m.records().name).find(std::string(factorMasterFile(kind))), std::string::npos);
    }
    // Loading the masters does not create even the OPTION1N folder.
    EXPECT_FALSE(fs::exists(dir / "OPTION1N"));
}

TEST(FactorMaster, AValueThatIsNotANumberReadsAsNone) {
    TempDir dir;
    std::string row = jockeyRow("01234", 0);
    // Overwrites six bytes from the start of turf_value with text that is not a number.
    // dirt_value, which lies outside those bytes, must still read 1.0.
    row.replace(jockeyTrainerFactorLayout().field("turf_value").pos - 1, 6, "12a456");
    writeBytes(dir / "OPTION1N\\KISHUSEISEI.dat", row);
    FactorMaster m = FactorMaster::load(dir.path(), FactorMasterKind::Jockey);
    auto found = m.find("01234");
    ASSERT_TRUE(found);
    EXPECT_FALSE(m.value(*found, "turf_value"));
    EXPECT_EQ(m.value(*found, "dirt_value"), 1.0);
}

// A key made only of zeros, only of blanks, or of nothing is treated as absent. A single nonzero
// digit makes it a real key.
TEST(FactorMaster, BlankAndZeroKeysAreNotLookedUp) {
    EXPECT_TRUE(isBlankOrZeroKey("0000000000"));
    EXPECT_TRUE(isBlankOrZeroKey("          "));
    EXPECT_TRUE(isBlankOrZeroKey(""));
    EXPECT_FALSE(isBlankOrZeroKey("0000000001"));
}

// The rule traced: comparison starts at the dam's first row and covers 21 rows, whichever dam
// those rows belong to. A match at offset i gives position i + 1, and no match or no dam row gives
// 1. For example, dam 1200000002 first appears in row 4, and row 5 (another dam's) holds
// 2022100020, so the result is 2. Dam 1200000004 starts at row 6, 2010100020 sits in row 26 and
// gives 21, while row 27 lies outside the window and gives 1.
TEST(DamFoalList, FoalPositionFollowsTheRowsFromTheDamsFirstRow) {
    TempDir dir;
    std::string rows;
    rows += foalRow("1200000001", "2019100001") + foalRow("1200000001", "2020100002") +
            foalRow("1200000001", "2021100003");                    // rows 1-3
    rows += foalRow("1200000002", "2018100010");                    // row 4
    rows += foalRow("1200000003", "2022100020");                    // row 5: another dam
    // Foal ids run from 2010100000 to 2010100020, so the last of them fills the 21st compared row.
    for (int i = 0; i < 21; ++i) rows += foalRow("1200000004", "20101" + zeroPad(i, 5));  // rows 6-26
    rows += foalRow("1200000004", "2023100099");                    // row 27: her 22nd foal
    rows += foalRow("1200000001", "2024100004");                    // a later block of dam 1 is not looked at
    writeBytes(dir / "OPTION1N\\HNSKOPTION1N.dat", rows);
    DamFoalList list = DamFoalList::load(dir.path());
    ASSERT_TRUE(list.present());
    struct Case {
        const char* dam;
        const char* horse;
        int position;
    } cases[] = {
        {"1200000001", "2019100001", 1},
        {"1200000001", "2021100003", 3},   // her third row
        {"1200000009", "2021100003", 1},   // a dam with no row
        {"1200000001", "2099100000", 1},   // not among her rows
        {"1200000002", "2022100020", 2},   // the rows after the dam's first row count, whoever's they are
        {"1200000004", "2010100020", 21},  // the 21st row compared
        {"1200000004", "2023100099", 1},   // beyond the 21 rows compared
        {"1200000001", "2024100004", 1},   // only the first block of a dam is compared
    };
    for (const auto& c : cases) EXPECT_EQ(list.foalPosition(c.dam, c.horse), c.position) << c.dam << " " << c.horse;
    // Positions become two-digit zero-padded codes.
    EXPECT_EQ(foalOrderCode(3), "03");
    EXPECT_EQ(foalOrderCode(21), "21");
}

// With only two rows, a window that would reach past the end stops there. Dam 2's window is just
// row 2, so a blank horse id finds nothing and gives 1. Dam 1's window reaches row 2 and gives 2.
TEST(DamFoalList, ARowBeyondTheLastRecordMatchesNothing) {
    TempDir dir;
    writeBytes(dir / "OPTION1N\\HNSKOPTION1N.dat", foalRow("1200000001", "2019100001") + foalRow("1200000002", "2020100002"));
    DamFoalList list = DamFoalList::load(dir.path());
    EXPECT_EQ(list.foalPosition("1200000002", "2020100002"), 1);
    EXPECT_EQ(list.foalPosition("1200000002", "          "), 1);
    EXPECT_EQ(list.foalPosition("1200000001", "2020100002"), 2);
}

// Without the list, every foal is first, and the file is not created.
TEST(DamFoalList, AMissingListGivesPositionOneAndIsNotCreated) {
    TempDir dir;
    DamFoalList list = DamFoalList::load(dir.path());
    EXPECT_FALSE(list.present());
    EXPECT_EQ(list.foalPosition("1200000001", "2019100001"), 1);
    EXPECT_FALSE(fileExists(dir / "OPTION1N\\HNSKOPTION1N.dat"));
}

// ---------------------------------------------------------------------------
// Factor tables.

// A small table set: item k has (k % 3) + 1 categories with codes "kkj" padded to
// the item's width, counts 10k + j and weights that differ per file.
struct TableSet {
    // Indexed by item 1 to kFactorItems, with slot 0 unused. It holds the padded codes that the
    // loader is expected to return.
    std::vector<std::vector<std::string>> codes = std::vector<std::vector<std::string>>(kFactorItems + 1);
    std::string total, itemCategory, counts, closing, pace, overall;
};

// Lays the items out one item a line, or through `split`, which decides after which
// items (counted over the whole file) a line ends.
TableSet makeTables(const std::function<bool(int)>& lineEndAfter = {}) {
    // Builds the six file texts. Item k gets k % 3 + 1 categories. For k = 4 that is 2 categories,
    // with codes "041" and "042" padded to the item's width, counts 41 and 42, closing weights 4.1
    // and 4.2, pace -4.25 for both, and overall 104.
    TableSet t;
    // Items 0 to 5 feed, in order: categories per item, quoted codes, sample counts, closing, pace
    // and overall weights.
    std::vector<std::string> items[6];
    for (int k = 1; k <= kFactorItems; ++k) {
        const int n = k % 3 + 1;
        items[0].push_back(std::to_string(n));
        for (int j = 1; j <= n; ++j) {
            std::string code = cp932::fitField(zeroPad(k, 2) + std::to_string(j), factorCodeWidth(k));
            t.codes[static_cast<std::size_t>(k)].push_back(code);
            items[1].push_back("\"" + code + "\"");
            items[2].push_back(std::to_string(10 * k + j));
            items[3].push_back(std::to_string(k) + "." + std::to_string(j));
            items[4].push_back("-" + std::to_string(k) + ".25");
            items[5].push_back(std::to_string(100 + k));
        }
    }
    // Pairs each item list with its file text in the same order as items.
    std::string* out[6] = {&t.total, &t.itemCategory, &t.counts, &t.closing, &t.pace, &t.overall};
    for (int f = 0; f < 6; ++f) {
        for (std::size_t i = 0; i < items[f].size(); ++i) {
            *out[f] += items[f][i];
            // i counts over the file's whole list, so a split can join categories of different
            // items on one line. The last item always ends with CRLF.
            bool end = lineEndAfter ? lineEndAfter(static_cast<int>(i)) : true;
            *out[f] += end || i + 1 == items[f].size() ? "\r\n" : ",";
        }
    }
    return t;
}

// The hurdle surface gets no closing or pace files, because its one overall file serves all three
// weights.
void writeTables(const TempDir& dir, Surface s, const TableSet& t) {
    writeBytes(dir / factorTableFileName(s, FactorTableFile::TotalData), t.total);
    writeBytes(dir / factorTableFileName(s, FactorTableFile::ItemCategory), t.itemCategory);
    writeBytes(dir / factorTableFileName(s, FactorTableFile::ItemCategoryCount), t.counts);
    if (s != Surface::Hurdle) {
        writeBytes(dir / factorTableFileName(s, FactorTableFile::ClosingWeights), t.closing);
        writeBytes(dir / factorTableFileName(s, FactorTableFile::PaceWeights), t.pace);
    }
    writeBytes(dir / factorTableFileName(s, FactorTableFile::OverallWeights), t.overall);
}

TEST(FactorTables, FileNamesFollowTheSurfaceStems) {
    EXPECT_EQ(factorTableFileName(Surface::Turf, FactorTableFile::TotalData), "OPTION1N\\QA1SibaTotalData201901N2025.dat");
    EXPECT_EQ(factorTableFileName(Surface::Dirt, FactorTableFile::ItemCategory), "OPTION1N\\DirtItemCategory201901N2025.dat");
    EXPECT_EQ(factorTableFileName(Surface::Turf, FactorTableFile::ItemCategoryCount),
              "OPTION1N\\SibaItemCategoryCount201901N2025.dat");
    EXPECT_EQ(factorTableFileName(Surface::Dirt, FactorTableFile::ClosingWeights),
              "OPTION1N\\QA1DirtAgariWeightData201901N2025.dat");
    EXPECT_EQ(factorTableFileName(Surface::Turf, FactorTableFile::PaceWeights), "OPTION1N\\QA1SibaPaceWeightData201901N2025.dat");
    // The hurdle surface has one overall-weight file for all three weights.
    for (auto f : {FactorTableFile::ClosingWeights, FactorTableFile::PaceWeights, FactorTableFile::OverallWeights})
        EXPECT_EQ(factorTableFileName(Surface::Hurdle, f), "OPTION1N\\QA1ShogSohaWeightData201901N2025.dat");
}

// Categories are 1-based: slot 0 is an empty placeholder with zero weights. find returns a
// category's 1-based index, and 0 when no code matches.
TEST(FactorTables, LoadsEveryItemsCategoriesCountsAndWeights) {
    TempDir dir;
    TableSet t = makeTables();
    writeTables(dir, Surface::Turf, t);
    FactorTablesLoad load = loadFactorWeightTables(dir.path(), Surface::Turf, FactorTableDetail::WithWeights);
    ASSERT_TRUE(load.ok) << load.error;
    const FactorWeightTables& w = load.tables;
    for (int k = 1; k <= kFactorItems; ++k) {
        ASSERT_EQ(w.categoryCount(k), static_cast<std::size_t>(k % 3 + 1)) << k;
        EXPECT_EQ(w.category(k, 0).code, "");
        EXPECT_EQ(w.category(k, 0).closing, 0.0f);
        for (std::size_t j = 1; j <= w.categoryCount(k); ++j) {
            const FactorCategory& c = w.category(k, j);
            EXPECT_EQ(c.code, t.codes[static_cast<std::size_t>(k)][j - 1]);
            EXPECT_EQ(c.count, 10 * k + static_cast<int>(j));
            EXPECT_FLOAT_EQ(c.closing, std::stof(std::to_string(k) + "." + std::to_string(j)));
            EXPECT_FLOAT_EQ(c.pace, -(k + 0.25f));
            EXPECT_FLOAT_EQ(c.overall, static_cast<float>(100 + k));
            EXPECT_EQ(w.find(k, c.code), j);
        }
    }
    // Codes compare in every byte: "011" stands in the table padded to item 1's width of 9.
    EXPECT_EQ(w.find(1, "011      "), 1u);
    // The unpadded code misses and gives 0, since all 9 bytes must match.
    EXPECT_EQ(w.find(1, "011"), 0u);
}

// The same tables are written once per line, broken at irregular points (i % 7 == 3 or i % 5 ==
// 0), and with each file on a single line. All three must load identical codes, counts and
// weights.
TEST(FactorTables, ItemsSpreadOverAnyLinesLoadTheSame) {
    TempDir oneALine, mixed, oneLine;
    writeTables(oneALine, Surface::Dirt, makeTables());
    writeTables(mixed, Surface::Dirt, makeTables([](int i) { return i % 7 == 3 || i % 5 == 0; }));
    writeTables(oneLine, Surface::Dirt, makeTables([](int) { return false; }));
    auto a = loadFactorWeightTables(oneALine.path(), Surface::Dirt, FactorTableDetail::WithWeights);
    ASSERT_TRUE(a.ok) << a.error;
    for (const TempDir* other : {&mixed, &oneLine}) {
        auto b = loadFactorWeightTables(other->path(), Surface::Dirt, FactorTableDetail::WithWeights);
        ASSERT_TRUE(b.ok) << b.error;
        for (int k = 1; k <= kFactorItems; ++k) {
            ASSERT_EQ(a.tables.categoryCount(k), b.tables.categoryCount(k));
            for (std::size_t j = 1; j <= a.tables.categoryCount(k); ++j) {
                const auto &x = a.tables.category(k, j), &y = b.tables.category(k, j);
                EXPECT_EQ(x.code, y.code);
                EXPECT_EQ(x.count, y.count);
                EXPECT_EQ(x.closing, y.closing);
                EXPECT_EQ(x.pace, y.pace);
                EXPECT_EQ(x.overall, y.overall);
            }
        }
    }
}

// Closing and pace files for hurdle are written with values (k.j and -k.25) that differ from
// overall. The check that all three weights equal 100 + k shows those files are ignored.
TEST(FactorTables, HurdleWeightsAreTheOneOverallWeightInAllThreeKinds) {
    TempDir dir;
    TableSet t = makeTables();
    writeTables(dir, Surface::Hurdle, t);
    // Closing and pace files of the hurdle surface, were they there, are not read.
    writeBytes(dir / "OPTION1N\\QA1ShogAgariWeightData201901N2025.dat", t.closing);
    writeBytes(dir / "OPTION1N\\QA1ShogPaceWeightData201901N2025.dat", t.pace);
    auto load = loadFactorWeightTables(dir.path(), Surface::Hurdle, FactorTableDetail::WithWeights);
    ASSERT_TRUE(load.ok) << load.error;
    for (int k = 1; k <= kFactorItems; ++k)
        for (std::size_t j = 1; j <= load.tables.categoryCount(k); ++j) {
            const FactorCategory& c = load.tables.category(k, j);
            EXPECT_FLOAT_EQ(c.closing, static_cast<float>(100 + k));
            EXPECT_EQ(c.pace, c.closing);
            EXPECT_EQ(c.overall, c.closing);
        }
}

// Codes detail reads only the total and item-category files. Asking for weights from the same
// folder must fail, with an error that names the turf closing-weight file.
TEST(FactorTables, CodesAloneNeedNoWeightFiles) {
    TempDir dir;
    TableSet t = makeTables();
    writeBytes(dir / factorTableFileName(Surface::Turf, FactorTableFile::TotalData), t.total);
    writeBytes(dir / factorTableFileName(Surface::Turf, FactorTableFile::ItemCategory), t.itemCategory);
    auto codes = loadFactorWeightTables(dir.path(), Surface::Turf, FactorTableDetail::Codes);
    ASSERT_TRUE(codes.ok) << codes.error;
    EXPECT_EQ(codes.tables.find(30, t.codes[30][0]), 1u);
    auto weights = loadFactorWeightTables(dir.path(), Surface::Turf, FactorTableDetail::WithWeights);
    EXPECT_FALSE(weights.ok);
    EXPECT_NE(weights.error.find("QA1SibaAgariWeightData201901N2025.dat"), std::string::npos) << weights.error;
}

TEST(FactorTables, BrokenTablesAreReportedErrors) {
    struct Case {
        const char* what;
        std::function<void(TableSet&)> damage;
        FactorTableFile file;  // the file the error names
    };
    // Replaces the first line of the total file, which is item 1's category count, with the given
    // text.
    auto totalWithFirstCount = [](TableSet& t, const std::string& count) {
        t.total.replace(0, t.total.find('\r'), count);
    };
    // Each case damages one file and expects the error to name it. 6001 is one above the 6000
    // accepted below. "1.5" and "1x" replace item 1's first sample count "11".
    const Case cases[] = {
        {"a count above 6000", [&](TableSet& t) { totalWithFirstCount(t, "6001"); }, FactorTableFile::TotalData},
        {"a negative count", [&](TableSet& t) { totalWithFirstCount(t, "-1"); }, FactorTableFile::TotalData},
        {"a count that is not a number", [&](TableSet& t) { totalWithFirstCount(t, "x2"); }, FactorTableFile::TotalData},
        {"a weight that is not a number", [](TableSet& t) { t.pace.replace(0, 1, "?"); }, FactorTableFile::PaceWeights},
        {"a sample count that is not a number", [](TableSet& t) { t.counts.replace(0, 2, "1x"); },
         FactorTableFile::ItemCategoryCount},
        {"a sample count that is not whole", [](TableSet& t) { t.counts.replace(0, 2, "1.5"); },
         FactorTableFile::ItemCategoryCount},
        {"a category file that ends early", [](TableSet& t) { t.itemCategory.resize(t.itemCategory.size() / 2); },
         FactorTableFile::ItemCategory},
        {"a weight file that ends early", [](TableSet& t) { t.overall.clear(); }, FactorTableFile::OverallWeights},
    };
    // A fresh folder per case keeps one case's damage from reaching the next.
    for (const Case& c : cases) {
        TempDir dir;
        TableSet t = makeTables();
        c.damage(t);
        writeTables(dir, Surface::Turf, t);
        auto load = loadFactorWeightTables(dir.path(), Surface::Turf, FactorTableDetail::WithWeights);
        EXPECT_FALSE(load.ok) << c.what;
        const std::string name = factorTableFileName(Surface::Turf, c.file);
        EXPECT_NE(load.error.find(name), std::string::npos) << c.what << ": " << load.error;
    }
}

// Removes one of the six dirt files at a time. The load must fail naming it, and must not recreate
// it.
TEST(FactorTables, AMissingTableFileIsAnError) {
    for (auto missing : {FactorTableFile::TotalData, FactorTableFile::ItemCategory, FactorTableFile::ItemCategoryCount,
                         FactorTableFile::ClosingWeights, FactorTableFile::PaceWeights, FactorTableFile::OverallWeights}) {
        TempDir dir;
        writeTables(dir, Surface::Dirt, makeTables());
        const std::string name = factorTableFileName(Surface::Dirt, missing);
        fs::remove(dir / name);
        auto load = loadFactorWeightTables(dir.path(), Surface::Dirt, FactorTableDetail::WithWeights);
        EXPECT_FALSE(load.ok) << name;
        EXPECT_NE(load.error.find(name), std::string::npos) << load.error;
        EXPECT_FALSE(fileExists(dir / name)) << "a missing table is never created";
    }
}

// Widens item 1 to 6000 categories, with codes padded to item 1's width of 9 and the total file's
// first count set to match.
TEST(FactorTables, SixThousandCategoriesAreTheMost) {
    TempDir dir;
    TableSet t = makeTables();
    // Item 1 gets exactly 6000 categories.
    std::string codes, counts, weights;
    for (int j = 1; j <= 6000; ++j) {
        codes += "\"" + cp932::fitField(std::to_string(j), 9) + "\"\r\n";
        counts += "1\r\n";
        weights += "0.5\r\n";
    }
    t.total.replace(0, t.total.find('\r'), "6000");
    // Drops the first two CRLF lines, which hold item 1's two categories when there is one item a
    // line, and keeps the rest of the file.
    auto afterItem1 = [](const std::string& s) { return s.substr(s.find("\r\n", s.find("\r\n") + 2) + 2); };
    // Item 1 had 2 categories on two lines; put the 6000 in their place.
    t.itemCategory = codes + afterItem1(t.itemCategory);
    t.counts = counts + afterItem1(t.counts);
    t.closing = weights + afterItem1(t.closing);
    t.pace = weights + afterItem1(t.pace);
    t.overall = weights + afterItem1(t.overall);
    writeTables(dir, Surface::Turf, t);
    auto load = loadFactorWeightTables(dir.path(), Surface::Turf, FactorTableDetail::WithWeights);
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_EQ(load.tables.categoryCount(1), 6000u);
    // Item 2 still reads its own first code, so exactly 6000 rows were taken as item 1.
    EXPECT_EQ(load.tables.category(2, 1).code, t.codes[2][0]);
}

} // namespace
} // namespace tq
