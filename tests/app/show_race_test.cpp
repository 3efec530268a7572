// `show race` on the tiny demo week, as the cards came out and after the races were run.
#include "app/show_race.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "app/show.h"
#include "common/folder_lock.h"
#include "demo/demo_week.h"
#include "support/test_support.h"

namespace tq {
namespace {

const std::vector<std::string> kRoad = {"prepare", "download", "structure", "cancel",  "day-before",
                                        "expand",  "odds",     "odds-trifecta", "odds-set"};

struct Shown {
    int rc = -1;
    std::string out;
};

class ShowRace : public ::testing::TestWithParam<bool> {
protected:
    test::TempDir app;
    RecordingStageHost host;

    void SetUp() override {
        demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, GetParam()});
        Settings settings = Settings::load(app.path());
        settings.jvFetchMilliseconds = "0";
        for (const std::string& name : kRoad) {
            StageContext ctx{app.path(), settings, host};
            ASSERT_TRUE(findStage(name)->run(ctx)) << name;
        }
    }

    Shown show(const std::vector<std::string>& args) {
        StageContext ctx{app.path(), Settings::load(app.path()), host};
        std::FILE* out = std::tmpfile();
        Shown s;
        s.rc = findShow("race")->run(ctx, args, out);
        std::fflush(out);
        std::rewind(out);
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) s.out.append(buffer, n);
        std::fclose(out);
        return s;
    }
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_P(ShowRace, PrintsEveryModelOfEachClickInOrder) {
    const Shown first = show({"1"});
    ASSERT_EQ(first.rc, ShowOk);
    std::vector<std::string> headers;
    const auto lines = linesOf(first.out);
    for (const std::string& line : lines)
        if (line.rfind("#", 0) == 0) headers.push_back(line.substr(0, line.rfind(' ')));
    EXPECT_EQ(headers, (std::vector<std::string>{"## List1", "# Text1", "# RACEDETAILGrid1", "# RACEDETAILGrid2",
                                                 "# UMARENGrid1", "# UMATANGrid2", "# SANRENGrid3", "# SANTANGrid4",
                                                 "# HAITOGrid1", "# YNjunMSChart"}));
    EXPECT_EQ(lines[0], "## List1 1");
    EXPECT_EQ(lines[1], "# Text1 1x1");
    // The heading ends with the spread and the weather and going; its colour line follows.
    EXPECT_NE(lines[2].find("m SD="), std::string::npos) << lines[2];
    // The week of race cards is in race-card mode and shows the flash payouts the cancel
    // stage fetched (yellow); in the week of results every card stands beside its race's
    // result, so the view shows the week's payouts under its light green heading.
    EXPECT_EQ(lines[3], GetParam() ? "lightgreen" : "yellow");
    EXPECT_NE(first.out.find("# RACEDETAILGrid1 19x25\n"), std::string::npos);
    EXPECT_NE(first.out.find("# SANTANGrid4 817x8\n"), std::string::npos);
    EXPECT_NE(first.out.find("# HAITOGrid1 10x22\n券種\t当り目\t配当(円)\t人気"), std::string::npos);
    // Payouts and hit marks: the race's payout record marks its quinella in green.
    const std::size_t umaren = first.out.find("# UMARENGrid1");
    const std::size_t umatan = first.out.find("# UMATANGrid2");
    EXPECT_NE(first.out.substr(umaren, umatan - umaren).find("lightgreen"), std::string::npos);
    EXPECT_NE(first.out.find("\n単勝\t"), std::string::npos);

    // A RaceKey names the first item ending in it; two clicks print two blocks.
    const std::string key = lines[2].substr(lines[2].find("R ") + 2);
    const std::string raceKey = key.substr(key.find_first_not_of(' '), 12);
    const Shown both = show({raceKey, "2"});
    EXPECT_EQ(both.rc, ShowOk);
    const auto bothLines = linesOf(both.out);
    ASSERT_GT(bothLines.size(), lines.size());
    EXPECT_EQ(bothLines[0], "## List1 " + raceKey);
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (bothLines[i] != lines[i]) {
            ADD_FAILURE() << "line " << i << ": " << bothLines[i].substr(0, 200) << " | " << lines[i].substr(0, 200);
            break;
        }
    EXPECT_NE(both.out.find("\n## List1 2\n"), std::string::npos);
}

