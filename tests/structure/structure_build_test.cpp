/*
 * Runs RunStructureBuild on a temporary application folder filled through the test helpers and
 * checks what it leaves behind. That covers the sorted race, runner and horse files with their
 * working copies, the horse and dam id lists, one history file per listed horse, and the texts
 * sent to a RecordingStageHost. SortedDistinctRecords and HistoryBuilder are also driven directly.
 * The fixture writes one race before each test because the build refuses a missing or empty race
 * file. Tests that set AtomicFile::failureInjector reset it to nullptr right after the build,
 * since it is reached through the class and not through one build.
 */
#include "structure/structure_build.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <utility>

#include "structure/week_records.h"
#include "support/test_launcher.h"
#include "common/cp932.h"

namespace tq {
namespace {

using test::horseRecord;
using test::joined;
using test::raceRecord;
using test::readBytes;
using test::recordsOf;
using test::runnerRecord;
using test::writeBytes;

// Ten-digit ids, the only form that gets a history file; as text they sort C, B, A, so lists in
// that order show sorting rather than arrival.
const std::string kHorseA = "2021100446";
const std::string kHorseB = "2020104321";
const std::string kHorseC = "2019105555";

class StructureBuild : public ::testing::Test {
protected:
    // The weekly download has run: the week has a race.
    void SetUp() override { put(kRaceFile, {raceRecord("20240616", '2', "05", 11)}); }

    // Each test gets its own folder; file() and put() name and fill files inside it, and put with
    // kRaceFile replaces the race SetUp wrote.
    test::TempDir app;
    RecordingStageHost host;

