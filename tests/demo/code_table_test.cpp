// The shipped code table, read the way the program reads it: items in file order,
// eight to a row, looked up by table number and code with the last match winning.
#include "demo/code_table.h"

#include <gtest/gtest.h>

#include <set>

#include "common/cp932.h"
#include "common/text_files.h"
#include "demo/demo_week.h"
#include "jvlink/jv_records.h"
#include "support/test_support.h"

namespace tq::demo {
namespace {

using Rows = std::vector<std::array<std::string, 8>>;  // UTF-8

Rows readRows(const std::string& bytes) {
    Rows rows;
    ItemReader reader(bytes);
    while (!reader.atEnd()) {
        std::array<std::string, 8> row;
        for (auto& cell : row) cell = cp932::decode(reader.next().value_or(""));
        rows.push_back(row);
    }
    return rows;
}

std::string lookup(const Rows& rows, std::string_view table, std::string_view code, std::size_t column) {
    std::string result;
    for (const auto& row : rows)
        if (row[0] == table && row[1] == code) result = row[column];
    return result;
}

std::string firstChars(const std::string& utf8, std::size_t n) {
    return cp932::decode(cp932::firstChars(cp932::encode(utf8), n));
}

TEST(CodeTable, EveryLineHoldsEightItemsAndTheTableFitsItsRows) {
    const std::string bytes = codeTableCsv();
    std::size_t lines = 0;
    for (auto line : splitLines(bytes)) {
        ItemReader items{std::string(line)};
        std::size_t n = 0;
        while (items.next()) ++n;
        EXPECT_EQ(n, 8u) << cp932::decode(line);
        ++lines;
    }
    EXPECT_EQ(lines, codeTableRows().size());
    EXPECT_LE(lines, 501u);
    // Every text survives the CP932 round trip ("?" would stand for a lost character).
    EXPECT_EQ(bytes.find('?'), std::string::npos);
    EXPECT_EQ(readRows(bytes).size(), lines);
    std::set<std::string> tables;
    for (const auto& row : readRows(bytes)) tables.insert(row[0]);
    EXPECT_EQ(tables, (std::set<std::string>{"2001", "2002", "2003", "2005", "2007", "2009", "2010", "2011", "2202"}));
}

TEST(CodeTable, AnswersTheLookupsOfItsTableOfUses) {
    const Rows rows = readRows(codeTableCsv());
    struct Case {
        const char* table;
        const char* code;
        std::size_t column;
        std::size_t chars;  // 0: the whole text
        const char* expected;
    } cases[] = {
        {"2001", "05", 4, 0, "東京"},        {"2001", "07", 4, 0, "中京"},      {"2001", "05", 6, 0, "TOKYO"},
        {"2001", "10", 6, 0, "KOKURA"},      {"2001", "44", 4, 0, "大井"},      {"2001", "A8", 4, 0, "フラ"},
        {"2002", "1", 4, 0, "土曜"},         {"2002", "2", 4, 0, "日曜"},       {"2003", "A", 2, 4, "G1（平"},
        {"2003", " ", 2, 4, "一般競走"},     {"2003", "L", 2, 4, "リステッ"},   {"2003", "F", 2, 4, "J･G1"},
        {"2005", "11", 4, 0, "サラ系２歳"},  {"2005", "18", 4, 0, "障害３歳上"}, {"2007", "703", 2, 0, "未勝利"},
        {"2007", "005", 2, 0, "１勝クラス"}, {"2007", "999", 2, 0, "オープン"}, {"2007", "701", 2, 0, "新馬"},
        {"2009", "17", 3, 1, "芝"},          {"2009", "23", 3, 1, "ダ"},        {"2009", "54", 3, 1, "芝"},
        {"2010", "1", 2, 0, "良"},           {"2010", "4", 2, 0, "不良"},       {"2011", "3", 2, 0, "雨"},
        {"2202", "1", 2, 1, "牡"},           {"2202", "3", 2, 1, "セ"},
    };
    for (const auto& c : cases) {
        std::string text = lookup(rows, c.table, c.code, c.column);
        if (c.chars) text = firstChars(text, c.chars);
        EXPECT_EQ(text, c.expected) << c.table << "/" << c.code << " column " << c.column;
    }
    // Codes compare as texts: "5" is not "05", a blank grade needs its blank.
    EXPECT_EQ(lookup(rows, "2001", "5", 4), "");
    EXPECT_EQ(lookup(rows, "2003", "", 2), "");
}

// Every code the demo week's records carry has a name in the columns the program uses.
TEST(CodeTable, NamesEveryCodeOfTheDemoWeek) {
    const Rows rows = readRows(codeTableCsv());
    const DemoWeek w = generateWeek({DemoSize::Tiny, 2, true});
    for (const Race& r : w.races) {
        if (r.pastKind == 'B') continue;  // abroad: the country code, named in column 4 too
        EXPECT_NE(lookup(rows, "2001", r.course, 4), "") << r.course;
        EXPECT_NE(lookup(rows, "2005", r.raceKind, 4), "") << r.raceKind;
        if (r.pastKind == '7') {  // a local race has no JRA class
            EXPECT_NE(lookup(rows, "2007", r.condition, 2), "") << r.condition;
        }
        EXPECT_NE(lookup(rows, "2003", std::string(1, r.grade), 2), "") << r.grade;
        EXPECT_NE(lookup(rows, "2009", zeroPad(r.track, 2), 3), "") << r.track;
        EXPECT_NE(lookup(rows, "2011", std::string(1, r.weather), 2), "");
        EXPECT_NE(lookup(rows, "2010", std::string(1, r.turfGoing), 2), "");
        EXPECT_NE(lookup(rows, "2002", std::string(1, r.weekday), 4), "");
    }
    for (const Race& r : w.races) {
        if (r.pastKind == 'B') {
            EXPECT_NE(lookup(rows, "2001", r.course, 4), "") << r.course;
        }
    }
    for (const Horse& h : w.horses) EXPECT_NE(lookup(rows, "2202", std::string(1, h.sex), 2), "");
}

TEST(CodeTable, IsWrittenIntoTheApplicationFolder) {
    test::TempDir dir;
    layOutDemoWeek(dir.path());
    EXPECT_EQ(test::readBytes(dir / "JRACODE\\CodeTable.csv"), codeTableCsv());
}

} // namespace
} // namespace tq::demo
