/*
 * Tests loadKakoso, which takes a horse-name cell, reads that horse's record file from the
 * UMAGOTOEXTHISWEEKN folder and builds the 312-row grid EXFG1: a caption column, then one column
 * per stored run with the newest first. The PastRuns fixture writes the horse file into a
 * temporary app folder, optionally followed by a cut-off record, and can add a code table file.
 * load() rereads the file on every call, so a test can rewrite it between loads. Further tests
 * cover pastRunNumberText, which turns stored floats into cell text, and the "pastruns" show,
 * which prints the grid through formatGridModel.
 */
#include "views/past_runs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/show.h"
#include "predict/code_table.h"
#include "structure/expanded_run_record.h"
#include "support/test_support.h"

namespace tq {
namespace {

using R = ExpandedRunRecord;
using test::sj;

constexpr const char* kHorse = "2019104567";
const std::string kName = std::string(kHorse) + "EX.dat";
// A horse-name cell as the race view fills it: 18 characters of the name, the id, "EX.dat".
const std::string kNameCell = "サンプルホース　　　　　　　　　　　" + kName;

// A run of the horse, told apart by its race number.
R run(int raceNumber) {
    R r;
    r.set("record_kind", "EX");
    r.set("year", "2024");
    r.set("monthday", "0601");
    r.set("course", "05");
    r.set("kai", "03");
    r.set("nichi", "04");
    // The race number is written as two digits, so 7 gives "07" and 11 gives "11". All other
    // fields are the same for every run.
    r.set("race_number", (raceNumber < 10 ? "0" : "") + std::to_string(raceNumber));
    r.set("horse_id", kHorse);
    return r;
}

class PastRuns : public ::testing::Test {
protected:
    test::TempDir app;