    fs::path file(std::string_view name) const { return app / name; }
    void put(std::string_view name, const std::vector<std::string>& records) { writeBytes(file(name), joined(records)); }
    NoProgramLauncher noLauncher;
    // Every fixture test builds through here with the fixture's host and kStageThreads, so its
    // statuses land in host.
    StructureBuildResult build() { return RunStructureBuild(app.path(), host, noLauncher, test::kStageThreads); }
    // Cuts a named field from a record by the delivered layout of its kind and trims trailing
    // spaces; tests put a tag in race_name or owner_name to tell records apart.
    std::string tagOf(const std::string& record, JvKind kind, const char* field) const {
        return std::string(cp932::trimRight(RecordLayout::cut(record, deliveredLayout(kind).field(field))));
    }
};

TEST_F(StructureBuild, RacesAreSortedAndTheLastReceivedOfEqualKeysIsKept) {
    put(kRaceFile, {
                       raceRecord("20240616", '2', "05", 11, "late card 1"),
                       raceRecord("20240615", '2', "06", 1, "sat 06-01"),
                       raceRecord("20240616", '1', "05", 11, "entry list"),
                       raceRecord("20240616", '2', "05", 11, "late card 2"),
                       raceRecord("20240615", '2', "05", 12, "sat 05-12"),
                       raceRecord("20240616", '2', "05", 11, "late card 3"),
                       raceRecord("20240615", '2', "06", 1, "sat 06-01 again"),
                   });
    StructureBuildResult r = build();
    EXPECT_TRUE(r.ok);
    std::vector<std::string> tags;
    // Records of 20240615 come first, course 05 race 12 before course 06 race 1; on 20240616 the
    // kind 1 "entry list" precedes kind 2. Of the three kind 2 cards for race 05-11 only "late
    // card 3" stays, and "sat 06-01 again" replaces "sat 06-01".
    for (const auto& rec : recordsOf(file(kSortedRaceFile), kLenRA)) tags.push_back(tagOf(rec, JvKind::RA, "race_name"));
    // Date, then data kind, then racecourse and race: kind 1 before kind 2 of the same race.
    EXPECT_EQ(tags, (std::vector<std::string>{"sat 05-12", "sat 06-01 again", "entry list", "late card 3"}));
    // The working copy must match the sorted file byte for byte.
    EXPECT_EQ(readBytes(file(kRaceWorkingCopy)), readBytes(file(kSortedRaceFile)));
}

TEST_F(StructureBuild, SortedDistinctRecordsKeepsTheLastReceivedWhateverTheTieOrder) {
    // Runs of 2 to 6 equal keys among others: the sort moves ties around, the kept
    // record is always the one with the highest record number.
    for (int ties = 2; ties <= 6; ++ties) {
        // Tie i is record 2i+1 counted from 1, so the last tie is 2*ties-1. The others use races
        // 9, 8 and 7, all after race 3, so the tie key sorts first; from four ties on the others
        // repeat as well.
        std::vector<std::string> recs;
        for (int i = 0; i < ties; ++i) {
            recs.push_back(raceRecord("20240616", '2', "05", 3, "tie " + std::to_string(i)));
            recs.push_back(raceRecord("20240616", '2', "05", 9 - i % 3, "other"));
        }
        RecordSet set(joined(recs), kLenRA);
        // SortedDistinctRecords returns record numbers counted from 1, one per distinct key in
        // ascending key order, as the strict check below demands.
        std::vector<std::size_t> kept = SortedDistinctRecords(set, RaceSortKey);
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.front(), static_cast<std::size_t>(2 * ties - 1)) << ties << " ties";
        for (std::size_t i = 1; i < kept.size(); ++i)
            EXPECT_LT(RaceSortKey(set.record(kept[i - 1])), RaceSortKey(set.record(kept[i])));
    }
}

TEST_F(StructureBuild, SortedDistinctRecordsOrdersKeysAsTextsOfAnyLength) {
    // Keys compare byte by byte as unsigned values, a key before a longer one that
    // begins with it; the empty key first. Each distinct key keeps its last record.
    const std::vector<std::string> keys = {"b", "ab", "a", "\xff", "a\x80", "", "ab", "a\x7f", "a", "\xff"};
    std::string bytes;
    // Ten one-byte records whose byte is the digit of their own index, so keyOf maps each record
    // back to its entry in keys.
    for (std::size_t i = 0; i < keys.size(); ++i) bytes += std::to_string(i % 10);
    const RecordSet set(bytes, 1);
    const auto keyOf = [&](std::string_view r) { return keys.at(static_cast<std::size_t>(r[0] - '0')); };
    std::vector<std::string> keptKeys;
    std::vector<std::size_t> kept = SortedDistinctRecords(set, keyOf);
    for (std::size_t n : kept) keptKeys.push_back(keyOf(set.record(n)));
    // Unsigned bytes put "a\x80" after "a\x7f" and "\xff" last; "ab" precedes "a\x7f" since 'b' is
    // below 0x7f.
    EXPECT_EQ(keptKeys, (std::vector<std::string>{"", "a", "ab", "a\x7f", "a\x80", "b", "\xff"}));
    // The last of each key, counted from 1: "" at index 5 gives 6, "a" at 2 and 8 gives 9, "ab" at
    // 1 and 6 gives 7, and "\xff" at 3 and 9 gives 10.
    EXPECT_EQ(kept, (std::vector<std::size_t>{6, 9, 7, 8, 5, 1, 10}));
}

// Early-entry runners (data kind 1) leave the runner file and every history; the
// others stay in the runner file in arrival order, and the sorted runner file keeps the
// last received of equal keys.
TEST_F(StructureBuild, RunnersAreSortedAndTheLastReceivedOfEqualKeysIsKeptWithoutEarlyEntries) {
    struct Case {
        const char* name;
        std::vector<std::string> received;
        std::vector<std::pair<std::string, std::string>> masters;  // horse, dam
        std::size_t filteredOut;
        std::vector<std::size_t> left;  // of the received, in the runner file afterwards
        std::vector<std::string> sorted;
    };
    // First case: indices 1 and 4 are kind 1 and leave, 2 of 5; sorted, runner 1's "b card"
    // precedes runner 3, and "a card again" replaces "a card". Second case: date 20240615 first,
    // then race 10, then race 11 by runner number.
    const Case cases[] = {
        {"early entries leave, the others keep arrival order",
         {
             runnerRecord("20240616", '2', "05", 11, 3, kHorseA, "20240614", "a card"),
             runnerRecord("20240616", '1', "05", 11, 3, kHorseA, "20240613", "a entry"),
             runnerRecord("20240616", '2', "05", 11, 1, kHorseB, "20240614", "b card"),
             runnerRecord("20240616", '2', "05", 11, 3, kHorseA, "20240614", "a card again"),
             runnerRecord("20240616", '1', "05", 11, 1, kHorseB, "20240613", "b entry"),
         },
         {{kHorseA, "1110000001"}, {kHorseB, "1110000002"}},
         2,
         {0, 2, 3},
         {"b card", "a card again"}},
        {"without early entries no record leaves the runner file, which stays as received",
         {
             runnerRecord("20240616", '2', "05", 11, 1, kHorseB, "20240614", "b 11"),
             runnerRecord("20240615", '2', "06", 1, 2, kHorseC, "20240613", "c sat"),
             runnerRecord("20240616", '2', "05", 11, 3, kHorseA, "20240614", "a 11 first"),
             runnerRecord("20240616", '2', "05", 10, 5, kHorseA, "20240614", "a 10"),
             runnerRecord("20240616", '2', "05", 11, 3, kHorseA, "20240614", "a 11 again"),
         },
         {{kHorseA, "1"}, {kHorseB, "2"}, {kHorseC, "3"}},
         0,
         {0, 1, 2, 3, 4},
         {"c sat", "a 10", "b 11", "a 11 again"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder and host, so one case's files cannot reach the next.
        test::TempDir dir;
        RecordingStageHost h;
        writeBytes(dir / kRaceFile, joined({raceRecord("20240616", '2', "05", 11)}));
        writeBytes(dir / kRunnerFile, joined(c.received));
        std::vector<std::string> masters;
        for (const auto& [horse, dam] : c.masters) masters.push_back(horseRecord(horse, dam));
        writeBytes(dir / kHorseFile, joined(masters));
        StructureBuildResult r = RunStructureBuild(dir.path(), h, noLauncher, test::kStageThreads);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.filteredOutRunners, c.filteredOut);
        std::string left;
        for (std::size_t i : c.left) left += c.received[i];
        // The runner file is rewritten without early entries, byte for byte the remaining records
        // in arrival order.
        EXPECT_EQ(readBytes(dir / kRunnerFile), left);

        std::vector<std::string> tags;
        for (const auto& rec : recordsOf(dir / kSortedRunnerFile, kLenSE)) tags.push_back(tagOf(rec, JvKind::SE, "owner_name"));
        EXPECT_EQ(tags, c.sorted);
        EXPECT_EQ(readBytes(dir / kRunnerWorkingCopy), readBytes(dir / kSortedRunnerFile));
        // No listed horse's history may hold a kind 1 record.
        for (const auto& [horse, dam] : c.masters)
            for (const auto& rec : recordsOf(dir / ("UMAGOTOTHISWEEKN\\" + horse + ".dat"), kLenSE))
                EXPECT_NE(DataKind(rec), '1') << horse;
    }
}

TEST_F(StructureBuild, HorseAndDamListsAreDistinctAscendingAndTheEndTextCountsEveryMaster) {
    put(kHorseFile, {
                        horseRecord(kHorseA, "1110000009", "first master"),
                        horseRecord(kHorseB, "1110000002"),
                        horseRecord(kHorseC, "1110000009"),  // the same dam as A
                        horseRecord(kHorseA, "1110000009", "second master"),
                    });
    // With this file present the build sends no messages, unlike the missing-file cases further
    // down.
    writeBytes(app / "OPTION1N\\KYOSOBA.dat", "weights");
    StructureBuildResult r = build();
    EXPECT_TRUE(r.ok);
    // Three distinct horse ids in ascending order, each quoted on a CRLF line; the dam list drops
    // the second 1110000009.
    EXPECT_EQ(readBytes(file(kHorseIdList)), "\"" + kHorseC + "\"\r\n\"" + kHorseB + "\"\r\n\"" + kHorseA + "\"\r\n");
    EXPECT_EQ(readBytes(file(kDamIdList)), "\"1110000002\"\r\n\"1110000009\"\r\n");
    auto masters = recordsOf(file(kSortedHorseFile), kLenUM);
    // Three masters remain, with A keeping the later "second master".
    ASSERT_EQ(masters.size(), 3u);
    EXPECT_EQ(tagOf(masters[2], JvKind::UM, "owner_name"), "second master");

    // The end text counts all four master records, the repeated A included, not the three distinct
    // horses.
    EXPECT_EQ(host.statuses("Text4"),
              (std::vector<std::string>{"構造体処理を開始しました。しばらくお待ちください。。。。。。。", "構造体処理終了  4"}));
    EXPECT_EQ(host.lastStatus(kStructureWindowText), "中止処理を選択した場合、中止処理終了が出ますので暫くお待ち下さい。");
    EXPECT_EQ(host.lastColour("Label1"), 0x80FF80u);
    // Label1's text is checked only by its fixed start and end; the part between is not fixed by
    // this test.
    const std::string label = host.lastStatus("Label1");
    EXPECT_EQ(label.rfind("予想因子ウエイトは展開されています。作成日は ", 0), 0u) << label;
    EXPECT_NE(label.find(" です。これより新しい日付の予想因子ウエイトがあれば展開して上書きして下さい。無ければそのまま続行して下さい。"),
              std::string::npos);
    EXPECT_TRUE(host.messages().empty());
}

TEST_F(StructureBuild, HistoriesReplaceALaterCreatedRecordOfTheSameRunAndAppendAnOlderOne) {
    // A's card (kind 2, created 20240614) and result (kind 7, created 20240616) are one run, so
    // the result replaces the card. B's later kind has the older date 20240601, so "b old" is
    // appended after "b new".
    put(kRunnerFile, {
                         // This week's race card, then its result created later: one run.
                         runnerRecord("20240616", '2', "05", 11, 3, kHorseA, "20240614", "card"),
                         runnerRecord("20240616", '7', "05", 11, 3, kHorseA, "20240616", "result"),
                         // A past run of A, received after this week's.
                         runnerRecord("20240505", '7', "08", 10, 5, kHorseA, "20240505", "past"),
                         // B: the same run where the later kind has the older creation date.
                         runnerRecord("20240616", '2', "05", 11, 1, kHorseB, "20240614", "b new"),
                         runnerRecord("20240616", '7', "05", 11, 1, kHorseB, "20240601", "b old"),
                         // A runner without a master this week.
                         runnerRecord("20240616", '2', "05", 11, 7, kHorseC, "20240614", "c"),
                     });
    // Horse 2018101111 is listed with no runs and C runs without a master, so only C stays
    // unlisted.
    put(kHorseFile, {horseRecord(kHorseA, "1"), horseRecord(kHorseB, "2"), horseRecord("2018101111", "3")});
    // Stale histories: a listed horse's is replaced, an unlisted horse's stays.
    writeBytes(app / "UMAGOTOTHISWEEKN\\2018101111.dat", std::string(kLenSE, 'x'));
    writeBytes(app / ("UMAGOTOTHISWEEKN\\" + kHorseC + ".dat"), "unlisted");

    EXPECT_TRUE(build().ok);
    auto tags = [&](const std::string& id) {
        std::vector<std::string> out;
        for (const auto& rec : recordsOf(app / ("UMAGOTOTHISWEEKN\\" + id + ".dat"), kLenSE))
            out.push_back(tagOf(rec, JvKind::SE, "owner_name"));
        return out;
    };
    // The past run, received last, is listed before this week's result.
    EXPECT_EQ(tags(kHorseA), (std::vector<std::string>{"past", "result"}));
    EXPECT_EQ(tags(kHorseB), (std::vector<std::string>{"b new", "b old"}));
    // A listed horse without runs gets an empty history in place of the stale one.
    EXPECT_EQ(readBytes(app / "UMAGOTOTHISWEEKN\\2018101111.dat"), "");
    EXPECT_EQ(readBytes(app / ("UMAGOTOTHISWEEKN\\" + kHorseC + ".dat")), "unlisted");
}

TEST(HistoryBuilder, ACreationDateThatIsNoNumberCountsAsAMatch) {
    // The builder keeps views of the records: they live as long as it.
    const std::string records[] = {
        runnerRecord("20240616", '2', "05", 11, 3, kHorseA, "2024 061", "blank in date"),
        runnerRecord("20240616", '7', "05", 11, 3, kHorseA, "20240101", "replaces it"),
        runnerRecord("20240616", '7', "05", 11, 3, kHorseA, "2024010x", "replaces again"),
        runnerRecord("20240616", '7', "05", 11, 4, kHorseB, "20240101"),
    };
    // Only listed horses are accepted: add returns false for B's record.
    HistoryBuilder h;
    h.listHorse(kHorseA);
    EXPECT_TRUE(h.add(records[0]));
    EXPECT_TRUE(h.add(records[1]));
    // "2024 061" and "2024010x" are no numbers and each counts as a match, so records 1 and 2 each
    // replace the one before and a single record remains.
    EXPECT_TRUE(h.add(records[2]));
    EXPECT_FALSE(h.add(records[3]));
    ASSERT_EQ(h.history(kHorseA).size(), 1u);
    EXPECT_NE(h.history(kHorseA)[0].find("replaces again"), std::string::npos);
}

TEST_F(StructureBuild, HorseIdsThatAreNotTenDigitsNameNoFile) {
    // A path-like id and a five-digit id are both skipped, so skippedHorseIds is 2 while the id
    // list still counts all three.
    put(kRunnerFile, {runnerRecord("20240616", '2', "05", 11, 3, "..\\..\\evil", "20240614")});
    put(kHorseFile, {horseRecord("..\\..\\evil", "1"), horseRecord("12345", "1"), horseRecord(kHorseA, "1")});
    StructureBuildResult r = build();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.skippedHorseIds, 2u);
    EXPECT_EQ(r.horses, 3u);  // the list still holds every distinct id
    std::vector<std::string> made;
    // Only A's history is made, and nothing lands above the folder.
    for (const auto& e : fs::directory_iterator(app / "UMAGOTOTHISWEEKN")) made.push_back(e.path().filename().string());
    EXPECT_EQ(made, (std::vector<std::string>{kHorseA + ".dat"}));
    EXPECT_FALSE(fs::exists(app.path().parent_path() / "evil.dat"));
    EXPECT_NE(host.lastStatus(kStructureWindowText).find("血統登録番号が10桁の数字でない馬 2 頭は走歴を作りませんでした。"),
              std::string::npos);
}

// Maps each regular file's path relative to dir to its bytes, so two snapshots compare names and
// contents together.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = test::readBytes(e.path());
    return out;
}

