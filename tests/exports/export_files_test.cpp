// The race-card and hit-check exports of a two-race day, whole files in both modes,
// and the HR fixture's payouts in both exports.
#include <gtest/gtest.h>

#include "export_race.h"
#include "exports/hit_check.h"
#include "exports/race_card.h"
#include "predict/race_writers.h"

namespace tq {
namespace {

using test::ExportFrame;
using test::golden;
using test::goldenFile;
using test::Paid;

constexpr const char* kRace1 = "2025010405010101";
constexpr const char* kRace2 = "2025010405010102";

// Race 1: five runners, R "05", a flat race, every kind paid inside the groups.
// Race 2: four runners, R "04", a jump race without a race name, only a quinella and a
// win paid, the trifecta not sold.
void writeDay(ExportFrame& f) {
    f.setRace({kRace1, "05", {3, 1, 5, 2, 4}});
    f.state.CurrentPayout = test::everyKindPaid(kRace1);
    WriteRaceCardExport(f.run);
    WriteHitCheckExport(f.run);
    f.setRace({kRace2, "04", {2, 4, 1, 3}, "51", ""});
    f.state.CurrentPayout = test::payoutWith(kRace2, {{"win", 1, "02", "000000130", "01"},
                                                      {"quinella", 1, "0204", "000000310", "001"},
                                                      {"trifecta", 1, "000000", "000000000", "0000"}});
    WriteRaceCardExport(f.run);
    WriteHitCheckExport(f.run);
}

TEST(ExportFiles, TwoRaceDayInResultsMode) {
    ExportFrame f(true);
    writeDay(f);
    EXPECT_EQ(f.content("SHUTSUBAHYO\\20250104050101mmkRCM.txt"), goldenFile("race_card_results.txt"));
    EXPECT_EQ(f.content("TEKICHU\\20250104050101lupRCM.txt"), goldenFile("hit_check_results.txt"));
    EXPECT_EQ(f.content("TEKICHU\\20250104050101tekichu.txt"), goldenFile("day_hit_table.txt"));
    EXPECT_EQ(f.state.LastKeyRaceCard, "20250104050101");
    EXPECT_EQ(f.state.LastKeyHitCheck, "20250104050101");
}

TEST(ExportFiles, TwoRaceDayInPredictionMode) {
    ExportFrame f(false);
    writeDay(f);
    EXPECT_EQ(f.content("SHUTSUBAHYO\\20250104050101mmk.txt"), goldenFile("race_card_prediction.txt"));
    EXPECT_EQ(f.content("TEKICHU\\20250104050101lup.txt"), goldenFile("hit_check_prediction.txt"));
    EXPECT_EQ(f.content("TEKICHU\\20250104050101tekichu.txt"), "<none>");
}

} // namespace
} // namespace tq

namespace tq {
namespace {

TEST(ExportFiles, TheRealPayoutRecordInBothExports) {
    ExportFrame f(true);
    f.setRace({"2023082601020501", "11", {6, 4, 3, 1, 2, 5, 7, 8, 9, 10, 11}});
    f.state.CurrentPayout = test::fixtureRecord("HR.jvd");
    WriteRaceCardExport(f.run);
    WriteHitCheckExport(f.run);
    const std::string hitCheck = f.content("TEKICHU\\20230826010205lupRCM.txt");
    EXPECT_NE(hitCheck.find("\"KK\",\"1\",\" 6\",\"560\",\"\",\"\"\r\n"), std::string::npos) << hitCheck;
    EXPECT_NE(hitCheck.find("\"KS\",\"3\",\" 6→ 4→ 3\",\"12980\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"),
              std::string::npos)
        << hitCheck;
    const std::string raceCard = f.content("SHUTSUBAHYO\\20230826010205mmkRCM.txt");
    EXPECT_NE(raceCard.find("\"KS\",\"1\",\" 6- 4\",\"1030\","), std::string::npos) << raceCard;
    // horse 6 won, 4 second and 3 third: the top three picks in score order
    EXPECT_NE(raceCard.find("\"CM\",\"1\",\"本線1第1順的中 6- 4- 3 12980円\"\r\n"), std::string::npos) << raceCard;
}

TEST(ExportFiles, AFailedStepKeepsTheRacesLinesSoFarAndTheNextRaceIsAppended) {
    ExportFrame f(true);
    f.setRace({kRace1, "05", {3, 1, 5, 2, 4}});
    f.state.CurrentPayout = test::payoutWith(kRace1, {{"quinella", 1, "0103", "00000x450", "001"}});
    EXPECT_THROW(WriteHitCheckExport(f.run), WriterError);
    const std::string first = f.content("TEKICHU\\20250104050101lupRCM.txt");
    EXPECT_NE(first.find("\"PSH7\","), std::string::npos);
    EXPECT_EQ(first.find("\"AT\""), std::string::npos);
    EXPECT_EQ(first.find("\"KK\""), std::string::npos);
    EXPECT_EQ(f.content("TEKICHU\\20250104050101tekichu.txt"), golden(R"golden("2025年","01月","04日","1回","東京","1日目"
"R番号","馬連","馬単","3連複","3連単","ワイド1","ワイド2","ワイド3"
)golden"));

    // A payout record of another race: no hit lines, the rows of the reset summary.
    f.setRace({kRace2, "04", {2, 4, 1, 3}});
    f.state.CurrentPayout = test::payoutWith(kRace1, {{"quinella", 1, "0204", "000000310", "001"}});
    WriteHitCheckExport(f.run);
    const std::string both = f.content("TEKICHU\\20250104050101lupRCM.txt");
    EXPECT_EQ(both.substr(0, first.size()), first);
    EXPECT_EQ(both.find("\"DY\"", 1), std::string::npos);
    EXPECT_EQ(both.find("\"KK\""), std::string::npos);
    EXPECT_NE(f.content("TEKICHU\\20250104050101tekichu.txt")
                  .find("\"02R 的中\",\"          \",\"          \",\"          \",\"          \",\"          \","
                        "\"          \",\"          \"\r\n\"    当目\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"),
              std::string::npos);
}

} // namespace
} // namespace tq
