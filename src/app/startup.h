#pragma once
// Start-up of the program (the main window's load) and the main window's own texts.
#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "common/app_files.h"
#include "common/files.h"
#include "common/program_launcher.h"
#include "common/stage_host.h"

namespace tq {

// The flash files of the last run, deleted at start-up in this order.
inline constexpr std::array<const char*, 8> kFlashFiles = {
    kFlashRunnerFile.data(),       kFlashPayoutFile.data(),   kFlashRaceFile.data(),
    kFlashWinOddsFile.data(),      kFlashQuinellaOddsFile.data(), kFlashExactaOddsFile.data(),
    kFlashTrioOddsFile.data(),     kFlashTrifectaOddsFile.data()};


// Colours of the main window's Label1 (0xRRGGBB).
constexpr std::uint32_t kLabelPink = 0xFF80FF;   // until the package is found
constexpr std::uint32_t kLabelGreen = 0x80FF80;  // package found

// Days after which the package counts as old: above this, start-up warns.
constexpr int kWeightsPackageMaxAgeDays = 1000;

// Date and time as the status texts show them ("2025/03/31 9:05:07"), in local time.
std::string shortDateTimeText(std::chrono::system_clock::time_point t);
// Calendar days from the local date of `from` to the local date of `to`.
int calendarDaysBetween(std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to);

// The modification time of the factor-weights master file, when it is there.
std::optional<std::chrono::system_clock::time_point> weightsPackageDate(const fs::path& appDir);
// Label1 green with the package's dated text.
void showWeightsPackagePresent(StageHost& host, std::chrono::system_clock::time_point date);

struct [[nodiscard]] StartupResult {
    bool packagePresent = false;
    int packageAgeDays = 0;
    int foldersFailed = 0;      // working folders that could not be created
    int flashFilesFailed = 0;   // flash files that could not be deleted
    // Every working folder is there and no flash file of the last run is left.
    bool ok() const { return foldersFailed == 0 && flashFilesFailed == 0; }
};

// The main window's load, from the working folders to the reminder in Text2. Every
// step runs even when an earlier one failed. The working folders that could not be
// created and the flash files that are still there (a folder in a file's place, for
// instance) are named in one warning before the reminder.
StartupResult runStartup(const fs::path& appDir, StageHost& host, std::chrono::system_clock::time_point now);

// Texts of the main window's buttons (those of 過去予想成績 and 万馬券リスト are in
// history/past_results.h and history/hit_list.h).
namespace menu_text {
inline constexpr const char* kReminder = "今週の結果は必ず前に今週の予想の3つの操作を行って下さい。";
inline constexpr const char* kOddsSetStart = "今週のオッズ処理を開始しました。しばらくお待ちください。。。。。。。。";
inline constexpr const char* kOddsSetEnd = "今週のオッズ処理終了";
inline constexpr const char* kFlashOddsSetStart = "速報オッズ処理を開始しました。しばらくお待ちください。。。。。。";
inline constexpr const char* kFlashOddsSetEnd = "速報オッズ処理終了";
inline constexpr const char* kPredictionStart = "予想･結果を開始しました。しばらくお待ちください。。数分かかります。";
inline constexpr const char* kPredictionEnd = "予想･結果終了";
}  // namespace menu_text

// The message shown when the expanded-structure stage finds no factor-weights package;
// the program then ends.
std::string weightsMissingEndMessage(const fs::path& appDir);

// The check before the expanded-structure stage: with the package, Label1 turns green
// with its date; without it, the message above is shown; a master file that is there but
// cannot be read is named in a message. True when the package is there and readable.
bool checkWeightsPackageBeforeExpansion(const fs::path& appDir, StageHost& host);

} // namespace tq
