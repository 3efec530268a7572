#include <gtest/gtest.h>

#include "app/stages.h"
#include "structure/expanded_run_record.h"
#include "structure/weights_package.h"
#include "structure/week_records.h"

namespace tq {
namespace {

const std::string kHorse = "2021100446";

// The download's files of a week of one horse with two runs, and the rest of the
// package the factor calculation reads: empty masters and tables without categories.
void layOutWeek(const test::TempDir& app) {
    test::writeBytes(app / "RATHISWEEKN.dat", test::joined({test::raceRecord("20240601", '7', "05", 1),
                                                            test::raceRecord("20240616", '1', "05", 11)}));
    test::writeBytes(
        app / "SETHISWEEKN.dat",
        test::joined({test::withFields(test::runnerRecord("20240601", '7', "05", 1, 3, kHorse, "20240601"), JvKind::SE,
                                       {{"body_weight", "468"}}),
                      test::withFields(test::runnerRecord("20240616", '2', "05", 11, 5, kHorse, "20240614"), JvKind::SE,
                                       {{"body_weight", "   "}, {"time_diff", "0003"}})}));
    test::writeBytes(app / "UMTHISWEEKN.dat", test::horseRecord(kHorse, "1220057322"));
    test::writeBytes(app / "OPTION1N\\KYOSOBA.dat", "");
    for (auto kind : {FactorMasterKind::Jockey, FactorMasterKind::Sire, FactorMasterKind::Dam,
                      FactorMasterKind::Trainer})
        test::writeBytes(appFile(app.path(), factorMasterFile(kind)), "");
    std::string zeroCounts;
    for (int k = 1; k <= kFactorItems; ++k) zeroCounts += "0\r\n";
    for (auto surface : {Surface::Turf, Surface::Dirt, Surface::Hurdle})
        for (auto file : {FactorTableFile::TotalData, FactorTableFile::ItemCategory, FactorTableFile::ItemCategoryCount,
                          FactorTableFile::ClosingWeights, FactorTableFile::PaceWeights,
                          FactorTableFile::OverallWeights})
            test::writeBytes(appFile(app.path(), factorTableFileName(surface, file)),
                             file == FactorTableFile::TotalData ? zeroCounts : std::string());
    fs::create_directories(app / "UMAGOTOTHISWEEKN");
}

// The week from the download's files to the expanded records, through the stage table.
TEST(ExpandedStages, DayBeforeAndExpandFollowTheStructureBuild) {
    test::TempDir app;
    layOutWeek(app);
    RecordingStageHost host;
    StageContext ctx{app.path(), Settings::load(app.path()), host};

    for (const char* stage : {"structure", "day-before", "expand"}) {
        const StageEntry* s = findStage(stage);
        ASSERT_NE(s, nullptr) << stage;
        EXPECT_TRUE(s->run(ctx)) << stage;
    }
    EXPECT_EQ(host.lastStatus("Text1"), "前日固定終了");
    EXPECT_EQ(host.lastStatus("Text3"), "計算終了");

    const auto records =
        test::recordsOf(app / ("UMAGOTOEXTHISWEEKN\\" + kHorse + "EX.dat"), ExpandedRunRecord::kLength);
    ASSERT_EQ(records.size(), 2u);
    const ExpandedRunRecord last(records[1]);
    EXPECT_EQ(last.get("body_weight"), "468");  // the day-before fix reached the expanded record
    EXPECT_EQ(last.get("time_diff"), "0000");
    EXPECT_EQ(last.get("weather"), "1");        // race of the early entry list, fixed
    EXPECT_EQ(last.get("distance"), "1200");    // from the race record
    EXPECT_EQ(last.get("birth_year"), "2012");  // from the horse master
    EXPECT_EQ(ExpandedRunRecord(records[0]).get("race_number"), "01");
    EXPECT_EQ(last.factorCode(1), "2024     ");  // the factor calculation ran
}

// The stage runs on the threads its context was given, whatever settings.ini says by
// then: the records move "ProgressBar4" (at each of the two runs) only when the horses
// are calculated in order on the stage's one thread.
TEST(ExpandedStages, ExpandRunsOnTheThreadsOfItsContextNotOfTheFile) {
    struct Case {
        const char* context;
        const char* file;
        std::vector<long> bar4;
    };
    const Case cases[] = {
        {"1", "4", {0, 50, 100, 100}},
        {"4", "1", {0, 100}},
    };
    for (const Case& c : cases) {
        test::TempDir app;
        layOutWeek(app);
        Settings settings;
        settings.threads = c.context;
        RecordingStageHost host;
        StageContext ctx{app.path(), settings, host};
        Settings other;
        other.threads = c.file;
        ASSERT_TRUE(other.save(app.path()));
        for (const char* stage : {"structure", "expand"}) ASSERT_TRUE(findStage(stage)->run(ctx)) << stage;
        std::vector<long> bar4;
        for (const auto& e : host.events())
            if (e.kind == RecordingStageHost::Event::Progress && e.control == "ProgressBar4") bar4.push_back(e.value);
        EXPECT_EQ(bar4, c.bar4) << "context " << c.context << ", settings.ini " << c.file;
    }
}

TEST(ExpandedStages, ExpandWithoutThePackageStopsWithItsMessage) {
    test::TempDir app;
    test::writeBytes(app / "KETTONUMTHISWEEKN.dat", "\"2021100446\"\r\n");
    RecordingStageHost host;
    StageContext ctx{app.path(), Settings::load(app.path()), host};
    EXPECT_FALSE(findStage("expand")->run(ctx));
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_NE(host.messages()[0].find("ソフトを終了します。"), std::string::npos);
    EXPECT_FALSE(fileExists(app / "UMAGOTOEXTHISWEEKN\\2021100446EX.dat"));
}

} // namespace
} // namespace tq
