// The road of one week, as a user runs it: every stage in order through the engine on
// a generated week, first as the cards came out (prediction mode), then again after
// the races were run (results mode); and the same road twice gives the same bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/stages.h"
#include "app/startup.h"
#include "structure/expanded_stage.h"
#include "structure/cancellation.h"
#include "structure/structure_build.h"
#include "common/cp932.h"
#include "common/record_file.h"
#include "common/keys.h"
#include "common/text_files.h"
#include "week/weekly_run.h"
#include "demo/demo_week.h"
#include "history/past_results.h"
#include "flash/flash_updates.h"
#include "jvlink/jv_records.h"
#include "jvlink/odds_set.h"
#include "support/test_support.h"

namespace tq {
namespace {

const std::vector<std::string> kRoad = {"prepare", "download",      "structure", "cancel",   "day-before",
                                        "expand",  "odds",          "odds-trifecta", "odds-set", "predict"};

class WeekRoad : public ::testing::Test {
protected:
    test::TempDir app;
    RecordingStageHost host;

    void layOut(bool results) { demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, results}); }

    // Runs the stages in order; every one must run to its end.
    void runRoad() {
        Settings settings = Settings::load(app.path());
        settings.jvFetchMilliseconds = "0";
        for (const std::string& name : kRoad) {
            const StageEntry* stage = findStage(name);
            ASSERT_NE(stage, nullptr) << name;
            StageContext ctx{app.path(), settings, host};
            ASSERT_TRUE(stage->run(ctx)) << name << ": " << host.events().back().text;
        }
    }

    std::size_t count(std::string_view file, std::size_t length) const {
        return RecordSet::load(app / file, length).count();
    }
    std::size_t filesIn(std::string_view folder, std::string_view suffix = "") const {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(app / folder)) {
            const std::string name = e.path().filename().string();
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++n;
        }
        return n;
    }
    // Every file the road wrote (the store and the package's shipped files aside), by name.
    std::map<std::string, std::string> snapshot() const { return test::filesBesidesStore(app.path()); }
    std::vector<std::string> lines(std::string_view file) const { return readRawLines(app / file); }
    // A race web page per race of the list (quoted RaceKeys), and a printable page and
    // a WordPress text per day and course, all complete.
    void expectWebPages(const std::vector<std::string>& races) const {
        std::set<std::string> days;
        for (const std::string& quoted : races) days.insert(quoted.substr(1, 10));
        EXPECT_EQ(filesIn("plover_notes_yosou", ".txt"), races.size());
        EXPECT_EQ(filesIn("plover_notes_wp", "_pdf.txt"), days.size());
        EXPECT_EQ(filesIn("plover_notes_wp", ".txt"), 2 * days.size());
        for (const auto& e : fs::directory_iterator(app / "plover_notes_wp")) {
            const std::string text = test::readBytes(e.path());
            if (e.path().filename().string().ends_with("_pdf.txt")) EXPECT_TRUE(text.ends_with("</html>\r\n")) << e.path();
            else EXPECT_TRUE(text.starts_with("<!-- wp:heading -->\r\n")) << e.path();
        }
    }
    // Lines that start with `start` in the files of a folder whose names end in `suffix`.
    std::size_t linesTagged(std::string_view folder, std::string_view suffix, std::string_view start) const {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(app / folder)) {
            const std::string name = e.path().filename().string();
            if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            for (const std::string& line : readRawLines(e.path())) n += line.rfind(start, 0) == 0 ? 1 : 0;
        }
        return n;
    }
};

