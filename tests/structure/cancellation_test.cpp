#include "structure/cancellation.h"

#include <map>

#include <gtest/gtest.h>

#include "common/folder_lock.h"

#include "structure/day_before_fix.h"
#include "structure/structure_build.h"
#include "structure/week_records.h"
#include "common/cp932.h"
#include "support/scripted_jvlink.h"

namespace tq {
namespace {

using test::horseRecord;
using test::joined;
using test::raceRecord;
using test::readBytes;
using test::recordsOf;
using test::runnerRecord;
using test::ScriptedJvLink;
using test::writeBytes;

const std::string kHorseA = "2021100446";
const std::string kHorseB = "2020104321";
const std::string kHorseC = "2019105555";
const std::string kSid = "SA730912/SD159283/TORQAVETHISWEEKN/ver.2020.3.2";
const std::string kEndText = "中止処理終了コマンドボタンはソフトを完全に終了する時まではクリックしないで下さい。";

TEST(CancellationRaceDates, TheLatestOneToThreeDatesNewestFirst) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> days;  // date, records of that date, in file order
        std::vector<std::string> dates;
    };
    const Case cases[] = {
        {"no records", {}, {}},
        {"one record", {{"20240616", 1}}, {"20240616"}},
        {"a small week of two dates", {{"20240615", 30}, {"20240616", 30}}, {"20240616", "20240615"}},
        {"120 records of two dates", {{"20240615", 60}, {"20240616", 60}}, {"20240616", "20240615"}},
        {"the last record alone on its date",
         {{"20240608", 10}, {"20240609", 50}, {"20240615", 59}, {"20240616", 1}},
         {"20240616", "20240615", "20240609"}},
        {"a fourth date is never taken", {{"20240601", 5}, {"20240608", 5}, {"20240615", 5}, {"20240616", 5}},
         {"20240616", "20240615", "20240608"}},
        {"the walk looks at the last 98 records", {{"20240608", 100}, {"20240615", 50}, {"20240616", 50}},
         {"20240616", "20240615"}},
        {"the date 98 records back is still found", {{"20240608", 1}, {"20240615", 97}}, {"20240615", "20240608"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> recs;
        for (const auto& [date, count] : c.days)
            for (int i = 0; i < count; ++i) recs.push_back(raceRecord(date, '2', "05", 1 + i % 12));
        EXPECT_EQ(CancellationRaceDates(RecordSet(joined(recs), kLenRA)), c.dates) << c.what;
    }
}

// A small week built by the structure build, ready for the cancellation processing.
class Cancellation : public ::testing::Test {
protected:
    test::TempDir app;
    RecordingStageHost host;
    ScriptedJvLink jv;
    Settings settings;

    fs::path file(std::string_view name) const { return app / name; }

    // Saturday race 1; Sunday races 11 (entry list and card) and 12 (card and result).
    // A runs on both days (scratched on Sunday, in two data kinds), B and C on Sunday.
    void SetUp() override {
        writeBytes(file(kRaceFile), joined({
                                        raceRecord("20240615", '2', "05", 1, "sat 1"),
                                        raceRecord("20240616", '1', "05", 11, "sun 11 entries"),
                                        raceRecord("20240616", '2', "05", 11, "sun 11 card"),
                                        raceRecord("20240616", '1', "05", 12, "sun 12 entries"),
                                        raceRecord("20240616", '2', "05", 12, "sun 12 card"),
                                    }));
        writeBytes(file(kRunnerFile), joined({
                                          runnerRecord("20240615", '2', "05", 1, 4, kHorseA, "20240613", "a sat"),
                                          runnerRecord("20240616", '2', "05", 12, 3, kHorseA, "20240614", "a sun"),
                                          runnerRecord("20240616", '7', "05", 12, 3, kHorseA, "20240616", "a sun"),
                                          runnerRecord("20240616", '2', "05", 12, 5, kHorseB, "20240614", "b sun"),
                                          runnerRecord("20240616", '2', "05", 11, 1, kHorseC, "20240614", "c sun"),
                                      }));
        writeBytes(file(kHorseFile), joined({horseRecord(kHorseA, "1"), horseRecord(kHorseB, "2"),
                                             horseRecord(kHorseC, "3")}));
        RecordingStageHost buildHost;
        NoProgramLauncher launcher;
        ASSERT_TRUE(RunStructureBuild(app.path(), buildHost, launcher, test::kStageThreads).ok);
    }

    std::vector<std::string> tags(std::string_view name, std::size_t length, JvKind kind, const char* field) {
        std::vector<std::string> out;
        for (const auto& rec : recordsOf(file(name), length))
            out.push_back(std::string(cp932::trimRight(RecordLayout::cut(rec, deliveredLayout(kind).field(field)))));
        return out;
    }
    std::vector<std::string> history(const std::string& id) {
        return tags("UMAGOTOTHISWEEKN\\" + id + ".dat", kLenSE, JvKind::SE, "owner_name");
    }
    std::deque<ScriptedJvLink::Read>& flash(const std::string& date) { return jv.realtime["0B12/" + date]; }
    // A user's road through the build and the processing, with `sunday` as Sunday's
    // flash data, and with `fix` the day-before fix after them.
    void buildAndProcess(const std::vector<std::string>& sunday, bool fix) {
        RecordingStageHost buildHost;
        NoProgramLauncher launcher;
        ASSERT_TRUE(RunStructureBuild(app.path(), buildHost, launcher, test::kStageThreads).ok);
        flash("20240616").clear();
        for (const std::string& rec : sunday) flash("20240616").push_back(ScriptedJvLink::record(rec));
        ASSERT_TRUE(ProcessCancellations(app.path(), settings, jv, host, test::kStageThreads).ok);
        if (!fix) return;
        RecordingStageHost fixHost;
        ASSERT_TRUE(RunDayBeforeFix(app.path(), fixHost, test::kStageThreads));
    }
};

TEST_F(Cancellation, ACancelledRaceLeavesInEveryKindAndAScratchedRunnerLeavesItsHistory) {
    const std::string cancelledRace = raceRecord("20240616", '9', "05", 11, "cancelled");
    const std::string scratched = runnerRecord("20240616", '9', "05", 12, 3, kHorseA, "20240616", "scratched");
    flash("20240616") = {
        ScriptedJvLink::record(cancelledRace),
        ScriptedJvLink::record(raceRecord("20240616", '7', "05", 12, "a result changes nothing")),
        ScriptedJvLink::code(-1),  // a change of file: reading goes on
        ScriptedJvLink::record(scratched),
        ScriptedJvLink::record(test::fixtureRecord("HR.jvd")),
        ScriptedJvLink::record(test::fixtureRecord("O1.jvd")),  // not kept
    };
    CancellationResult r = ProcessCancellations(app.path(), settings, jv, host, test::kStageThreads);
    ASSERT_TRUE(r.ok);

    EXPECT_EQ(jv.calls, (std::vector<std::string>{"JVInit(" + kSid + ")", "OpenRealtime(0B12,20240616)", "JVRead",
                                                  "JVRead", "JVRead", "JVRead", "JVRead", "JVRead", "JVRead",
                                                  "CloseData", "JVInit(" + kSid + ")", "OpenRealtime(0B12,20240615)",
                                                  "JVRead", "CloseData"}));
    EXPECT_EQ(tags(kFlashRaceFile, kLenRA, JvKind::RA, "race_name"),
              (std::vector<std::string>{"cancelled", "a result changes nothing"}));
    EXPECT_EQ(readBytes(file(kFlashRunnerFile)), scratched);
    EXPECT_EQ(readBytes(file(kFlashPayoutFile)), test::fixtureRecord("HR.jvd"));

    // Both kinds of race 11 carry the cancellation in the working copy; the rebuilt
    // file holds neither, nor any entry list.
    EXPECT_EQ(r.racesMarked, 2u);
    EXPECT_EQ(tags(kRaceWorkingCopy, kLenRA, JvKind::RA, "race_name"),
              (std::vector<std::string>{"sat 1", "cancelled", "sun 12 entries", "cancelled", "sun 12 card"}));
    EXPECT_EQ(tags(kSortedRaceFile, kLenRA, JvKind::RA, "race_name"), (std::vector<std::string>{"sat 1", "sun 12 card"}));

    // The scratched runner is gone in both its kinds; the other runners stay.
    EXPECT_EQ(r.runnersMarked, 2u);
    EXPECT_EQ(tags(kSortedRunnerFile, kLenSE, JvKind::SE, "owner_name"),
              (std::vector<std::string>{"a sat", "c sun", "b sun"}));
    EXPECT_EQ(history(kHorseA), (std::vector<std::string>{"a sat"}));
    EXPECT_EQ(history(kHorseB), (std::vector<std::string>{"b sun"}));
    EXPECT_EQ(history(kHorseC), (std::vector<std::string>{"c sun"}));

    EXPECT_EQ(host.statuses(kCancellationWindowText), (std::vector<std::string>{"中止処理中。。", kEndText}));
    EXPECT_TRUE(host.statuses("Text4").empty());
    EXPECT_TRUE(host.messages().empty());
}

// A race called off before the dates the flash data is fetched for has its calling-off
// only in the week's own data, beside its card: the week's "9" records mark their race
// and runner as a flash "9" record does, so neither stays in the sorted files as a race
// or runner still waiting for its result. Where the flash data calls off the same race,
// its record is the one kept.
TEST_F(Cancellation, ACallingOffInTheWeeksOwnDataMarksItsRaceAndRunnerWithoutFlashData) {
    writeBytes(file(kRaceFile), readBytes(file(kRaceFile)) +
                                    joined({
                                        raceRecord("20240615", '2', "05", 2, "sat 2 card"),
                                        raceRecord("20240615", '9', "05", 2, "sat 2 called off"),
                                        raceRecord("20240616", '9', "05", 11, "sun 11 called off"),
                                    }));
    writeBytes(file(kRunnerFile),
               readBytes(file(kRunnerFile)) +
                   joined({
                       runnerRecord("20240615", '2', "05", 2, 7, kHorseC, "20240613", "c sat card"),
                       runnerRecord("20240615", '9', "05", 2, 7, kHorseC, "20240615", "c sat called off"),
                       runnerRecord("20240616", '9', "05", 12, 3, kHorseA, "20240616", "a sun scratched"),
                   }));
    RecordingStageHost buildHost;
    NoProgramLauncher launcher;
    ASSERT_TRUE(RunStructureBuild(app.path(), buildHost, launcher, test::kStageThreads).ok);
    flash("20240616") = {ScriptedJvLink::record(raceRecord("20240616", '9', "05", 11, "flash called off"))};
    // Nothing for Saturday, the date of race 2.

    CancellationResult r = ProcessCancellations(app.path(), settings, jv, host, test::kStageThreads);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.racesMarked, 5u);  // race 2 in its two kinds, race 11 in its three
    EXPECT_EQ(tags(kRaceWorkingCopy, kLenRA, JvKind::RA, "race_name"),
              (std::vector<std::string>{"sat 1", "sat 2 called off", "sat 2 called off", "flash called off",
                                        "sun 12 entries", "flash called off", "sun 12 card", "flash called off"}));
    EXPECT_EQ(tags(kSortedRaceFile, kLenRA, JvKind::RA, "race_name"), (std::vector<std::string>{"sat 1", "sun 12 card"}));

    EXPECT_EQ(r.runnersMarked, 5u);  // C on Saturday in its two kinds, A on Sunday in its three
    EXPECT_EQ(tags(kSortedRunnerFile, kLenSE, JvKind::SE, "owner_name"),
              (std::vector<std::string>{"a sat", "c sun", "b sun"}));
    EXPECT_EQ(history(kHorseA), (std::vector<std::string>{"a sat"}));
    EXPECT_EQ(history(kHorseC), (std::vector<std::string>{"c sun"}));
    EXPECT_EQ(host.statuses(kCancellationWindowText), (std::vector<std::string>{"中止処理中。。", kEndText}));
}

TEST_F(Cancellation, RunningAgainOnTheSameDataGivesTheSameFiles) {
    auto script = [&] {
        flash("20240616") = {ScriptedJvLink::record(raceRecord("20240616", '9', "05", 12, "cancelled"))};
    };
    script();
    ASSERT_TRUE(ProcessCancellations(app.path(), settings, jv, host, test::kStageThreads).ok);
    const std::string races = readBytes(file(kSortedRaceFile)), runners = readBytes(file(kSortedRunnerFile));
    script();
    ASSERT_TRUE(ProcessCancellations(app.path(), settings, jv, host, test::kStageThreads).ok);
    EXPECT_EQ(readBytes(file(kSortedRaceFile)), races);
    EXPECT_EQ(readBytes(file(kSortedRunnerFile)), runners);
    EXPECT_EQ(recordsOf(file(kFlashRaceFile), kLenRA).size(), 2u);  // flash records are only ever appended
    EXPECT_EQ(tags(kSortedRaceFile, kLenRA, JvKind::RA, "race_name"), (std::vector<std::string>{"sat 1", "sun 11 card"}));
}

// Only a week without a race is refused: one of a single race is processed, and its
// race called off in the flash data leaves the sorted race file.
TEST(CancellationOneRace, AWeekOfOneRaceIsProcessed) {
    test::TempDir app;
    writeBytes(app / kRaceFile, raceRecord("20240616", '2', "05", 11, "sun 11 card"));
    writeBytes(app / kRunnerFile, runnerRecord("20240616", '2', "05", 11, 1, kHorseC, "20240614", "c sun"));
    writeBytes(app / kHorseFile, horseRecord(kHorseC, "3"));
    RecordingStageHost buildHost;
    NoProgramLauncher launcher;
    ASSERT_TRUE(RunStructureBuild(app.path(), buildHost, launcher, test::kStageThreads).ok);
    ScriptedJvLink jv;
    jv.realtime["0B12/20240616"] = {ScriptedJvLink::record(raceRecord("20240616", '9', "05", 11, "called off"))};
    RecordingStageHost host;
    const CancellationResult r = ProcessCancellations(app.path(), Settings(), jv, host, test::kStageThreads);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(host.lastStatus(kCancellationWindowText), kEndText);
    EXPECT_EQ(r.racesMarked, 1u);
    EXPECT_EQ(recordsOf(app / kSortedRaceFile, kLenRA).size(), 0u);
}

TEST(FlashFetch, TheReadLoopEnds) {
    const std::string ra = raceRecord("20240616", '7', "05", 12, "kept");
    struct Case {
        const char* what;
        std::vector<ScriptedJvLink::Read> reads;
        int expectedReads;
        std::vector<std::string> messages;
    };
    std::vector<ScriptedJvLink::Read> repeating = {ScriptedJvLink::record(ra)};
    for (int i = 0; i < 500; ++i) repeating.push_back(ScriptedJvLink::code(-502));
    std::vector<ScriptedJvLink::Read> interrupted = {ScriptedJvLink::record(ra)};
    for (int i = 0; i < kMaxFlashReadErrors - 1; ++i) interrupted.push_back(ScriptedJvLink::code(-1));
    interrupted.push_back(ScriptedJvLink::record(ra));
    interrupted.push_back(ScriptedJvLink::code(0));
    const Case cases[] = {
        {"at 0", {ScriptedJvLink::record(ra), ScriptedJvLink::code(0), ScriptedJvLink::record(ra)}, 2, {}},
        {"at -203", {ScriptedJvLink::record(ra), ScriptedJvLink::code(-203), ScriptedJvLink::record(ra)}, 2, {}},
        {"after a run of errors", repeating, 1 + kMaxFlashReadErrors, {"JVReadエラー。 RC=-502"}},
        {"not before the run is that long", interrupted, kMaxFlashReadErrors + 2, {}},
    };
    for (const Case& c : cases) {
        ScriptedJvLink link;
        RecordingStageHost h;
        link.realtime["0B12/20240616"] = std::deque<ScriptedJvLink::Read>(c.reads.begin(), c.reads.end());
        FlashRecords records;
        FlashFetchResult f = FetchFlashRaceResults(link, kSid, "20240616", h, records);
        EXPECT_EQ(link.count("JVRead"), c.expectedReads) << c.what;
        EXPECT_EQ(link.calls.back(), "CloseData") << c.what;
        EXPECT_EQ(h.messages(), c.messages) << c.what;
        EXPECT_EQ(f.readFailed, !c.messages.empty()) << c.what;
        EXPECT_EQ(f.races, c.expectedReads == kMaxFlashReadErrors + 2 ? 2u : 1u) << c.what;
        EXPECT_EQ(records.races.size(), f.races) << c.what;
    }
}

// The flash files only ever hold whole records: a failed append leaves the file as it
// was, and a torn record at its end is cut off before the next append.
TEST(FlashFetch, AppendsAreWhole) {
    const std::string a = raceRecord("20240616", '7', "05", 11, "a"), b = raceRecord("20240616", '7', "05", 12, "b");
    const std::string se = runnerRecord("20240616", '7', "05", 12, 3, kHorseA);
    test::TempDir dir;
    const fs::path flashFile = dir / "RARIALTIME.dat";
    writeBytes(flashFile, a + b.substr(0, 700));  // a torn second record
    FlashRecords fetched;
    fetched.races = {b};
    fetched.runners = {se};
    auto append = [&] {
        FlashRecordFiles files(dir.path());
        files.append(fetched);
        const auto changed = files.changedFiles();
        std::vector<AtomicFile*> all;
        for (const auto& f : changed) all.push_back(f.get());
        return !AtomicFile::commitTogether(all);
    };

    AtomicFile::failureInjector() = [](const fs::path& target) { return target.filename() == "SERIALTIME.dat"; };
    EXPECT_FALSE(append());
    AtomicFile::failureInjector() = nullptr;
    EXPECT_EQ(readBytes(flashFile), a + b.substr(0, 700));
    EXPECT_FALSE(fs::exists(dir / "SERIALTIME.dat"));
    EXPECT_FALSE(fs::exists(dir / "HRRIALTIME.dat"));  // nothing to append: not created

    EXPECT_TRUE(append());
    EXPECT_EQ(readBytes(flashFile), a + b);
    EXPECT_EQ(readBytes(dir / "SERIALTIME.dat"), se);
    EXPECT_FALSE(fs::exists(dir / "HRRIALTIME.dat"));
}

TEST_F(Cancellation, AFailedInitSkipsThatDateAndTheOthersAreFetched) {
    jv.initResults = {-101, 0};
    flash("20240616") = {ScriptedJvLink::record(raceRecord("20240616", '9', "05", 12, "never read"))};
    flash("20240615") = {ScriptedJvLink::record(raceRecord("20240615", '9', "05", 1, "cancelled"))};
    CancellationResult r = ProcessCancellations(app.path(), settings, jv, host, test::kStageThreads);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(host.messages(), (std::vector<std::string>{"JVInitエラー。RC=-101"}));
    EXPECT_EQ(jv.count("OpenRealtime(0B12,20240616)"), 0);
    EXPECT_EQ(jv.count("OpenRealtime(0B12,20240615)"), 1);
    EXPECT_EQ(tags(kSortedRaceFile, kLenRA, JvKind::RA, "race_name"),
              (std::vector<std::string>{"sun 11 card", "sun 12 card"}));
}

// A week of results whose Sunday holds more than 98 records of cards and entry lists:
// the build's sorted race file gives the processing Sunday alone, the file it rebuilds
// (without the entry lists) Saturday too. Built in `app`, ready for the processing.
void layOutLongSunday(const fs::path& app) {
    std::vector<std::string> races;
    for (int r = 1; r <= 12; ++r) races.push_back(raceRecord("20240615", '2', "05", r, "sat"));
    for (const char* course : {"05", "06", "07", "08", "09"})
        for (int r = 1; r <= 12; ++r)
            for (char kind : {'1', '2'}) races.push_back(raceRecord("20240616", kind, course, r, "sun"));
    writeBytes(app / kRaceFile, joined(races));
    writeBytes(app / kRunnerFile, joined({
                                      runnerRecord("20240615", '2', "05", 1, 4, kHorseA, "20240613", "a sat"),
                                      runnerRecord("20240616", '2', "05", 12, 3, kHorseA, "20240614", "a sun"),
                                      runnerRecord("20240616", '2', "05", 12, 5, kHorseB, "20240614", "b sun"),
                                      runnerRecord("20240616", '2', "05", 11, 1, kHorseC, "20240614", "c sun"),
                                  }));
    writeBytes(app / kHorseFile,
               joined({horseRecord(kHorseA, "1"), horseRecord(kHorseB, "2"), horseRecord(kHorseC, "3")}));
    RecordingStageHost buildHost;
    NoProgramLauncher launcher;
    ASSERT_TRUE(RunStructureBuild(app, buildHost, launcher, test::kStageThreads).ok);
}

// Sunday's flash data calls off race 11 and scratches B; Saturday's, which a run that
// took its dates from a file an earlier run rewrote would fetch too, has a result.
void scriptFlash(ScriptedJvLink& jv) {
    jv.realtime["0B12/20240616"] = {
        ScriptedJvLink::record(raceRecord("20240616", '9', "05", 11, "called off")),
        ScriptedJvLink::record(runnerRecord("20240616", '9', "05", 12, 5, kHorseB, "20240616", "b scratched")),
        ScriptedJvLink::record(test::fixtureRecord("HR.jvd")),
    };
    jv.realtime["0B12/20240615"] = {ScriptedJvLink::record(raceRecord("20240615", '7', "05", 1, "sat result"))};
}

// A run that stops at any of its writes, by a failure or killed while it puts in its
// last set of files, changes no flash record file nor the sorted race file; run again,
// the processing fetches the same dates and leaves exactly the files of one clean run.
TEST(CancellationCutShort, ARunAgainEndsAsOneCleanRun) {
    test::TempDir clean;
    layOutLongSunday(clean.path());
    {
        ScriptedJvLink jv;
        scriptFlash(jv);
        RecordingStageHost host;
        const CancellationResult r = ProcessCancellations(clean.path(), Settings{}, jv, host, test::kStageThreads);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.dates, (std::vector<std::string>{"20240616"}));
    }
    const auto cleanFiles = test::filesBesidesStore(clean.path());

