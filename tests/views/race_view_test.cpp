/*
 * Drives List1_Click against a temporary application folder and checks the grids, chart, heading
 * and payout models it fills, the calls it reports and the race key list it writes. The fixture
 * writes predicted ranks to KAIME\<key>SORT.dat and race-card and payout records to their own
 * files, while click() writes the runner records last and then calls List1_Click with one list
 * item that ends in the race key. The state and models live for the whole test, so a later click
 * in the same test is checked against what an earlier one left behind. setRunners rewrites the
 * rank file at once, so any setRanks call must come after it.
 */
#include "views/race_view.h"

#include <gtest/gtest.h>

#include "common/cp932.h"
#include "common/text_files.h"
#include "jvlink/jv_records.h"
#include "predict/race_fixture.h"
#include "support/test_support.h"

namespace tq {
namespace {

using EF = RaceRunnerRecord::EntryField;
// The key splits as raRecord cuts it: year 2025, monthday 0105, course 05, race number 11.
constexpr const char* kKey = "202501050511";
// The list item the click receives; it carries the race key at its end, after the padding.
const std::string kItem = std::string("2025年01月05日05東京01回02日11R         ") + kKey;

// Builds one stored RA record whose key fields are cut from a twelve-character key. The mode tests
// vary dataKind ('2', '7', '9', '0', '1', '4'), and `registered` is the count the bet runner count
// is taken from.
std::string raRecord(const std::string& key, char dataKind, int registered) {
    RecordBuilder b(storedLayout(JvKind::RA));
    b.set("record_kind", "RA").set("data_kind", std::string(1, dataKind));
    b.set("year", key.substr(0, 4)).set("monthday", key.substr(4, 4)).set("course", key.substr(8, 2));
    b.set("race_number", key.substr(10, 2)).num("registered", registered);
    return b.bytes();
}

// Builds one payout record with the same key split and a single win payout of 150 to `winner`.
// That horse number is what HAITOGrid1 cell (1,1) shows once the record is read.
std::string hrRecord(const std::string& key, int registered, const char* winner) {
    RecordBuilder b(storedLayout(JvKind::HR));
    b.set("record_kind", "HR").set("year", key.substr(0, 4)).set("monthday", key.substr(4, 4));
    b.set("course", key.substr(8, 2)).set("race_number", key.substr(10, 2)).num("registered", registered);
    b.set("win[0].horse", winner).num("win[0].payout", 150);
    return b.bytes();
}

class RaceView : public ::testing::Test {
protected:
    // The application folder; every file the click reads or writes lies under it.
    test::TempDir dir;
    // Kept across clicks, so counts such as RunnerCount and RaceCardCount after a click reflect
    // only that click's files.
    PredictionFormState state;
    RaceViewModels models;
    // Held in memory and written only by click(), so a setEntry made after setRunners still
    // reaches the file.
    std::vector<RaceRunnerRecord> runners;

