#pragma once
// The odds set: per-race odds tables under KAIME\ from the odds record files.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "jvlink/jv_records.h"

namespace tq {

constexpr int kHorseSlots = 19;  // horse numbers 0 to 18

// The two tables the odds set fills. They are never cleared: a record overwrites only
// the cells of the combinations it lists, so every other cell keeps what earlier
// records (and earlier runs with the same tables) left there.
struct OddsTables {
    std::vector<float> triple = std::vector<float>(kHorseSlots * kHorseSlots * kHorseSlots, 0.0f);
    std::vector<float> pair = std::vector<float>(kHorseSlots * kHorseSlots, 0.0f);
    float& tripleCell(int i, int j, int k) { return triple[(i * kHorseSlots + j) * kHorseSlots + k]; }
    float& pairCell(int i, int j) { return pair[i * kHorseSlots + j]; }
};

struct [[nodiscard]] OddsSetResult {
    // Per pass (trifecta, trio, exacta, quinella): race files written.
    std::array<int, 4> written{};
    std::vector<std::string> missingSources;  // source files that were not there
    int badKeys = 0;                          // lines whose race key is not 12 digits
    int badEntries = 0;                       // entries whose horse numbers are not 0 to 18
    std::vector<std::string> writeFailures;   // race files that could not be written
    // A source that is there but could not be read (named as appFileText names it);
    // nothing was written then.
    std::string unreadableSource;
    // Not one source file is there: the odds set did not run and changed no file; the
    // text names the step that makes them.
    std::string refusal;
    // The odds set did not run: its window's load was refused the folder's lock (a
    // message said why). Nothing was read or written.
    bool stopped = false;
    bool ok() const {
        return !stopped && refusal.empty() && missingSources.empty() && writeFailures.empty() &&
               unreadableSource.empty();
    }
    // Whether the run had nothing to work on: no race of its sources had odds, so no
    // table was written, and none failed.
    bool noRaceHadOdds() const;
};

// The odds file of an odds kind (O2, O4, O5 or O6) that `sourceFlag` selects:
// "O6THISWEEKN.dat" for 0, "O6RIALTIME.dat" for 1.
const char* oddsFileName(JvKind kind, int sourceFlag);

// The four passes (O6, O5, O4, O2) over the source files `sourceFlag` selects. The
// tables are made and written on up to `threads` threads. When none of the four files
// is there, nothing is read, written or deleted and the result's refusal says so.
OddsSetResult runOddsSet(const fs::path& appDir, OddsTables& tables, int sourceFlag, unsigned threads = 1);

// Whether a file of KAIME\ is one of the odds set's tables ("<RaceKey>UMARENODDS.dat", ...),
// which share the folder with the weekly run's files.
bool isOddsTableFile(std::string_view name);

// What the end text adds when no race of the sources had odds.
inline constexpr const char* kNoRaceHadOddsText = "オッズのあるレースはありませんでした。";

// The refusals of the odds set over this week's odds files (source 0) and over the flash
// odds files (source 1).
std::string oddsSetRefusalText(int sourceFlag);

// A line reporting what the odds set skipped or could not do; "" when all went well.
std::string oddsSetReportText(const OddsSetResult& result);

// The cell value of an odds field: 0 when it holds only "0", only "-", only "*" or only
// blanks; otherwise its number divided by 10.
float oddsCellValue(std::string_view field);

} // namespace tq
