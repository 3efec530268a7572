/*
 * Tests the day-before fix, which rewrites the latest run in each horse's history and marks races
 * in the sorted race file, by laying out small weeks in a temporary folder and checking the bytes
 * left behind. Records are built field by field through the delivered SE, RA and HR layouts, so
 * each case names only the fields it cares about and compares the rest byte for byte.
 * FixEntriesDayBefore is driven on histories alone, sortedRaceFileHolds on race files against a
 * list of races, FixRaceConditionsDayBefore in both its modes, and RunDayBeforeFix as the whole
 * button with its Text1 status. Failures are made by putting folders where files should be, or by
 * AtomicFile's failure injector, which is cleared right after the run it targets.
 */
#include "structure/day_before_fix.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include "structure/week_records.h"
#include "common/record_file.h"
#include "jvlink/jv_records.h"
#include "support/test_support.h"

namespace tq {
namespace {

using Fields = std::map<std::string, std::string>;

// Builds one delivered SE record for horse 2019100001 with data kind 7; the entries of `fields`
// are set after these defaults, so a case may override any of them, horse_id included.
std::string runner(const Fields& fields) {
    RecordBuilder b(deliveredLayout(JvKind::SE));
    b.set("record_kind", "SE").set("data_kind", "7").set("horse_id", "2019100001");
    for (const auto& [name, value] : fields) b.set(name, value);
    return b.bytes();
}

// Builds an RA record from a 12-character key split as year, month-day, course and race number:
// "202409070101" gives year 2024, month-day 0907, course 01, race 01. Weather defaults to 3, turf
// going to 2 and dirt going to 3, so any change to these shows against known values.
std::string race(std::string_view kind, std::string_view key, std::string_view weather = "3") {
    RecordBuilder b(deliveredLayout(JvKind::RA));
    b.set("record_kind", "RA").set("data_kind", kind).set("year", key.substr(0, 4)).set("monthday", key.substr(4, 4))
        .set("course", key.substr(8, 2)).set("race_number", key.substr(10, 2)).set("weather", weather)
        .set("turf_going", "2").set("dirt_going", "3");
    return b.bytes();
}

// An HR record keyed the same way as race(), data kind 2; in results mode the races with a payout
// are the ones the day-before fix changes.
std::string payout(std::string_view key) {
    RecordBuilder b(deliveredLayout(JvKind::HR));
    b.set("record_kind", "HR").set("data_kind", "2").set("year", key.substr(0, 4)).set("monthday", key.substr(4, 4))
        .set("course", key.substr(8, 2)).set("race_number", key.substr(10, 2));
    return b.bytes();
}

// Returns the named field cut from a record as an owned string, so it stays valid after the record
// string goes.
std::string field(std::string_view record, JvKind kind, const char* name) {
    return std::string(deliveredLayout(kind).cut(record, name));
}

// A week after the structure build: one horse, its history, a sorted race file.
struct Week {
    // Each Week owns its own temporary folder, so the cases of one test never see each other's
    // files.
    test::TempDir dir;
    // The history most tests use, for horse 2019100001, the id runner() gives by default.
    fs::path history() const { return dir / "UMAGOTOTHISWEEKN\\2019100001.dat"; }
    // Writes the horse list as quoted ids, one per CRLF-ended line; by default it lists 2019100001
    // alone.
    void horses(std::string_view list = "\"2019100001\"\r\n") { test::writeBytes(dir / "KETTONUMTHISWEEKN.dat", list); }
    // Writes the records back to back as the sorted race file, with no separators; an empty list
    // leaves a file of zero bytes.
    void races(const std::vector<std::string>& records) {
        test::writeBytes(dir / "RATHISWEEKNNEW.dat", test::joined(records));
    }
};

TEST(DayBeforeFix, LatestEntryOfAHistory) {
    struct Case {
        const char* what;
        std::vector<Fields> history;  // oldest first; the last record is fixed
        Fields expected;              // fields of the last record afterwards
    };
    const Case cases[] = {
        {"a first run gets 440 and no time difference",
         {{{"body_weight", "   "}, {"time_diff", "0123"}}},
         {{"body_weight", "440"}, {"time_diff", "0000"}}},
        {"the previous run's body weight",
         {{{"body_weight", "470"}}, {{"body_weight", "478"}}, {{"body_weight", "   "}, {"time_diff", "9999"}}},
         {{"body_weight", "478"}, {"time_diff", "0000"}}},
        {"a blank previous body weight is copied as it stands",
         {{{"body_weight", "   "}}, {{"body_weight", "500"}}},
         {{"body_weight", "   "}}},
        {"jockey before change 00000 keeps the jockey",
         {{{"jockey_code", "01111"}, {"jockey_name", "ABC"}, {"jockey_code_before", "00000"},
           {"jockey_name_before", "XYZ"}}},
         {{"jockey_code", "01111"}, {"jockey_name", "ABC"}, {"jockey_code_before", "00000"}}},
        {"blank jockey before change keeps the jockey",
         {{{"jockey_code", "01111"}, {"jockey_name", "ABC"}}},
         {{"jockey_code", "01111"}, {"jockey_name", "ABC"}}},
        {"jockey before change 01234 is restored with its name",
         {{{"jockey_code", "01111"}, {"jockey_name", "ABC"}, {"jockey_code_before", "01234"},
           {"jockey_name_before", "XYZ"}}},
         {{"jockey_code", "01234"}, {"jockey_name", "XYZ"}, {"jockey_code_before", "01234"},
          {"jockey_name_before", "XYZ"}}},
        {"carried weight before change 000 keeps the weight",
         {{{"weight_carried", "560"}, {"weight_carried_before", "000"}}},
         {{"weight_carried", "560"}, {"weight_carried_before", "000"}}},
        {"carried weight before change 550 is restored",
         {{{"weight_carried", "560"}, {"weight_carried_before", "550"}}},
         {{"weight_carried", "550"}, {"weight_carried_before", "550"}}},
    };
    // Each case gets a fresh folder with its whole history written, then one run and a repeat run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Week w;
        std::vector<std::string> records;
        for (const Fields& f : c.history) records.push_back(runner(f));
        test::writeBytes(w.history(), test::joined(records));
        EntryFixResult r = FixEntriesDayBefore(w.dir.path(), {"2019100001"});
        EXPECT_EQ(r.fixed, 1u);
        EXPECT_TRUE(r.unwritten.empty());
        const std::string after = test::readBytes(w.history());
        // The record count must be kept: the last record is changed in place, none is added or
        // dropped.
        ASSERT_EQ(after.size(), records.size() * kLenSE);
        // Earlier records are untouched; the last one changes only in the fixed fields.
        EXPECT_EQ(after.substr(0, after.size() - kLenSE), test::joined(records).substr(0, after.size() - kLenSE));
        const std::string last = after.substr(after.size() - kLenSE);
        // Expected values are fitted to the field's width with fitRecord before comparing, so
        // "440" is checked against the whole body_weight field.
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(field(last, JvKind::SE, name.c_str()), fitRecord(value, deliveredLayout(JvKind::SE).field(name).width))
                << name;
        std::string expected = records.back();
        // Every field other than the five that may be written must match the old last record,
        // which also pins the before-change fields and horse_id.
        for (const Field& f : deliveredLayout(JvKind::SE).fields()) {
            if (f.name == "body_weight" || f.name == "time_diff" || f.name == "jockey_code" ||
                f.name == "jockey_name" || f.name == "weight_carried")
                continue;
            EXPECT_EQ(RecordLayout::cut(last, f), RecordLayout::cut(expected, f)) << f.name;
        }
        // A second run changes nothing.
        EXPECT_TRUE(FixEntriesDayBefore(w.dir.path(), {"2019100001"}).unwritten.empty());
        // The repeat is compared on the whole file bytes, not only on the listed fields.
        EXPECT_EQ(test::readBytes(w.history()), after);
    }
}

// A history of zero bytes holds no record and is not counted as fixed, a missing history is not
// created, and an id that is not ten digits is counted in skippedIds.
TEST(DayBeforeFix, EmptyMissingAndBadHistories) {
    Week w;
    test::writeBytes(w.history(), "");
    EntryFixResult r = FixEntriesDayBefore(w.dir.path(), {"2019100001", "2019100002", "20191/../x"});
    EXPECT_EQ(r.fixed, 0u);
    EXPECT_TRUE(r.unwritten.empty());
    EXPECT_EQ(r.skippedIds, 1u);  // the id that is not ten digits
    EXPECT_EQ(test::readBytes(w.history()), "");
    EXPECT_FALSE(fileExists(w.dir / "UMAGOTOTHISWEEKN\\2019100002.dat"));
}

// A history whose size is not a whole number of records is taken as its rounded
// record count: cut or blank-padded to it, the last of them fixed.
TEST(DayBeforeFix, AHistoryOfPartRecordsIsCutOrPaddedToItsCount) {
    struct Case {
        const char* what;
        std::size_t tail;     // bytes of the second record kept in the file
        std::size_t records;  // afterwards
    };
    const Case cases[] = {
        {"a short tail is cut", 100, 1},
        {"a long tail is padded", 400, 2},
    };
    // The two runs differ in body weight and time difference, so which record ends up last shows
    // in those fields.
    const std::string first = runner({{"body_weight", "470"}, {"time_diff", "0012"}});
    const std::string second = runner({{"body_weight", "478"}, {"time_diff", "0099"}});
    // With 100 bytes kept the count rounds down to one record: the torn tail is cut and the first
    // run is fixed as a first run, body weight 440. With 400 it rounds up to two: the tail is
    // padded with blanks and takes the first run's 470.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Week w;
        test::writeBytes(w.history(), first + second.substr(0, c.tail));
        EntryFixResult r = FixEntriesDayBefore(w.dir.path(), {"2019100001"});
        EXPECT_EQ(r.fixed, 1u);
        const std::string after = test::readBytes(w.history());
        ASSERT_EQ(after.size(), c.records * kLenSE);
        const std::string last = after.substr(after.size() - kLenSE);
        EXPECT_EQ(field(last, JvKind::SE, "time_diff"), "0000");
        if (c.records == 1) {
            EXPECT_EQ(field(last, JvKind::SE, "body_weight"), "440");
        } else {
            // When padded, the first record is untouched and the kept bytes of the torn one
            // survive ahead of the padding.
            EXPECT_EQ(after.substr(0, kLenSE), first);
            EXPECT_EQ(last.substr(0, 100), second.substr(0, 100));
            EXPECT_EQ(field(last, JvKind::SE, "body_weight"), "470");
        }
    }
}

