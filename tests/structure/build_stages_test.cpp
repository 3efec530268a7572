/*
 * Runs the "structure" and "cancel" stages, found by name in the stage table, on one shared
 * StageContext. Structure reads a week file holding two records of one race and reports its
 * status. Cancel, through a scripted JV-Link, opens realtime data for that date and leaves a new
 * week file with only the record tagged "card".
 */
#include <gtest/gtest.h>

#include "app/stages.h"
#include "structure/week_records.h"
#include "support/scripted_jvlink.h"

namespace tq {
namespace {

TEST(BuildStages, StructureAndCancelRunThroughTheStageTable) {
    test::TempDir app;
    test::writeBytes(app / "RATHISWEEKN.dat", test::joined({test::raceRecord("20240616", '1', "05", 11),
                                                            test::raceRecord("20240616", '2', "05", 11, "card")}));
    RecordingStageHost host;
    StageContext ctx{app.path(), Settings::load(app.path()), host};

    const StageEntry* structure = findStage("structure");
    ASSERT_NE(structure, nullptr);
    EXPECT_TRUE(structure->run(ctx));
    EXPECT_EQ(host.lastStatus("Text4"), "構造体処理終了  0");

    const StageEntry* cancel = findStage("cancel");
    ASSERT_NE(cancel, nullptr);
    test::ScriptedJvLink jv;
    // The stage takes ownership of the link it is given, so it gets a forwarding wrapper while the
    // test keeps jv to count its calls.
    ctx.makeJvLink = [&jv]() -> std::unique_ptr<JvLink> { return std::make_unique<test::ForwardingJvLink>(jv); };
    EXPECT_TRUE(cancel->run(ctx));
    EXPECT_EQ(jv.count("OpenRealtime(0B12,20240616)"), 1);
    EXPECT_EQ(test::readBytes(app / "RATHISWEEKNNEW.dat"), test::raceRecord("20240616", '2', "05", 11, "card"));
}

} // namespace
} // namespace tq
