// An input that is there but cannot be read is not a missing input: every stage that
// meets one fails, names the file, and leaves every file it writes as it was.
#include <gtest/gtest.h>

#include <map>

#include "app/stages.h"
#include "demo/demo_week.h"
#include "support/test_support.h"

namespace tq {
namespace {

class UnreadableInput : public ::testing::Test {
protected:
    test::TempDir app;
    Settings settings;

    bool run(const std::string& name, RecordingStageHost& host) {
        StageContext ctx{app.path(), settings, host};
        return findStage(name)->run(ctx);
    }

    // Every file of the application folder but the store, by relative name.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(app.path())) {
            if (!e.is_regular_file()) continue;
            const std::string rel = fs::relative(e.path(), app.path()).string();
            if (rel.rfind("JVSTORE", 0) == 0) continue;
            out[rel] = test::readBytes(e.path());
        }
        return out;
    }

    // The first file (by name) of a folder of the application folder.
    std::string firstFileIn(const std::string& folder) const {
        std::string first;
        for (const auto& e : fs::directory_iterator(app / folder)) {
            const std::string name = folder + "/" + e.path().filename().string();
            if (first.empty() || name < first) first = name;
        }
        return first;
    }
};

TEST_F(UnreadableInput, FailsTheStageNamesTheFileAndChangesNoOutput) {
    demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, false});
    settings = Settings::load(app.path());
    settings.jvFetchMilliseconds = "0";
    for (const char* stage : {"prepare", "download", "structure", "cancel", "day-before", "expand", "odds",
                              "odds-trifecta", "odds-set", "predict"}) {
        RecordingStageHost host;
        ASSERT_TRUE(run(stage, host)) << stage;
    }

    struct Case {
        std::string stage;
        std::string input;  // relative to the application folder
    };
    const std::vector<Case> cases = {
        {"download", firstFileIn("JVSTORE/TOKURACETCVNRCVN")},
        {"odds", firstFileIn("JVSTORE/TOKURACETCOVRCOV")},
        {"odds-trifecta", firstFileIn("JVSTORE/TOKURACETCOVRCOV")},
        {"odds-set", "O6THISWEEKN.dat"},
        {"odds-set", "O2THISWEEKN.dat"},
        {"structure", "RATHISWEEKN.dat"},
        {"structure", "SETHISWEEKN.dat"},
        {"structure", "UMTHISWEEKN.dat"},
        {"cancel", "RATHISWEEKNNEW.dat"},
        {"cancel", "SETHISWEEKNNEWd.dat"},
        {"cancel", "KETTONUMTHISWEEKN.dat"},
        {"day-before", "KETTONUMTHISWEEKN.dat"},
        {"day-before", "HRTHISWEEKN.dat"},
        {"day-before", firstFileIn("UMAGOTOTHISWEEKN")},
        {"expand", "OPTION1N/KYOSOBA.dat"},
        {"expand", "KETTONUMTHISWEEKN.dat"},
        {"expand", "UMTHISWEEKNNEW.dat"},
        {"expand", "RATHISWEEKNNEW.dat"},
        {"expand", firstFileIn("UMAGOTOTHISWEEKN")},
        {"predict", "RATHISWEEKNNEW.dat"},
        {"predict", "SETHISWEEKNNEW.dat"},
        {"predict", "HRTHISWEEKN.dat"},
        {"predict", "JRACODE/CodeTable.csv"},
        {"predict", firstFileIn("UMAGOTOEXTHISWEEKN")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage + " with " + c.input + " unreadable");
        const fs::path input = app / c.input;
        const fs::path aside = app / "aside";
        ASSERT_TRUE(fileExists(input));
        fs::rename(input, aside);
        fs::create_directory(input);  // a folder in the file's place: as root, permissions do not stop a read
        const auto before = snapshot();

        RecordingStageHost host;
        EXPECT_FALSE(run(c.stage, host));
        bool named = false;
        for (const auto& e : host.events())
            if (e.text.find(input.filename().string()) != std::string::npos) named = true;
        EXPECT_TRUE(named);
        EXPECT_EQ(snapshot(), before);

        fs::remove(input);
        fs::rename(aside, input);
    }
}

} // namespace
} // namespace tq