// Four races whose last is kind 2: the mode follows the last record, so this is prediction mode
// and only the two kind 1 entry lists are changed.
TEST(DayBeforeFix, PredictionModeFixesOnlyEntryListRaces) {
    Week w;
    const std::vector<std::string> before = {race("1", "202409070101"), race("2", "202409070102"),
                                             race("1", "202409080601"), race("2", "202409080602")};
    w.races(before);
    RecordingStageHost host;
    RaceFixResult r = FixRaceConditionsDayBefore(w.dir.path(), host);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.resultsMode);
    EXPECT_EQ(r.fixed, 2u);
    const std::string after = test::readBytes(w.dir / "RATHISWEEKNNEW.dat");
    for (std::size_t i = 0; i < before.size(); ++i) {
        const std::string rec = after.substr(i * kLenRA, kLenRA);
        const bool entryList = field(before[i], JvKind::RA, "data_kind") == "1";
        std::string expected = before[i];
        // The change is modelled as the three bytes at offset 887 set to "111"; every other byte
        // of every record must match the record as written.
        if (entryList) expected.replace(887, 3, "111");
        EXPECT_EQ(rec, expected) << i;
    }
    // Prediction mode writes no race key list.
    EXPECT_FALSE(fileExists(w.dir / "RACETHISWEEKN.dat"));
    EXPECT_EQ(host.events().back().value, 100);
}