TEST_F(WeekRoad, PredictionThenResults) {
    layOut(false);
    runRoad();

    // ① the five record files hold what the store holds.
    const std::size_t raceRecords = count("RATHISWEEKN.dat", kLenRA);
    EXPECT_GT(raceRecords, 0u);
    EXPECT_GT(count("SETHISWEEKN.dat", kLenSE), raceRecords);
    EXPECT_EQ(count("HRTHISWEEKN.dat", kLenHR), 0u);  // no payouts before the races are run

    // ② one history per listed horse, and the cancellation removed a race of the week.
    const auto horses = lines("KETTONUMTHISWEEKN.dat");
    EXPECT_GT(horses.size(), 0u);
    EXPECT_EQ(filesIn("UMAGOTOTHISWEEKN", ".dat"), horses.size());
    EXPECT_GT(count("RARIALTIME.dat", kLenRA), 0u);

    // ③ one expanded file per listed horse, whole 2603-byte records.
    EXPECT_EQ(filesIn("UMAGOTOEXTHISWEEKN", "EX.dat"), horses.size());
    for (const auto& e : fs::directory_iterator(app / "UMAGOTOEXTHISWEEKN"))
        EXPECT_EQ(fs::file_size(e.path()) % 2603, 0u) << e.path();

    // ⑥ in prediction mode: one race list line and one runner file per race, the
    // runners ranked, bet files written and no day tables.
    const auto races = lines("RACETHISWEEKN.dat");
    ASSERT_GT(races.size(), 0u);
    EXPECT_EQ(lines("RACETHISWEEKNSYOSAI.dat").size(), races.size());
    EXPECT_EQ(lines("SOKUDO\\RACEID.txt").size(), races.size());
    for (const std::string& quoted : races) {
        ASSERT_EQ(quoted.size(), 14u);
        const std::string key = quoted.substr(1, 12);
        EXPECT_TRUE(fileExists(app / ("RACE\\" + key + ".dat"))) << key;
        const auto sorted = lines("KAIME\\" + key + "SORT.dat");
        EXPECT_EQ(sorted.size(), count("RACE\\" + key + ".dat", 24022)) << key;
        EXPECT_EQ(lines("KAIME\\" + key + "UMARENODDS.dat").size(), 19u * 19u) << key;
        EXPECT_EQ(lines("KAIME\\" + key + "SANRENTANODDS.dat").size(), 19u * 19u * 19u) << key;
    }
    // The race information: twelve quoted items a race, the placeholder "SD" at item 10.
    for (const std::string& line : lines("RACETHISWEEKNSYOSAI.dat")) {
        ItemReader items(line);
        std::vector<std::string> row;
        while (auto item = items.next()) row.push_back(*item);
        ASSERT_EQ(row.size(), 12u) << line;
        EXPECT_TRUE(isRaceKey(row[0])) << line;
        EXPECT_EQ(row[3], row[0].substr(10, 2)) << line;
        EXPECT_EQ(row[10], "SD") << line;
    }
    // Bet files: 2 win lines, 7 quinella and 60 trifecta tickets a race.
    for (const auto& [folder, perRace] : std::vector<std::pair<std::string, std::size_t>>{
             {"TANSHO", 2}, {"UMAREN", 7}, {"WIDE", 3}, {"UMATAN", 14}, {"SANRENPUKU", 10}, {"SANRENTAN", 60}}) {
        for (const auto& e : fs::directory_iterator(app / folder))
            EXPECT_EQ(readRawLines(e.path()).size(), perRace) << e.path();
    }
    EXPECT_EQ(filesIn("TANSHO", ".csv"), races.size());
    EXPECT_EQ(filesIn("SANRENTAN", ".csv"), races.size());
    EXPECT_EQ(filesIn("TEKICHU", "kaiteki.txt"), 0u);
    expectWebPages(races);
    // The race-card and hit-check exports: one file per day and course, one RC line a race.
    EXPECT_GT(filesIn("SHUTSUBAHYO", "mmk.txt"), 0u);
    EXPECT_EQ(filesIn("TEKICHU", "lup.txt"), filesIn("SHUTSUBAHYO", "mmk.txt"));
    EXPECT_EQ(filesIn("TEKICHU", "tekichu.txt"), 0u);
    EXPECT_EQ(linesTagged("TEKICHU", "lup.txt", "\"RC\","), races.size());
    EXPECT_EQ(linesTagged("SHUTSUBAHYO", "mmk.txt", "\"RC\","), races.size());
    // The formation-bet export: one file per day and course, as the hit-check export.
    EXPECT_GT(filesIn("TEKICHU", "lupPC.txt"), 0u);
    EXPECT_EQ(filesIn("TEKICHU", "lupPC.txt"), filesIn("TEKICHU", "lup.txt"));
    EXPECT_EQ(filesIn("TEKICHU", "tekichuPC.txt"), 0u);
    EXPECT_EQ(linesTagged("TEKICHU", "lupPC.txt", "\"RC\","), races.size());
    EXPECT_EQ(linesTagged("TEKICHU", "lupPC.txt", "\"SBX\","), races.size());
    // The time sheet: one file per day and course beside the hit-check file, one RC line a race.
    EXPECT_EQ(filesIn("TEKICHU", "twi.txt"), filesIn("TEKICHU", "lup.txt"));
    EXPECT_EQ(linesTagged("TEKICHU", "twi.txt", "\"RC\","), races.size());
    const std::string end = host.lastStatus("Text5");
    EXPECT_EQ(end.rfind("予想･結果終了", 0), 0u) << end;
    EXPECT_EQ(end.find("出力を省いたレース"), std::string::npos) << end;

    // The week after its races were run: the same road works in results mode.
    layOut(true);
    runRoad();
    const std::size_t payouts = count("HRTHISWEEKN.dat", kLenHR);
    EXPECT_GT(payouts, 0u);
    EXPECT_EQ(lines("RACETHISWEEKN.dat").size(), payouts);
    EXPECT_GT(filesIn("TEKICHU", "kaiteki.txt"), 0u);
    EXPECT_GT(filesIn("TEKICHU", "kaitekiPC.txt"), 0u);
    const std::size_t days = filesIn("TEKICHU", "kaiteki.txt");
    EXPECT_EQ(filesIn("TEKICHU", "lupRCM.txt"), days);
    EXPECT_EQ(filesIn("TEKICHU", "tekichu.txt"), days);
    EXPECT_EQ(filesIn("SHUTSUBAHYO", "mmkRCM.txt"), days);
    EXPECT_EQ(linesTagged("TEKICHU", "lupRCM.txt", "\"RC\","), payouts);
    EXPECT_GT(linesTagged("TEKICHU", "lupRCM.txt", "\"AT\","), 0u);
    EXPECT_EQ(filesIn("TEKICHU", "twiRCM.txt"), days);
    EXPECT_EQ(linesTagged("TEKICHU", "twiRCM.txt", "\"RC\","), payouts);
    EXPECT_GT(linesTagged("TEKICHU", "twiRCM.txt", "\"AT\","), 0u);
    // The judged hits reach the day statistics: some rate of kaiteki.txt is above 0.
    bool hits = false;
    for (const auto& e : fs::directory_iterator(app / "TEKICHU")) {
        const std::string name = e.path().filename().string();
        if (name.size() < 11 || name.substr(name.size() - 11) != "kaiteki.txt") continue;
        ItemReader items = ItemReader::load(e.path());
        while (!items.atEnd()) {
            auto value = items.nextNumber();
            if (value && *value > 0 && *value < 10000) hits = true;
        }
    }
    EXPECT_TRUE(hits);
    EXPECT_EQ(filesIn("TEKICHU", "lupRCMPC.txt"), days);
    EXPECT_EQ(filesIn("TEKICHU", "tekichuPC.txt"), days);
    EXPECT_EQ(linesTagged("TEKICHU", "lupRCMPC.txt", "\"SBX\","), payouts);
    // The formation bets hit: some day's recovery table counts hits ("的中R数" row).
    long long pcHits = 0;
    for (const auto& e : fs::directory_iterator(app / "TEKICHU")) {
        if (!e.path().filename().string().ends_with("kaitekiPC.txt")) continue;
        const auto rows = readRawLines(e.path());
        ASSERT_GE(rows.size(), 4u) << e.path();
        ItemReader items(rows[3]);
        EXPECT_EQ(items.next(), cp932::encode("的中R数")) << e.path();
        while (auto item = items.next()) pcHits += std::stoll(*item);
        // Every line of the day hit table after its heading has twelve items.
        const auto table = readRawLines(app / ("TEKICHU\\" + e.path().filename().string().substr(0, 14) + "tekichuPC.txt"));
        ASSERT_GE(table.size(), 2u);
        for (std::size_t i = 1; i < table.size(); ++i) {
            ItemReader row(table[i]);
            std::size_t n = 0;
            while (row.next()) ++n;
            EXPECT_EQ(n, 12u) << table[i];
        }
    }
    EXPECT_GT(pcHits, 0);
    EXPECT_GT(filesIn("SOKUDO", ".csv"), 0u);
    expectWebPages(lines("RACETHISWEEKN.dat"));
    EXPECT_EQ(host.lastStatus("Text5").rfind("予想･結果終了", 0), 0u);

    // A second run over the same folder gives the same bytes.
    const auto first = snapshot();
    runRoad();
    const auto second = snapshot();
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) {
        auto it = second.find(name);
        ASSERT_NE(it, second.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name << " differs on the second run";
    }
}

