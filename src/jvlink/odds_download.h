#pragma once
// This week's final odds from JV-Link into odds record files: one delivered record a
// line, written exactly as delivered (its own CR LF ends the line).
#include <string>

#include "common/files.h"
#include "common/settings.h"
#include "common/stage_host.h"
#include "jvlink/download_progress.h"
#include "jvlink/jvlink.h"
#include "jvlink/weekly_download.h"

namespace tq {

inline constexpr const char* kWeeklyOddsId = "TOKURACETCOVRCOV";

// The two download buttons of the weekly odds window.
enum class OddsDownload {
    QuinellaExactaTrio,  // "今週のオッズ": O2, O4 and O5
    Trifecta,            // "今週の3連単": O6
};

// An odds download ends the way the race download does.
using OddsDownloadResult = WeeklyDownloadResult;

// Command2_Click / Command3_Click of the weekly odds window; texts go to the host's
// "Text1". Like the race download, the files are replaced only once all was read.
OddsDownloadResult runWeeklyOddsDownload(const fs::path& appDir, const Settings& settings, StageHost& host,
                                         JvLink& jv, DownloadProgress& progress, DownloadState& state,
                                         OddsDownload which);

inline constexpr const char* kOddsDownloadEndText = "オッズ取得完了";
inline constexpr const char* kTrifectaDownloadEndText = "3連単オッズ取得完了";
// In place of the end text when the download failed, followed by the cause.
inline constexpr const char* kOddsDownloadFailedText = "オッズ取得に失敗しました。前回のファイルはそのままです。";
inline constexpr const char* kTrifectaDownloadFailedText = "3連単オッズ取得に失敗しました。前回のファイルはそのままです。";

} // namespace tq
