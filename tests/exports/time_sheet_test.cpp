// The time-sheet export: whole races in both modes, its column heads, the payout and
// hit lines, and the lines it shares with the hit-check export.
#include "exports/time_sheet.h"

#include <gtest/gtest.h>

#include "export_race.h"
#include "exports/hit_check.h"
#include "predict/race_writers.h"

namespace tq {
namespace {

using test::ExportFrame;
using test::goldenFile;
using test::linesOf;
using test::Paid;
using test::sj;

constexpr const char* kRace1 = "2025010405010101";
constexpr const char* kRace2 = "2025010405010102";
// A different date, so its races go to their own day files.
constexpr const char* kOtherDay = "2025010505010201";

// Five runners of a flat race without a race name; horse 3, predicted first, has a
// trainer name of eight characters, and horse 4, predicted last, no estimated
// closing time. Every kind is paid inside the groups.
void setRace1(ExportFrame& f) {
    // {3, 1, 5, 2, 4} is the predicted order, so horse 3 is first and horse 4 last; the empty
    // string is the missing race name.
    f.setRace({kRace1, "05", {3, 1, 5, 2, 4}, "10", ""});
    f.state.TrainerName[3] = sj("一二三四五六七八");
    f.state.EstLast3F[4] = std::nullopt;
    f.state.CurrentPayout = test::everyKindPaid(kRace1);
}

TEST(TimeSheet, OneRaceInEachMode) {
    // Results mode writes twiRCM.txt and prediction mode twi.txt; each mode must leave the other
    // name unwritten.
    for (const bool results : {true, false}) {
        SCOPED_TRACE(results ? "results mode" : "prediction mode");
        ExportFrame f(results);
        setRace1(f);
        WriteTimeSheetExport(f.run);
        EXPECT_EQ(f.content(results ? "TEKICHU\\20250104050101twiRCM.txt" : "TEKICHU\\20250104050101twi.txt"),
                  goldenFile(results ? "time_sheet_results.txt" : "time_sheet_prediction.txt"));
        EXPECT_EQ(f.content(results ? "TEKICHU\\20250104050101twi.txt" : "TEKICHU\\20250104050101twiRCM.txt"),
                  "<none>");
        // The key is set the same way in both modes.
        EXPECT_EQ(f.state.LastKeyTimeSheet, "20250104050101");
    }
}

TEST(TimeSheet, TheClosingTimeHeadsFollowTheTrackCode) {
    struct Case {
        std::string track;
        bool results;
        const char* tail;  // the last heads of the RR line
    };
    // Built with an explicit length; from the bare literal the string would stop at the first NUL
    // and be empty.
    const std::string zeros("\0\0", 2);
    // Of these codes only "24" gets the 上3F heads; "51", two spaces and two NULs all get the 平1F
    // heads.
    const std::vector<Case> cases = {
        {"51", true, R"("推定タイム","実タイム","推定平1F","実平1F")"},
        {"51", false, R"("推定タイム","推定平1F")"},
        {"24", true, R"("推定タイム","実タイム","推定上3F","実上3F")"},
        {"24", false, R"("推定タイム","推定上3F")"},
        {"  ", true, R"("推定タイム","実タイム","推定平1F","実平1F")"},
        {"  ", false, R"("推定タイム","推定平1F")"},
        {zeros, true, R"("推定タイム","実タイム","推定平1F","実平1F")"},
        {zeros, false, R"("推定タイム","推定平1F")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("track \"" + c.track + "\", " + (c.results ? "results" : "prediction") + " mode");
        PredictionFormState s;
        s.ResultsMode = c.results ? 1 : 0;
        s.CurrentRunner.setEntry(RaceRunnerRecord::EntryField::Track, 0, c.track);
        // Confirms the record holds the two bytes as given, so the blank and NUL cases really
        // reach the writer.
        ASSERT_EQ(s.CurrentRunner.entry(RaceRunnerRecord::EntryField::Track, 0), c.track);
        std::string out;
        WriteTimeSheetRunnerHeadings(out, s);
        const std::string line = cp932::decode(out);
        // Items are counted as commas plus one; results mode has four heads more than prediction
        // mode.
        EXPECT_EQ(std::count(line.begin(), line.end(), ',') + 1, c.results ? 17 : 13) << line;
        const std::string tail = std::string(c.tail) + "\r\n";
        ASSERT_GE(line.size(), tail.size());
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    }
}

// The lines of race 1 in results mode after its RC line, by tag.
std::string tagsAfterRc(const std::string& content) {
    std::string tags;
    bool seen = false;
    for (const std::string& line : linesOf(content)) {
        // The tag is the text between the opening quote and the next quote.
        const std::string tag = line.substr(1, line.find('"', 1) - 1);
        seen = seen || tag == "RC";
        // For KK and KS lines, characters 4 to 7 hold the comma and the quoted first item:
        // "KK","1",... gives KK,"1".
        if (seen) tags += (tags.empty() ? "" : " ") + tag + (tag == "KK" || tag == "KS" ? line.substr(4, 4) : "");
    }
    return tags;
}

TEST(TimeSheet, PayoutLinesOnlyWithTheRacesOwnRecordAndTheTrifectaOnlyWhenSold) {
    struct Case {
        const char* name;
        std::string payoutRace;
        std::vector<Paid> paid;
        const char* tags;
    };
    // Race 1 has five runners, so five HS lines follow RC and RR.
    const char* const head = "RC RR HS HS HS HS HS";
    // A payout of another race adds no KK or KS lines; a sold trifecta gives three KS lines, while
    // a first trifecta entry of "000000" or left blank gives two.
    const std::vector<Case> cases = {
        {"a payout record of another race", kRace2, {{"quinella", 1, "0103", "000000450", "001"}}, ""},
        {"the trifecta sold", kRace1, {{"trifecta", 1, "060708", "000001000", "0003"}},
         R"( KK,"1" KK,"2" KK,"3" KK,"4" KK,"5" KS,"1" KS,"2" KS,"3")"},
        {"the first trifecta \"000000\"", kRace1,
         {{"trifecta", 1, "000000", "000000000", "0000"}, {"trifecta", 2, "010305", "000001000", "0003"}},
         R"( KK,"1" KK,"2" KK,"3" KK,"4" KK,"5" KS,"1" KS,"2")"},
        {"the first trifecta blank", kRace1, {}, R"( KK,"1" KK,"2" KK,"3" KK,"4" KK,"5" KS,"1" KS,"2")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportFrame f(true);
        f.setRace({kRace1, "05", {3, 1, 5, 2, 4}});
        f.state.CurrentPayout = test::payoutWith(c.payoutRace, c.paid);
        WriteTimeSheetExport(f.run);
        EXPECT_EQ(tagsAfterRc(f.content("TEKICHU\\20250104050101twiRCM.txt")), std::string(head) + c.tags);
    }
}

TEST(TimeSheet, TheHitLinesOfTheBetGroups) {
    struct Case {
        const char* name;
        std::map<std::size_t, std::string> pairs, trios;  // score order
        std::vector<Paid> paid;
        std::vector<std::string> lines;  // UTF-8, without CR LF
        // Count passed to setRankedLists; the five-runner case passes 10 instead.
        std::size_t positions = 30;
    };
    // In the second case the quinella at position 20 lies beyond the groups and writes no line,
    // and the wide line is numbered 2 though it is payout entry 1; in the exacta case the pair 5-2
    // at position 8 is paid as 2→5 and written as reversed order.
    const std::vector<Case> cases = {
        {"a quinella dead heat in the first group",
         {{1, "0201"}, {3, "0304"}},
         {},
         {{"quinella", 1, "0102", "000000400", "001"}, {"quinella", 2, "0304", "000000410", "002"}},
         {R"("AT","1","馬連","本線1点目 的中"," 1- 2","400")", R"("AT","2","馬連","本線3点目 的中"," 3- 4","410")"}},
        {"a quinella beyond the groups counts, the wide at 2 is numbered 2",
         {{20, "0506"}, {2, "0102"}},
         {},
         {{"quinella", 1, "0506", "000000800", "003"}, {"wide", 1, "0102", "000000200", "001"}},
         {R"("AT","2","ワイド","本線2点目 的中"," 1- 2","200")"}},
        {"wide hits at 1, 4 and 15",
         {{1, "0102"}, {4, "0304"}, {15, "0605"}},
         {},
         {{"wide", 1, "0102", "000000110", "001"}, {"wide", 2, "0304", "000000120", "002"},
          {"wide", 3, "0506", "000000130", "003"}},
         {R"("AT","1","ワイド","本線1点目 的中"," 1- 2","110")", R"("AT","2","ワイド","本線4点目 的中"," 3- 4","120")",
          R"("AT","3","ワイド","伏兵3点目 的中"," 5- 6","130")"}},
        {"an exacta won by the lower-scored horse at 8",
         {{8, "0502"}},
         {},
         {{"exacta", 1, "0205", "000002500", "009"}},
         {R"("AT","1","馬単","準本線2逆順 的中"," 2→ 5","2500")"}},
        {"a trifecta in order 3 at 2 and at 9",
         {},
         {{2, "010203"}, {9, "040506"}},
         {{"trifecta", 1, "020103", "000012000", "0040"}, {"trifecta", 2, "050406", "000099000", "0200"}},
         {R"("AT","1","3連単","本線2第3順的中 "," 2→ 1→ 3","12000")",
          R"("AT","2","3連単","準本線2第3順 的中"," 5→ 4→ 6","99000")"}},
        {"trifecta entries after \"000000\" are not read",
         {},
         {{1, "010203"}},
         {{"trifecta", 1, "000000", "000000000", "0000"}, {"trifecta", 2, "010203", "000001000", "0001"}},
         {}},
        {"five runners: pairs 7 to 10 and trios 8 to 10 are in the second group",
         {{7, "0205"}, {8, "0304"}, {9, "0305"}, {10, "0405"}},
         {{8, "020305"}, {10, "030405"}},
         {{"wide", 1, "0205", "000000100", "001"}, {"wide", 2, "0304", "000000200", "002"},
          {"wide", 3, "0305", "000000300", "003"}, {"wide", 4, "0405", "000000400", "004"},
          {"trio", 1, "030405", "000000500", "005"}},
         {R"("AT","1","ワイド","準本線1点目 的中"," 2- 5","100")", R"("AT","2","ワイド","準本線2点目 的中"," 3- 4","200")",
          R"("AT","3","ワイド","準本線3点目 的中"," 3- 5","300")", R"("AT","4","ワイド","準本線4点目 的中"," 4- 5","400")",
          R"("AT","5","3連複","準本線3点目 的中"," 3- 4- 5","500")"},
         10},
    };
    // Each case sets only the ranked pairs and trios and the payout record, then compares the
    // whole output, so a case expecting no lines also proves nothing extra is written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PredictionFormState s;
        test::setRankedLists(s, c.pairs, c.trios, c.positions);
        s.CurrentPayout = test::payoutWith(kRace1, c.paid);
        std::string out;
        WriteTimeSheetHitLines(out, s);
        std::string expected;
        for (const std::string& line : c.lines) expected += line + "\r\n";
        // The output is CP932, decoded so the UTF-8 expectations compare directly.
        EXPECT_EQ(cp932::decode(out), expected);
    }
}

// The items of a line without its CR LF (no item of these lines holds a comma).
std::vector<std::string> itemsOf(const std::string& line) {
    std::vector<std::string> items;
    std::size_t from = 0;
    for (std::size_t end; (end = line.find(',', from)) != std::string::npos; from = end + 1)
        items.push_back(line.substr(from, end - from));
    // The text after the last comma becomes the final item, so a line without commas gives one
    // item.
    items.push_back(line.substr(from));
    return items;
}

TEST(TimeSheet, SharesItsLinesWithTheHitCheckExport) {
    ExportFrame f(true);
    f.setRace({kRace1, "05", {3, 1, 5, 2, 4}});
    // Pairs in score order: 3-1, 3-5, 3-2, 3-4, 1-5, 1-2, ...; four wide matches inside
    // the groups.
    f.state.CurrentPayout = test::payoutWith(
        kRace1, {{"win", 1, "03", "000000250", "01"}, {"place", 1, "03", "000000120", "01"},
                 {"place", 2, "01", "000000140", "02"}, {"bracket_quinella", 1, "12", "000000300", "01"},
                 {"quinella", 1, "0103", "000000450", "001"}, {"wide", 1, "0103", "000000200", "001"},
                 {"wide", 2, "0305", "000000300", "002"}, {"wide", 3, "0105", "000000500", "004"},
                 {"wide", 4, "0102", "000000600", "006"}, {"exacta", 1, "0103", "000000900", "002"},
                 {"exacta", 2, "0305", "000001900", "005"}, {"trio", 1, "010305", "000000800", "001"},
                 {"trifecta", 1, "030105", "000003500", "0006"}, {"trifecta", 2, "020304", "000009500", "0016"}});
    // Both exports run on the same race and state, the hit-check export first.
    WriteHitCheckExport(f.run);
    WriteTimeSheetExport(f.run);
    const auto hitCheck = linesOf(*f.run.files.content("TEKICHU\\20250104050101lupRCM.txt"));
    const auto timeSheet = linesOf(*f.run.files.content("TEKICHU\\20250104050101twiRCM.txt"));

    auto tagged = [](const std::vector<std::string>& lines, std::initializer_list<const char*> tags) {
        std::vector<std::string> out;
        for (const std::string& line : lines)
            for (const char* tag : tags)
                if (line.rfind("\"" + std::string(tag) + "\",", 0) == 0) out.push_back(line);
        return out;
    };
    const auto shared = {"DY", "PL", "RC", "HS", "KK", "KS"};
    // DY, PL, RC, HS, KK and KS lines must match line for line between the two files.
    EXPECT_EQ(tagged(timeSheet, shared), tagged(hitCheck, shared));
    EXPECT_EQ(tagged(timeSheet, {"KS"}).size(), 3u);

    // The AT lines: every kind hit; the same items but the kind, except the fourth wide
    // match inside the groups, which only the time sheet writes.
    auto withoutKind = [](const std::string& line) {
        std::vector<std::string> items = itemsOf(line);
        // Item 2 is the kind, the one item the two exports write differently.
        items.erase(items.begin() + 2);
        return items;
    };
    std::vector<std::vector<std::string>> sheetHits, checkHits;
    std::vector<std::string> kinds;
    for (const std::string& line : tagged(timeSheet, {"AT"})) {
        kinds.push_back(cp932::decode(itemsOf(line)[2]));
        sheetHits.push_back(withoutKind(line));
    }
    for (const std::string& line : tagged(hitCheck, {"AT"})) checkHits.push_back(withoutKind(line));
    EXPECT_EQ(kinds, (std::vector<std::string>{"\"馬連\"", "\"ワイド\"", "\"ワイド\"", "\"ワイド\"", "\"ワイド\"",
                                               "\"馬単\"", "\"馬単\"", "\"3連複\"", "\"3連単\"", "\"3連単\""}));
    ASSERT_EQ(sheetHits.size(), checkHits.size() + 1);
    // sheetHits[4] is the fourth wide, pair 1-2, sixth in the score order listed above: its number
    // is 5 and its label counts point 6.
    EXPECT_EQ(cp932::decode(sheetHits[4][1] + sheetHits[4][2]), "\"5\"\"本線6点目 的中\"");
    sheetHits.erase(sheetHits.begin() + 4);
    // With that line removed, both exports list the same hits in the same order.
    EXPECT_EQ(sheetHits, checkHits);
}

TEST(TimeSheet, ADayWhoseRacesAreNotHandedOverInOrderKeepsThemAll) {
    ExportFrame f(false);
    // Race 1, a race of the next day, then race 2 of the first day.
    for (const char* race : {kRace1, kOtherDay, kRace2}) {
        f.setRace({race, "04", {2, 4, 1, 3}});
        WriteTimeSheetExport(f.run);
    }
    // The key follows the last race handed over, which is back on the first day.
    EXPECT_EQ(f.state.LastKeyTimeSheet, "20250104050101");
    std::string tags;
    for (const std::string& line : linesOf(f.content("TEKICHU\\20250104050101twi.txt")))
        tags += line.substr(0, line.find(',', 5)) + " ";
    EXPECT_EQ(tags, R"("DY","1" "PL","1" "RC","1" "RR","連番" "HS","1" "HS","2" "HS","3" "HS","4" )"
                    R"("RC","2" "RR","連番" "HS","1" "HS","2" "HS","3" "HS","4" )");
    // The other day's file holds two head lines, RC, RR and four HS lines.
    EXPECT_EQ(linesOf(f.content("TEKICHU\\20250105050102twi.txt")).size(), 2u + 2u + 4u);
}

TEST(TimeSheet, AFailedStepKeepsTheWholeLinesBeforeItAndTheNextRaceIsAppended) {
    ExportFrame f(true);
    f.setRace({kRace1, "05", {3, 1, 5, 2, 4}});
    f.state.CurrentPayout = test::payoutWith(
        kRace1, {{"quinella", 1, "0103", "000000450", "001"}, {"wide", 1, "0103", "00000x200", "001"}});
    EXPECT_THROW(WriteTimeSheetExport(f.run), WriterError);
    const std::string first = f.content("TEKICHU\\20250104050101twiRCM.txt");
    // The file ends with the last whole line built before the failure, and no KK line was written.
    EXPECT_TRUE(first.ends_with("\"AT\",\"1\",\"馬連\",\"本線1点目 的中\",\" 1- 3\",\"450\"\r\n")) << first;
    EXPECT_EQ(first.find("\"KK\""), std::string::npos);

    f.setRace({kRace2, "04", {2, 4, 1, 3}});
    f.state.CurrentPayout = test::payoutWith(kRace2, {{"quinella", 1, "0204", "000000310", "001"}});
    WriteTimeSheetExport(f.run);
    const std::string both = f.content("TEKICHU\\20250104050101twiRCM.txt");
    EXPECT_EQ(both.substr(0, first.size()), first);
    // The next race appends straight after, starting with its RC line and no new head lines.
    EXPECT_EQ(both.substr(first.size(), 4), "\"RC\"");
    EXPECT_NE(both.find("\"KS\",\"2\""), std::string::npos);
}

} // namespace
} // namespace tq