    // n runners of a flat race; horse h predicted h-th, popularity h.
    void setRunners(std::size_t n) {
        // Cleared first so a smaller field written after a bigger one leaves no stale records in
        // the file.
        runners.clear();
        for (std::size_t h = 1; h <= n; ++h) {
            test::RunnerValues v;
            // Popularity is two digits per horse: horse 3 gets "03".
            v.popularity = test::twoDigitsOf(h);
            runners.push_back(test::runnerRecord(kKey, h, v));
        }
        std::vector<std::string> ranks;
        for (std::size_t h = 1; h <= n; ++h) ranks.push_back(std::to_string(h));
        // The default ranks put horse h at rank h, one line each, which leaves the
        // popularity-minus-rank gap at 0.
        setRanks(ranks);
    }
    void writeRunners() {
        std::string bytes;
        for (const auto& r : runners) bytes += r.bytes();
        test::writeBytes(dir / ("RACE\\" + std::string(kKey) + ".dat"), bytes);
    }
    // Line k of the runner sort file carries ranks[k-1] as its item 3.
    void setRanks(const std::vector<std::string>& ranks) {
        std::string bytes;
        for (std::size_t k = 0; k < ranks.size(); ++k)
            bytes += ItemLine().text(kKey).integer(static_cast<long>(k + 1)).single(60.0f).text(ranks[k]).integer(0).str();
        test::writeBytes(dir / ("KAIME\\" + std::string(kKey) + "SORT.dat"), bytes);
    }
    void writeRecords(std::string_view file, const std::vector<std::string>& records) {
        std::string bytes;
        for (const auto& r : records) bytes += r;
        test::writeBytes(dir / file, bytes);
    }
    RaceClickCalls click() {
        writeRunners();
        // Index 0 is the position passed along with the item; the returned RaceClickCalls holds
        // the call counts and the failure text.
        return List1_Click(state, dir.path(), kItem, 0, models);
    }
    const GridModel& g1() const { return models.RACEDETAILGrid1; }
    const GridModel& g2() const { return models.RACEDETAILGrid2; }
};

TEST_F(RaceView, PopularityMinusRankWithItsColours) {
    struct Case { const char* popularity; const char* rank; const char* gap; const char* colour; const char* grid2; };
    // Gap is popularity minus rank. "10" minus 3 gives 7 (yellow) and "01" minus 9 gives -8 (light
    // red). A non-numeric popularity counts as 0 in grid 1, so "**" minus 7 gives -7, while grid 2
    // shows the raw "**". Gaps of -6, -2 and -1 stay white, so -7 is the first to turn light red.
    const std::vector<Case> cases = {{"10", "3", "7", "yellow", "7"},     {"06", "2", "4", "yellow", "4"},
                                     {"02", "8", "-6", "white", "-6"},    {"01", "9", "-8", "lightred", "-8"},
                                     {"**", "7", "-7", "lightred", "**"}, {"--", "1", "-1", "white", "--"},
                                     {"03", "5", "-2", "white", "-2"}};
    // setRunners writes the default ranks; the setRanks call at the end of the loop replaces them
    // with the case ranks.
    setRunners(cases.size());
    std::vector<std::string> ranks;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        runners[i].setEntry(EF::WinPopularity, 0, cases[i].popularity);
        ranks.push_back(cases[i].rank);
    }
    setRanks(ranks);
    click();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int h = static_cast<int>(i + 1);
        SCOPED_TRACE(h);
        EXPECT_EQ(g1().text(h, 4), cases[i].gap);
        EXPECT_EQ(g1().at(h, 4).back, cases[i].colour);
        EXPECT_EQ(g2().text(h, 4), cases[i].grid2);
        EXPECT_EQ(g2().at(h, 4).back, "white");
    }
}

// A rank of " 1" shows as "01" and is yellow in both grids, while "6" shows as "06" and stays
// white. A horse with no rank line gets an empty rank and an empty gap on white.
TEST_F(RaceView, RankColoursAndAHorseWithoutARankLine) {
    setRunners(3);
    setRanks({" 1", "6"});  // horse 3 has no rank line
    click();
    EXPECT_EQ(g1().text(1, 2), "01");
    EXPECT_EQ(g1().at(1, 2).back, "yellow");
    EXPECT_EQ(g2().at(1, 2).back, "yellow");
    EXPECT_EQ(g1().text(2, 2), "06");
    EXPECT_EQ(g1().at(2, 2).back, "white");
    EXPECT_EQ(g1().text(3, 2), "");
    EXPECT_EQ(g1().text(3, 4), "");
    EXPECT_EQ(g1().at(3, 4).back, "white");
    // The chart: horse 1 at category 1, nothing from horse 3; horse 2's rank 6 lies outside 1..3.
    EXPECT_EQ(models.YNjunMSChart.rows, 3);
    // The chart's predicted value for category 1 is the same text as horse 1's grid column 5.
    EXPECT_EQ(models.YNjunMSChart.text(0, kChartPredicted), g1().text(1, 5));
    EXPECT_EQ(models.YNjunMSChart.text(2, kChartPredicted), "");
    EXPECT_EQ(models.YNjunMSChart.text(0, kChartLabel1), "01");
    // The third label column of the first chart row holds the rank number itself.
    EXPECT_EQ(models.YNjunMSChart.text(0, kChartLabel1 + 2), "1");
}

