#include "predict/code_table.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tq {
namespace {

using test::sj;
using test::TempDir;

// Writes the code table file of an application folder from UTF-8 lines.
void writeTable(const TempDir& dir, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    test::writeBytes(dir / CodeTable::kFileName, sj(text));
}

CodeTable loaded(const TempDir& dir) {
    CodeTable t;
    t.LoadCodeTable(dir.path());
    return t;
}

TEST(CodeTable, LookupByExactTableAndCode) {
    TempDir dir;
    writeTable(dir, {
        R"("2001","01","SAPPORO","Sapporo","札幌","札","sapporo","")",
        R"("2001","05","TOKYO","Tokyo","東京","東","tokyo","")",
        R"("2010","1","良","Firm","","","","")",
        R"("2001","05","TOKYO2","Tokyo","東京競馬場","東","tokyo","")",
        R"("2003","A","Ｇ１競走","G1","","","","")",
    });
    const CodeTable t = loaded(dir);
    EXPECT_EQ(t.loadedRows(), 5u);
    // The later of two rows with the same table number and code wins.
    EXPECT_EQ(t.LookupCodeTable("2001", "05", 4), sj("東京競馬場"));
    EXPECT_EQ(t.LookupCodeTable("2001", "05", 2), "TOKYO2");
    EXPECT_EQ(t.LookupCodeTable("2001", "01", 6), "sapporo");
    EXPECT_EQ(t.LookupCodeTable("2001", "01", 0), "2001");
    EXPECT_EQ(t.LookupCodeTable("2003", "A", 2), sj("Ｇ１競走"));
    // Exact text comparison: no trimming, no numbers, no case folding.
    for (auto [table, code] : std::vector<std::pair<std::string, std::string>>{
             {"2001", "5"}, {"2001", "05 "}, {"2001", " 05"}, {"2003", "a"}, {"2010", "01"}, {"2002", "05"},
             {"201", "05"}, {"", ""}}) {
        EXPECT_EQ(t.LookupCodeTable(table, code, 4), "") << table << "/" << code;
    }
    // A matched row with an empty cell also gives empty text.
    EXPECT_EQ(t.LookupCodeTable("2010", "1", 4), "");
    EXPECT_THROW(t.LookupCodeTable("2001", "05", 8), std::out_of_range);
}

TEST(CodeTable, MissingFileGivesEmptyLookupsAndClearsAnEarlierLoad) {
    TempDir dir;
    CodeTable empty;
    EXPECT_EQ(empty.LookupCodeTable("2001", "05", 4), "");

    writeTable(dir, {R"("2001","05","","","東京","","tokyo","")"});
    CodeTable t;
    t.LoadCodeTable(dir.path());
    ASSERT_EQ(t.LookupCodeTable("2001", "05", 4), sj("東京"));

    fs::remove(dir / CodeTable::kFileName);
    t.LoadCodeTable(dir.path());
    EXPECT_EQ(t.loadedRows(), 0u);
    EXPECT_EQ(t.LookupCodeTable("2001", "05", 4), "");
    EXPECT_FALSE(fileExists(dir / CodeTable::kFileName));  // reading never creates it
}

TEST(CodeTable, RowsAreEightItemsWhereverTheLinesEnd) {
    TempDir dir;
    writeTable(dir, {
        R"("2001","01","a","b","札幌","c","d","e")",
        R"("2001","02","a","b","函館","c","d","e","extra")",  // nine items
        R"("2001","03","a","b","福島","c","d","e")",
        R"("2001","04","a","b","新潟","c","d","e")",
    });
    const CodeTable t = loaded(dir);
    EXPECT_EQ(t.LookupCodeTable("2001", "01", 4), sj("札幌"));
    EXPECT_EQ(t.LookupCodeTable("2001", "02", 4), sj("函館"));
    // From the ninth item on every row starts one item early.
    EXPECT_EQ(t.LookupCodeTable("2001", "03", 4), "");
    EXPECT_EQ(t.LookupCodeTable("2001", "04", 4), "");
    EXPECT_EQ(t.cell(2, 0), "extra");
    EXPECT_EQ(t.cell(2, 1), "2001");
    EXPECT_EQ(t.cell(2, 2), "03");
    // 33 items: the fifth row holds the one item left, its other cells stay empty.
    EXPECT_EQ(t.loadedRows(), 5u);
    EXPECT_EQ(t.cell(4, 0), "e");
    EXPECT_EQ(t.cell(4, 1), "");
}

TEST(CodeTable, HoldsFiveHundredAndOneRows) {
    TempDir dir;
    std::vector<std::string> lines;
    for (int r = 0; r < 503; ++r)
        lines.push_back("\"9999\",\"" + std::to_string(r) + "\",\"row" + std::to_string(r) +
                        "\",\"\",\"\",\"\",\"\",\"\"");
    writeTable(dir, lines);
    const CodeTable t = loaded(dir);
    EXPECT_EQ(t.loadedRows(), 501u);
    EXPECT_EQ(t.LookupCodeTable("9999", "0", 2), "row0");
    EXPECT_EQ(t.LookupCodeTable("9999", "500", 2), "row500");
    EXPECT_EQ(t.LookupCodeTable("9999", "501", 2), "");
}

} // namespace
} // namespace tq