    struct Case {
        std::string stoppedAt;  // the file whose write fails, or "kill": the last set cut short
        std::string named;      // the file the failure text names
    };
    const Case cases[] = {
        {"RATHISWEEKNNEWd.dat", "RATHISWEEKNNEWd.dat"}, {"SETHISWEEKNNEWd.dat", "SETHISWEEKNNEWd.dat"},
        {"SETHISWEEKNNEW.dat", "SETHISWEEKNNEW.dat"},   {kHorseB + ".dat", "UMAGOTOTHISWEEKN\\" + kHorseB + ".dat"},
        {"RATHISWEEKNNEW.dat", "RATHISWEEKNNEW.dat"},   {"RARIALTIME.dat", "RARIALTIME.dat"},
        {"SERIALTIME.dat", "SERIALTIME.dat"},           {"HRRIALTIME.dat", "HRRIALTIME.dat"},
        {"kill", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stoppedAt);
        test::TempDir app;
        layOutLongSunday(app.path());
        const std::string sortedRaces = readBytes(app / kSortedRaceFile);
        if (c.stoppedAt == "kill") {
            auto killedRun = [&] {
                AtomicFile::setRenameHook() = [](std::size_t renamed) {
                    if (renamed == 1) std::_Exit(9);  // as a kill would end it
                };
                ScriptedJvLink jv;
                scriptFlash(jv);
                RecordingStageHost host;
                static_cast<void>(ProcessCancellations(app.path(), Settings{}, jv, host, 1));  // never returns
                std::_Exit(0);
            };
            EXPECT_EXIT(killedRun(), ::testing::ExitedWithCode(9), "");
        } else {
            AtomicFile::failureInjector() = [&](const fs::path& target) {
                return target.filename() == c.stoppedAt;
            };
            struct Restore {
                ~Restore() { AtomicFile::failureInjector() = nullptr; }
            } restore;
            ScriptedJvLink jv;
            scriptFlash(jv);
            RecordingStageHost host;
            const CancellationResult r = ProcessCancellations(app.path(), Settings{}, jv, host, test::kStageThreads);
            EXPECT_FALSE(r.ok);
            // The failure is told in place of the end text.
            EXPECT_EQ(host.statuses(kCancellationWindowText),
                      (std::vector<std::string>{"中止処理中。。",
                                                "中止処理に失敗しました。読み書きできなかったファイル: " + c.named}));
            EXPECT_TRUE(readBytes(app / kSortedRaceFile) == sortedRaces);
            for (std::string_view flashFile : {kFlashRaceFile, kFlashRunnerFile, kFlashPayoutFile})
                EXPECT_FALSE(fs::exists(app / flashFile)) << flashFile;
        }

        // Run again as a stage runs, under the folder's lock, which puts back what the
        // killed run cut in two.
        std::optional<FolderLock> lock = FolderLock::take(app.path(), steps::kCancel);
        ASSERT_TRUE(lock);
        ScriptedJvLink jv;
        scriptFlash(jv);
        RecordingStageHost host;
        const CancellationResult r = ProcessCancellations(app.path(), Settings{}, jv, host, test::kStageThreads);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(lock->finish(true));
        lock.reset();
        EXPECT_EQ(r.dates, (std::vector<std::string>{"20240616"}));
        EXPECT_TRUE(test::filesBesidesStore(app.path()) == cleanFiles);
    }
}

