#include "structure/expanded_stage.h"

#include <gtest/gtest.h>

#include <chrono>

#include "structure/expanded_run_record.h"
#include "structure/week_files.h"
#include "jvlink/jv_records.h"
#include "support/test_support.h"

namespace tq {
namespace {

// A master record of `length` bytes: the id, a marker, blanks, CR LF.
std::string masterRow(std::string_view id, std::string_view marker, std::size_t length) {
    std::string r = std::string(id) + std::string(marker);
    r.resize(length - 2, ' ');
    return r + "\r\n";
}

std::string list(std::initializer_list<const char*> ids) {
    std::string out;
    for (const char* id : ids) out += "\"" + std::string(id) + "\"\r\n";
    return out;
}

TEST(ThisWeekExtract, HoldsExactlyThisWeeksRowsInMasterOrder) {
    test::TempDir dir;
    const fs::path master = dir / "OPTION1N\\KYOSOBA.dat";
    const fs::path extract = dir / "OPTION1N\\KYOSOBATHISWEEK.dat";
    test::writeBytes(master, masterRow("2019100005", "a", 228) + masterRow("2019100001", "b", 228) +
                                 masterRow("2019100003", "c", 228) + masterRow("2019100001", "d", 228));
    // An earlier week's extract, longer than this week's.
    std::string earlier;
    for (int i = 0; i < 5; ++i) earlier += masterRow("2018100000", "old", 228);
    test::writeBytes(extract, earlier);

    ExtractResult r = ExtractThisWeek(master, 228, {"2019100001", "2019100005", "2019100009"}, extract);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.records, 3u);
    EXPECT_EQ(test::readBytes(extract), masterRow("2019100005", "a", 228) + masterRow("2019100001", "b", 228) +
                                            masterRow("2019100001", "d", 228));