TEST(DayBeforeFix, ResultsModeFixesEveryRaceWithAPayout) {
    Week w;
    // The mode follows the last record only: kinds "1" and "2" stand before it.
    const std::vector<std::string> before = {race("1", "202409070101"), race("2", "202409070102"),
                                             race("2", "202409070103"), race("7", "202409080601")};
    w.races(before);
    // Payouts are listed out of race order; only the two races they name, indices 3 and 1, are
    // changed, whatever their kind, while the kind 1 entry list at index 0 is left alone.
    test::writeBytes(w.dir / "HRTHISWEEKN.dat", payout("202409080601") + payout("202409070102"));
    test::writeBytes(w.dir / "RACETHISWEEKN.dat", "\"199901010101\"\r\n\"199901010102\"\r\n\"199901010103\"\r\n");
    RecordingStageHost host;
    RaceFixResult r = FixRaceConditionsDayBefore(w.dir.path(), host);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.resultsMode);
    EXPECT_EQ(r.fixed, 2u);
    const std::string after = test::readBytes(w.dir / "RATHISWEEKNNEW.dat");
    const bool fixed[] = {false, true, false, true};
    for (std::size_t i = 0; i < before.size(); ++i) {
        std::string expected = before[i];
        if (fixed[i]) expected.replace(887, 3, "111");
        EXPECT_EQ(after.substr(i * kLenRA, kLenRA), expected) << i;
    }
    // Payout-file order, and nothing left of a longer earlier list.
    EXPECT_EQ(test::readBytes(w.dir / "RACETHISWEEKN.dat"), "\"202409080601\"\r\n\"202409070102\"\r\n");
}

