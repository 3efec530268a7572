#pragma once
// The demo week laid out as an application folder: the JV-Data store that the
// JV-Link stand-in serves, the factor-weights package under OPTION1N, the code
// table JRACODE\CodeTable.csv and settings.ini pointing at the store.
//
// Store layout (under the store folder, "JVSTORE" by default):
//   TOKURACETCVNRCVN\*.jvd   this week's races: RA, SE, UM, KS (and HR once run)
//   TOKURACETCOVRCOV\*.jvd   this week's odds: O1, O2, O4, O5, O6
//   0B30\<RaceId>.jvd        flash odds of a race: O1, O2, O4, O5, O6
//   0B12\<yyyymmdd>.jvd      flash race data of a day: RA, SE, HR
// Every file holds JV-Data records one after the other, each ending in CR LF; the
// stand-in serves the files of a folder in name order.
#include <cstdint>
#include <string>

#include "common/files.h"
#include "demo/demo_world.h"

namespace tq::demo {

inline constexpr std::string_view kWeeklyRaceId = "TOKURACETCVNRCVN";
inline constexpr std::string_view kWeeklyOddsId = "TOKURACETCOVRCOV";
inline constexpr std::string_view kFlashOddsId = "0B30";
inline constexpr std::string_view kFlashRaceId = "0B12";

// Records of the week (CP932 bytes ending in CR LF), for the writer and the tests.
std::string raRecord(const DemoWeek& w, const Race& race, char dataKind, const Date& created, bool results);
std::string seRecord(const DemoWeek& w, const Run& run, char dataKind, const Date& created, bool results);
std::string umRecord(const DemoWeek& w, const Horse& horse, char dataKind, const Date& created);
std::string ksRecord(const DemoWeek& w, const Person& jockey, char dataKind, const Date& created);
std::string hrRecord(const DemoWeek& w, const Race& race, char dataKind, const Date& created);
// An odds record of kind "O1", "O2", "O4", "O5" or "O6" from an odds book; a record
// of data kind "9" (a race called off) carries no odds.
std::string oddsRecord(const DemoWeek& w, const Race& race, const OddsBook& book, std::string_view kind,
                       char dataKind, const Date& created, bool announced);

// Run time text "MSSs" of a time in tenths of a second ("1342" is 1:34.2).
std::string runTimeText(int tenths);

struct LayoutSummary {
    std::size_t files = 0;
    std::uint64_t bytes = 0;
    int weekRaces = 0, weekRunners = 0, pastRaces = 0, pastRuns = 0, horses = 0;
};

// Writes the whole application folder for a generated week. Earlier store files
// and this-week extracts of the package are removed first, so the folder holds
// exactly this week. False (with the reason) when a file could not be written.
bool writeAppFolder(const DemoWeek& week, const fs::path& dir, LayoutSummary* summary, std::string* error);

// Generates a week and lays it out in `dir` (for tests: a tiny week by default).
// Throws std::runtime_error when the folder cannot be written.
DemoWeek layOutDemoWeek(const fs::path& dir, const DemoOptions& options = {DemoSize::Tiny, 1, false});

} // namespace tq::demo
