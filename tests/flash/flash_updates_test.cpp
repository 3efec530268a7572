/*
 * Tests the flash fetches without windows: FetchFlashOdds against a ScriptedJvLink and a
 * RecordingStageHost in a temporary folder, LoadFlashResults run through runFlashResultsButton,
 * and PatchRaceFilesFromFlash on a race file built in place. Helpers build week races, derive
 * RaceIds by cutting fields out of the stored RA layout, and read the opened keys back from the
 * link's call log. The odds tests cover how many races are requested and in what order, which
 * records are kept, how read codes end a race, the refusal before any race exists, and failed
 * inits and writes. The results tests cover which race file each request walks, appending across
 * loads, the refusal, and failed reads or writes that leave every file as it was.
 */
#include "flash/flash_updates.h"

#include <gtest/gtest.h>

#include <map>

#include "app/stages.h"
#include "common/keys.h"
#include "jvlink/odds_set.h"
#include "jvlink/weekly_download.h"
#include "predict/race_runner_record.h"
#include "structure/cancellation.h"
#include "structure/week_files.h"
#include "structure/week_records.h"
#include "support/odds_records.h"
#include "support/scripted_jvlink.h"

namespace tq {
namespace {

using test::fixtureRecord;
using test::joined;
using test::raceRecord;
using test::readBytes;
using test::runnerRecord;
using test::ScriptedJvLink;
using test::withFields;
using test::writeBytes;

// Software ids passed to JVInit; tests count the JVInit calls that carry them to see which id a
// fetch used.
const std::string kOddsSid = "SID-FLASH-ODDS";
const std::string kResultsSid = "SID-FLASH-RESULTS";
// Offset of entry 0's arrival order in a race file's runner record.
constexpr std::size_t kOrderOffset = 2961;
// The four files a flash odds fetch rewrites.
const char* const kOddsFiles[] = {"O2RIALTIME.dat", "O4RIALTIME.dat", "O5RIALTIME.dat", "O6RIALTIME.dat"};

// Race n of a test week: racecourse 01.. by twelves, race numbers 1 to 12, one date.
std::string weekRace(int n, const std::string& date = "20241201") {
    // Race 12 gives course 01, race 12; race 13 gives course 02, race 1.
    return raceRecord(date, '2', zeroPad(1 + (n - 1) / 12, 2), 1 + (n - 1) % 12);
}

std::string raceIdOf(std::string_view race) {
    // The RaceId is the six named fields cut from the stored RA layout and joined in this order.
    const RecordLayout& ra = storedLayout(JvKind::RA);
    std::string id;
    for (const char* name : {"year", "monthday", "course", "kai", "nichi", "race_number"}) id += ra.cut(race, name);
    return id;
}

std::vector<std::string> openedKeys(const ScriptedJvLink& jv) {
    std::vector<std::string> keys;
    for (const std::string& c : jv.calls)
        if (c.rfind("OpenRealtime(", 0) == 0) keys.push_back(c.substr(13, c.size() - 14));
    return keys;
}

// Each test gets a fresh folder, link and host; the link answers 0B30/<RaceId> keys from its
// realtime map.
class FlashOdds : public ::testing::Test {
protected:
    test::TempDir app;
    ScriptedJvLink jv;
    RecordingStageHost host;