// A build leaves a sorted race file that holds its races, or holds them as the fix
// leaves them, as it is. The file is compared in pieces of a few dozen records, so the
// week is long enough for a fixed race to stand in a later piece than the first one.
TEST(DayBeforeFix, SortedRaceFileHoldsTheRacesOrAllOfTheirFix) {
    // 120 races make ten courses of twelve, so index 70 lands in course 06 as race 11 and index
    // 119 in course 10 as race 12.
    constexpr std::size_t kRaces = 120;
    // Key of race i: date 20240907, then course i/12+1 and race i%12+1, each two digits; i=3 gives
    // 202409070104.
    const auto keyOf = [](std::size_t i) {
        char key[48];  // room for any size_t, though the keys are 12 characters
        std::snprintf(key, sizeof key, "20240907%02zu%02zu", i / 12 + 1, i % 12 + 1);
        return std::string(key);
    };
    // In prediction mode indices 0, 70 and 119 are entry lists; in results mode the last race is
    // kind 7, which switches the mode, and only 0 and 70 stay entry lists.
    const auto week = [&](bool resultsMode) {
        std::vector<std::string> races;
        for (std::size_t i = 0; i < kRaces; ++i) {
            const std::string key = keyOf(i);
            // Entry-list races (the ones the prediction-mode fix changes) first, in the
            // middle and last; a results week ends in a race of kind "7".
            const bool entryList = i == 0 || i == 70 || i == kRaces - 1;
            races.push_back(race(resultsMode && i == kRaces - 1 ? "7" : entryList ? "1" : "2", key));
        }
        return races;
    };
    // The races with those numbered fixed as the fix fixes them, or marked as though they were.
    const auto withFixed = [](std::vector<std::string> races, std::initializer_list<std::size_t> fixed) {
        // Takes the races by value, so each case marks its own copy and the list given to
        // sortedRaceFileHolds stays unmarked.
        for (std::size_t i : fixed) races[i].replace(887, 3, "111");
        return test::joined(races);
    };
    struct Case {
        const char* what;
        bool resultsMode;
        std::function<std::optional<std::string>(const std::vector<std::string>&)> file;  // nothing: no file
        bool holds;
    };
    // In prediction mode only the untouched races or all three entry lists changed hold; a
    // missing, extra or partial change, a file one record short or no file fails. In results mode
    // the races that must be changed are those with payouts, 3 and 90, not the entry lists.
    const Case cases[] = {
        {"the races", false, [&](const auto& r) { return test::joined(r); }, true},
        {"all of their fix", false, [&](const auto& r) { return withFixed(r, {0, 70, kRaces - 1}); }, true},
        {"the fix but for the first race", false, [&](const auto& r) { return withFixed(r, {70, kRaces - 1}); }, false},
        {"the fix but for the middle race", false, [&](const auto& r) { return withFixed(r, {0, kRaces - 1}); }, false},
        {"the first race fixed only", false, [&](const auto& r) { return withFixed(r, {0}); }, false},
        {"a race the fix leaves marked too", false,
         [&](const auto& r) { return withFixed(r, {0, 50, 70, kRaces - 1}); }, false},
        {"the fix, one race short", false,
         [&](const auto& r) { return withFixed(r, {0, 70, kRaces - 1}).substr(0, (kRaces - 1) * kLenRA); }, false},
        {"no file", false, [](const auto&) { return std::nullopt; }, false},
        {"results: the races with payouts fixed", true, [&](const auto& r) { return withFixed(r, {3, 90}); }, true},
        {"results: the entry-list races fixed", true, [&](const auto& r) { return withFixed(r, {0, 70}); }, false},
    };
    for (const Case& c : cases) {
        Week w;
        const std::vector<std::string> races = week(c.resultsMode);
        // Payouts for races 90 and 3, in that order, decide which races count as changed in
        // results mode.
        if (c.resultsMode) test::writeBytes(w.dir / "HRTHISWEEKN.dat", payout(keyOf(90)) + payout(keyOf(3)));
        // A case that returns nothing leaves the folder without a sorted race file.
        if (const std::optional<std::string> bytes = c.file(races)) test::writeBytes(w.dir / "RATHISWEEKNNEW.dat", *bytes);
        // The file is always checked against the unmarked races of the week.
        EXPECT_EQ(sortedRaceFileHolds(w.dir.path(), test::joined(races)), c.holds) << c.what;
    }
}

