// The flash stages on the tiny demo week as the race cards came out: ⑥, then Ⅱ, Ⅳ and
// Ⅲ, and `show race --flash`, against the store's 0B30 and 0B12 files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "app/show.h"
#include "app/stages.h"
#include "common/record_file.h"
#include "common/text_files.h"
#include "demo/demo_week.h"
#include "flash/flash_updates.h"
#include "jvlink/jv_records.h"
#include "jvlink/odds_set.h"
#include "predict/race_runner_record.h"
#include "structure/week_files.h"
#include "support/test_support.h"
#include "views/payout_grid.h"

namespace tq {
namespace {

const std::vector<std::string> kRoad = {"prepare", "download", "structure", "day-before", "expand", "predict"};

// The records of a store file, each with its CR LF.
std::vector<std::string> storeRecords(const fs::path& file) {
    std::vector<std::string> out;
    const std::string bytes = readFile(file).value_or(std::string());
    for (std::string_view line : splitLines(bytes))
        if (!line.empty()) out.push_back(std::string(line) + "\r\n");
    return out;
}

std::string keyOf(JvKind kind, std::string_view record) {
    const RecordLayout& l = deliveredLayout(kind);
    std::string k;
    for (const char* name : {"year", "monthday", "course", "race_number"}) k += l.cut(record, name);
    return k;
}

class FlashRoad : public ::testing::Test {
protected:
    test::TempDir app;
    RecordingStageHost host;
    fs::path store;

    void SetUp() override {
        demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 7, false});
        store = Settings::load(app.path()).storeFolder(app.path());
        for (const std::string& name : kRoad) ASSERT_TRUE(run(name)) << name;
    }
    bool run(const std::string& stage) {
        Settings settings = Settings::load(app.path());
        settings.jvFetchMilliseconds = "0";
        StageContext ctx{app.path(), settings, host};
        return findStage(stage)->run(ctx);
    }
    std::string show(const std::vector<std::string>& args) {
        StageContext ctx{app.path(), Settings::load(app.path()), host};
        std::FILE* out = std::tmpfile();
        EXPECT_EQ(findShow("race")->run(ctx, args, out), ShowOk);
        std::fflush(out);
        std::rewind(out);
        std::string s;
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) s.append(buffer, n);
        std::fclose(out);
        return s;
    }
    // Every runner record of the store's 0B12 files, in the order Ⅲ requests the dates.
    std::vector<std::string> flashRecords(JvKind kind) {
        std::vector<fs::path> days;
        for (const auto& e : fs::directory_iterator(store / "0B12")) days.push_back(e.path());
        std::sort(days.rbegin(), days.rend());
        std::vector<std::string> out;
        for (const fs::path& day : days)
            for (const std::string& r : storeRecords(day))
                if (jvKindOf(r) == kind) out.push_back(r);
        return out;
    }
};

TEST_F(FlashRoad, OddsFilesTablesAndRaceFilesComeFromTheFlashData) {
    ASSERT_TRUE(run("flash-odds"));
    ASSERT_TRUE(run("flash-odds-set"));
    ASSERT_TRUE(run("flash-results"));
    EXPECT_EQ(host.lastStatus(kFlashMenuText), "速報払戻等取得及び処理完了");

    // The flash odds files: the 0B30 records of the sorted race file's races, newest first.
    const RecordSet races = RecordSet::load(app / kSortedRaceFile, kLenRA);
    ASSERT_GT(races.count(), 0u);
    std::map<JvKind, std::string> expected;
    const RecordLayout& ra = storedLayout(JvKind::RA);
    for (std::size_t i = races.count(); i >= 1 && i + 97 > races.count(); --i) {
        std::string id;
        for (const char* name : {"year", "monthday", "course", "kai", "nichi", "race_number"})
            id += ra.cut(races.record(i), name);
        const auto records = storeRecords(store / "0B30" / (id + ".jvd"));
        for (std::size_t k = 0; k < records.size() && k < 6; ++k) expected[jvKindOf(records[k])] += records[k];
    }
    for (auto [kind, file] : {std::pair{JvKind::O2, "O2RIALTIME.dat"}, std::pair{JvKind::O4, "O4RIALTIME.dat"},
                              std::pair{JvKind::O5, "O5RIALTIME.dat"}, std::pair{JvKind::O6, "O6RIALTIME.dat"}}) {
        EXPECT_FALSE(expected[kind].empty()) << file;
        EXPECT_TRUE(test::readBytes(app / file) == expected[kind]) << file;
    }

    // The odds tables: the entries of the last quinella line that has any (a race called
    // off has none) stand in its race's table.
    const RecordLayout& o2 = deliveredLayout(JvKind::O2);
    auto combination = [&](std::string_view line, std::size_t e) {
        const std::string comb(RecordLayout::cut(line, o2.element("entries", e, "combination")));
        return comb.find_first_not_of("0123456789") != std::string::npos || comb == "0000" ? std::string() : comb;
    };
    std::string_view last;
    for (std::string_view l : splitLines(expected[JvKind::O2]))
        if (!combination(l, 0).empty()) last = l;
    ASSERT_FALSE(last.empty());
    const std::string table = test::readBytes(app / ("KAIME\\" + keyOf(JvKind::O2, last) + "UMARENODDS.dat"));
    const std::vector<std::string_view> cells = splitLines(table);
    int checked = 0;
    for (std::size_t e = 0; e < o2.groupCount("entries"); ++e) {
        const std::string comb = combination(last, e);
        if (comb.empty()) continue;
        const std::size_t cell = std::stoul(comb.substr(0, 2)) * kHorseSlots + std::stoul(comb.substr(2, 2));
        ASSERT_LT(cell, cells.size());
        EXPECT_FLOAT_EQ(std::stof(std::string(cells[cell])),
                        oddsCellValue(RecordLayout::cut(last, o2.element("entries", e, "odds"))))
            << comb;
        ++checked;
    }
    EXPECT_GT(checked, 0);

    // Each 0B12 runner's arrival order stands in entry 0 of its record (the last copy wins).
    std::map<std::pair<std::string, int>, std::string> finish;
    const RecordLayout& se = deliveredLayout(JvKind::SE);
    for (const std::string& r : flashRecords(JvKind::SE))
        finish[{keyOf(JvKind::SE, r), std::stoi(std::string(se.cut(r, "horse_number")))}] = se.cut(r, "order");
    int patched = 0;
    for (const auto& [runner, order] : finish) {
        const auto file = readFile(app / ("RACE\\" + runner.first + ".dat"));
        if (!file || static_cast<std::size_t>(runner.second) * RaceRunnerRecord::kLength > file->size()) continue;
        const RaceRunnerRecord record(
            std::string_view(*file).substr((runner.second - 1) * RaceRunnerRecord::kLength, RaceRunnerRecord::kLength));
        EXPECT_EQ(record.entry(RaceRunnerRecord::EntryField::Order, 0), order) << runner.first << " " << runner.second;
        ++patched;
    }
    EXPECT_GT(patched, 0);
}

