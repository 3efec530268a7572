#pragma once
// The flash updates of a race day: the flash menu's odds fetch (button Ⅱ) and the load
// of the flash results window (button Ⅲ), which fetches the flash win odds and the
// race, runner and payout records of the latest race dates and patches them into the
// per-race runner files RACE\<RaceKey>.dat.
//
// Files (relative to the application folder):
// - FetchFlashOdds reads RATHISWEEKNNEW.dat and rewrites O2/O4/O5/O6RIALTIME.dat;
// - the results load reads RATHISWEEKN.dat for the win odds and RATHISWEEKNNEW.dat for
//   the race dates, rewrites O1RIALTIME.dat, appends to RARIALTIME.dat, SERIALTIME.dat
//   and HRRIALTIME.dat and rewrites the race files the runner records and win odds
//   name (never creating one).
// Each odds file holds one JV-Data odds record per line, exactly as JV-Link delivered
// it (its own CR LF ends the line).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app_files.h"
#include "common/files.h"
#include "common/grid_model.h"
#include "common/settings.h"
#include "common/stage_host.h"
#include "jvlink/jvlink.h"

namespace tq {


// The flash menu's text box, as a status control of the stage host.
inline constexpr std::string_view kFlashMenuText = "TQVP2RIALTIME.Text1";

// A flash odds request reads at most this many records; a race's odds are O1 to O6.
inline constexpr int kFlashOddsReads = 6;
// How many of the race file's last records are requested, newest first.
inline constexpr std::size_t kFlashOddsRaces = 97;

namespace flash_text {
inline constexpr const char* kMenuCaption = "速報 Ver.2024.7.8";
inline constexpr const char* kSettingsButton = "設定ODDS";
inline constexpr const char* kOddsButton = "Ⅱ　速報オッズ情報";
inline constexpr const char* kResultsButton = "Ⅲ　速報着順等情報";
inline constexpr const char* kResultsCaption = "2024.6.29Z";
inline constexpr const char* kResultsLabel = "速報払戻・単勝･着順取得";
inline constexpr const char* kResultsCloseButton = "速報払戻単勝着順所得完了";
inline constexpr const char* kOddsStart = "速報オッズ取得を開始します。。。。。。";
inline constexpr const char* kOddsEnd = "速報オッズ取得完了";
inline constexpr const char* kOddsFailed = "速報オッズ取得に失敗しました。";
// After the end text when no requested race had flash odds.
inline constexpr const char* kNoFlashOdds = "速報オッズのあるレースはありませんでした。";
// In place of the end text when there is no race to request the odds of.
inline constexpr const char* kOddsRefusal =
    "速報オッズ取得できません。RATHISWEEKNNEW.datにレースがありません。先に②　構造・中止処理を行って下さい。";
inline constexpr const char* kResultsStart = "速報払戻等取得を開始します。。。。。";
inline constexpr const char* kResultsEnd = "速報払戻等取得及び処理完了";
inline constexpr const char* kResultsFailed = "速報払戻等取得に失敗しました。";
// After the end text when the load fetched no flash record.
inline constexpr const char* kNoFlashResults = "速報データはありませんでした。";
// In place of the end text when neither race file holds a race to fetch for.
inline constexpr const char* kResultsRefusal =
    "速報払戻等取得できません。RATHISWEEKN.datにレースがありません。先に①　　今週開催取得を行って下さい。";
} // namespace flash_text

// What an odds fetch (FetchFlashOdds or FetchFlashWinOdds) did.
struct [[nodiscard]] FlashOddsResult {
    std::size_t races = 0;         // requests made (one per race record)
    std::size_t initFailures = 0;  // requests whose JVInit did not answer 0 (each shown in a message)
    std::size_t records = 0;       // odds records read
    std::vector<std::string> failedFiles;  // odds files that could not be written
    std::string unreadable;        // a file that could not be read, as its text says so; the fetch ended there
    std::string refusal;           // no race to request: nothing was requested or written
    bool ok() const { return refusal.empty() && initFailures == 0 && failedFiles.empty() && unreadable.empty(); }
};

// Button Ⅱ: shows the start text in kFlashMenuText, requests
// the "0B30" odds of each of the last 97 records of RATHISWEEKNNEW.dat, newest first,
// and keeps every O2, O4, O5 and O6 record read. A JVInit answer other than 0 is shown
// in a message and the race is requested all the same. When the fetch has ended, the
// four flash odds files (O6, O5, O4, O2) are replaced together by its records, so they
// hold the latest fetch only; a fetch that fails (a file that cannot be read) or a
// write that fails leaves all four as they were. Ends with the end text (which says so
// when no race had flash odds), or with a failure text naming what went wrong. With no
// race in RATHISWEEKNNEW.dat nothing is requested or written, and the refusal, which
// names the stage that makes the file, stands in place of the end text.
FlashOddsResult FetchFlashOdds(const fs::path& appDir, JvLink& jv, const std::string& softwareId, StageHost& host);

// The flash win odds: the "0B30" O1 records of the last 97 records of RATHISWEEKN.dat
// (as downloaded, every data kind), newest first, into `winOdds`, the lines of
// O1RIALTIME.dat; writes no file. A file that cannot be read throws FileReadError.
FlashOddsResult FetchFlashWinOdds(const fs::path& appDir, JvLink& jv, const std::string& softwareId, StageHost& host,
                                  std::string& winOdds);

// What the race-file patch did.
struct [[nodiscard]] FlashPatchResult {
    std::size_t runners = 0;     // runner records of SERIALTIME.dat applied
    std::size_t winEntries = 0;  // O1 win entries applied
    std::size_t skipped = 0;     // runner records and O1 entries that named no runner record
    std::vector<std::string> files;  // the race files that changed, "RACE\<RaceKey>.dat"
};

// Writes the flash values into entry 0 of the runners' records: from every runner record
// of `runnerFile` (SERIALTIME.dat as the load leaves it) in file order the arrival order,
// time, win odds, win popularity and last 3F; then from every line of `winOdds`
// (O1RIALTIME.dat) the win odds and popularity of every listed horse. Later values win.
// A record whose RaceKey is not 12 digits, whose race file does not exist or whose horse
// number names no record of it changes nothing. Each race file is read once; the bytes
// of each one that changed are added to `newBytes` (in the order of `files`), and no
// file is written. A race file that is there but cannot be read throws FileReadError.
FlashPatchResult PatchRaceFilesFromFlash(const fs::path& appDir, std::string_view runnerFile,
                                         std::string_view winOdds, std::vector<std::string>& newBytes);

// What the flash results window's load did.
struct [[nodiscard]] FlashResultsLoad {
    FlashOddsResult winOdds;
    std::vector<std::string> dates;            // the race dates requested, newest first
    std::vector<std::string> initFailedDates;  // skipped: JVInit did not answer 0
    std::vector<std::string> readFailedDates;  // given up after repeated failed reads
    std::size_t races = 0, runners = 0, payouts = 0;  // flash records fetched
    std::vector<std::string> failedFiles;      // a file that could not be written: none was
    std::string unreadable;  // a file that could not be read, as its text says so: nothing was written
    FlashPatchResult patch;
    bool stopped = false;  // the load did not run to its end (refused or cancelled)
    // Neither race file holds a race: nothing was fetched, written or deleted.
    std::string refusal;
    bool ok() const;
    // Whether the load fetched no flash record at all.
    bool fetchedNothing() const;
};

// The load of TQVHRRIALTIME: FetchFlashWinOdds, then the flash race data ("0B12") of
// the up to three latest race dates of RATHISWEEKNNEW.dat, then PatchRaceFilesFromFlash
// on SERIALTIME.dat with those records appended and on the new win odds. Both fetches
// use the settings' flash-results software id. A date whose JVInit fails or whose reads
// give up is reported and the load goes on. Every fetch and read comes first; then
// O1RIALTIME.dat, the changed race files and the three flash record files, each with
// its old records and the new ones, are replaced together. A file that cannot be read
// or written fails the load with none of them changed. When neither RATHISWEEKN.dat nor
// RATHISWEEKNNEW.dat holds a race record (a file that is there but cannot be read
// counts as holding some), the load is refused: nothing is fetched, written or deleted.
FlashResultsLoad LoadFlashResults(const fs::path& appDir, const Settings& settings, JvLink& jv, StageHost& host);

// The lines naming what a fetch or load could not do; "" when all went well.
std::string flashOddsReportText(const fs::path& appDir, const FlashOddsResult& result);
std::string flashResultsReportText(const fs::path& appDir, const FlashResultsLoad& load);

// Button Ⅲ around the flash results window: the start text in kFlashMenuText, a repaint,
// then `load`, which gives the load's result, or nothing when the
// window was open already and nothing was fetched; then the end text (which says so
// when nothing was fetched), or in its place the load's refusal, or the failure text
// with the report when the load failed. True unless the load was refused or failed.
[[nodiscard]]
bool runFlashResultsButton(const fs::path& appDir, StageHost& host,
                           const std::function<std::optional<FlashResultsLoad>()>& load);

// The two windows' controls as `show flash-menu` prints them: TQVP2RIALTIME (caption,
// the three buttons, Text1 holding `text1`) and TQVHRRIALTIME (caption, label, button).
GridModel flashMenuModel(std::string_view text1 = "Text1");
GridModel flashResultsModel();

} // namespace tq