    // Writes n races into RATHISWEEKNNEW.dat; returns their RaceIds, record 1 first.
    std::vector<std::string> sortedRaces(int n) {
        std::vector<std::string> races, ids;
        for (int i = 1; i <= n; ++i) {
            races.push_back(weekRace(i));
            ids.push_back(raceIdOf(races.back()));
        }
        writeBytes(app / kSortedRaceFile, joined(races));
        return ids;
    }
    // Replaces any earlier script for the race, so a second fetch reads only what was scripted
    // again.
    void script(const std::string& raceId, std::deque<ScriptedJvLink::Read> reads) {
        jv.realtime["0B30/" + raceId] = std::move(reads);
    }
    FlashOddsResult fetch() { return FetchFlashOdds(app.path(), jv, kOddsSid, host); }
    std::string file(const char* name) { return readBytes(app / name); }
};

// With 100 sorted races only the last 97 are requested, race 100 down to race 4; each request runs
// JVInit, OpenRealtime, six JVReads and CloseData even when nothing is scripted.
TEST_F(FlashOdds, RequestsTheLast97RacesNewestFirstAndClosesEachRequest) {
    const auto ids = sortedRaces(100);
    const FlashOddsResult r = fetch();
    std::vector<std::string> expected;
    // Index i - 1 holds race i, so i from 100 down to 4 gives 97 keys.
    for (int i = 100; i >= 4; --i) expected.push_back("0B30," + ids[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(openedKeys(jv), expected);
    EXPECT_EQ(r.races, 97u);
    // Each request: JVInit with the odds id, the open, at most six reads, CloseData.
    std::vector<std::string> perRequest;
    for (const std::string& c : jv.calls) {
        // A JVInit starts a new request's list; only the name before '(' is kept so calls compare
        // alike with or without arguments.
        if (c.rfind("JVInit", 0) == 0) perRequest.clear();
        perRequest.push_back(c.substr(0, c.find('(')));
        if (c == "CloseData") {
            EXPECT_EQ(perRequest, (std::vector<std::string>{"JVInit", "OpenRealtime", "JVRead", "JVRead", "JVRead",
                                                            "JVRead", "JVRead", "JVRead", "CloseData"}));
        }
    }
    EXPECT_EQ(jv.count("JVInit(" + kOddsSid + ")"), 97);
    EXPECT_EQ(jv.count("CloseData"), 97);
    EXPECT_TRUE(r.ok());
    // None of the requests brought odds.
    EXPECT_EQ(host.statuses(kFlashMenuText),
              (std::vector<std::string>{flash_text::kOddsStart,
                                        std::string(flash_text::kOddsEnd) + "　" + flash_text::kNoFlashOdds}));
}

// Only O2, O4, O5 and O6 records are written, each to its own file in the order read; O1 and O3
// are read but dropped. The newest race's seventh record is never read because reading stops after
// six, and records counts the five kept across both races.
TEST_F(FlashOdds, KeepsSixReadsOfQuinellaExactaTrioAndTrifectaRecordsByteForByte) {
    const auto ids = sortedRaces(2);
    const std::string o1 = fixtureRecord("O1.jvd");
    const std::string o2 = test::oddsRecord(JvKind::O2, 2, {{"0102", "000123"}});
    const std::string o3 = "O3" + std::string(200, '7') + "\r\n";
    const std::string o4 = test::oddsRecord(JvKind::O4, 2, {{"0201", "000456"}});
    const std::string o5 = test::oddsRecord(JvKind::O5, 2, {{"010203", "0000789"}});
    const std::string o6 = test::oddsRecord(JvKind::O6, 2, {{"010203", "00001234"}});
    const std::string o2Late = test::oddsRecord(JvKind::O2, 2, {{"0304", "000999"}});
    using R = ScriptedJvLink;
    // The newest race: seven records, only six are read.
    script(ids[1], {R::record(o1), R::record(o2), R::record(o3), R::record(o4), R::record(o5), R::record(o6),
                    R::record(o2Late)});
    // Race 1: a read of 0 and a failed read leave the buffer as it was; neither is examined.
    const std::string o2Race1 = test::oddsRecord(JvKind::O2, 1, {{"0506", "000111"}});
    // Race 1 still gets six reads, so the 12 JVReads below are six per race.
    script(ids[0], {R::record(o2Race1), R::code(0), R::code(-502)});
    const FlashOddsResult r = fetch();
    // The newest race is requested first, so its O2 comes before race 1's.
    EXPECT_EQ(file("O2RIALTIME.dat"), o2 + o2Race1);
    EXPECT_EQ(file("O4RIALTIME.dat"), o4);
    EXPECT_EQ(file("O5RIALTIME.dat"), o5);
    EXPECT_EQ(file("O6RIALTIME.dat"), o6);
    EXPECT_FALSE(fileExists(app / "O1RIALTIME.dat"));
    EXPECT_FALSE(fileExists(app / "O3RIALTIME.dat"));
    EXPECT_EQ(jv.count("JVRead"), 12);
    EXPECT_EQ(r.records, 5u);
}

// A code of -1 stops reading that race at once, so the record scripted after it is never seen, yet
// the older race is still opened.
TEST_F(FlashOdds, AReadOfMinusOneEndsThatRaceAndTheNextIsStillRequested) {
    const auto ids = sortedRaces(2);
    const std::string unseen = test::oddsRecord(JvKind::O2, 2, {{"0102", "000123"}});
    const std::string seen = test::oddsRecord(JvKind::O2, 1, {{"0304", "000456"}});
    script(ids[1], {ScriptedJvLink::code(-1), ScriptedJvLink::record(unseen)});
    script(ids[0], {ScriptedJvLink::record(seen)});
    EXPECT_TRUE(fetch().ok());
    EXPECT_EQ(openedKeys(jv), (std::vector<std::string>{"0B30," + ids[1], "0B30," + ids[0]}));
    EXPECT_EQ(file("O2RIALTIME.dat"), seen);
}

// Each fetch rewrites all four files, so a second fetch with only an O2 record leaves the other
// three empty instead of holding the first fetch's records.
TEST_F(FlashOdds, ASecondClickLeavesOnlyItsOwnRecords) {
    const auto ids = sortedRaces(1);
    const std::string first2 = test::oddsRecord(JvKind::O2, 1, {{"0102", "000123"}});
    const std::string first6 = test::oddsRecord(JvKind::O6, 1, {{"010203", "00001234"}});
    const std::string second2 = test::oddsRecord(JvKind::O2, 1, {{"0102", "000150"}});
    script(ids[0], {ScriptedJvLink::record(first2), ScriptedJvLink::record(first6)});
    EXPECT_TRUE(fetch().ok());
    ASSERT_EQ(file("O6RIALTIME.dat"), first6);
    script(ids[0], {ScriptedJvLink::record(second2)});
    EXPECT_TRUE(fetch().ok());
    EXPECT_EQ(file("O2RIALTIME.dat"), second2);
    for (const char* f : {"O4RIALTIME.dat", "O5RIALTIME.dat", "O6RIALTIME.dat"}) EXPECT_EQ(file(f), "") << f;
}

// Before the structure build there is no race to request: Ⅱ says which stage comes
// first in place of its end text, requests nothing and leaves the files of the last
// fetch, and the temporary files a killed fetch left, as they were.
TEST_F(FlashOdds, NoRaceInTheSortedFileIsRefusedAndChangesNoFile) {
    // Stale outputs and a leftover temporary file that must stay byte for byte.
    for (const char* f : kOddsFiles) writeBytes(app / f, "old");
    writeBytes(app / "O2RIALTIME.dat.1-1.tmp~", "cut short");
    // Three ways to have no race: no file, an empty file, and a file shorter than half an RA
    // record.
    for (const std::string& races : {std::string("missing"), std::string(), std::string(kLenRA / 2 - 1, 'x')}) {
        SCOPED_TRACE(races.size());
        if (races != "missing") writeBytes(app / kSortedRaceFile, races);
        const auto before = test::filesBesidesStore(app.path());
        // A fresh host per case, so statuses hold only this case's texts.
        host = RecordingStageHost();
        const FlashOddsResult r = fetch();
        EXPECT_EQ(jv.calls, std::vector<std::string>{});
        EXPECT_EQ(test::filesBesidesStore(app.path()), before);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(host.statuses(kFlashMenuText),
                  (std::vector<std::string>{flash_text::kOddsStart, flash_text::kOddsRefusal}));
    }
}

// Races whose requests bring no flash odds: the four files hold this fetch, nothing,
// and the end text says no race had odds.
TEST_F(FlashOdds, NoRaceWithFlashOddsEmptiesTheFilesAndSaysSo) {
    // Two races are requested but nothing is scripted for either.
    sortedRaces(2);
    for (const char* f : kOddsFiles) writeBytes(app / f, "old");
    const FlashOddsResult r = fetch();
    EXPECT_EQ(r.races, 2u);
    EXPECT_TRUE(r.ok());
    for (const char* f : kOddsFiles) EXPECT_EQ(file(f), "") << f;
    EXPECT_EQ(host.lastStatus(kFlashMenuText),
              std::string(flash_text::kOddsEnd) + "　" + flash_text::kNoFlashOdds);
}

// initResults gives JVInit's return codes in order, one per request, and requests go newest first,
// so races 3 and 1 fail. Each failure adds a message but its request still goes out, so race 1's
// O2 is still written; the last status starts with the failure text and contains 2 / 3.
TEST_F(FlashOdds, AFailedInitIsShownPerRaceTheRequestsGoOutAndTheEndTextIsNotShown) {
    const auto ids = sortedRaces(3);
    jv.initResults = {-101, 0, -101};
    const std::string o2 = test::oddsRecord(JvKind::O2, 1, {{"0102", "000123"}});
    script(ids[0], {ScriptedJvLink::record(o2)});
    const FlashOddsResult r = fetch();
    EXPECT_EQ(host.messages(), (std::vector<std::string>{"JVInitエラー。RC=-101", "JVInitエラー。RC=-101"}));
    EXPECT_EQ(jv.count("OpenRealtime"), 3);
    EXPECT_EQ(file("O2RIALTIME.dat"), o2);
    EXPECT_FALSE(r.ok());
    const std::string last = host.lastStatus(kFlashMenuText);
    EXPECT_EQ(last.rfind(flash_text::kOddsFailed, 0), 0u) << last;
    EXPECT_NE(last.find("2 / 3"), std::string::npos) << last;
}

TEST_F(FlashOdds, AFileThatCannotBeWrittenIsNamedInPlaceOfTheEndText) {
    const auto ids = sortedRaces(1);
    script(ids[0], {ScriptedJvLink::record(test::oddsRecord(JvKind::O4, 1, {{"0102", "000123"}}))});
    // The injector makes the atomic write of the named file fail; it is a global hook, so it is
    // cleared right after the fetch.
    AtomicFile::failureInjector() = [](const fs::path& p) { return p.filename() == "O4RIALTIME.dat"; };
    const FlashOddsResult r = fetch();
    AtomicFile::failureInjector() = nullptr;
    EXPECT_EQ(r.failedFiles, std::vector<std::string>{"O4RIALTIME.dat"});
    EXPECT_EQ(host.lastStatus(kFlashMenuText),
              std::string(flash_text::kOddsFailed) + "\n" + fileWriteFailedText(app.path(), "O4RIALTIME.dat"));
}

// The flash results window's load and button Ⅲ around it.
class FlashResults : public ::testing::Test {
protected:
    test::TempDir app;
    ScriptedJvLink jv;
    RecordingStageHost host;
    Settings settings;

    // Writes a settings file naming the results software id and loads it, so the JVInit counts
    // below can check that id.
    void SetUp() override {
        writeBytes(Settings::fileIn(app.path()), "[JVLink]\r\nSoftwareIdFlashResults=" + kResultsSid + "\r\n");
        settings = Settings::load(app.path());
    }
    bool pressResults() {
        // runFlashResultsButton runs the load through this callback; the test on an open window
        // below passes one that returns no load.
        return runFlashResultsButton(app.path(), host, [&]() -> std::optional<FlashResultsLoad> {
            return LoadFlashResults(app.path(), settings, jv, host);
        });
    }
};

// The odds requests walk kRaceFile, newest race first, and skip the race found only in the sorted
// file; the date request comes last. Only the O1 record is kept, replacing the old win-odds file,
// and all three requests use the results id.
TEST_F(FlashResults, WinOddsWalkTheDownloadedRaceFileNotTheSortedOne) {
    const std::string a = weekRace(1), b = weekRace(2), sortedOnly = weekRace(3);
    writeBytes(app / kRaceFile, a + b);
    writeBytes(app / kSortedRaceFile, sortedOnly);
    const std::string o1 = fixtureRecord("O1.jvd");
    jv.realtime["0B30/" + raceIdOf(b)] = {ScriptedJvLink::record(o1),
                                          ScriptedJvLink::record(test::oddsRecord(JvKind::O2, 2))};
    writeBytes(app / "O1RIALTIME.dat", "old");
    EXPECT_TRUE(pressResults());
    EXPECT_EQ(openedKeys(jv), (std::vector<std::string>{"0B30," + raceIdOf(b), "0B30," + raceIdOf(a),
                                                        "0B12,20241201"}));
    EXPECT_EQ(readBytes(app / "O1RIALTIME.dat"), o1);
    EXPECT_FALSE(fileExists(app / "O2RIALTIME.dat"));
    EXPECT_EQ(jv.count("JVInit(" + kResultsSid + ")"), 3);
}

TEST_F(FlashResults, RequestsTheSortedFilesDatesAndASecondLoadAppendsAgain) {
    // Two dates in the sorted file are requested newest first with one JVInit each; each load
    // appends its RA, SE and HR records, so two loads of two dates leave four copies of each.
    writeBytes(app / kSortedRaceFile, raceRecord("20241130", '2', "05", 1) + raceRecord("20241201", '2', "05", 1));
    const std::string ra = fixtureRecord("RA.jvd"), se = fixtureRecord("SE.jvd"), hr = fixtureRecord("HR.jvd");
    auto scriptDates = [&] {
        for (const char* date : {"20241201", "20241130"})
            jv.realtime[std::string("0B12/") + date] = {ScriptedJvLink::record(ra), ScriptedJvLink::record(se),
                                                        ScriptedJvLink::record(hr)};
    };
    scriptDates();
    EXPECT_TRUE(pressResults());
    EXPECT_EQ(openedKeys(jv), (std::vector<std::string>{"0B12,20241201", "0B12,20241130"}));
    EXPECT_EQ(jv.count("JVInit(" + kResultsSid + ")"), 2);
    EXPECT_EQ(jv.count("JVInit"), 2);
    EXPECT_EQ(host.statuses(kFlashMenuText),
              (std::vector<std::string>{flash_text::kResultsStart, flash_text::kResultsEnd}));
    EXPECT_EQ(readBytes(app / kFlashPayoutFile).size(), 2 * kLenHR);
    scriptDates();
    EXPECT_TRUE(pressResults());
    EXPECT_EQ(readBytes(app / kFlashRaceFile).size(), 4 * kLenRA);
    EXPECT_EQ(readBytes(app / kFlashRunnerFile).size(), 4 * kLenSE);
    EXPECT_EQ(readBytes(app / kFlashPayoutFile), hr + hr + hr + hr);
}

TEST_F(FlashResults, AFailedLoadShowsItsReportInPlaceOfTheEndText) {
    writeBytes(app / kSortedRaceFile, raceRecord("20241201", '2', "05", 1));
    jv.initResults = {-101};  // no downloaded race file: the date is the first request
    EXPECT_FALSE(pressResults());
    EXPECT_EQ(host.messages(), std::vector<std::string>{"JVInitエラー。RC=-101"});
    EXPECT_EQ(host.lastStatus(kFlashMenuText),
              std::string(flash_text::kResultsFailed) + "\nJVInitエラーで取得しなかった日付: 20241201");
}

// Neither race file holds a race (missing, empty or shorter than half a record): Ⅲ
// says which stage comes first in place of its end text, fetches nothing and changes
// no file. With races in either file the load runs, and when it fetched nothing its end
// text says so.
TEST_F(FlashResults, NoRaceInEitherRaceFileIsRefusedAndChangesNoFile) {
    // Outputs and leftover temporary files that a refusal must leave alone.
    writeBytes(app / kFlashWinOddsFile, "old odds\r\n");
    writeBytes(app / "O1RIALTIME.dat.1-1.tmp~", "cut short");
    writeBytes(app / "RACE\\202412010511.dat.1-1.tmp~", "cut short");
    struct Case {
        std::optional<std::string> downloaded, sorted;  // the race files; nothing: not there
    };
    const std::string shortRecord(kLenRA / 2 - 1, 'x');
    for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{std::string(), std::nullopt},
                          Case{shortRecord, std::string()}}) {
        // 99999 marks the case with no downloaded file in the trace.
        SCOPED_TRACE(c.downloaded ? c.downloaded->size() : 99999);
        for (const auto& [name, bytes] : {std::pair{kRaceFile, c.downloaded}, std::pair{kSortedRaceFile, c.sorted}}) {
            // Each case sets both files itself, so a file left by the case before is removed
            // first.
            fs::remove(app / name);
            if (bytes) writeBytes(app / name, *bytes);
        }
        const auto before = test::filesBesidesStore(app.path());
        host = RecordingStageHost();
        EXPECT_FALSE(pressResults());
        EXPECT_EQ(jv.calls, std::vector<std::string>{});
        EXPECT_EQ(test::filesBesidesStore(app.path()), before);
        EXPECT_EQ(host.statuses(kFlashMenuText),
                  (std::vector<std::string>{flash_text::kResultsStart, flash_text::kResultsRefusal}));
    }

    // Either file with a race: the load runs; nothing came, and the end text says so.
    for (std::string_view name : {kRaceFile, kSortedRaceFile}) {
        SCOPED_TRACE(std::string(name));
        fs::remove(app / kRaceFile);
        fs::remove(app / kSortedRaceFile);
        writeBytes(app / name, raceRecord("20241201", '2', "05", 11));
        // The call log is cleared so that the single OpenRealtime counted belongs to this load.
        jv.calls.clear();
        host = RecordingStageHost();
        EXPECT_TRUE(pressResults());
        EXPECT_EQ(jv.count("OpenRealtime"), 1);
        // The win-odds file is rewritten empty when no O1 record came.
        EXPECT_EQ(readBytes(app / kFlashWinOddsFile), "");
        EXPECT_EQ(host.lastStatus(kFlashMenuText),
                  std::string(flash_text::kResultsEnd) + "　" + flash_text::kNoFlashResults);
    }
}

// A callback that returns no load fetches nothing, yet both the start and end texts are written
// and the button reports success.
TEST_F(FlashResults, ButtonThreeOnAnOpenWindowWritesBothTextsAndFetchesNothing) {
    EXPECT_TRUE(runFlashResultsButton(app.path(), host, [] { return std::optional<FlashResultsLoad>(); }));
    EXPECT_EQ(host.statuses(kFlashMenuText),
              (std::vector<std::string>{flash_text::kResultsStart, flash_text::kResultsEnd}));
}

// A load that cannot read an input or write an output changes no file: the win odds,
// the flash record files and the race files stay as they were, and its failure text
// names the file. Run again once the file is back, it appends each record once.
TEST_F(FlashResults, AFileThatCannotBeReadOrWrittenChangesNoFileAndIsNamed) {
    const std::string race = raceRecord("20241201", '2', "05", 11);
    const std::string raceName = "RACE\\202412010511.dat";
    writeBytes(app / kRaceFile, race);
    writeBytes(app / kSortedRaceFile, race);
    writeBytes(app / raceName, std::string(RaceRunnerRecord::kLength - 2, 'x') + "\r\n");
    writeBytes(app / kFlashWinOddsFile, "old odds\r\n");
    writeBytes(app / kFlashRaceFile, race);
    const std::string se = withFields(runnerRecord("20241201", '7', "05", 11, 1, "2021100446"), JvKind::SE,
                                      {{"order", "03"}});
    auto script = [&] {
        jv.realtime["0B30/" + raceIdOf(race)] = {ScriptedJvLink::record(fixtureRecord("O1.jvd"))};
        jv.realtime["0B12/20241201"] = {ScriptedJvLink::record(fixtureRecord("RA.jvd")), ScriptedJvLink::record(se),
                                        ScriptedJvLink::record(fixtureRecord("HR.jvd"))};
    };
    // This listing, taken once before all cases, is what every case must leave, since each case
    // undoes its own change.
    const auto before = test::filesBesidesStore(app.path());

    struct Case {
        std::string_view file;
        bool unreadable;  // a folder in the file's place; otherwise its write fails
    };
    for (const Case& c : {Case{raceName, true}, Case{kRaceFile, true}, Case{kSortedRaceFile, true},
                          Case{kFlashRunnerFile, true}, Case{kFlashPayoutFile, true}, Case{raceName, false},
                          Case{kFlashWinOddsFile, false}, Case{kFlashRunnerFile, false}}) {
        SCOPED_TRACE(std::string(c.file));
        const fs::path path = app / c.file;
        const std::optional<std::string> kept = readFile(path);
        // A folder in the file's place makes reading it fail; the earlier bytes are kept to
        // restore the file after the case.
        if (c.unreadable) {
            fs::remove(path);
            fs::create_directory(path);
        } else {
            // Only the write to this path is made to fail; other writes go through.
            AtomicFile::failureInjector() = [&](const fs::path& p) { return p == path; };
        }
        // The reads are scripted anew before each press.
        script();
        host = RecordingStageHost();
        EXPECT_FALSE(pressResults());
        AtomicFile::failureInjector() = nullptr;
        // The file is named as the program names it ("RACE\\<RaceKey>.dat"), one kind of separator throughout.
        const std::string named = std::string(c.file) + (c.unreadable ? " を読み込めませんでした。" : " を書き込めませんでした。");
        EXPECT_EQ(host.statuses(kFlashMenuText),
                  (std::vector<std::string>{flash_text::kResultsStart,
                                            std::string(flash_text::kResultsFailed) + "\n" + named}));
        // Puts the file back as it was, or leaves it absent if it was absent.
        if (c.unreadable) {
            fs::remove(path);
            if (kept) writeBytes(path, *kept);
        }
        EXPECT_EQ(test::filesBesidesStore(app.path()), before);
    }

    // Once every failure has passed, a clean run appends one RA record after the one written
    // above, writes one SE record and the O1 record, and patches entry 0's arrival order to the
    // SE's 03.
    script();
    EXPECT_TRUE(pressResults());
    EXPECT_EQ(readBytes(app / kFlashRaceFile).size(), 2 * kLenRA);
    EXPECT_EQ(readBytes(app / kFlashRunnerFile).size(), kLenSE);
    EXPECT_EQ(readBytes(app / kFlashWinOddsFile), fixtureRecord("O1.jvd"));
    EXPECT_EQ(readBytes(app / raceName).substr(kOrderOffset, 2), "03");
}

// The race-file patch. The race file RACE\202412010511.dat holds six runners, each
// filled with its own letter; the expectations name 0-based offsets of entry 0.
constexpr std::size_t kOrder = 2961, kTime = 3221, kPopularity = 3481, kOdds = 3611, kLast3F = 3871;
// Date 20241201, course 05 and race 11 joined, as in the race file's name.
const std::string kRaceKey = "202412010511";

// Field values of one flash runner record; the defaults aim at the race file this test writes.
struct SeValues {
    int horse;
    std::string order, time, odds, popularity, last3f;
    std::string date = "20241201";
    std::string course = "05";
    int race = 11;
};

std::string flashRunner(const SeValues& v) {
    return withFields(runnerRecord(v.date, '7', v.course, v.race, v.horse, "2021100446"), JvKind::SE,
                      {{"order", v.order},
                       {"time", v.time},
                       {"win_odds", v.odds},
                       {"win_popularity", v.popularity},
                       {"last3f", v.last3f}});
}

// An O1 line of race 11 listing (horse, odds, popularity) win entries.
std::string flashWinOdds(const std::vector<std::array<std::string, 3>>& entries, const std::string& year = "2024") {
    // Moves the fixture O1 to race 11 on 1201 at course 05 with the given year, so a year with
    // letters gives a key that cannot name a file.
    std::string r = withFields(fixtureRecord("O1.jvd"), JvKind::O1,
                               {{"year", year}, {"monthday", "1201"}, {"course", "05"}, {"race_number", "11"}});
    const RecordLayout& o1 = deliveredLayout(JvKind::O1);
    for (std::size_t j = 0; j < o1.groupCount("win"); ++j) {
        // Win groups past the given entries get horse 00 and blank odds and popularity, which the
        // patch skips.
        const std::array<std::string, 3> e = j < entries.size() ? entries[j] : std::array<std::string, 3>{"00", "", ""};
        for (const auto& [sub, value] : {std::pair{"horse", e[0]}, std::pair{"odds", e[1]}, std::pair{"popularity", e[2]}}) {
            const Field& f = o1.element("win", j, sub);
            std::string v = value;
            // Values are padded or cut to the field width; pos is 1-based, hence pos - 1.
            v.resize(f.width, ' ');
            r.replace(f.pos - 1, f.width, v);
        }
    }
    return r;
}

// The patch returns the new bytes of each changed race file without writing them, so the file on
// disk stays as it was and the RACE folder gains no file.
TEST(PatchRaceFilesFromFlash, WritesEntryZeroOfTheNamedRunnersOnly) {
    using Patch = std::vector<std::pair<std::size_t, std::string>>;  // offset, bytes
    struct Case {
        const char* what;
        std::vector<SeValues> runners;
        std::vector<std::string> winLines;
        std::map<int, Patch> expected;  // by horse number
    };
    // In the last case horse 9 lies past the six records, race 12 has no race file, and course 0A
    // and year 20A4 give keys with letters, so nothing changes.
    const std::vector<Case> cases = {
        {"a runner record changes five fields of its own record",
         {{5, "03", "1342", "0123", "04", "345"}},
         {},
         {{5, {{kOrder, "03"}, {kTime, "1342"}, {kPopularity, "04"}, {kOdds, "0123"}, {kLast3F, "345"}}}}},
        {"of two copies the later wins",
         {{2, "07", "1400", "0550", "09", "366"}, {2, "01", "1351", "0210", "01", "340"}},
         {},
         {{2, {{kOrder, "01"}, {kTime, "1351"}, {kPopularity, "01"}, {kOdds, "0210"}, {kLast3F, "340"}}}}},
        {"finish, time and last 3F from the runner, odds and popularity from O1",
         {{4, "02", "1349", "0300", "05", "350"}},
         {flashWinOdds({{"04", "0088", "02"}})},
         {{4, {{kOrder, "02"}, {kTime, "1349"}, {kPopularity, "02"}, {kOdds, "0088"}, {kLast3F, "350"}}}}},
        {"O1 entries 00 and blank are skipped, the others applied",
         {},
         {flashWinOdds({{"00", "0011", "01"}, {"  ", "0022", "02"}, {"03", "0033", "03"}, {"06", "0066", "06"}})},
         {{3, {{kPopularity, "03"}, {kOdds, "0033"}}}, {6, {{kPopularity, "06"}, {kOdds, "0066"}}}}},
        {"a horse beyond the count, a missing race file and a key with letters change nothing",
         {{9, "01", "1342", "0123", "04", "345"},
          {1, "01", "1342", "0123", "04", "345", "20241201", "05", 12},
          {1, "01", "1342", "0123", "04", "345", "20241201", "0A", 11}},
         {flashWinOdds({{"07", "0011", "01"}}), flashWinOdds({{"01", "0011", "01"}}, "20A4")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir app;
        std::string raceFile;
        // Six runner records, each filled with its own letter from b to g, so a write into the
        // wrong record shows in the compare.
        for (int h = 1; h <= 6; ++h) raceFile += std::string(RaceRunnerRecord::kLength - 2, char('a' + h)) + "\r\n";
        writeBytes(app / ("RACE\\" + kRaceKey + ".dat"), raceFile);
        std::string runners, lines;
        for (const SeValues& v : c.runners) runners += flashRunner(v);
        for (const std::string& l : c.winLines) lines += l;

        std::vector<std::string> newBytes;
        const FlashPatchResult r = PatchRaceFilesFromFlash(app.path(), runners, lines, newBytes);
        EXPECT_EQ(readBytes(app / ("RACE\\" + kRaceKey + ".dat")), raceFile);  // nothing written
        std::string expected = raceFile;
        // Each patch goes at (horse - 1) times the record length plus its offset; for horse 5 and
        // kOrder that is 4 * kLength + 2961.
        for (const auto& [horse, patch] : c.expected)
            for (const auto& [offset, bytes] : patch)
                expected.replace(static_cast<std::size_t>(horse - 1) * RaceRunnerRecord::kLength + offset, bytes.size(),
                                 bytes);
        ASSERT_EQ(newBytes.size(), r.files.size());
        // With no change there are no new bytes, and the race file itself is compared.
        const std::string after = newBytes.empty() ? raceFile : newBytes.front();
        ASSERT_EQ(after.size(), expected.size());
        // Compared record by record so that a failure names the runner.
        for (int h = 1; h <= 6; ++h) {
            const std::size_t at = static_cast<std::size_t>(h - 1) * RaceRunnerRecord::kLength;
            EXPECT_TRUE(after.compare(at, RaceRunnerRecord::kLength, expected, at, RaceRunnerRecord::kLength) == 0)
                << "record " << h;
        }
        EXPECT_EQ(r.files, c.expected.empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{"RACE\\" + kRaceKey + ".dat"});
        std::vector<std::string> raceFolder;
        // The RACE folder must still hold only the race file, so no temporary file is left behind.
        for (const auto& e : fs::directory_iterator(app / "RACE")) raceFolder.push_back(e.path().filename().string());
        EXPECT_EQ(raceFolder, std::vector<std::string>{kRaceKey + ".dat"});
    }
}

// Both models print their object names, titles and captions as text; the object names are the ones
// the window tests look windows up by.
TEST(FlashMenuModels, HoldTheWindowsCaptionsAndTexts) {
    EXPECT_EQ(formatGridModel(flashMenuModel()),
              "# TQVP2RIALTIME 5x1\n速報 Ver.2024.7.8\n設定ODDS\nⅡ　速報オッズ情報\nⅢ　速報着順等情報\nText1\n-\n-\n-\n-\n-\n");
    EXPECT_EQ(formatGridModel(flashResultsModel()),
              "# TQVHRRIALTIME 3x1\n2024.6.29Z\n速報払戻・単勝･着順取得\n速報払戻単勝着順所得完了\n-\n-\n-\n");
}

} // namespace
} // namespace tq
