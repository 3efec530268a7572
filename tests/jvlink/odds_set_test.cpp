#include "jvlink/odds_set.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "common/text_files.h"
#include "jvlink/jv_records.h"
#include "support/odds_records.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::oddsRecord;
using test::TempDir;

std::vector<std::string> table(const TempDir& dir, const std::string& name) {
    return readRawLines(dir / ("KAIME\\" + name));
}

TEST(OddsCellValue, TenthsAndFieldsWithoutOdds) {
    struct Case { const char* field; float value; };
    for (auto c : {Case{"0012345", 1234.5f}, Case{"0000123", 12.3f}, Case{"000010", 1.0f}, Case{"-------", 0},
                   Case{"0000000", 0}, Case{"*******", 0}, Case{"       ", 0}, Case{"", 0}})
        EXPECT_FLOAT_EQ(oddsCellValue(c.field), c.value) << c.field;
}

TEST(OddsSet, TrifectaCellsStandAtTheirLinesAndCarryOverBetweenRaces) {
    TempDir dir;
    std::string lines = oddsRecord(JvKind::O6, 1, {{"010203", "0000123"}, {"181716", "0012345"}, {"020103", "0000456"}}) +
                        oddsRecord(JvKind::O6, 2, {{"010203", "-------"}});
    test::writeBytes(dir / "O6THISWEEKN.dat", lines);
    OddsTables tables;
    OddsSetResult r = runOddsSet(dir.path(), tables, 0);
    EXPECT_EQ(r.written[0], 2);

    auto race1 = table(dir, "202412010501SANRENTANODDS.dat");
    ASSERT_EQ(race1.size(), 6859u);
    EXPECT_EQ(race1[403 - 1], "12.3");   // 010203
    EXPECT_EQ(race1[6838 - 1], "1234.5");  // 181716
    EXPECT_EQ(race1[361 * 2 + 19 * 1 + 3], "45.6");
    EXPECT_EQ(race1[0], "0");

    auto race2 = table(dir, "202412010502SANRENTANODDS.dat");
    EXPECT_EQ(race2[403 - 1], "0");        // listed with "-": reset
    EXPECT_EQ(race2[6838 - 1], "1234.5");  // not listed: what race 1 left
}

// Each odds field lands in its cell's line as the decimal number of its tenths.
TEST(OddsSet, OddsFieldsBecomeTheirNumberTexts) {
    struct Case { const char* field; const char* line; };
    const Case cases[] = {
        {"000000", "0"},       {"000010", "1"},      {"000005", "0.5"},     {"000123", "12.3"},
        {"009999", "999.9"},   {"012345", "1234.5"}, {"100000", "10000"},   {"999999", "99999.9"},
        {"------", "0"},       {"******", "0"},      {"      ", "0"},       {"   123", "12.3"},
        {"1 2 3 ", "12.3"},    {"-00012", "-1.2"},   {"12-345", "1.2"},     {"00012*", "1.2"},
    };
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        entries.emplace_back("01" + std::string(i + 2 < 10 ? "0" : "") + std::to_string(i + 2), cases[i].field);
    TempDir dir;
    test::writeBytes(dir / "O6THISWEEKN.dat", oddsRecord(JvKind::O6, 1, {{"010203", "9999999"}, {"030201", "0000001"}}));
    test::writeBytes(dir / "O4THISWEEKN.dat", oddsRecord(JvKind::O4, 1, entries));
    OddsTables tables;
    EXPECT_TRUE(runOddsSet(dir.path(), tables, 0).badEntries == 0);
    const auto exacta = table(dir, "202412010501UMATANODDS.dat");
    ASSERT_EQ(exacta.size(), 361u);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(exacta[19 * 1 + i + 2], cases[i].line) << cases[i].field;
    const auto trifecta = table(dir, "202412010501SANRENTANODDS.dat");
    EXPECT_EQ(trifecta[403 - 1], "999999.9");  // the largest a trifecta field holds
    EXPECT_EQ(trifecta[361 * 3 + 19 * 2 + 1], "0.1");
}