// A second run on the same inputs gives the same files and writes none of them.
TEST_F(StructureBuild, ASecondRunGivesTheSameFiles) {
    // Duplicate races, a kind 1 race and runner, and a repeated master give the second run the
    // same work as the first.
    put(kRaceFile, {raceRecord("20240616", '2', "05", 11, "x"), raceRecord("20240616", '1', "05", 11),
                    raceRecord("20240616", '2', "05", 11, "y"), raceRecord("20240615", '2', "05", 1)});
    put(kRunnerFile, {runnerRecord("20240616", '2', "05", 11, 3, kHorseA), runnerRecord("20240616", '1', "05", 11, 3, kHorseA),
                      runnerRecord("20240616", '2', "05", 11, 3, kHorseA, "20240615", "again"),
                      runnerRecord("20240615", '2', "05", 1, 2, kHorseB)});
    put(kHorseFile, {horseRecord(kHorseB, "5"), horseRecord(kHorseA, "5"), horseRecord(kHorseA, "6")});
    ASSERT_TRUE(build().ok);
    auto first = snapshot(app.path());
    std::vector<std::string> writes;
    // The injector records each target and returns false, which lets the write through; an empty
    // list shows the second build compares bytes and writes nothing.
    AtomicFile::failureInjector() = [&](const fs::path& target) {
        writes.push_back(target.filename().string());
        return false;
    };
    const bool ok = build().ok;
    AtomicFile::failureInjector() = nullptr;
    ASSERT_TRUE(ok);
    EXPECT_EQ(writes, std::vector<std::string>{});
    EXPECT_EQ(snapshot(app.path()), first);
    // No file named TEMPORARY is left behind.
    EXPECT_EQ(first.count("TEMPORARY"), 0u);
}

