// The factor calculation on the tiny demo week, built through the stages of the week.
#include <gtest/gtest.h>

#include <map>

#include "app/stages.h"
#include "structure/expanded_stage.h"
#include "structure/factor_calculation.h"
#include "structure/id_list.h"
#include "demo/demo_week.h"
#include "support/test_support.h"

namespace tq {
namespace {

using R = ExpandedRunRecord;

// Reads each listed horse's expanded file into a map keyed by horse id, so the whole week's output
// can be compared as one value and written back later.
std::map<std::string, std::string> expandedFiles(const fs::path& app, const std::vector<std::string>& ids) {
    std::map<std::string, std::string> files;
    for (const auto& id : ids) files[id] = test::readBytes(appFile(app, "UMAGOTOEXTHISWEEKN\\" + id + "EX.dat"));
    return files;
}

// Writes the captured bytes back over each horse's file, returning the week to its state before
// the factor calculation so the second reading mode starts from the same input.
void restore(const fs::path& app, const std::map<std::string, std::string>& files) {
    for (const auto& [id, bytes] : files) test::writeBytes(appFile(app, "UMAGOTOEXTHISWEEKN\\" + id + "EX.dat"), bytes);
}

TEST(FactorCalculationOnTheDemoWeek, TablesReadOnceGiveTheSameFilesAsReadingThemForEveryRecord) {
    test::TempDir app;
    demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 1, true});
    RecordingStageHost host;
    StageContext ctx{app.path(), Settings::load(app.path()), host};
    // The stages run in this order and each must exist and succeed; a failure prints the host's
    // last Text1 status.
    for (const char* stage : {"prepare", "download", "structure"}) {
        ASSERT_NE(findStage(stage), nullptr) << stage;
        ASSERT_TRUE(findStage(stage)->run(ctx)) << stage << ": " << host.lastStatus("Text1");
    }
    ASSERT_TRUE(RunExpandedCalculation(app.path(), host, test::kStageThreads, {}));
    const auto ids = readIdList(appFile(app.path(), "KETTONUMTHISWEEKN.dat"));
    ASSERT_TRUE(ids && !ids->empty());
    const auto built = expandedFiles(app.path(), *ids);

    // The first pass uses the default table reading; the second asks for EveryRecord explicitly,
    // and the two must agree on the defaulted count and the files.
    const FactorCalculationResult once = CalculateExpandedFactors(app.path(), *ids, host);
    ASSERT_TRUE(once.completed) << once.failure;
    const auto onceFiles = expandedFiles(app.path(), *ids);

    // Without this restore, the every-record pass would run over files already calculated and the
    // comparison would not test the same input.
    restore(app.path(), built);
    const FactorCalculationResult every =
        CalculateExpandedFactors(app.path(), *ids, host, FactorTableReading::EveryRecord);
    ASSERT_TRUE(every.completed) << every.failure;
    EXPECT_EQ(every.defaultedInputs, once.defaultedInputs);
    EXPECT_TRUE(expandedFiles(app.path(), *ids) == onceFiles) << "the expanded files differ";

    // The week was really calculated: coded runs found their categories.
    std::size_t coded = 0, found = 0;
    for (const auto& [id, bytes] : onceFiles) {
        // Steps through whole records only; a trailing part shorter than kLength is ignored.
        for (std::size_t at = 0; at + R::kLength <= bytes.size(); at += R::kLength) {
            const R rec(std::string_view(bytes).substr(at, R::kLength));
            // A blank slot-1 code marks a run that was not coded, so it counts neither as coded
            // nor as found.
            if (rec.factorCode(1) == std::string(9, ' ')) continue;
            ++coded;
            // Index "0   " or blank means no category matched; more than half of the coded runs
            // must have matched one.
            if (rec.categoryIndex(2) != "0   " && rec.categoryIndex(2) != "    ") ++found;
            EXPECT_NE(rec.speedText(4), std::string(7, ' ')) << id;
        }
    }
    EXPECT_GT(coded, 0u);
    EXPECT_GT(found, coded / 2);
}

} // namespace
} // namespace tq