// Cells that earlier loads left with values the fields never give still print as
// numbers of the item files do.
TEST(OddsSet, CellsLeftByEarlierLoadsKeepTheirTexts) {
    TempDir dir;
    test::writeBytes(dir / "O2THISWEEKN.dat", oddsRecord(JvKind::O2, 1, {{"0102", "000011"}}));
    OddsTables tables;
    tables.pairCell(0, 1) = 1.0e7f;
    tables.pairCell(0, 2) = 2.0f / 3.0f;
    tables.pairCell(0, 3) = -0.0f;
    tables.pairCell(0, 4) = 123456789.0f;
    tables.pairCell(1, 2) = 5.5f;  // set again by the record
    EXPECT_TRUE(runOddsSet(dir.path(), tables, 0).writeFailures.empty());
    const auto quinella = table(dir, "202412010501UMARENODDS.dat");
    ASSERT_EQ(quinella.size(), 361u);
    EXPECT_EQ(quinella[1], "1E+07");
    EXPECT_EQ(quinella[2], "0.6666667");
    EXPECT_EQ(quinella[3], "0");
    EXPECT_EQ(quinella[4], "1.234568E+08");
    EXPECT_EQ(quinella[19 * 1 + 2], "1.1");
    EXPECT_FLOAT_EQ(tables.pairCell(1, 2), 1.1f);
}

TEST(OddsSet, PassesShareTablesInOrderAndPairCellsUseTwoIndices) {
    TempDir dir;
    test::writeBytes(dir / "O6THISWEEKN.dat", oddsRecord(JvKind::O6, 3, {{"030201", "0000990"}}));
    test::writeBytes(dir / "O5THISWEEKN.dat", oddsRecord(JvKind::O5, 4, {{"010203", "000077"}}));
    test::writeBytes(dir / "O4THISWEEKN.dat", oddsRecord(JvKind::O4, 5, {{"0201", "000155"}}));
    test::writeBytes(dir / "O2THISWEEKN.dat", oddsRecord(JvKind::O2, 5, {{"0102", "000088"}}));
    OddsTables tables;
    OddsSetResult r = runOddsSet(dir.path(), tables, 0);
    EXPECT_TRUE(r.ok());

    auto trio = table(dir, "202412010504SANRENODDS.dat");
    ASSERT_EQ(trio.size(), 6859u);
    EXPECT_EQ(trio[403 - 1], "7.7");
    EXPECT_EQ(trio[361 * 3 + 19 * 2 + 1], "99");  // left by the trifecta pass before it

    auto quinella = table(dir, "202412010505UMARENODDS.dat");
    ASSERT_EQ(quinella.size(), 361u);
    EXPECT_EQ(quinella[19 * 1 + 2], "8.8");
    EXPECT_EQ(quinella[19 * 2 + 1], "15.5");  // left by the exacta pass
    EXPECT_EQ(table(dir, "202412010505UMATANODDS.dat")[19 * 2 + 1], "15.5");

    // The tables live on: a later run over an empty week keeps what this one left.
    test::writeBytes(dir / "O2THISWEEKN.dat", oddsRecord(JvKind::O2, 6, {}));
    EXPECT_TRUE(runOddsSet(dir.path(), tables, 0).writeFailures.empty());
    EXPECT_EQ(table(dir, "202412010506UMARENODDS.dat")[19 * 1 + 2], "8.8");
}

TEST(OddsSet, FlashFlagReadsTheFlashFiles) {
    TempDir dir;
    test::writeBytes(dir / "O2THISWEEKN.dat", oddsRecord(JvKind::O2, 1, {{"0102", "000011"}}));
    test::writeBytes(dir / "O2RIALTIME.dat", oddsRecord(JvKind::O2, 2, {{"0102", "000022"}}));
    OddsTables tables;
    OddsSetResult r = runOddsSet(dir.path(), tables, 1);
    EXPECT_EQ(r.missingSources,
              (std::vector<std::string>{"O6RIALTIME.dat", "O5RIALTIME.dat", "O4RIALTIME.dat"}));
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(fileExists(dir / "KAIME\\202412010501UMARENODDS.dat"));
    EXPECT_EQ(table(dir, "202412010502UMARENODDS.dat")[19 * 1 + 2], "2.2");
    EXPECT_NE(oddsSetReportText(r).find("O6RIALTIME.dat がありません。"), std::string::npos);
}