// A history that already holds its new bytes is not written again; one that differs
// is, and a write that fails names that horse's file.
TEST_F(StructureBuild, OnlyHistoriesWhoseBytesChangeAreWritten) {
    // After a first build, B's history gets a different first byte and C's loses its last byte.
    put(kRunnerFile, {runnerRecord("20240616", '2', "05", 11, 3, kHorseA), runnerRecord("20240616", '2', "05", 11, 1, kHorseB),
                      runnerRecord("20240505", '7', "08", 10, 5, kHorseC)});
    put(kHorseFile, {horseRecord(kHorseA, "1"), horseRecord(kHorseB, "2"), horseRecord(kHorseC, "3")});
    ASSERT_TRUE(build().ok);
    const auto first = snapshot(app.path());
    auto history = [&](const std::string& id) { return app / ("UMAGOTOTHISWEEKN\\" + id + ".dat"); };
    std::string changedB = readBytes(history(kHorseB));
    changedB[0] = changedB[0] == 'x' ? 'y' : 'x';
    writeBytes(history(kHorseB), changedB);
    const std::string builtC = readBytes(history(kHorseC));
    std::string shortC = builtC;
    shortC.pop_back();
    writeBytes(history(kHorseC), shortC);

    for (bool failing : {true, false}) {
        std::vector<std::string> writes;
        AtomicFile::failureInjector() = [&](const fs::path& target) {
            // Writes outside the history folder pass through unrecorded.
            if (target.parent_path().filename() != "UMAGOTOTHISWEEKN") return false;
            writes.push_back(target.filename().string());
            return failing && target == history(kHorseB);
        };
        StructureBuildResult r = build();
        AtomicFile::failureInjector() = nullptr;
        const std::string b = kHorseB + ".dat", c = kHorseC + ".dat";
        std::sort(writes.begin(), writes.end());  // written on the pool, in any order
        // In the failing round both B and C are written; B fails, keeps its changed bytes and is
        // the only failed file, while C gets its built bytes back. The next round finds C already
        // right and rewrites only B, which restores the first snapshot.
        if (failing) {
            EXPECT_EQ(writes, (std::vector<std::string>{std::min(b, c), std::max(b, c)}));
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.failedFiles, std::vector<std::string>{"UMAGOTOTHISWEEKN\\" + b});
            EXPECT_EQ(readBytes(history(kHorseB)), changedB);
            EXPECT_EQ(readBytes(history(kHorseC)), builtC);
        } else {
            EXPECT_EQ(writes, std::vector<std::string>{b});
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(snapshot(app.path()), first);
        }
    }
}

