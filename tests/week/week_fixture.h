/*
 * Builds a temporary application folder for the weekly-run tests and fills it with fixed-layout
 * records. RecordBuilder produces race-detail and runner records, payoutRecord produces payout
 * records, and ExpandedRunRecord produces past-run records. Each list of records is concatenated
 * and written to the week's file, replacing whatever was there. Week's constructor makes the
 * working folders and the code table. A test calls races, runners, payouts and expanded as needed,
 * then go(), and finally reads the shared PredictionFormState or the written files.
 */
#pragma once
// A small week on disk for the weekly-run tests: the code table, race-detail, runner
// and payout records, and expanded past-run records, built field by field.
#include <memory>
#include <string>
#include <vector>

#include "structure/expanded_run_record.h"
#include "common/text_files.h"
#include "jvlink/jv_records.h"
#include "week/weekly_run.h"
#include "support/race_state.h"
#include "support/test_support.h"

namespace tq::test {

// A race-detail record. `raceId` is year, month-day, racecourse, meeting, day, race
// number (16 characters).
struct TestRace {
    // Split by setRaceId, the default id gives year 2025, month-day 0105, course 06, kai 01, nichi
    // 02 and race 11.
    std::string raceId = "2025010506010211";
    std::string kind = "2";
    std::string name;  // UTF-8; blank when empty
    std::string track = "10";
    std::string weather = "1";
    std::string turfGoing = "1";
    std::string dirtGoing = "3";
    std::string grade = "A";
    std::string raceKind = "13";
    std::string youngestCondition = "703";
    std::string distance = "2000";
    std::string startTime = "1540";
};

// Uses fixed offsets 0, 4, 8, 10, 12 and 14, so raceId needs at least 14 characters; a shorter id
// makes substr throw std::out_of_range.
inline void setRaceId(RecordBuilder& b, const std::string& raceId) {
    b.set("year", raceId.substr(0, 4)).set("monthday", raceId.substr(4, 4)).set("course", raceId.substr(8, 2))
        .set("kai", raceId.substr(10, 2)).set("nichi", raceId.substr(12, 2)).set("race_number", raceId.substr(14, 2));
}

inline std::string raceDetail(const TestRace& r) {
    RecordBuilder b(storedLayout(JvKind::RA));
    b.set("record_kind", "RA").set("data_kind", r.kind);
    setRaceId(b, r.raceId);
    b.set("race_name", sj(r.name)).set("track", r.track).set("weather", r.weather).set("turf_going", r.turfGoing)
        .set("dirt_going", r.dirtGoing).set("grade", r.grade).set("race_kind", r.raceKind)
        .set("race_condition[4]", r.youngestCondition).set("distance", r.distance).set("start_time", r.startTime);
    // The result is a single stored RA record; the other builders here follow the same pattern for
    // their own layouts.
    return b.bytes();
}

inline std::string runnerEntry(const std::string& raceId, const std::string& horseNumber, const std::string& horseId,
                               const std::string& nameUtf8 = "テストホース", const std::string& bracket = "1") {
    RecordBuilder b(storedLayout(JvKind::SE));
    b.set("record_kind", "SE").set("data_kind", "2");
    setRaceId(b, raceId);
    b.set("bracket", bracket).set("horse_number", horseNumber).set("horse_id", horseId).set("horse_name", sj(nameUtf8));
    return b.bytes();
}

// An empty list yields an empty string, so the file written from it exists but is empty.
inline std::string concat(const std::vector<std::string>& records) {
    std::string out;
    for (const auto& r : records) out += r;
    return out;
}

// The code table rows the tests look names up in (UTF-8 rows of eight items).
inline void writeCodeTable(const fs::path& app) {
    // Each row is a table code, the code, and then the name in one of the later columns. The venue
    // name for course 09 contains a slash, so tests can check that venue names are made safe for
    // file names.
    const std::vector<std::vector<std::string>> rows = {
        {"2001", "06", "", "", "中山", "", "nakayama", ""},
        {"2001", "05", "", "", "東京", "", "tokyo", ""},
        {"2001", "09", "", "", "阪/神", "", "hanshin", ""},
        {"2003", "A", "Ｇ１レース", "", "", "", "", ""},
        {"2005", "13", "", "", "３歳以上", "", "", ""},
        {"2007", "703", "未勝利", "", "", "", "", ""},
        {"2009", "10", "", "芝・直線", "", "", "", ""},
        {"2009", "23", "", "ダート・左", "", "", "", ""},
        {"2009", "51", "", "障害・芝", "", "", "", ""},
        {"2010", "1", "良", "", "", "", "", ""},
        {"2010", "3", "重", "", "", "", "", ""},
        {"2011", "1", "晴", "", "", "", "", ""},
        {"2011", "2", "曇", "", "", "", "", ""},
    };
    std::string bytes;
    for (const auto& row : rows) {
        ItemLine line;
        for (const auto& item : row) line.textUtf8(item);
        bytes += line.str();
    }
    // The path is relative to the application folder and uses a backslash separator, as the
    // program names it.
    writeBytes(appFile(app, "JRACODE\\CodeTable.csv"), bytes);
}

// An expanded past-run record of the run `raceId` (16 characters); the other fields
// are set by the caller.
inline ExpandedRunRecord expandedRun(const std::string& raceId) {
    // Only the race-key fields are set, using the same offsets as setRaceId; callers add horse_id,
    // horse_number and run details.
    ExpandedRunRecord r;
    r.set("year", raceId.substr(0, 4));
    r.set("monthday", raceId.substr(4, 4));
    r.set("course", raceId.substr(8, 2));
    r.set("kai", raceId.substr(10, 2));
    r.set("nichi", raceId.substr(12, 2));
    r.set("race_number", raceId.substr(14, 2));
    return r;
}

// An application folder with the working folders and the code table.
struct Week {
    TempDir dir;
    RecordingStageHost host;
    PredictionFormState state;
    std::unique_ptr<WeeklyRun> run;