// After the results run, the past-results window lists the week's days and rebuilds
// their speed-index lines from the results files: the weekly run's races, ranks and
// speeds (up to the estimated time's hundredths of a second).
TEST_F(WeekRoad, PastResultsListTheResultsDaysAndRebuildTheirSpeedIndexLines) {
    layOut(true);
    runRoad();
    std::vector<std::string> days;
    for (const auto& e : fs::directory_iterator(app / "TEKICHU")) {
        const std::string name = e.path().filename().string();
        if (name.size() == 25 && name.ends_with("tekichu.txt")) days.push_back(name.substr(0, 14));
    }
    ASSERT_FALSE(days.empty());
    std::sort(days.begin(), days.end(), [](const std::string& a, const std::string& b) {
        return a.compare(0, 8, b, 0, 8) != 0 ? a.compare(0, 8, b, 0, 8) > 0 : a < b;
    });
    std::map<std::string, std::vector<std::string>> weekly;  // RaceId: its items
    for (const auto& e : fs::directory_iterator(app / "SOKUDO"))
        if (e.path().extension() == ".csv")
            for (const std::string& line : readRawLines(e.path())) {
                std::vector<std::string> items;
                ItemReader reader(line);
                while (auto item = reader.next()) items.push_back(*item);
                weekly[items.front()] = items;
            }
    const std::vector<std::string> raceIds = lines("SOKUDO\\RACEID.txt");

    const PastResultsList list = LoadPastResults(app.path(), host);
    EXPECT_EQ(list.keys, days);
    EXPECT_TRUE(list.failedFiles.empty());
    std::vector<std::string> rebuiltIds = lines("SOKUDO\\RACEID.txt");
    EXPECT_EQ(std::set<std::string>(rebuiltIds.begin(), rebuiltIds.end()), std::set<std::string>(raceIds.begin(), raceIds.end()));
    std::size_t compared = 0;
    for (const auto& e : fs::directory_iterator(app / "SOKUDO")) {
        if (e.path().extension() != ".csv") continue;
        for (const std::string& line : readRawLines(e.path())) {
            std::vector<std::string> items;
            ItemReader reader(line);
            while (auto item = reader.next()) items.push_back(*item);
            const auto it = weekly.find(items.front());
            ASSERT_NE(it, weekly.end()) << line;
            ASSERT_LE(items.size(), it->second.size()) << line;
            for (std::size_t i = 1; i + 1 < items.size(); i += 2) {
                const long long value = std::stoll(items[i]), weeklyValue = std::stoll(it->second[i]);
                if (value != 0) {
                    EXPECT_NEAR(value, weeklyValue, weeklyValue / 5000 + 1) << line;
                }
                EXPECT_EQ(items[i + 1], it->second[i + 1]) << line;
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 0u);
}

// Every file under a folder, the store included, by name.
std::map<std::string, std::string> everyFile(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = test::readBytes(e.path());
    return out;
}

// Stages run before the stages that make their inputs refuse: they name the stage to
// run first, show that text in place of the end text (after their start text, where
// they show one), fail (torqave-stage exits non-zero) and change no file: not the
// tables, files and flash files earlier stages left, nor the temporary files a killed
// run of theirs would have left.
TEST_F(WeekRoad, StagesRunOutOfOrderRefuseAndChangeNothing) {
    const std::vector<std::string> oddsSetDone = {"prepare", "download", "structure", "odds", "odds-trifecta",
                                                  "odds-set"};
    struct Case {
        std::vector<std::string> before;  // stages run first, in order
        std::string stage;
        std::string control;
        std::vector<std::string> texts;  // every text of the control, the refusal last
        std::string gone = {};           // a folder removed after the stages before
    };
    const std::string flashMenu(kFlashMenuText);
    const Case cases[] = {
        {{}, "structure", "Text4", {structureRefusalText()}},
        {{"prepare"}, "cancel", std::string(kCancellationWindowText), {cancellationRefusalText()}},
        {{"prepare"}, "day-before", "Text1",
         {"前日固定できません。KETTONUMTHISWEEKN.datがありません。先に②　構造・中止処理を行って下さい。"}},
        {{"prepare", "download", "structure"}, "day-before", "Text1",
         {"前日固定できません。UMAGOTOTHISWEEKNがありません。先に②　構造・中止処理を行って下さい。"},
         "UMAGOTOTHISWEEKN"},
        {{"prepare"}, "expand", "Text3", {expandedRefusalText()}},
        {{}, "predict", "Text5",
         {weeklyRunStartText(), "予想できません。今週のレースがありません。先に②　構造・中止処理を行って下さい。"}},
        {{"prepare", "download", "structure"}, "predict", "Text5",
         {weeklyRunStartText(),
          "予想できません。出走馬の拡大構造体がありません。先に③ 拡大構造体展開の⑤　計算を行って下さい。"}},
        {{"prepare"}, "odds-set", "Text2", {menu_text::kOddsSetStart, oddsSetRefusalText(0)}},
        {{"prepare"}, "flash-odds-set", "Text3", {menu_text::kFlashOddsSetStart, oddsSetRefusalText(1)}},
        {oddsSetDone, "flash-odds-set", "Text3", {menu_text::kFlashOddsSetStart, oddsSetRefusalText(1)}},
        {{"prepare"}, "flash-odds", flashMenu, {flash_text::kOddsStart, flash_text::kOddsRefusal}},
        {{"prepare", "download"}, "flash-odds", flashMenu, {flash_text::kOddsStart, flash_text::kOddsRefusal}},
        {{"prepare"}, "flash-results", flashMenu, {flash_text::kResultsStart, flash_text::kResultsRefusal}},
    };
    // Temporary files of the files the flash stages and the odds set write.
    const std::string strays[] = {"O1RIALTIME.dat.1-1.tmp~", "O2RIALTIME.dat.1-1.tmp~", "O6RIALTIME.dat.1-1.tmp~",
                                  "SERIALTIME.dat.1-1.tmp~", "KAIME\\202511010101UMARENODDS.dat.1-1.tmp~"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage + " after " + std::to_string(c.before.size()) + " stages");
        test::TempDir dir;
        demo::layOutDemoWeek(dir.path(), {demo::DemoSize::Tiny, 7, false});
        Settings settings = Settings::load(dir.path());
        settings.jvFetchMilliseconds = "0";
        for (const std::string& name : c.before) {
            RecordingStageHost quiet;
            StageContext ctx{dir.path(), settings, quiet};
            ASSERT_TRUE(findStage(name)->run(ctx)) << name;
        }
        if (!c.gone.empty()) fs::remove_all(dir / c.gone);
        for (const std::string& stray : strays) test::writeBytes(dir / stray, "cut short");
        const auto before = everyFile(dir.path());
        RecordingStageHost h;
        StageContext ctx{dir.path(), settings, h};
        EXPECT_FALSE(findStage(c.stage)->run(ctx));
        EXPECT_EQ(h.statuses(c.control), c.texts);
        EXPECT_TRUE(everyFile(dir.path()) == before) << "a file changed";
    }
}

// The road on one thread and on several gives the same bytes in every file, in both
// modes.
TEST(WeekRoadThreads, OneThreadAndSeveralGiveTheSameFiles) {
    for (bool results : {false, true}) {
        std::map<std::string, std::string> files[2];
        for (int run = 0; run < 2; ++run) {
            test::TempDir dir;
            demo::layOutDemoWeek(dir.path(), {demo::DemoSize::Tiny, 7, results});
            Settings settings = Settings::load(dir.path());
            settings.jvFetchMilliseconds = "0";
            settings.threads = run == 0 ? "1" : "4";
            ASSERT_TRUE(settings.save(dir.path()));
            for (const std::string& name : kRoad) {
                RecordingStageHost h;
                StageContext ctx{dir.path(), settings, h};
                ASSERT_TRUE(findStage(name)->run(ctx)) << name << " on " << settings.threads << " threads";
            }
            files[run] = everyFile(dir.path());
            files[run].erase("settings.ini");
        }
        ASSERT_EQ(files[0].size(), files[1].size()) << results;
        for (const auto& [name, bytes] : files[0]) {
            auto it = files[1].find(name);
            ASSERT_NE(it, files[1].end()) << name;
            EXPECT_TRUE(it->second == bytes) << name << " differs on four threads" << (results ? " (results)" : "");
        }
    }
}

// The whole week run again on the folder its first run left, as a user does when a
// stage is clicked twice: every file ends with the same bytes and no history is
// replaced. The structure build, the cancellation and the day-before fix leave each
// other's histories alone: the build makes the unfixed history, the cancellation its
// own with the called-off runs taken out and the fix the fixed one, so any of them
// writing would replace histories on every re-run. A history the build has to change
// is still written.
TEST(WeekRoadRerun, GivesTheSameFilesAndReplacesNoHistory) {
    for (bool results : {false, true})
        for (bool cancellation : {true, false}) {
            SCOPED_TRACE(std::string(results ? "results" : "race cards") + (cancellation ? ", cancel" : ""));
            std::vector<std::string> road;
            for (const std::string& name : kRoad)
                if (cancellation || name != "cancel") road.push_back(name);
            test::TempDir dir;
            demo::layOutDemoWeek(dir.path(), {demo::DemoSize::Tiny, 7, results});
            Settings settings = Settings::load(dir.path());
            settings.jvFetchMilliseconds = "0";
            std::map<std::string, std::uint64_t> written;  // bytes each stage wrote, by the I/O counters
            auto run = [&](const std::vector<std::string>& stages) {
                written.clear();
                for (const std::string& name : stages) {
                    RecordingStageHost h;
                    StageContext ctx{dir.path(), settings, h};
                    const std::uint64_t before = ioCounters().bytesWritten;
                    ASSERT_TRUE(findStage(name)->run(ctx)) << name;
                    written[name] += ioCounters().bytesWritten - before;
                }
            };
            run(road);
            const auto first = everyFile(dir.path());
            const fs::path histories = dir / "UMAGOTOTHISWEEKN";
            std::map<std::string, ino_t> inodes;
            for (const auto& e : fs::directory_iterator(histories)) {
                struct stat st {};
                ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
                inodes[e.path().filename().string()] = st.st_ino;
            }
            ASSERT_GT(inodes.size(), 20u);

            std::vector<std::string> replaced;
            AtomicFile::failureInjector() = [&](const fs::path& target) {
                if (target.parent_path() == histories) replaced.push_back(target.filename().string());
                return false;
            };
            struct Restore {
                ~Restore() { AtomicFile::failureInjector() = nullptr; }
            } restore;
            run(road);
            const auto again = everyFile(dir.path());
            ASSERT_EQ(again.size(), first.size());
            for (const auto& [name, bytes] : first) {
                auto it = again.find(name);
                ASSERT_NE(it, again.end()) << name;
                EXPECT_TRUE(it->second == bytes) << name << " differs after the re-run";
            }
            EXPECT_TRUE(replaced.empty()) << replaced.size() << " histories replaced, " << replaced.front();
            if (cancellation) continue;
            // Nor does the download, the structure build or the fix write a byte: the
            // runner file holds what the build filters it to, the sorted race file what
            // the fix makes of it.
            for (const char* stage : {"download", "structure", "day-before"})
                EXPECT_EQ(written[stage], 0u) << stage;
            for (const auto& [name, inode] : inodes) {
                struct stat st {};
                ASSERT_EQ(::stat((histories / name).c_str(), &st), 0);
                EXPECT_EQ(st.st_ino, inode) << name << " was replaced";
            }

            // A history that holds neither form is rebuilt by the structure build and fixed again.
            const std::string victim = inodes.begin()->first;
            test::writeBytes(histories / victim, first.at("UMAGOTOTHISWEEKN/" + victim).substr(kLenSE));
            replaced.clear();
            run({"structure", "day-before"});
            ASSERT_FALSE(replaced.empty());
            EXPECT_EQ(std::set<std::string>(replaced.begin(), replaced.end()), std::set<std::string>{victim});
            EXPECT_TRUE(test::readBytes(histories / victim) == first.at("UMAGOTOTHISWEEKN/" + victim));
        }
}

// The tiny week laid out (seed 7) and taken through every stage before the weekly run.
void layOutUpToThePrediction(const fs::path& dir, bool results) {
    demo::layOutDemoWeek(dir, {demo::DemoSize::Tiny, 7, results});
    Settings settings = Settings::load(dir);
    settings.jvFetchMilliseconds = "0";
    for (const std::string& name : kRoad) {
        if (name == "predict") break;
        RecordingStageHost h;
        StageContext ctx{dir, settings, h};
        ASSERT_TRUE(findStage(name)->run(ctx)) << name;
    }
}

bool runPredict(const fs::path& dir, RecordingStageHost& host) {
    StageContext ctx{dir, Settings::load(dir), host};
    return findStage("predict")->run(ctx);
}

// The weekly run writes each of its files once (the runner files, the per-race files
// and the per-day and per-date files alike), and a file that already holds its new
// bytes not at all: a second run over the same inputs writes nothing, and a run after
// a few files were damaged writes just those. A file that cannot be written is named
// and keeps its last bytes.
TEST(WeekRoadPrediction, EachFileIsWrittenOnceAndOnlyFilesWhoseBytesChange) {
    for (bool results : {false, true}) {
        SCOPED_TRACE(results ? "results" : "race cards");
        test::TempDir dir;
        layOutUpToThePrediction(dir.path(), results);
        const auto before = everyFile(dir.path());

        std::vector<std::string> writes;
        std::string failing;
        AtomicFile::failureInjector() = [&](const fs::path& target) {
            writes.push_back(fs::relative(target, dir.path()).string());
            return writes.back() == failing;
        };
        struct Restore {
            ~Restore() { AtomicFile::failureInjector() = nullptr; }
        } restore;
        RecordingStageHost host;
        const bool ok = runPredict(dir.path(), host);
        const auto first = everyFile(dir.path());
        const std::set<std::string> written(writes.begin(), writes.end());
        std::set<std::string> changed;
        for (const auto& [name, bytes] : first)
            if (!before.count(name) || before.at(name) != bytes) changed.insert(name);
        EXPECT_TRUE(ok) << host.lastStatus("Text5");
        EXPECT_EQ(writes.size(), written.size()) << "a file was written more than once";
        EXPECT_EQ(written, changed);
        EXPECT_GT(written.size(), 50u);

        // The same inputs again: nothing is written, nothing changes.
        writes.clear();
        EXPECT_TRUE(runPredict(dir.path(), host));
        EXPECT_TRUE(writes.empty()) << writes.front();
        EXPECT_TRUE(everyFile(dir.path()) == first);

        // A runner file and a per-race file with their first byte changed, and a per-day
        // file cut short, as a run with other inputs could have left them.
        auto firstIn = [&](const std::string& folder, const std::string& suffix) {
            for (const auto& [name, bytes] : first)
                if (name.starts_with(folder + "/") && name.ends_with(suffix)) return name;
            return std::string();
        };
        // The day file: a report the race writers add to, or in results mode a day's
        // recovery table, which the day statistics replace after every race.
        const std::string runnerFile = firstIn("RACE", ".dat"), sortFile = firstIn("KAIME", "LUPSORT.dat"),
                          dayFile = results ? firstIn("TEKICHU", "kaiteki.txt") : firstIn("TANFUKU", ".csv");
        const std::string dayStep = results ? "回収率表" : "出力ファイル";
        ASSERT_FALSE(runnerFile.empty() || sortFile.empty() || dayFile.empty());
        std::map<std::string, std::string> damaged = {
            {runnerFile, first.at(runnerFile)}, {sortFile, first.at(sortFile)}, {dayFile, first.at(dayFile)}};
        damaged[runnerFile][0] ^= 1;
        damaged[sortFile][0] ^= 1;
        damaged[dayFile].pop_back();
        for (const auto& [name, bytes] : damaged) test::writeBytes(dir / name, bytes);
        const std::set<std::string> damagedNames = {runnerFile, sortFile, dayFile};

        for (bool failingWrite : {true, false}) {
            writes.clear();
            failing = failingWrite ? dayFile : std::string();
            RecordingStageHost h;
            const bool runOk = runPredict(dir.path(), h);
            if (failingWrite) {
                EXPECT_EQ(std::set<std::string>(writes.begin(), writes.end()), damagedNames);
                EXPECT_EQ(writes.size(), 3u);
                EXPECT_FALSE(runOk);
                std::string dayName = dayFile;
                dayName[dayName.find('/')] = '\\';
                EXPECT_NE(h.lastStatus("Text5").find(dayStep + ": " + dayName + " を書き込めませんでした"),
                          std::string::npos)
                    << h.lastStatus("Text5");
                EXPECT_EQ(test::readBytes(dir / dayFile), damaged[dayFile]);
                EXPECT_EQ(test::readBytes(dir / runnerFile), first.at(runnerFile));
                EXPECT_EQ(test::readBytes(dir / sortFile), first.at(sortFile));
            } else {
                EXPECT_EQ(writes, std::vector<std::string>{dayFile});
                EXPECT_TRUE(runOk) << h.lastStatus("Text5");
                EXPECT_TRUE(everyFile(dir.path()) == first);
            }
        }
    }
}

// A host that stops the stage at its n-th yield, as the main window does when it is
// closed during a run.
class StoppingHost : public RecordingStageHost {
public:
    explicit StoppingHost(int stopAt) : stopAt_(stopAt) {}
    void yield() override {
        if (++yields_ == stopAt_) throw StageCancelled{};
    }

private:
    int stopAt_;
    int yields_ = 0;
};

// The week's records of the given RaceKeys taken out of a record file.
void dropRaces(const fs::path& file, std::size_t length, const std::set<std::string>& raceKeys) {
    const RecordSet records = RecordSet::load(file, length);
    std::string kept;
    for (std::size_t n = 1; n <= records.count(); ++n)
        if (!raceKeys.count(raceKeyOfRaceId(records.record(n).substr(11, 16)))) kept += records.record(n);
    test::writeBytes(file, kept);
}

// A weekly run stopped at a race's progress point leaves every file whole and writes
// all it made before the stop: each file of the races before it, and each per-day and
// per-date file, holds what a run of only those races gives. The runner files, filled
// before the races are run, are all the full run's.
TEST(WeekRoadPrediction, AStoppedRunLeavesWhatARunOfTheRacesBeforeTheStopLeaves) {
    for (bool results : {false, true}) {
        SCOPED_TRACE(results ? "results" : "race cards");
        test::TempDir stopped, shorter, full;
        layOutUpToThePrediction(stopped.path(), results);
        fs::copy(stopped.path(), shorter.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::copy(stopped.path(), full.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const auto before = everyFile(stopped.path());

        RecordingStageHost fullHost;
        ASSERT_TRUE(runPredict(full.path(), fullHost));
        const auto fullFiles = everyFile(full.path());
        const auto listed = readRawLines(full / "RACETHISWEEKN.dat");
        ASSERT_GE(listed.size(), 5u);
        const std::size_t stopAt = 4;  // the fourth race's progress point
        std::set<std::string> notRun;
        for (std::size_t i = stopAt; i <= listed.size(); ++i) notRun.insert(listed[i - 1].substr(1, 12));

        // The same week without the races from the stop on.
        if (results) dropRaces(shorter / "HRTHISWEEKN.dat", kLenHR, notRun);
        else dropRaces(shorter / "RATHISWEEKNNEW.dat", kLenRA, notRun);
        RecordingStageHost shorterHost;
        ASSERT_TRUE(runPredict(shorter.path(), shorterHost));
        const auto shorterFiles = everyFile(shorter.path());

        PredictionFormState state;
        StoppingHost host(static_cast<int>(stopAt));
        const Settings settings = Settings::load(stopped.path());
        WeeklyRun run(stopped.path(), host, state, settings, threadsOfSetting(settings.threads));
        EXPECT_THROW(RunWeeklyPrediction(run), StageCancelled);
        const auto stoppedFiles = everyFile(stopped.path());

        std::size_t compared = 0;
        for (const auto& [name, bytes] : stoppedFiles) {
            EXPECT_FALSE(name.ends_with(".tmp~")) << name;
            if (before.count(name) && before.at(name) == bytes) continue;  // not the run's
            const bool perRaceOfAStoppedRace = std::any_of(notRun.begin(), notRun.end(), [&](const std::string& key) {
                return name.find(key) != std::string::npos;
            });
            if (name.starts_with("RACE/") || perRaceOfAStoppedRace) {
                // Runner files, and the stopped race's score lists written before its progress point.
                EXPECT_TRUE(fullFiles.count(name) && fullFiles.at(name) == bytes) << name;
            } else if (name == "RACETHISWEEKN.dat" || name == "RACETHISWEEKNSYOSAI.dat" || name == "SOKUDO/RACEID.txt") {
                EXPECT_TRUE(bytes == fullFiles.at(name)) << name;  // the whole list
            } else {
                EXPECT_TRUE(shorterFiles.count(name) && shorterFiles.at(name) == bytes) << name;
                ++compared;
            }
        }
        // Nothing the shorter run made is missing.
        for (const auto& [name, bytes] : shorterFiles) {
            const bool made = !before.count(name) || before.at(name) != bytes;
            EXPECT_TRUE(!made || stoppedFiles.count(name)) << name;
        }
        EXPECT_GT(compared, 20u);
    }
}

// A horse list that cannot be read is no list: button ⑤ refuses as without one.
TEST_F(WeekRoad, AnUnreadableHorseListIsRefusedByTheCalculation) {
    layOut(false);
    fs::create_directories(app / "KETTONUMTHISWEEKN.dat");  // a folder where the list belongs
    const auto before = everyFile(app.path());
    EXPECT_FALSE(RunExpandedCalculation(app.path(), host, test::kStageThreads));
    EXPECT_EQ(host.statuses("Text3"), std::vector<std::string>{expandedRefusalText()});
    EXPECT_TRUE(everyFile(app.path()) == before);
}

} // namespace
} // namespace tq