// A re-run of the build and the processing on unchanged inputs: the build leaves the
// histories the last processing made (with the runs it took out) and the processing
// finds them holding its own, so no history is replaced. A history whose runs change
// is still replaced, once.
TEST_F(Cancellation, ARerunOfTheBuildAndTheProcessingReplacesNoHistory) {
    // C is scratched in the week's own data, A on Sunday in the flash data only.
    writeBytes(file(kRunnerFile),
               readBytes(file(kRunnerFile)) +
                   runnerRecord("20240616", '9', "05", 11, 1, kHorseC, "20240616", "c scratched"));
    auto road = [&] {
        buildAndProcess({runnerRecord("20240616", '9', "05", 12, 3, kHorseA, "20240616", "a scratched")}, false);
    };
    road();
    ASSERT_EQ(history(kHorseA), (std::vector<std::string>{"a sat"}));
    ASSERT_TRUE(history(kHorseC).empty());
    const std::vector<std::string> ids = {kHorseA, kHorseB, kHorseC};
    std::map<std::string, std::string> first;
    for (const std::string& id : ids) first[id] = readBytes(app / ("UMAGOTOTHISWEEKN\\" + id + ".dat"));

    std::vector<std::string> replaced;
    AtomicFile::failureInjector() = [&](const fs::path& target) {
        if (target.parent_path().filename() == "UMAGOTOTHISWEEKN") replaced.push_back(target.stem().string());
        return false;
    };
    struct Restore {
        ~Restore() { AtomicFile::failureInjector() = nullptr; }
    } restore;
    road();
    EXPECT_TRUE(replaced.empty()) << replaced.front();
    for (const std::string& id : ids)
        EXPECT_EQ(readBytes(app / ("UMAGOTOTHISWEEKN\\" + id + ".dat")), first[id]) << id;

    // B runs again on Sunday: its history changes and is replaced once; A's and C's stay.
    writeBytes(file(kRunnerFile), readBytes(file(kRunnerFile)) +
                                      runnerRecord("20240616", '2', "05", 11, 6, kHorseB, "20240614", "b sun 11"));
    road();
    EXPECT_EQ(replaced, (std::vector<std::string>{kHorseB}));
    EXPECT_EQ(history(kHorseB), (std::vector<std::string>{"b sun 11", "b sun"}));
    EXPECT_EQ(history(kHorseA), (std::vector<std::string>{"a sat"}));
}