// An item the list will not have, or an argument of another form, ends the show before
// the weekly run writes anything.
TEST_P(ShowRace, ExitsOneForAMissingItemAndTwoForBadArgumentsBeforeWritingAnything) {
    const auto before = test::filesBesidesStore(app.path());
    for (const auto& args : std::vector<std::vector<std::string>>{{"999"}, {"99", "1"}, {"--flash", "1", "209901010101"}}) {
        const Shown missing = show(args);
        EXPECT_EQ(missing.rc, ShowNoSuchItem) << args.front();
        EXPECT_EQ(missing.out, "") << args.front();
    }
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"0"}, {"x"}, {"1", "1x"}})
        EXPECT_EQ(show(args).rc, ShowBadArguments);
    EXPECT_TRUE(test::filesBesidesStore(app.path()) == before);
    // Held by another stage, the folder is left alone and the stages' message shown.
    {
        std::optional<FolderLock> held = FolderLock::take(app.path(), Step{});
        ASSERT_TRUE(held);
        EXPECT_EQ(show({"1"}).rc, ShowFailed);
        ASSERT_FALSE(host.messages().empty());
        EXPECT_EQ(host.messages().back(), folderBusyText(app.path()));
        auto during = test::filesBesidesStore(app.path());
        during.erase(kFolderLockFile);  // the holder's
        EXPECT_TRUE(during == before);
    }
    EXPECT_EQ(show({"1"}).rc, ShowOk);
}

// The store's flash race data (0B12) with all but four runners of its first race of six or
// more, none of them called off yet, called off (data kind "9"): after the cancellation ⑥
// ranks four horses there, and a bet that needs a fifth fails on that race's data alone.
void leaveFourRunnersInARace(const fs::path& app) {
    for (const auto& e : fs::directory_iterator(Settings::load(app).storeFolder(app) / "0B12")) {
        std::string bytes = test::readBytes(e.path());
        std::map<std::string, std::vector<std::size_t>> runners;  // the SE records' places, by RaceId
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t end = bytes.find("\r\n", at);
            if (bytes.compare(at, 2, "SE") == 0) runners[bytes.substr(at + 11, 16)].push_back(at);
            at = end == std::string::npos ? bytes.size() : end + 2;
        }
        for (const auto& [race, places] : runners) {
            if (places.size() < 6 ||
                std::any_of(places.begin(), places.end(), [&](std::size_t at) { return bytes[at + 2] == '9'; }))
                continue;
            for (std::size_t k = 4; k < places.size(); ++k) bytes[places[k] + 2] = '9';
            test::writeBytes(e.path(), bytes);
            return;
        }
    }
    FAIL() << "no race of six runners or more in the flash race data";
}