// Whether a file holds the fixed races is only known from the payouts: payouts that
// cannot be read tell it holds them not, and one that holds the races needs none.
TEST(DayBeforeFix, UnreadablePayoutsLeaveOnlyTheRacesThemselvesHeld) {
    Week w;
    const std::vector<std::string> races = {race("2", "202409070101"), race("7", "202409070102")};
    // The payout file is a folder here, so it cannot be read.
    fs::create_directories(w.dir / "HRTHISWEEKN.dat");
    std::string fixed = races[1];
    fixed.replace(887, 3, "111");
    // The results race is marked: with no readable payouts that cannot be shown to be the
    // day-before fix's work, so the file does not hold.
    test::writeBytes(w.dir / "RATHISWEEKNNEW.dat", races[0] + fixed);
    EXPECT_FALSE(sortedRaceFileHolds(w.dir.path(), test::joined(races)));
    // The races exactly as given hold without any look at the payouts.
    test::writeBytes(w.dir / "RATHISWEEKNNEW.dat", test::joined(races));
    EXPECT_TRUE(sortedRaceFileHolds(w.dir.path(), test::joined(races)));
}

TEST(DayBeforeFix, ButtonReportsTheEndAndASecondRunChangesNothing) {
    // A whole button run on a two-run history and a prediction week, then a second run whose files
    // must not even be rewritten.
    Week w;
    w.horses();
    // The second run sets no body weight; after the run it carries 470, the first run's body
    // weight.
    test::writeBytes(w.history(), runner({{"body_weight", "470"}}) + runner({{"time_diff", "0012"}}));
    w.races({race("1", "202409070101"), race("2", "202409070102")});
    RecordingStageHost host;
    EXPECT_TRUE(RunDayBeforeFix(w.dir.path(), host, test::kStageThreads));
    EXPECT_EQ(host.lastStatus("Text1"), "前日固定終了");
    const std::string history = test::readBytes(w.history());
    const std::string racesAfter = test::readBytes(w.dir / "RATHISWEEKNNEW.dat");
    EXPECT_EQ(field(history.substr(kLenSE), JvKind::SE, "body_weight"), "470");
    // The first race is an entry list, so its change shows in the weather, now 1 in place of
    // race()'s 3.
    EXPECT_EQ(field(racesAfter, JvKind::RA, "weather"), "1");
    // Modification times are kept so the second run can be shown to leave both files unwritten,
    // not just rewritten with the same bytes.
    const auto historyTime = modificationTime(w.history());
    const auto racesTime = modificationTime(w.dir / "RATHISWEEKNNEW.dat");

    RecordingStageHost again;
    EXPECT_TRUE(RunDayBeforeFix(w.dir.path(), again, test::kStageThreads));
    EXPECT_EQ(again.lastStatus("Text1"), "前日固定終了");
    EXPECT_EQ(test::readBytes(w.history()), history);
    EXPECT_EQ(test::readBytes(w.dir / "RATHISWEEKNNEW.dat"), racesAfter);
    EXPECT_EQ(modificationTime(w.history()), historyTime);
    EXPECT_EQ(modificationTime(w.dir / "RATHISWEEKNNEW.dat"), racesTime);
}