// The same re-run for the record files: the build leaves the working copies the
// processing marked and the sorted files it rebuilt (the race file as the day-before
// fix left it), so neither the build, the processing nor the fix replaces them. Once a
// race or runner is added, each is rebuilt with it.
TEST_F(Cancellation, ARerunOfTheBuildTheProcessingAndTheFixReplacesNoRecordFile) {
    // Sunday race 11 is called off in the flash data; C is scratched in the week's own
    // data, A on Sunday in the flash data.
    writeBytes(file(kRunnerFile),
               readBytes(file(kRunnerFile)) +
                   runnerRecord("20240616", '9', "05", 11, 1, kHorseC, "20240616", "c scratched"));
    auto road = [&] {
        buildAndProcess({raceRecord("20240616", '9', "05", 11, "called off"),
                         runnerRecord("20240616", '9', "05", 12, 3, kHorseA, "20240616", "a scratched")},
                        true);
    };
    road();
    const std::string_view files[] = {kSortedRaceFile, kRaceWorkingCopy, kSortedRunnerFile, kRunnerWorkingCopy};
    std::map<std::string_view, std::string> first;
    for (std::string_view name : files) first[name] = readBytes(file(name));
    ASSERT_EQ(tags(kSortedRaceFile, kLenRA, JvKind::RA, "race_name"), (std::vector<std::string>{"sat 1", "sun 12 card"}));

    std::map<std::string, int> replaced;
    AtomicFile::failureInjector() = [&](const fs::path& target) {
        ++replaced[target.filename().string()];
        return false;
    };
    struct Restore {
        ~Restore() { AtomicFile::failureInjector() = nullptr; }
    } restore;
    road();
    for (std::string_view name : files) {
        EXPECT_EQ(replaced.count(std::string(name)), 0u) << name;
        EXPECT_EQ(readBytes(file(name)), first[name]) << name;
    }

    // A Saturday race with one runner, B, is added: every file is rebuilt with it.
    writeBytes(file(kRaceFile), readBytes(file(kRaceFile)) + raceRecord("20240615", '2', "05", 2, "sat 2"));
    writeBytes(file(kRunnerFile), readBytes(file(kRunnerFile)) +
                                      runnerRecord("20240615", '2', "05", 2, 7, kHorseB, "20240613", "b sat"));
    replaced.clear();
    road();
    for (std::string_view name : files) EXPECT_GT(replaced.count(std::string(name)), 0u) << name;
    EXPECT_EQ(tags(kSortedRaceFile, kLenRA, JvKind::RA, "race_name"),
              (std::vector<std::string>{"sat 1", "sat 2", "sun 12 card"}));
    EXPECT_EQ(tags(kSortedRunnerFile, kLenSE, JvKind::SE, "owner_name"),
              (std::vector<std::string>{"a sat", "b sat", "b sun"}));
    EXPECT_EQ(history(kHorseB), (std::vector<std::string>{"b sat", "b sun"}));
}