// The show on a week that the run cannot predict whole: before the week has a race (the run
// says which stage to run first, as ⑥ does, and writes nothing), with Ⅲ able to run (it
// goes on after the run's refusal), and a race that fails on its own data. The show fails;
// each step's mark is judged by that step alone, so no mark stays: none of them failed
// after changing files but ⑥ on the week's data alone, which every run fails alike. The
// hit list, which reads ⑥'s files, then runs.
TEST(ShowRaceOnAWeekItCannotPredictWhole, FailsAndLeavesNoMark) {
    const std::vector<std::string> card = {"1"}, flash = {"--flash", "1"};
    const std::string refusal = "予想できません。今週のレースがありません。先に②　構造・中止処理を行って下さい。";
    struct Case {
        const char* what;
        std::vector<std::string> road;  // the stages run before
        std::function<void(const fs::path&)> damage;
        std::vector<std::string> args;
        std::string runEnd;      // the end of the weekly run's last text
        bool writesNothing;
    };
    const Case cases[] = {
        {"before the week has a race", {}, {}, card, refusal, true},
        {"before the week has a race, with Ⅲ", {}, {}, flash, refusal, true},
        {"with Ⅲ after the download", {"prepare", "download"}, {}, flash, refusal, false},
        {"a race fails on its own data", kRoad, leaveFourRunnersInARace, card, "位の馬がいません", false},
        {"a race fails on its own data, with Ⅲ", kRoad, leaveFourRunnersInARace, flash, "位の馬がいません", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir app;
        demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, false});
        Settings settings = Settings::load(app.path());
        settings.jvFetchMilliseconds = "0";
        ASSERT_TRUE(settings.save(app.path()));
        if (c.damage) c.damage(app.path());
        for (const std::string& name : c.road) {
            RecordingStageHost quiet;
            StageContext ctx{app.path(), settings, quiet};
            ASSERT_TRUE(findStage(name)->run(ctx)) << name;
        }
        const auto before = test::filesBesidesStore(app.path());
        RecordingStageHost host;
        StageContext ctx{app.path(), settings, host};
        std::FILE* out = std::tmpfile();
        EXPECT_EQ(findShow("race")->run(ctx, c.args, out), 1);
        std::fclose(out);
        const std::vector<std::string> texts = host.statuses("Text5");
        ASSERT_FALSE(texts.empty());
        EXPECT_NE(texts.back().find(c.runEnd), std::string::npos) << texts.back();
        EXPECT_EQ(test::filesBesidesStore(app.path()) == before, c.writesNothing);
        EXPECT_EQ(marksIn(app.path()), std::vector<Mark>{});
        std::string why;
        EXPECT_TRUE(FolderLock::take(app.path(), steps::kHitList, &why)) << why;
    }
}

// The host of a show that notes when the weekly run has ended: its race list comes then.
class RunEndHost : public RecordingStageHost {
public:
    std::atomic<bool> runEnded{false};
    void status(std::string_view control, std::string_view text) override {
        RecordingStageHost::status(control, text);
        if (control == "List1") runEnded = true;
    }
};

// A file that cannot be written fails the show, which still prints every click: a file of
// the weekly run, a click's race key list (the run's own writes of it go well), a flash
// file of the load before the clicks. Only the click's failure is a warning of the view.
TEST_P(ShowRace, AFileThatCannotBeWrittenFailsTheShowAndEveryClickStillPrints) {
    const std::string keyListText = std::string("RACETHISWEEKN.dat を書き込めませんでした。");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<bool(const fs::path&)> failing;
        bool onceTheRunHasEnded;
        const char* control;  // where the failure is told, when not in a warning of the view
        std::string named;
    };
    // The run writes its reports first here: a later run leaves them alone, as they hold its bytes.
    const std::vector<Case> cases = {
        {"a win and place report of the run", {"1"},
         [](const fs::path& f) { return f.parent_path().filename() == "TANFUKU"; }, false, "Failures", "TANFUKU"},
        {"the race key list of each click", {"1", "2"},
         [](const fs::path& f) { return f.filename() == "RACETHISWEEKN.dat"; }, true, nullptr, ""},
        {"a flash file of the load", {"--flash", "1"},
         [](const fs::path& f) { return f.filename() == "HRRIALTIME.dat"; }, false, "TQVP2RIALTIME.Text1",
         "HRRIALTIME.dat を書き込めませんでした。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunEndHost watching;
        AtomicFile::failureInjector() = [&](const fs::path& f) {
            return c.failing(f) && (!c.onceTheRunHasEnded || watching.runEnded);
        };
        StageContext ctx{app.path(), Settings::load(app.path()), watching};
        std::FILE* out = std::tmpfile();
        const int rc = findShow("race")->run(ctx, c.args, out);
        AtomicFile::failureInjector() = nullptr;
        std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
        std::rewind(out);
        ASSERT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
        std::fclose(out);

        EXPECT_EQ(rc, ShowFailed);
        for (const std::string& k : c.args) {
            if (k == "--flash") continue;
            EXPECT_NE(text.find("## List1 " + k + "\n# Text1 1x1\n"), std::string::npos) << k;
        }
        EXPECT_NE(text.find("# YNjunMSChart"), std::string::npos);
        if (!c.control) {
            EXPECT_EQ(watching.warnings(), std::vector<std::string>(c.args.size(), keyListText));
            EXPECT_EQ(watching.statuses("Failures"), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(std::count(watching.warnings().begin(), watching.warnings().end(), keyListText), 0);
        const std::vector<std::string> told = watching.statuses(c.control);
        EXPECT_TRUE(std::any_of(told.begin(), told.end(),
                                [&](const std::string& t) { return t.find(c.named) != std::string::npos; }))
            << ::testing::PrintToString(told);
    }
    // Nothing fails: the same clicks are shown and the show ends well.
    EXPECT_EQ(show({"1", "2"}).rc, ShowOk);
}

// The week after its races were run, built without the cancellation stage: the race
// called off keeps its cards and its calling-off record (data kind "9") beside the
// other races' cards and results.
class ShowRaceCalledOff : public ::testing::Test {
protected:
    test::TempDir app;
    RecordingStageHost host;

    void SetUp() override {
        demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, true});
        Settings settings = Settings::load(app.path());
        settings.jvFetchMilliseconds = "0";
        for (const std::string& name : kRoad) {
            if (name == "cancel") continue;
            StageContext ctx{app.path(), settings, host};
            ASSERT_TRUE(findStage(name)->run(ctx)) << name;
        }
    }
};