TEST_F(RaceView, FieldConversions) {
    setRunners(2);
    auto& r = runners[0];
    // Time "1345" appears as "1.34.50", odds "0035" as "3.5" and last 3F "345" as "34.5".
    r.setEntry(EF::Time, 0, "1345");
    r.setEntry(EF::WinOdds, 0, "0035");
    r.setEntry(EF::Last3F, 0, "345");
    r.setEntry(EF::Bracket, 0, "3");
    r.setSpeedResult(0, speed_item::kPredictedClosing, 60.0f);
    r.setSpeedResult(0, speed_item::kPredictedPace, 60.0f);
    r.setSpeedResult(0, speed_item::kCompositeOverall, 60.0f);
    // -1.2341 is floored, not rounded, to thousandths, giving "-1.235" in grid 2 column 9.
    r.setSpeedResult(0, speed_item::kOverallResidual, -1.2341f);
    // 57.1238 is floored to "57.123"; the pace weight of 60.0 loses its zeros and shows as "60".
    r.setClosingWeight(0, 6, 57.1238f);
    r.setPaceWeight(0, 6, 60.0f);
    r.setAdjustment(0.5f);
    for (auto f : {RaceRunnerRecord::RunnerField::JockeySamples, RaceRunnerRecord::RunnerField::TrainerSamples,
                   RaceRunnerRecord::RunnerField::SireSamples, RaceRunnerRecord::RunnerField::DamSireSamples,
                   RaceRunnerRecord::RunnerField::BreederSamples})
        r.set(f, "0009999");
    // Runner 2's predicted speeds are all 0, which exercises the empty cells checked at the end of
    // the test.
    auto& zero = runners[1];
    for (auto item : {speed_item::kPredictedClosing, speed_item::kPredictedPace, speed_item::kCompositeOverall})
        zero.setSpeedResult(0, item, 0.0f);
    click();
    EXPECT_EQ(g1().text(1, 0), "3    01");
    EXPECT_EQ(g1().text(1, 5), "3.5");
    EXPECT_EQ(g1().text(1, 6), "Horse" + std::string(13, ' ') + "2021000001EX.dat");
    EXPECT_EQ(g1().text(1, 7), "騎A・調A・父父A・母父A・生A");
    EXPECT_EQ(g1().text(1, 8), "1.34.50");
    EXPECT_EQ(g1().text(1, 9), "34.5");
    EXPECT_EQ(g1().text(1, 10), "1.35.99");
    EXPECT_EQ(g1().text(1, 11), "36.00");
    EXPECT_EQ(g1().text(1, 12), "0.59.99");  // 1000 m at 60 km/h, cut as every estimated time
    EXPECT_EQ(g1().text(1, 14), "57.123");
    EXPECT_EQ(g1().text(1, 15), "60");
    EXPECT_EQ(g1().text(1, 22), "");  // the dam's sire name the weekly run leaves unfilled
    EXPECT_EQ(g2().text(1, 6), "60.5");
    EXPECT_EQ(g2().text(1, 9), "-1.235");
    EXPECT_EQ(g2().text(1, 10), "0.5");
    // A predicted speed of 0 leaves the cells that divide by it empty.
    for (int c : {10, 11, 12}) EXPECT_EQ(g1().text(2, c), "") << c;
    for (int c : {7, 8}) EXPECT_EQ(g2().text(2, c), "") << c;
    // Row 0 holds the headers, and its first cell carries the race key.
    EXPECT_EQ(g1().text(0, 0), kKey);
    EXPECT_EQ(g1().text(0, 11), "予上3Fタイム");
    EXPECT_EQ(g2().text(0, 75), "前64残差");
    EXPECT_EQ(g1().colWidths[6], 2500);
    EXPECT_EQ(g2().colWidths[5], 1700);
}