TEST_F(StructureBuild, MissingInputsBesideTheRacesGiveEmptyFilesAndTheEndText) {
    // Only the race file from SetUp exists: every other output is written empty, the runner file
    // is not created and the end text counts 0.
    StructureBuildResult r = build();
    EXPECT_TRUE(r.ok);
    for (auto name : {kSortedRunnerFile, kRunnerWorkingCopy, kSortedHorseFile, kHorseIdList, kDamIdList})
        EXPECT_EQ(readBytes(file(name)), "") << name;
    EXPECT_FALSE(fs::exists(file(kRunnerFile)));  // a missing input is not created
    EXPECT_EQ(host.lastStatus("Text4"), "構造体処理終了  0");
}

// Before the weekly download there is nothing to build: the build says so, names the
// stage to run first and touches nothing, whatever else the folder holds.
TEST_F(StructureBuild, WithoutRacesItRefusesAndChangesNothing) {
    // Missing and empty race files both lead to a refusal: nothing in the folder changes, and the
    // only status is the refusal text, which also fills the window text.
    for (const char* races : {"missing", "empty"}) {
        test::TempDir dir;
        RecordingStageHost h;
        if (std::string(races) == "empty") writeBytes(dir / kRaceFile, "");
        writeBytes(dir / kHorseFile, joined({horseRecord(kHorseA, "1")}));
        writeBytes(dir / kRunnerFile, joined({runnerRecord("20240616", '2', "05", 11, 3, kHorseA)}));
        const auto before = snapshot(dir.path());
        StructureBuildResult r = RunStructureBuild(dir.path(), h, noLauncher, test::kStageThreads);
        EXPECT_FALSE(r.ok) << races;
        EXPECT_EQ(snapshot(dir.path()), before) << races;
        EXPECT_EQ(h.statuses("Text4"), std::vector<std::string>{structureRefusalText()}) << races;
        EXPECT_EQ(h.lastStatus(kStructureWindowText), structureRefusalText());
        EXPECT_TRUE(h.messages().empty()) << races;  // not even the missing weights
    }
    EXPECT_EQ(structureRefusalText(), "構造体処理できません。RATHISWEEKN.datにレースがありません。先に①　　今週開催取得を行って下さい。");
}