    // Folder creation is checked with EXPECT_TRUE, so a failure is reported but the fixture is
    // still built.
    Week() {
        for (const char* folder : {"RACE", "KAIME", "SOKUDO", "UMAGOTOEXTHISWEEKN", "TANSHO", "UMAREN", "WIDE", "UMATAN",
                                   "SANRENPUKU", "SANRENTAN", "TANFUKU", "TANFUKU2", "TEKICHU", "SHUTSUBAHYO",
                                   "plover_notes_yosou", "plover_notes_wp"})
            EXPECT_TRUE(ensureFolder(dir / folder));
        writeCodeTable(dir.path());
    }
    fs::path operator/(std::string_view name) const { return dir / name; }
    void races(const std::vector<TestRace>& cards) {
        std::vector<std::string> records;
        for (const auto& s : cards) records.push_back(raceDetail(s));
        // Each call rewrites the whole file, so only the last list passed is on disk.
        writeBytes(dir / "RATHISWEEKNNEW.dat", concat(records));
    }
    void runners(const std::vector<std::string>& records) { writeBytes(dir / "SETHISWEEKNNEW.dat", concat(records)); }
    void payouts(const std::vector<std::string>& raceIds) {
        std::vector<std::string> records;
        for (const auto& id : raceIds) records.push_back(payoutRecord(id));
        writeBytes(dir / "HRTHISWEEKN.dat", concat(records));
    }
    // A horse's expanded past-run file, records oldest first.
    void expanded(const std::string& horseId, const std::vector<ExpandedRunRecord>& runs) {
        std::string bytes;
        for (const auto& r : runs) bytes += r.bytes();
        writeBytes(dir / ("UMAGOTOEXTHISWEEKN\\" + horseId + "EX.dat"), bytes);
    }
    WeeklyRun& go() {
        // Each call replaces the previous run. The run is given host and state, which belong to
        // this Week.
        run = std::make_unique<WeeklyRun>(dir.path(), host, state, Settings{}, kStageThreads);
        RunWeeklyPrediction(*run);
        return *run;
    }
    std::vector<std::string> keys() const {
        // Drops element 0 because the state's race lists are 1-based; RaceInfo[1] is the first
        // race in the tests.
        return std::vector<std::string>(state.RaceKeys.begin() + 1, state.RaceKeys.end());
    }
};

// Every other field keeps the TestRace default, so only the id and data kind differ.
inline TestRace race(const std::string& raceId, const std::string& kind = "2") {
    TestRace r;
    r.raceId = raceId;
    r.kind = kind;
    return r;
}

} // namespace tq::test