    // Records are written back to back with the oldest first. tail appends raw bytes after them,
    // such as part of one more record.
    void writeRuns(const std::vector<R>& runs, std::string_view tail = {}) {
        std::string bytes;
        for (const R& r : runs) bytes += r.bytes();
        bytes += tail;
        test::writeBytes(app / ("UMAGOTOEXTHISWEEKN\\" + kName), bytes);
    }
    void writeCodeTable() {
        test::writeBytes(app / CodeTable::kFileName,
                         sj("\"2001\",\"05\",\"TOKYO\",\"Tokyo\",\"東京\",\"東\",\"tokyo\",\"\"\r\n"
                            "\"2002\",\"6\",\"SAT\",\"Sat\",\"土曜\",\"土\",\"sat\",\"\"\r\n"));
    }
    // An empty text falls back to kNameCell, so a test of an empty text must call loadKakoso
    // itself.
    GridModel load(std::string_view text = {}) { return loadKakoso(app.path(), text.empty() ? kNameCell : text); }
    // Column 1 of a horse of one run.
    std::string cell(const R& r, int row) {
        writeRuns({r});
        return load().text(row, 1);
    }
};

TEST_F(PastRuns, NewestRunFirstUnderItsHeader) {
    // Five runs give six columns. Column 1 is the last record written (race 5) and column 5 is the
    // first (race 1).
    writeRuns({run(1), run(2), run(3), run(4), run(5)});
    const GridModel g = load();
    EXPECT_EQ(g.name, "EXFG1");
    ASSERT_EQ(g.rows, 312);
    ASSERT_EQ(g.cols, 6);
    EXPECT_EQ(g.fixedRows, 1);
    EXPECT_EQ(g.fixedCols, 1);
    EXPECT_EQ(g.text(0, 0), "");
    EXPECT_EQ(g.text(0, 1), "前 0走");
    EXPECT_EQ(g.text(0, 5), "前 4走");
    EXPECT_EQ(g.text(4, 1), "20240601");
    EXPECT_EQ(g.text(5, 1), "0304" "05");  // no code table: the numbers alone
    EXPECT_EQ(g.text(5, 5), "0304" "01");
    EXPECT_EQ(g.text(5, 2), "0304" "04");
    EXPECT_EQ(g.text(6, 1), std::string(" ") + "  " + kHorse);  // bracket, horse number, id
    EXPECT_EQ(g.colWidths, (std::vector<int>{2000, 1500, 1500, 1500, 1500, 1500}));
    EXPECT_EQ(g.colAlign[0], CellAlign::Default);
    for (int c = 1; c < 6; ++c) EXPECT_EQ(g.colAlign[static_cast<std::size_t>(c)], CellAlign::Left);
}

TEST_F(PastRuns, TenRunsAndMoreNumberTheirHeadersInDecimal) {
    std::vector<R> runs;
    for (int i = 1; i <= 11; ++i) runs.push_back(run(i));
    writeRuns(runs);
    const GridModel g = load();
    // Headers count runs back from 0, so with eleven runs column 11 reads "前 10走" and shows race
    // 1.
    EXPECT_EQ(g.text(0, 11), "前 10走");
    EXPECT_EQ(g.text(5, 11), "0304" "01");
}

TEST_F(PastRuns, EmptyTextLeavesTheGridEmpty) {
    writeRuns({run(1)});
    // Even when a horse file exists, an empty text gives two columns and no captions at all. A
    // text that names no horse instead gives the captions alone.
    const GridModel g = loadKakoso(app.path(), "");
    ASSERT_EQ(g.rows, 312);
    ASSERT_EQ(g.cols, 2);
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.cols; ++c) EXPECT_EQ(g.text(r, c), "") << r << "," << c;
}

// Texts that name no horse file, and files that hold no run: the captions alone.
TEST_F(PastRuns, NoRunShowsTheCaptionsAlone) {
    const std::string horseFolder = "UMAGOTOEXTHISWEEKN\\";
    struct Case { const char* what; std::string text; std::string fileBytes; };
    const Case cases[] = {
        {"a number cell", "12", ""},
        {"a climbing path", "..\\..\\a\\b.dat", ""},
        {"a letter in the id", "201910456xEX.dat", ""},
        {"another suffix", std::string(kHorse) + "EX.dax", ""},
        {"a missing file", kNameCell, ""},
    };
    // Each case loads from its own empty folder, and the folder must still be empty afterwards: a
    // name that fails creates no folder or file.
    for (const Case& c : cases) {
        test::TempDir dir;
        const GridModel g = loadKakoso(dir.path(), c.text);
        ASSERT_EQ(g.rows, 312) << c.what;
        ASSERT_EQ(g.cols, 1) << c.what;
        EXPECT_EQ(g.text(1, 0), "レコードスペック") << c.what;
        EXPECT_EQ(g.text(311, 0), "SohaFW30 馬主アーニング") << c.what;
        EXPECT_EQ(g.colWidths[0], 2000) << c.what;
        EXPECT_TRUE(fs::is_empty(dir.path())) << c.what << ": the load created something";
    }
    // An empty file: no run either.
    writeRuns({});
    EXPECT_EQ(load().cols, 1);
}

TEST_F(PastRuns, CaptionsOfTheFactorRowsAndTheUncaptionedResults) {
    R r = run(1);
    // Value index kMeasuredClosing + j shows at row 142 + j. So j from 13 to 19 lands on the
    // uncaptioned rows 155 to 161, holding 13.5 to 19.5.
    for (std::size_t j = 13; j <= 19; ++j) r.setValue(R::kMeasuredClosing + j, static_cast<float>(j) + 0.5f);
    writeRuns({r});
    const GridModel g = load();
    EXPECT_EQ(g.text(154, 0), "100*(sps-spa)/(spp-spa)");
    // The factor captions come in blocks of 30 rows: F from row 162, FC from 192, AgariFW from
    // 222, PaceFW from 252, and SohaFW from 282 to 311.
    EXPECT_EQ(g.text(162, 0), "F1 年度");
    EXPECT_EQ(g.text(191, 0), "F30 馬主アーニング");
    EXPECT_EQ(g.text(192, 0), "FC1 年度");
    EXPECT_EQ(g.text(222, 0), "AgariFW1 年度");
    EXPECT_EQ(g.text(252, 0), "PaceFW1 年度");
    EXPECT_EQ(g.text(282, 0), "SohaFW1 年度");
    EXPECT_EQ(g.text(311, 0), "SohaFW30 馬主アーニング");
    for (int row = 155; row <= 161; ++row) {
        EXPECT_EQ(g.text(row, 0), "") << row;
        EXPECT_EQ(g.text(row, 1), std::to_string(row - 142) + ".5") << row;
    }
}

// Fields put at their byte positions in the record (0-based), not through the layout's
// names, so a shifted field of the layout shows here.
TEST_F(PastRuns, FactorCodeCategoryAndWeightsAtTheirBytePositions) {
    std::string bytes = run(1).bytes();
    bytes.replace(1915, 6, "J12345");  // code of factor 13 (騎手アーニング)
    // Category entries are 4 bytes each from byte 2025, so index 13 sits at 2025 + 4 * 13 = 2077.
    // Rows 192 to 221 show indexes 1 to 30, which puts index 13 at row 204.
    bytes.replace(2077, 4, "17  ");    // category index 13
    bytes.replace(2025, 4, "99  ");    // category index 0: not shown
    R r(bytes);
    // setValue(i) lands at byte 2149 + 4 * i. Pace weights start at index 31 and overall weights
    // at 62. Weight k of a block shows at the block's first row + k - 1, for example pace weight
    // 13 at 252 + 12 = 264.
    r.setValue(13, 1.25f);        // closing weight 13 at 2149 + 4 * 13
    r.setValue(31 + 13, -2.5f);   // pace weight 13 at 2273 + 4 * 13
    r.setValue(62 + 30, 3.75f);   // overall weight 30 at 2397 + 4 * 30
    r.setValue(93 + 2, 60.1f);    // result 2 at 2529
    writeRuns({r});
    const GridModel g = load();
    EXPECT_EQ(g.text(174, 0), "F13 騎手アーニング");
    EXPECT_EQ(g.text(174, 1), "J12345");
    EXPECT_EQ(g.text(204, 1), "17  ");
    EXPECT_EQ(g.text(192, 1), "    ");  // category 1, untouched
    EXPECT_EQ(g.text(234, 1), "1.25");
    EXPECT_EQ(g.text(264, 1), "-2.5");
    EXPECT_EQ(g.text(311, 1), "3.75");
    // 60.1f is stored just below 60.1, and the four-decimal cut drops the remaining digits instead
    // of rounding.
    EXPECT_EQ(g.text(144, 1), "60.0999");
    EXPECT_EQ(g.text(222, 1), "0");  // closing weight 1
}

TEST_F(PastRuns, JoinedRows) {
    R r = run(1);
    const char* laps[] = {"123", "110", "115", "118", "999"};
    // Five laps are set, but row 111 shows only the first four, each followed by "-". The fifth
    // value does not appear.
    for (int k = 0; k < 5; ++k) r.set("lap[" + std::to_string(k) + "]", laps[k]);
    r.set("order", "03");
    r.set("time_diff", "0012");
    r.set("sale_age", "1");
    r.set("sale_start", "20230701");
    r.set("sale_end", "20230705");
    writeRuns({r});
    const GridModel g = load();
    EXPECT_EQ(g.text(111, 1), "123-110-115-118-");
    // Order and time difference are joined by one blank. Row 140 is the sale age, one blank, then
    // the start and end back to back.
    EXPECT_EQ(g.text(47, 1), "03 0012");
    EXPECT_EQ(g.text(140, 1), "1 2023070120230705");
}

TEST_F(PastRuns, TextFieldsShowTheirBytesWithTrailingBlanksAndZeroBytesAsBlanks) {
    R r = run(1);
    r.set("horse_name", sj("サンプルホース"));
    r.set("trainer_name", std::string("ab\0cd", 5));
    const GridModel g = (writeRuns({r}), load());
    // The name field holds 36 bytes, so the seven two-byte characters are followed by 22 blanks.
    // The zero byte in the 8-byte trainer field shows as a blank.
    EXPECT_EQ(g.text(7, 1), "サンプルホース" + std::string(22, ' '));
    EXPECT_EQ(g.text(134, 1), "ab cd   ");
}

TEST_F(PastRuns, RacecourseAndWeekdayThroughTheCodeTable) {
    R r = run(7);
    r.set("weekday", "6");
    writeRuns({r});
    EXPECT_EQ(load().text(5, 1), "0304" "07");  // no code table file
    EXPECT_EQ(load().text(32, 1), "");
    writeCodeTable();
    // The code table is read on each load. Course "05" then puts its name in front of row 5, and
    // weekday "6" fills row 32 with its name.
    EXPECT_EQ(load().text(5, 1), "東京" "0304" "07");
    EXPECT_EQ(load().text(32, 1), "土曜");
    // Codes the table lacks.
    r.set("course", "10");
    r.set("weekday", "1");
    writeRuns({r});
    EXPECT_EQ(load().text(5, 1), "0304" "07");
    EXPECT_EQ(load().text(32, 1), "");
}

TEST_F(PastRuns, APartlyStoredLastRecordShowsBlanksAndEmptyValues) {
    R full = run(1);
    full.setValue(93, 40.5f);
    R part = run(2);
    part.set("horse_name", "PART");
    part.setValue(93, 41.5f);
    // 1400 bytes of the second record: 1.54 records count 2.
    writeRuns({full}, std::string_view(part.bytes()).substr(0, 1400));
    GridModel g = load();
    ASSERT_EQ(g.cols, 3);
    EXPECT_EQ(g.text(5, 1), "0304" "02");
    EXPECT_EQ(g.text(7, 1), "PART" + std::string(32, ' '));
    // Row 162's field lies past the 1400 stored bytes and shows as blanks. Row 142's value also
    // lies past them and shows empty, while the full record's value in column 2 still shows.
    EXPECT_EQ(g.text(162, 1), std::string(9, ' '));  // beyond the stored bytes
    EXPECT_EQ(g.text(142, 1), "");
    EXPECT_EQ(g.text(142, 2), "40.5");
    // 1000 bytes: 1.38 records count 1, and the rest is not read.
    writeRuns({full}, std::string_view(part.bytes()).substr(0, 1000));
    g = load();
    ASSERT_EQ(g.cols, 2);
    EXPECT_EQ(g.text(5, 1), "0304" "01");
}

TEST(PastRunNumberText, CutToFourDecimals) {
    struct Case { float value; const char* text; };
    const Case cases[] = {
        {58.123456f, "58.1234"},
        {-0.00005f, "-0.0001"},  // the cut goes down, away from zero
        {-58.123456f, "-58.1235"},
        {0.5f, "0.5"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {0.00009f, "0"},
        {60.1f, "60.0999"},  // stored as 60.09999847...
        {9999999.0f, "9999999"},
        {12345678.0f, "1.234568E+07"},
        {-1.0e9f, "-1E+09"},
        {std::numeric_limits<float>::quiet_NaN(), ""},
        {std::numeric_limits<float>::infinity(), ""},
        {-std::numeric_limits<float>::infinity(), ""},
    };
    // The cut keeps four decimals toward the lower number and drops trailing zeros. Negative zero
    // shows as "0", 9999999 stays plain, 12345678 and -1e9 take exponent form, and NaN and both
    // infinities give empty text.
    for (const Case& c : cases) EXPECT_EQ(pastRunNumberText(c.value), c.text) << c.value;
}

// Runs the "pastruns" show with args into a temporary file, sets rc to the show's result and
// returns what it printed. If the show is missing, it records a failure and returns empty text
// without touching rc.
std::string runShow(const fs::path& app, const std::vector<std::string>& args, int& rc) {
    const ShowEntry* show = findShow("pastruns");
    if (!show) {
        ADD_FAILURE() << "no show named pastruns";
        return {};
    }
    RecordingStageHost host;
    StageContext ctx{app, Settings::load(app), host};
    std::FILE* out = std::tmpfile();
    rc = show->run(ctx, args, out);
    std::string text;
    std::rewind(out);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
    std::fclose(out);
    return text;
}

TEST_F(PastRuns, ShowPrintsTheGridThenItsColours) {
    writeRuns({run(1), run(2)});
    int rc = -1;
    // With one argument, the printout equals formatGridModel of the same load: a header, 312 rows
    // of cells, then rows such as "-\t-\t-".
    const std::string text = runShow(app.path(), {kNameCell}, rc);
    EXPECT_EQ(rc, ShowOk);
    EXPECT_EQ(text, formatGridModel(load()));
    EXPECT_EQ(text.substr(0, text.find('\n')), "# EXFG1 312x3");
    EXPECT_NE(text.find("\n\t前 0走\t前 1走\n"), std::string::npos) << "row 0 is not printed as expected";
    EXPECT_NE(text.find("\n-\t-\t-\n"), std::string::npos);
    // Zero arguments and two arguments are both refused with ShowBadArguments.
    runShow(app.path(), {}, rc);
    EXPECT_EQ(rc, ShowBadArguments);
    runShow(app.path(), {"a", "b"}, rc);
    EXPECT_EQ(rc, ShowBadArguments);
}

} // namespace
} // namespace tq