TEST_F(StructureBuild, AFailedWriteKeepsTheLastGoodFileAndShowsNoEndText) {
    const std::vector<std::string> received = {runnerRecord("20240616", '1', "05", 11, 3, kHorseA),
                                               runnerRecord("20240616", '2', "05", 11, 3, kHorseA)};
    // The runner file holds a kind 1 record, so it would be rewritten; the injector fails that
    // write and the write of the sorted runner file.
    put(kRunnerFile, received);
    put(kHorseFile, {horseRecord(kHorseA, "1")});
    writeBytes(file(kSortedRunnerFile), "last good");
    AtomicFile::failureInjector() = [](const fs::path& target) {
        return target.filename() == "SETHISWEEKN.dat" || target.filename() == "SETHISWEEKNNEW.dat";
    };
    StructureBuildResult r = build();
    AtomicFile::failureInjector() = nullptr;

    EXPECT_FALSE(r.ok);
    // A failed write leaves each target as it was: the received runner file and "last good".
    EXPECT_EQ(readBytes(file(kRunnerFile)), joined(received));
    EXPECT_EQ(readBytes(file(kSortedRunnerFile)), "last good");
    // No status may carry the end text; the failure text lists both names joined, and no ".tmp~"
    // file remains in the folder.
    for (const auto& t : host.statuses("Text4")) EXPECT_EQ(t.find("構造体処理終了"), std::string::npos) << t;
    EXPECT_EQ(host.lastStatus("Text4"),
              "構造体処理に失敗しました。読み書きできなかったファイル: SETHISWEEKN.dat、SETHISWEEKNNEW.dat");
    EXPECT_EQ(host.lastStatus(kStructureWindowText), host.lastStatus("Text4"));
    for (const auto& e : fs::directory_iterator(app.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp~"), std::string::npos) << e.path();
}

// The races are sorted beside the runners and horses; when every write fails, the
// files are still named in the order of the build's steps, the histories last.
TEST_F(StructureBuild, FailedWritesAreNamedInTheOrderOfTheSteps) {
    // Every write fails, yet the build goes through each step and names the race files first, then
    // the runner files, and A's history last.
    put(kRunnerFile, {runnerRecord("20240616", '1', "05", 11, 3, kHorseA), runnerRecord("20240616", '2', "05", 11, 3, kHorseA)});
    put(kHorseFile, {horseRecord(kHorseA, "1")});
    AtomicFile::failureInjector() = [](const fs::path&) { return true; };
    StructureBuildResult r = build();
    AtomicFile::failureInjector() = nullptr;
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedFiles, (std::vector<std::string>{"RATHISWEEKNNEW.dat", "RATHISWEEKNNEWd.dat", "SETHISWEEKN.dat",
                                                       "SETHISWEEKNNEW.dat", "SETHISWEEKNNEWd.dat",
                                                       "KETTONUMTHISWEEKN.dat", "UMTHISWEEKNNEW.dat",
                                                       "HAHAHANNUMTHISWEEKN.dat", "UMAGOTOTHISWEEKN\\" + kHorseA + ".dat"}));
}

TEST_F(StructureBuild, MissingWeightsStartTheArchiveOnlyWhenItExists) {
    struct Case {
        bool archivePresent;
        bool launchSucceeds;
        int launches;
        std::vector<std::string> messageEnds;
    };
    // Without NEWSFX.EXE nothing is launched and a second message names the missing file. With it,
    // the launcher starts dir / NEWSFX.EXE once, and a failed start adds a second message. Each
    // message starts with appPathText of the folder.
    const Case cases[] = {
        {false, true, 0,
         {"に参照場所(展開フォルダ）に合わせてOKをクリックして初回予想因子パラメータをセットして下さい。",
          " に NEWSFX.EXE が見つかりません。予想因子ウエイトの自己解凍EXEをこのフォルダに置いて下さい。"}},
        {true, true, 1, {"に参照場所(展開フォルダ）に合わせてOKをクリックして初回予想因子パラメータをセットして下さい。"}},
        {true, false, 1,
         {"に参照場所(展開フォルダ）に合わせてOKをクリックして初回予想因子パラメータをセットして下さい。",
          " の NEWSFX.EXE を起動できませんでした。"}},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        RecordingStageHost h;
        if (c.archivePresent) writeBytes(dir / "NEWSFX.EXE", "archive");
        writeBytes(dir / kRaceFile, joined({raceRecord("20240616", '2', "05", 11)}));
        test::CountingLauncher launcher(c.launchSucceeds);
        StructureBuildResult r = RunStructureBuild(dir.path(), h, launcher, test::kStageThreads);
        // The build succeeds in every case, and with no masters the end text counts 0.
        EXPECT_TRUE(r.ok);
        ASSERT_EQ(static_cast<int>(launcher.started.size()), c.launches);
        if (c.launches) {
            EXPECT_EQ(launcher.started[0], dir / "NEWSFX.EXE");
        }
        auto messages = h.messages();
        ASSERT_EQ(messages.size(), c.messageEnds.size());
        for (std::size_t i = 0; i < messages.size(); ++i) {
            EXPECT_EQ(messages[i], appPathText(dir.path()) + c.messageEnds[i]);
        }
        EXPECT_EQ(h.lastStatus("Text4"), "構造体処理終了  0");
    }
}

} // namespace
} // namespace tq