TEST(OddsSet, LinesWithoutARaceKeyOrWithBadHorseNumbersAreSkippedAndCounted) {
    TempDir dir;
    std::string bad = oddsRecord(JvKind::O2, 1, {{"0102", "000011"}});
    bad.replace(11, 4, "20x4");  // year no longer digits: no file can be named for it
    test::writeBytes(dir / "O2THISWEEKN.dat",
                     bad +
                         oddsRecord(JvKind::O2, 2,
                                    {{"1920", "000033"}, {"0203", "000044"}, {"-102", "000055"}, {" 3 4", "000066"}}) +
                         "O2\r\n");
    OddsTables tables;
    OddsSetResult r = runOddsSet(dir.path(), tables, 0);
    EXPECT_EQ(r.badKeys, 2);     // the damaged year and the two-byte line
    EXPECT_EQ(r.badEntries, 2);  // horses 19 and -1 have no cell
    EXPECT_EQ(r.written[3], 1);
    auto race2 = table(dir, "202412010502UMARENODDS.dat");
    EXPECT_EQ(race2[19 * 2 + 3], "4.4");
    EXPECT_EQ(race2[19 * 3 + 4], "6.6");  // blanks before the digits are allowed
    EXPECT_EQ(race2[19 * 1 + 2], "1.1");  // the keyless line still filled its cells
    const std::string report = oddsSetReportText(r);
    EXPECT_NE(report.find("レースの分からないオッズ 2件を飛ばしました。"), std::string::npos) << report;
    EXPECT_NE(report.find("馬番が0～18でない組番 2件を飛ばしました。"), std::string::npos) << report;
}

// Many races, their records read on several threads: each race's file holds the table as
// the records up to its own leave it, in file order, however the reading was shared out.
TEST(OddsSet, EachRaceGetsTheTableOfTheRecordsUpToItsOwnOnAnyNumberOfThreads) {
    auto oddsText = [](int race) { return std::string(race < 10 ? "00000" : "0000") + std::to_string(race) + "0"; };
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        TempDir dir;
        // Forty trifecta races each set 010203 to odds of their own; race 1 alone sets 181716,
        // race 20 comes again last with other odds, and a trio race follows them all.
        std::string trifecta;
        for (int race = 1; race <= 40; ++race) {
            std::vector<std::pair<std::string, std::string>> entries = {{"010203", oddsText(race)}};
            if (race == 1) entries.emplace_back("181716", "0012345");
            trifecta += oddsRecord(JvKind::O6, race, entries);
        }
        trifecta += oddsRecord(JvKind::O6, 20, {{"010203", "0099990"}});
        test::writeBytes(dir / "O6THISWEEKN.dat", trifecta);
        test::writeBytes(dir / "O5THISWEEKN.dat", oddsRecord(JvKind::O5, 41, {{"040506", "000015"}}));
        // Entries beyond those a record lists are blank: they name horses 0, 0, 0.
        OddsTables tables;
        tables.tripleCell(0, 0, 0) = 7.5f;
        tables.tripleCell(4, 5, 6) = 2.5f;

        OddsSetResult r = runOddsSet(dir.path(), tables, 0, threads);
        EXPECT_EQ(r.written[0], 41);
        EXPECT_EQ(r.written[1], 1);
        for (int race = 1; race <= 40; ++race) {
            SCOPED_TRACE(race);
            const auto lines = table(dir, "2024120105" + std::string(race < 10 ? "0" : "") + std::to_string(race) +
                                              "SANRENTANODDS.dat");
            ASSERT_EQ(lines.size(), 6859u);
            EXPECT_EQ(lines[361 * 1 + 19 * 2 + 3], race == 20 ? "9999" : std::to_string(race));
            EXPECT_EQ(lines[361 * 18 + 19 * 17 + 16], "1234.5");  // left by race 1
            EXPECT_EQ(lines[0], "0");                              // set by the blank entries
            EXPECT_EQ(lines[361 * 4 + 19 * 5 + 6], "2.5");         // set by no record
        }
        const auto trio = table(dir, "202412010541SANRENODDS.dat");
        EXPECT_EQ(trio[361 * 1 + 19 * 2 + 3], "9999");  // as the last trifecta record left it
        EXPECT_EQ(trio[361 * 4 + 19 * 5 + 6], "1.5");
        EXPECT_FLOAT_EQ(tables.tripleCell(1, 2, 3), 9999.0f);
        EXPECT_FLOAT_EQ(tables.tripleCell(18, 17, 16), 1234.5f);
        EXPECT_FLOAT_EQ(tables.tripleCell(0, 0, 0), 0.0f);
        EXPECT_FLOAT_EQ(tables.tripleCell(4, 5, 6), 1.5f);
    }
}