// The win entries of the store's payout records, read at their JV-Data places: the
// RaceKey from year (12-15), month-day (16-19), racecourse (20-21) and race (26-27);
// win entry k (0-2) at 103 + 13k: horse 2, payout 9, popularity 2.
std::map<std::string, std::vector<std::string>> storeWinPayouts(const fs::path& app) {
    std::map<std::string, std::vector<std::string>> wins;
    std::ifstream in(Settings::load(app).storeFolder(app) / "TOKURACETCVNRCVN" / "HR.jvd", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("HR", 0) != 0) continue;
        const std::string key = line.substr(11, 4) + line.substr(15, 4) + line.substr(19, 2) + line.substr(25, 2);
        for (std::size_t k = 0; k < 3; ++k) {
            const std::string horse = line.substr(102 + 13 * k, 2);
            if (horse == "00" || horse == "  ") continue;
            const std::string payout = std::to_string(std::stoll(line.substr(104 + 13 * k, 9)));
            const std::string popularity = std::to_string(std::stoll(line.substr(113 + 13 * k, 2)));
            wins[key].insert(wins[key].end(), {horse, payout, popularity});
        }
    }
    return wins;
}

TEST_F(ShowRaceCalledOff, EveryRaceShowsItsOwnWinPayoutsFromTheWeeksPayoutRecords) {
    const auto wins = storeWinPayouts(app.path());
    ASSERT_GE(wins.size(), 3u);
    std::size_t shown = 0;
    for (const auto& [key, entries] : wins) {
        if (++shown > 3) break;
        SCOPED_TRACE(key);
        StageContext ctx{app.path(), Settings::load(app.path()), host};
        std::FILE* out = std::tmpfile();
        ASSERT_EQ(findShow("race")->run(ctx, {key}, out), ShowOk);
        std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
        std::rewind(out);
        ASSERT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
        std::fclose(out);
        const auto lines = linesOf(text);
        // The heading stays light green: the view is in results mode.
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[3], "lightgreen");
        const auto grid = std::find(lines.begin(), lines.end(), "# HAITOGrid1 10x22");
        ASSERT_NE(grid, lines.end());
        ASSERT_GE(lines.end() - grid, 3);
        std::string expected = "単勝";
        for (const std::string& item : entries) expected += "\t" + item;
        EXPECT_EQ(grid[2].substr(0, expected.size()), expected);
        EXPECT_EQ(grid[2].find_first_not_of('\t', expected.size()), std::string::npos) << grid[2];
    }
}

INSTANTIATE_TEST_SUITE_P(DemoWeek, ShowRace, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Results") : std::string("RaceCards"); });

} // namespace
} // namespace tq