// The name cells: name, id and "EX.dat", zero bytes showing as nothing; a record never
// filled (a scratched runner's, all zero bytes) leaves them empty.
TEST_F(RaceView, NameCellsOfRecordsNeverFilled) {
    setRunners(3);
    // A record of kLength zero bytes stands for one that was never filled: both name cells come
    // out empty.
    runners[1] = RaceRunnerRecord(std::string(RaceRunnerRecord::kLength, '\0'));
    // A default record with only the horse id set shows the id and "EX.dat" with no name padding
    // before it.
    runners[2] = RaceRunnerRecord();
    runners[2].setEntry(EF::HorseId, 0, "2021000003");
    click();
    struct Case { int row; std::string cell; };
    for (const Case& c : {Case{1, "Horse" + std::string(13, ' ') + "2021000001EX.dat"}, Case{2, ""},
                          Case{3, "2021000003EX.dat"}}) {
        EXPECT_EQ(g1().text(c.row, 6), c.cell) << c.row;
        EXPECT_EQ(g2().text(c.row, 5), c.cell) << c.row;
    }
}

// The colour of residual columns 12 to 17 depends on each past entry's course and track.
TEST_F(RaceView, ResidualColoursByRacecourseAndTrack) {
    setRunners(1);
    struct Case { std::size_t entry; const char* course; const char* track; const char* colour; };
    // Only course "05" colours: track 24 gives yellow, 11 light green and 54 light cyan. Another
    // course, a blank course or track 60 stays white.
    const std::vector<Case> cases = {{1, "05", "24", "yellow"},   {2, "05", "11", "lightgreen"}, {3, "05", "54", "lightcyan"},
                                     {4, "11", "24", "white"},    {5, "  ", "11", "white"},      {6, "10", "60", "white"}};
    for (const Case& c : cases) {
        runners[0].setEntry(EF::Course, c.entry, c.course);
        runners[0].setEntry(EF::Track, c.entry, c.track);
    }
    click();
    for (const Case& c : cases) EXPECT_EQ(g2().at(1, 11 + static_cast<int>(c.entry)).back, c.colour) << c.entry;
}

TEST_F(RaceView, ASmallerFieldAfterABiggerOneLeavesTheLastRowsEmptyAndWhite) {
    setRunners(18);
    // An order of "01" in the current entry makes grid 1 column 1 of that horse yellow.
    runners[17].setEntry(EF::Order, 0, "01");
    click();
    EXPECT_EQ(g1().at(18, 1).back, "yellow");
    // The second click has 16 runners; rows 17 and 18 from the first click must be cleared, not
    // left standing.
    setRunners(16);
    click();
    for (int h : {17, 18}) {
        for (int c = 0; c < 25; ++c) EXPECT_EQ(g1().text(h, c), "") << h << "," << c;
        // Column 0 is left out of the background check; only its text is checked above.
        for (int c = 1; c < 25; ++c) EXPECT_EQ(g1().at(h, c).back, "white") << h << "," << c;
        for (int c = 0; c < 80; ++c) EXPECT_EQ(g2().text(h, c), "") << h << "," << c;
    }
    EXPECT_EQ(state.RunnerCount, 16);
}