// Before any race has flash data (the store holds no 0B30 or 0B12 file yet), and with
// this week's odds files downloaded empty, the stages run to their end and say in their
// end texts that there was nothing: no race with odds, no flash data. They write the
// files of what they fetched, nothing, and no odds table.
TEST_F(FlashRoad, StagesWithNothingToWorkOnSaySoInTheirEndTexts) {
    fs::remove_all(store / "0B30");
    fs::remove_all(store / "0B12");
    for (const char* f : {"O2THISWEEKN.dat", "O4THISWEEKN.dat", "O5THISWEEKN.dat", "O6THISWEEKN.dat"})
        test::writeBytes(app / f, "");
    const auto racesBefore = test::filesBesidesStore(app / "RACE");
    struct Case {
        std::string stage, control, end;
    };
    const std::string none = "　オッズのあるレースはありませんでした。";
    const Case cases[] = {
        {"flash-odds", std::string(kFlashMenuText), "速報オッズ取得完了　速報オッズのあるレースはありませんでした。"},
        {"flash-odds-set", "Text3", "速報オッズ処理終了" + none},
        {"odds-set", "Text2", "今週のオッズ処理終了" + none},
        {"flash-results", std::string(kFlashMenuText), "速報払戻等取得及び処理完了　速報データはありませんでした。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        host = RecordingStageHost();
        EXPECT_TRUE(run(c.stage));
        EXPECT_EQ(host.lastStatus(c.control), c.end);
    }
    for (const char* f : {"O1RIALTIME.dat", "O2RIALTIME.dat", "O4RIALTIME.dat", "O5RIALTIME.dat", "O6RIALTIME.dat"})
        EXPECT_EQ(test::readBytes(app / f), "") << f;
    for (const auto& e : fs::directory_iterator(app / "KAIME"))
        EXPECT_FALSE(isOddsTableFile(e.path().filename().string())) << e.path();
    EXPECT_EQ(test::filesBesidesStore(app / "RACE"), racesBefore);
}

TEST_F(FlashRoad, ShowRaceWithFlashShowsTheFlashPayoutsUnderAYellowHeading) {
    const std::vector<std::string> payouts = flashRecords(JvKind::HR);
    ASSERT_FALSE(payouts.empty());
    const std::string key = keyOf(JvKind::HR, payouts.front());
    GridModel expected = haitoGridModel();
    setPayoutGridCaptions(expected);
    ShowPayoutGrid(CopyPayoutRecordToFile(ParseRecordHR(payouts.front())), expected);

    const std::string before = show({key});
    ASSERT_EQ(before.rfind("## List1 " + key + "\n# Text1 1x1\n", 0), 0u);
    EXPECT_NE(splitLines(before)[3], "yellow");
    EXPECT_EQ(before.find(formatGridModel(expected)), std::string::npos);

    const std::string after = show({"--flash", key});
    ASSERT_EQ(after.rfind("## List1 " + key + "\n# Text1 1x1\n", 0), 0u);
    EXPECT_EQ(splitLines(after)[3], "yellow");
    EXPECT_NE(after.find(formatGridModel(expected)), std::string::npos) << after.substr(after.find("# HAITOGrid1"), 600);
    EXPECT_EQ(host.lastStatus("TQVP2RIALTIME.Text1"), "速報払戻等取得及び処理完了");
}

} // namespace
} // namespace tq