// The processing fetches the flash data of the race dates it finds in the sorted race
// file. A week whose last date holds more than 98 records of cards and entry lists
// gives one date from the build's sorted file, and two once the processing has taken
// the entry lists out: a re-run of the build and the processing still fetches only the
// one date.
TEST_F(Cancellation, ARerunOfTheBuildAndTheProcessingFetchesTheSameDates) {
    std::vector<std::string> races;
    for (int r = 1; r <= 12; ++r) races.push_back(raceRecord("20240615", '2', "05", r, "sat"));
    for (const char* course : {"05", "06", "07", "08", "09"})
        for (int r = 1; r <= 12; ++r)
            for (char kind : {'1', '2'}) races.push_back(raceRecord("20240616", kind, course, r, "sun"));
    writeBytes(file(kRaceFile), joined(races));
    for (int run = 0; run < 2; ++run) {
        RecordingStageHost buildHost;
        NoProgramLauncher launcher;
        ASSERT_TRUE(RunStructureBuild(app.path(), buildHost, launcher, test::kStageThreads).ok);
        const CancellationResult r = ProcessCancellations(app.path(), settings, jv, host, test::kStageThreads);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.dates, (std::vector<std::string>{"20240616"})) << "run " << run;
        EXPECT_EQ(recordsOf(file(kSortedRaceFile), kLenRA).size(), 72u);
    }
}

TEST_F(Cancellation, NoFlashDataStillDropsEntryListsAndCancellations) {
    CancellationResult r = ProcessCancellations(app.path(), settings, jv, host, test::kStageThreads);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.dates, (std::vector<std::string>{"20240616", "20240615"}));
    EXPECT_FALSE(fs::exists(file(kFlashRaceFile)));
    EXPECT_EQ(tags(kSortedRaceFile, kLenRA, JvKind::RA, "race_name"),
              (std::vector<std::string>{"sat 1", "sun 11 card", "sun 12 card"}));
    EXPECT_EQ(history(kHorseA), (std::vector<std::string>{"a sat", "a sun"}));
}

} // namespace
} // namespace tq