    // A missing master leaves an empty extract, not last week's rows.
    ExtractResult none = ExtractThisWeek(dir / "OPTION1N\\NONE.dat", 228, {"2019100001"}, extract);
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(test::readBytes(extract), "");
    EXPECT_FALSE(fileExists(dir / "OPTION1N\\NONE.dat"));
}

struct PackageWeek {
    test::TempDir dir;
    PackageWeek() {
        test::writeBytes(dir / "OPTION1N\\KYOSOBA.dat", masterRow("2019100001", "k", 228));
        test::writeBytes(dir / "OPTION1N\\HAHAUMA.dat",
                         masterRow("2000000002", "x", 402) + masterRow("2000000001", "y", 402));
        test::writeBytes(dir / "HAHAHANNUMTHISWEEKN.dat", list({"2000000001"}));
        test::writeBytes(dir / "KETTONUMTHISWEEKN.dat", list({"2019100001", "2019100002"}));
    }
};

TEST(ExpandedCalculation, ExtractsAndEmptyFilesForEveryListedHorse) {
    PackageWeek w;
    // Last week's expanded file of a listed horse without history or master row.
    test::writeBytes(w.dir / "UMAGOTOEXTHISWEEKN\\2019100002EX.dat", std::string(ExpandedRunRecord::kLength, 'x'));
    std::vector<std::string> seen;
    const std::vector<ExpandedStep> steps = {
        {"calc", [&](const fs::path&, const std::vector<std::string>& ids, const ThisWeekExtracts&, StageHost&, unsigned) {
             seen = ids;
             return ExpandedStepRun{};
         }}};
    RecordingStageHost host;
    EXPECT_TRUE(RunExpandedCalculation(w.dir.path(), host, test::kStageThreads, steps));
    EXPECT_EQ(host.statuses("Text3"),
              (std::vector<std::string>{"計算を開始しました。標準で約10分かります。。。。。。", "計算終了"}));
    EXPECT_EQ(test::readBytes(w.dir / "OPTION1N\\HAHAUMATHISWEEK.dat"), masterRow("2000000001", "y", 402));
    EXPECT_EQ(test::readBytes(w.dir / "OPTION1N\\KYOSOBATHISWEEK.dat"), masterRow("2019100001", "k", 228));
    EXPECT_EQ(test::readBytes(w.dir / "UMAGOTOEXTHISWEEKN\\2019100001EX.dat"), "");
    EXPECT_EQ(test::readBytes(w.dir / "UMAGOTOEXTHISWEEKN\\2019100002EX.dat"), "");
    EXPECT_EQ(seen, (std::vector<std::string>{"2019100001", "2019100002"}));
}

// A horse whose expanded file already holds the new bytes keeps that file as it is
// (not rewritten); a horse whose bytes change gets its new file; a temporary file that
// a killed run left in the folder goes.
TEST(ExpandedCalculation, AnUnchangedExpandedFileIsNotRewritten) {
    PackageWeek w;
    const fs::path same = w.dir / "UMAGOTOEXTHISWEEKN\\2019100001EX.dat";
    const fs::path changed = w.dir / "UMAGOTOEXTHISWEEKN\\2019100002EX.dat";
    test::writeBytes(same, "");
    test::writeBytes(changed, std::string(ExpandedRunRecord::kLength, 'x'));
    const auto lastWeek = fs::file_time_type::clock::now() - std::chrono::hours(24 * 7);
    fs::last_write_time(same, lastWeek);
    fs::last_write_time(changed, lastWeek);
    // What a run killed while writing a file left beside it.
    const fs::path leftover = w.dir / "UMAGOTOEXTHISWEEKN\\2019100002EX.dat.4242-7.tmp~";
    test::writeBytes(leftover, "x");
    RecordingStageHost host;
    EXPECT_TRUE(RunExpandedCalculation(w.dir.path(), host, test::kStageThreads, {}));
    EXPECT_FALSE(fs::exists(leftover)) << "a leftover temporary file is removed";
    EXPECT_EQ(fs::last_write_time(same), lastWeek);
    EXPECT_EQ(test::readBytes(changed), "");
    EXPECT_NE(fs::last_write_time(changed), lastWeek);
    EXPECT_FALSE(fs::exists(w.dir / "UMAGOTOEXTHISWEEKN.tmp")) << "no build folder is made";
}

TEST(ExpandedCalculation, FailuresAreCountedAndReported) {
    PackageWeek w;
    test::writeBytes(w.dir / "KETTONUMTHISWEEKN.dat", list({"2019100001", "..\\..\\x", "2019100003"}));
    bool later = false;
    const std::vector<ExpandedStep> steps = {
        {"因子計算", [](const fs::path&, const std::vector<std::string>&, const ThisWeekExtracts&, StageHost&, unsigned) -> ExpandedStepRun {
             throw std::runtime_error("no tables");
         }},
        {"next", [&](const fs::path&, const std::vector<std::string>&, const ThisWeekExtracts&, StageHost&, unsigned) {
             later = true;
             return ExpandedStepRun{};
         }}};
    RecordingStageHost host;
    EXPECT_FALSE(RunExpandedCalculation(w.dir.path(), host, test::kStageThreads, steps));
    const std::string text = host.lastStatus("Text3");
    EXPECT_NE(text, "計算終了");
    // The id that is no horse id is passed over and counted on a line of its own.
    EXPECT_NE(text.find("\n血統登録番号が10桁の数字でない馬 1 頭は計算しませんでした。"), std::string::npos) << text;
    EXPECT_NE(text.find("因子計算に失敗しました。"), std::string::npos) << text;
    EXPECT_TRUE(later);
    // The calculation could not start: no horse's file is written.
    EXPECT_FALSE(fileExists(w.dir / "UMAGOTOEXTHISWEEKN\\2019100003EX.dat"));
}

TEST(ExpandedCalculation, StepsAddTheirOwnTexts) {
    PackageWeek w;
    RecordingStageHost host;
    EXPECT_TRUE(RunExpandedCalculation(w.dir.path(), host, test::kStageThreads,
        {{"a", [](const fs::path&, const std::vector<std::string>&, const ThisWeekExtracts&, StageHost&, unsigned) {
              return ExpandedStepRun{nullptr, [] { return ExpandedStepResult{true, "（既定値 3件）"}; }};
          }}}));
    EXPECT_EQ(host.lastStatus("Text3"), "計算終了（既定値 3件）");

    EXPECT_FALSE(RunExpandedCalculation(w.dir.path(), host, test::kStageThreads,
        {{"因子計算", [](const fs::path&, const std::vector<std::string>&, const ThisWeekExtracts&, StageHost&, unsigned) {
              return ExpandedStepRun{nullptr, [] { return ExpandedStepResult{false, "因子計算を中止しました。表がありません。"}; }};
          }}}));
    const std::string text = host.lastStatus("Text3");
    EXPECT_NE(text.find("因子計算を中止しました。表がありません。"), std::string::npos) << text;
    EXPECT_EQ(text.find("計算終了"), std::string::npos) << text;
    EXPECT_EQ(text.find("因子計算に失敗しました。"), std::string::npos) << text;
}

// The steps start while the build reads its inputs, yet what fails is told as if one
// came after the other: a step's unreadable input before the build's, a step that
// cannot start before any unreadable input of the build, and the build's tables before
// the histories. Nothing is written either way.
TEST(ExpandedCalculation, FailuresWhileStartingAreToldInTheOrderTheInputsAreNeeded) {
    struct Case {
        const char* what;
        int stepFails;  // 0: the step starts; 1: it cannot read its input; 2: it cannot start
        const char* named;  // what Text3 names
        const char* notNamed;
    };
    const Case cases[] = {
        {"the step's input", 1, "STEPINPUT.dat", "UMTHISWEEKNNEW.dat"},
        {"the step cannot start", 2, "calcに失敗しました。", "UMTHISWEEKNNEW.dat"},
        {"the build's table", 0, "UMTHISWEEKNNEW.dat", "2019100001.dat"},
    };
    for (const Case& c : cases) {
        for (unsigned threads : {1u, test::kStageThreads}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
            PackageWeek w;
            // A folder in each file's place: as root, permissions do not stop a read.
            fs::create_directories(w.dir / "UMTHISWEEKNNEW.dat");
            fs::create_directories(historyFile(w.dir.path(), "2019100001"));
            const std::vector<ExpandedStep> steps = {
                {"calc", [&](const fs::path& appDir, const std::vector<std::string>&, const ThisWeekExtracts&,
                             StageHost&, unsigned) -> ExpandedStepRun {
                     if (c.stepFails == 1) throw FileReadError(appDir / "STEPINPUT.dat");
                     if (c.stepFails == 2) throw std::runtime_error("no tables");
                     return {};
                 }}};
            RecordingStageHost host;
            EXPECT_FALSE(RunExpandedCalculation(w.dir.path(), host, threads, steps));
            const std::string text = host.lastStatus("Text3");
            EXPECT_NE(text.find(c.named), std::string::npos) << text;
            EXPECT_EQ(text.find(c.notNamed), std::string::npos) << text;
            EXPECT_FALSE(fileExists(w.dir / "OPTION1N\\KYOSOBATHISWEEK.dat"));
            EXPECT_FALSE(fileExists(w.dir / "UMAGOTOEXTHISWEEKN\\2019100002EX.dat"));
        }
    }
}

} // namespace
} // namespace tq