// A race with only a data kind '2' record puts the click in race-card mode, which reads
// HRRIALTIME.dat. Once every race has a '7' record the click is in results mode, which reads
// HRTHISWEEKN.dat. RACETHISWEEKN.dat lists the races still waiting.
TEST_F(RaceView, ModesDecideWhichPayoutsAreShownAndHowOften) {
    setRunners(3);
    const std::string other = "202501050512";
    // Race-card mode, no flash payout of the race.
    writeRecords("RATHISWEEKNNEW.dat", {raRecord(kKey, '2', 3), raRecord(other, '2', 5)});
    writeRecords("HRRIALTIME.dat", {hrRecord(other, 5, "02")});
    RaceClickCalls calls = click();
    // No payout record matches kKey, so no payout grid call is made and the win row keeps its
    // label with an empty horse.
    EXPECT_EQ(calls.buyLists, 1);
    EXPECT_EQ(calls.payoutGrid, 0);
    // The bet runner count 3 comes from kKey's RA record; RaceCardCount counts both races still on
    // their card.
    EXPECT_EQ(state.BetRunnerCount, 3);
    EXPECT_EQ(state.RaceCardCount, 2);
    EXPECT_EQ(models.Text1.at(0, 0).back, "lightgreen");
    EXPECT_EQ(models.HAITOGrid1.text(1, 0), "単勝");
    EXPECT_EQ(models.HAITOGrid1.text(1, 1), "");
    // Each waiting key is written quoted and ends in CR LF, in the order of the RA records.
    EXPECT_EQ(test::readBytes(dir / "RACETHISWEEKN.dat"), "\"" + std::string(kKey) + "\"\r\n\"" + other + "\"\r\n");

    // Race-card mode, the race twice among the flash payouts: the second stays.
    writeRecords("HRRIALTIME.dat", {hrRecord(kKey, 4, "01"), hrRecord(other, 5, "02"), hrRecord(kKey, 6, "03")});
    calls = click();
    // Two payout records match kKey, so both calls counted by payoutGrid run. The later record
    // (registered 6, winner "03") is what remains shown, and the heading turns yellow.
    EXPECT_EQ(calls.buyLists, 3);
    EXPECT_EQ(calls.payoutGrid, 2);
    EXPECT_EQ(state.BetRunnerCount, 6);
    EXPECT_EQ(models.Text1.at(0, 0).back, "yellow");
    EXPECT_EQ(models.HAITOGrid1.text(1, 1), "03");

    // Results mode: the flash payouts are not read and the heading stays light green.
    writeRecords("RATHISWEEKNNEW.dat", {raRecord(kKey, '7', 3), raRecord(other, '7', 5)});
    writeRecords("HRTHISWEEKN.dat", {hrRecord(kKey, 3, "02")});
    calls = click();
    EXPECT_EQ(calls.buyLists, 1);
    EXPECT_EQ(calls.payoutGrid, 1);
    EXPECT_EQ(models.Text1.at(0, 0).back, "lightgreen");
    EXPECT_EQ(models.HAITOGrid1.text(1, 1), "02");
    // In results mode no race waits, so the key list is emptied rather than removed.
    EXPECT_EQ(test::readBytes(dir / "RACETHISWEEKN.dat"), "");
    EXPECT_EQ(state.RaceCardCount, 0);

    // Cards kept beside their results, as the structure build keeps them: still results mode.
    writeRecords("RATHISWEEKNNEW.dat", {raRecord(kKey, '2', 3), raRecord(kKey, '7', 3), raRecord(other, '2', 5),
                                        raRecord(other, '7', 5)});
    calls = click();
    // A '7' record beside a '2' record for the same race counts as settled.
    EXPECT_EQ(state.RaceCardCount, 0);
    EXPECT_EQ(calls.payoutGrid, 1);
    EXPECT_EQ(models.HAITOGrid1.text(1, 1), "02");
    EXPECT_EQ(test::readBytes(dir / "RACETHISWEEKN.dat"), "");

    // One race still with its card alone: race-card mode, and only that race is listed.
    writeRecords("RATHISWEEKNNEW.dat", {raRecord(kKey, '2', 3), raRecord(kKey, '7', 3), raRecord(other, '2', 5)});
    click();
    EXPECT_EQ(state.RaceCardCount, 1);
    // Only `other` still has its card alone, so it alone is listed and counted.
    EXPECT_EQ(test::readBytes(dir / "RACETHISWEEKN.dat"), "\"" + other + "\"\r\n");
}