TEST(DayBeforeFix, ButtonBeforeTheStructureBuildChangesNothing) {
    struct Case { const char* what; bool horseList; bool raceFile; bool raceRecords; };
    const Case cases[] = {
        {"no sorted race file", true, false, false},
        {"an empty sorted race file", true, true, false},
        {"no horse list", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Week w;
        if (c.horseList) w.horses();
        const std::string history = runner({{"time_diff", "0012"}});
        test::writeBytes(w.history(), history);
        const std::string racesBefore = c.raceRecords ? race("1", "202409070101") : std::string();
        // With raceFile set, an empty list writes a zero-byte file; without it no race file exists
        // at all.
        if (c.raceFile) w.races(c.raceRecords ? std::vector<std::string>{racesBefore} : std::vector<std::string>{});
        RecordingStageHost host;
        // Each case lacks one input the structure build makes; the button returns false and the
        // history and race file must come out exactly as they went in.
        EXPECT_FALSE(RunDayBeforeFix(w.dir.path(), host, test::kStageThreads));
        const std::string text = host.lastStatus("Text1");
        EXPECT_NE(text, "前日固定終了");
        EXPECT_NE(text.find("②"), std::string::npos) << text;
        EXPECT_EQ(test::readBytes(w.history()), history);
        EXPECT_EQ(fileExists(w.dir / "RATHISWEEKNNEW.dat"), c.raceFile);
        if (c.raceFile) {
            EXPECT_EQ(test::readBytes(w.dir / "RATHISWEEKNNEW.dat"), racesBefore);
        }
    }
}

// Histories 2 and 3 cannot be read; only the first of them in list order is named, and since
// histories 1 and 4 and the race file stay unchanged, every read comes before any write.
TEST(DayBeforeFix, AnUnreadableHistoryStopsTheFixBeforeAnyIsWritten) {
    Week w;
    w.horses("\"2019100001\"\r\n\"2019100002\"\r\n\"2019100003\"\r\n\"2019100004\"\r\n");
    const std::string history = runner({{"time_diff", "0012"}});
    test::writeBytes(w.history(), history);
    test::writeBytes(w.dir / "UMAGOTOTHISWEEKN\\2019100004.dat", history);
    // Folders in the places of the second and third histories: they cannot be read.
    fs::create_directories(appFile(w.dir.path(), "UMAGOTOTHISWEEKN\\2019100002.dat"));
    fs::create_directories(appFile(w.dir.path(), "UMAGOTOTHISWEEKN\\2019100003.dat"));
    w.races({race("1", "202409070101")});
    const std::string racesBefore = test::readBytes(w.dir / "RATHISWEEKNNEW.dat");
    RecordingStageHost host;
    EXPECT_FALSE(RunDayBeforeFix(w.dir.path(), host, test::kStageThreads));
    const std::string text = host.lastStatus("Text1");
    EXPECT_EQ(text.rfind("前日固定に失敗しました。", 0), 0u) << text;
    EXPECT_NE(text.find("2019100002.dat"), std::string::npos) << text;  // the first in the list
    EXPECT_EQ(text.find("2019100003.dat"), std::string::npos) << text;
    EXPECT_EQ(text.find("HRTHISWEEKN.dat"), std::string::npos) << text;
    EXPECT_EQ(test::readBytes(w.history()), history);
    EXPECT_EQ(test::readBytes(w.dir / "UMAGOTOTHISWEEKN\\2019100004.dat"), history);
    EXPECT_EQ(test::readBytes(w.dir / "RATHISWEEKNNEW.dat"), racesBefore);
}

// The race file and the histories are read together; what fails is still told in the
// order of the steps, one failure only, with nothing changed.
TEST(DayBeforeFix, OfSeveralFailedReadsTheEarliestStepIsTold) {
    struct Case {
        const char* what;
        bool raceFileUnreadable, raceFileEmpty, payoutsUnreadable;
        const char* told;      // in the text
        const char* notTold;   // not in the text
    };
    // Each case breaks one race-step input as well as history 2, so two reads fail and only the
    // race step's failure may be named.
    const Case cases[] = {
        {"an unreadable race file before a history", true, false, false, "RATHISWEEKNNEW.dat", "2019100002.dat"},
        {"an empty race file before a history", false, true, false, "レースがありません", "2019100002.dat"},
        {"unreadable payouts before a history", false, false, true, "HRTHISWEEKN.dat", "2019100002.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Week w;
        w.horses("\"2019100001\"\r\n\"2019100002\"\r\n");
        const std::string history = runner({{"time_diff", "0012"}});
        test::writeBytes(w.history(), history);
        // History 2 is a folder in every case: its failed read must go untold.
        fs::create_directories(appFile(w.dir.path(), "UMAGOTOTHISWEEKN\\2019100002.dat"));
        if (c.raceFileUnreadable)
            fs::create_directories(w.dir / "RATHISWEEKNNEW.dat");
        else
            w.races(c.raceFileEmpty ? std::vector<std::string>{} : std::vector<std::string>{race("1", "202409070101")});
        if (c.payoutsUnreadable) fs::create_directories(w.dir / "HRTHISWEEKN.dat");
        RecordingStageHost host;
        EXPECT_FALSE(RunDayBeforeFix(w.dir.path(), host, test::kStageThreads));
        const std::string text = host.lastStatus("Text1");
        EXPECT_NE(text.find(c.told), std::string::npos) << text;
        EXPECT_EQ(text.find(c.notTold), std::string::npos) << text;
        EXPECT_EQ(test::readBytes(w.history()), history);
        // Where a race file was readable its weather stays 3, showing nothing was written.
        if (!c.raceFileUnreadable && !c.raceFileEmpty) {
            EXPECT_EQ(field(test::readBytes(w.dir / "RATHISWEEKNNEW.dat"), JvKind::RA, "weather"), "3");
        }
    }
}

// Only history 2's write fails; history 1 and the race file are still written, so one failed write
// does not stop the rest, yet the button still returns false.
TEST(DayBeforeFix, AFailedWriteIsReportedNotEnded) {
    Week w;
    w.horses("\"2019100001\"\r\n\"2019100002\"\r\n");
    test::writeBytes(w.history(), runner({{"time_diff", "0012"}}));
    test::writeBytes(w.dir / "UMAGOTOTHISWEEKN\\2019100002.dat", runner({{"time_diff", "0012"}}));
    w.races({race("1", "202409070101")});
    const fs::path failing = w.dir / "UMAGOTOTHISWEEKN\\2019100002.dat";
    // The injector matches the full path, so only that one history's write fails.
    AtomicFile::failureInjector() = [&](const fs::path& p) { return p == failing; };
    RecordingStageHost host;
    const bool ok = RunDayBeforeFix(w.dir.path(), host, test::kStageThreads);
    // Cleared right after the run, so later tests write normally whatever these checks find.
    AtomicFile::failureInjector() = nullptr;
    EXPECT_FALSE(ok);
    // The status holds "1頭", matching the one history left unwritten.
    EXPECT_NE(host.lastStatus("Text1").find("1頭"), std::string::npos) << host.lastStatus("Text1");
    EXPECT_EQ(field(test::readBytes(w.history()), JvKind::SE, "time_diff"), "0000");
    EXPECT_EQ(field(test::readBytes(failing), JvKind::SE, "time_diff"), "0012");
    EXPECT_EQ(field(test::readBytes(w.dir / "RATHISWEEKNNEW.dat"), JvKind::RA, "weather"), "1");
}

// In results mode the fix writes the race key list and the fixed sorted race file: a
// write of either that fails is reported in place of the end text, naming the file, and
// leaves the file as it was.
TEST(DayBeforeFix, AFailedWriteOfARaceFileIsReportedNotEnded) {
    // A results week: the last race is kind 7 and the one payout names it, so both the key list
    // and the race file are to be written.
    for (const char* failing : {"RACETHISWEEKN.dat", "RATHISWEEKNNEW.dat"}) {
        SCOPED_TRACE(failing);
        Week w;
        w.horses();
        test::writeBytes(w.history(), runner({{"time_diff", "0012"}}));
        w.races({race("2", "202409070101"), race("7", "202409080601")});
        test::writeBytes(w.dir / "HRTHISWEEKN.dat", payout("202409080601"));
        test::writeBytes(w.dir / "RACETHISWEEKN.dat", "\"199901010101\"\r\n");
        const std::string racesBefore = test::readBytes(w.dir / "RATHISWEEKNNEW.dat");
        const std::string listBefore = test::readBytes(w.dir / "RACETHISWEEKN.dat");
        // Matched by file name only, so the failure hits whichever of the two files this pass
        // names.
        AtomicFile::failureInjector() = [&](const fs::path& p) { return p.filename() == failing; };
        RecordingStageHost host;
        const bool ok = RunDayBeforeFix(w.dir.path(), host, test::kStageThreads);
        AtomicFile::failureInjector() = nullptr;
        EXPECT_FALSE(ok);
        EXPECT_EQ(host.lastStatus("Text1"), "前日固定に失敗しました。" + std::string(failing) + "を書き込めません。");
        // In both passes the sorted race file is unchanged, so a failed key-list write also keeps
        // the race file from being written.
        EXPECT_EQ(test::readBytes(w.dir / "RATHISWEEKNNEW.dat"), racesBefore);
        if (std::string_view(failing) == "RACETHISWEEKN.dat") {
            EXPECT_EQ(test::readBytes(w.dir / "RACETHISWEEKN.dat"), listBefore);
        }
    }
}

} // namespace
} // namespace tq