// Sources that cannot be read: the first in pass order is named, and no table is written.
TEST(OddsSet, TheFirstUnreadableSourceIsNamedAndNoTableIsWritten) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        TempDir dir;
        test::writeBytes(dir / "O6THISWEEKN.dat", oddsRecord(JvKind::O6, 1, {{"010203", "0000123"}}));
        test::writeBytes(dir / "O4THISWEEKN.dat", oddsRecord(JvKind::O4, 1, {{"0102", "000011"}}));
        fs::create_directories(dir / "O5THISWEEKN.dat");  // a folder in the file's place
        fs::create_directories(dir / "O2THISWEEKN.dat");
        OddsTables tables;
        OddsSetResult r = runOddsSet(dir.path(), tables, 0, threads);
        EXPECT_EQ(r.unreadableSource, "O5THISWEEKN.dat");
        EXPECT_FALSE(fileExists(dir / "KAIME\\202412010501SANRENTANODDS.dat"));
        EXPECT_FALSE(fileExists(dir / "KAIME\\202412010501UMATANODDS.dat"));
    }
}

// A race whose records come twice keeps the table of its last record, and a table that
// cannot be written is named while the others are written.
TEST(OddsSet, ARaceListedTwiceKeepsItsLastTableAndAFailedTableIsNamed) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        TempDir dir;
        test::writeBytes(dir / "O2THISWEEKN.dat", oddsRecord(JvKind::O2, 1, {{"0102", "000011"}}) +
                                                      oddsRecord(JvKind::O2, 2, {{"0102", "000022"}}) +
                                                      oddsRecord(JvKind::O2, 1, {{"0102", "000033"}}));
        const fs::path failing = dir / "KAIME\\202412010502UMARENODDS.dat";
        std::mutex mutex;
        std::map<fs::path, int> writes;
        AtomicFile::failureInjector() = [&](const fs::path& target) {
            std::lock_guard lock(mutex);
            ++writes[target];
            return target == failing;
        };
        OddsTables tables;
        OddsSetResult r = runOddsSet(dir.path(), tables, 0, threads);
        AtomicFile::failureInjector() = nullptr;
        EXPECT_EQ(table(dir, "202412010501UMARENODDS.dat")[19 * 1 + 2], "3.3");
        EXPECT_EQ(writes[dir / "KAIME\\202412010501UMARENODDS.dat"], 1);  // once, with its last table
        EXPECT_FALSE(fileExists(failing));
        EXPECT_EQ(r.written[3], 2);
        EXPECT_EQ(r.writeFailures, std::vector<std::string>{"KAIME\\202412010502UMARENODDS.dat"});
        EXPECT_FALSE(r.ok());
    }
}

} // namespace
} // namespace tq