// A race keeps waiting only when no record of kind '7', '9' or '0' exists for it; kinds '1', '2'
// and '4' leave it waiting. The heading is yellow exactly when something waits.
TEST_F(RaceView, ARaceWaitsForItsResultOnlyWhileNothingSettledIt) {
    setRunners(3);
    const std::string other = "202501050512";
    writeRecords("HRTHISWEEKN.dat", {hrRecord(kKey, 3, "02")});
    // The two payout files name different winners, so the shown winner tells which file the mode
    // read.
    writeRecords("HRRIALTIME.dat", {hrRecord(kKey, 3, "05")});
    struct Case {
        const char* what;
        std::vector<std::string> records;
        std::int32_t waiting;
        std::string list;
        const char* shownWinner;  // from HRTHISWEEKN.dat in results mode, HRRIALTIME.dat otherwise
    };
    const std::string otherLine = "\"" + other + "\"\r\n";
    const std::vector<Case> cases = {
        {"called off beside results", {raRecord(kKey, '2', 3), raRecord(kKey, '7', 3), raRecord(other, '2', 5), raRecord(other, '9', 5)}, 0, "", "02"},
        {"called off, no card left", {raRecord(kKey, '7', 3), raRecord(other, '9', 5)}, 0, "", "02"},
        {"deleted", {raRecord(other, '0', 5), raRecord(kKey, '2', 3), raRecord(kKey, '7', 3), raRecord(other, '2', 5)}, 0, "", "02"},
        {"special registration still waits", {raRecord(kKey, '7', 3), raRecord(other, '1', 5)}, 1, otherLine, "05"},
        {"two cards, one race", {raRecord(kKey, '7', 3), raRecord(other, '1', 5), raRecord(other, '2', 5)}, 1, otherLine, "05"},
        {"a day-of card still waits", {raRecord(kKey, '7', 3), raRecord(other, '2', 5), raRecord(other, '4', 5)}, 1, otherLine, "05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeRecords("RATHISWEEKNNEW.dat", c.records);
        // Each case reuses the same fixture, so it also checks that the previous case's key list
        // and counts are fully replaced.
        const RaceClickCalls calls = click();
        EXPECT_EQ(state.RaceCardCount, c.waiting);
        EXPECT_EQ(test::readBytes(dir / "RACETHISWEEKN.dat"), c.list);
        EXPECT_EQ(calls.payoutGrid, 1);
        EXPECT_EQ(models.HAITOGrid1.text(1, 1), c.shownWinner);
        EXPECT_EQ(models.Text1.at(0, 0).back, c.waiting == 0 ? "lightgreen" : "yellow");
    }
}

// A race key list that cannot be written (a folder in its place) is the click's failure,
// named as the window says it; the race shows as it would have all the same.
TEST_F(RaceView, AKeyListThatCannotBeWrittenIsTheClicksFailureAndTheRaceStillShows) {
    setRunners(3);
    writeRecords("RATHISWEEKNNEW.dat", {raRecord(kKey, '2', 3)});
    writeRecords("HRRIALTIME.dat", {hrRecord(kKey, 3, "02")});
    // The first click succeeds; its grids are kept as the reference for the failing click.
    EXPECT_EQ(click().failure, "");
    std::vector<std::string> shown;
    for (const GridModel* grid : models.inPrintOrder()) shown.push_back(formatGridModel(*grid));

    fs::remove(dir / "RACETHISWEEKN.dat");
    // A folder now stands where the key list goes, so the write must fail.
    test::writeBytes(dir / "RACETHISWEEKN.dat\\kept.dat", "x");
    const RaceClickCalls calls = click();
    EXPECT_EQ(calls.failure, std::string("RACETHISWEEKN.dat を書き込めませんでした。"));
    // The failed write leaves the folder and its contents as they were.
    EXPECT_EQ(test::readBytes(dir / "RACETHISWEEKN.dat\\kept.dat"), "x");
    EXPECT_EQ(state.RaceCardCount, 1);
    EXPECT_EQ(calls.payoutGrid, 1);
    std::vector<std::string> shownAgain;
    for (const GridModel* grid : models.inPrintOrder()) shownAgain.push_back(formatGridModel(*grid));
    // Apart from the failure text and the unwritten list, the failing click fills every model just
    // as the succeeding one did.
    EXPECT_EQ(shownAgain, shown);
}

// Results mode with no payout file gives no payout grid call. The bet lists are still rebuilt from
// KAIME\<key>UMARENSORT.dat.
TEST_F(RaceView, ARaceWithoutPayoutsStillReplacesTheEarlierRacesBetLists) {
    setRunners(3);
    writeRecords("RATHISWEEKNNEW.dat", {raRecord(kKey, '7', 3)});
    test::writeBytes(dir / ("KAIME\\" + std::string(kKey) + "UMARENSORT.dat"),
                     ItemLine().text(kKey).text("k").text("0102").single(1.0f).str());
    models.bets.UMARENGrid1.setText(2, 1, "earlier race");
    models.bets.UMARENGrid1.at(2, 1).back = "lightgreen";
    const RaceClickCalls calls = click();
    EXPECT_EQ(calls.buyLists, 1);
    EXPECT_EQ(calls.payoutGrid, 0);
    EXPECT_EQ(state.BetRunnerCount, 3);
    EXPECT_EQ(models.bets.UMARENGrid1.text(1, 1), "01-02");
    // Row 2 held an earlier race's text and colour; the rebuild clears it to empty on white.
    EXPECT_EQ(models.bets.UMARENGrid1.text(2, 1), "");
    EXPECT_EQ(models.bets.UMARENGrid1.at(2, 1).back, "white");
}

// The chart places each horse's odds at the category of its rank and of its popularity. "0035"
// becomes 3.5 and "0500" becomes 50.
TEST_F(RaceView, ChartOfOddsByRankAndByPopularity) {
    setRunners(3);
    const char* odds[] = {"0035", "0120", "0500"};
    for (std::size_t i = 0; i < 3; ++i) {
        runners[i].setEntry(EF::WinOdds, 0, odds[i]);
        runners[i].setEntry(EF::WinPopularity, 0, "00");
    }
    click();
    const GridModel& chart = models.YNjunMSChart;
    ASSERT_EQ(chart.rows, 3);
    EXPECT_EQ(chart.text(0, kChartCategory), "1");
    EXPECT_EQ(chart.text(0, kChartPredicted), "3.5");
    EXPECT_EQ(chart.text(2, kChartPredicted), "50");
    EXPECT_EQ(chart.text(0, kChartPopularity), "50");  // every "00" lands on category 1: the last stays
    EXPECT_EQ(chart.text(1, kChartPopularity), "");

    // A "--" popularity places nothing, and "02" places horse 3's 50 at category 2. Horse 1's "00"
    // still lands on category 1, which is why row 0 shows 3.5.
    runners[1].setEntry(EF::WinPopularity, 0, "--");
    runners[2].setEntry(EF::WinPopularity, 0, "02");
    click();
    EXPECT_EQ(chart.text(0, kChartPopularity), "3.5");
    EXPECT_EQ(chart.text(1, kChartPopularity), "50");
    EXPECT_EQ(chart.text(2, kChartPopularity), "");
}

// gridSpeedText floors to thousandths and drops trailing zeros, so 60.0 gives "60".
TEST(RaceViewTexts, SpeedTextsAreCutToThousandths) {
    struct Case { float v; const char* text; };
    for (const Case& c : {Case{57.1238f, "57.123"}, Case{-1.2341f, "-1.235"}, Case{60.0f, "60"}})
        EXPECT_EQ(gridSpeedText(c.v), c.text) << c.v;
}

} // namespace
} // namespace tq
