#pragma once
// Stage ① of the week: this week's race data from JV-Link into five record files.
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/program_launcher.h"
#include "common/settings.h"
#include "common/stage_host.h"
#include "jvlink/download_progress.h"
#include "common/app_files.h"
#include "jvlink/jv_records.h"
#include "jvlink/jvlink.h"

namespace tq {

// This week's record files, in the application folder.
struct WeeklyRecordFile {
    JvKind kind;
    const char* name;
};
inline constexpr std::array<WeeklyRecordFile, 5> kWeeklyRecordFiles = {{
    {JvKind::RA, kRaceFile.data()},
    {JvKind::SE, kRunnerFile.data()},
    {JvKind::UM, kHorseFile.data()},
    {JvKind::KS, kJockeyFile.data()},
    {JvKind::HR, kPayoutFile.data()},
}};

inline constexpr const char* kWeeklyRaceId = "TOKURACETCVNRCVN";
inline constexpr const char* kFromTimeAll = "00000000000000";
inline constexpr int kOpenOptionThisWeek = 2;

// Records of each kind counted by the downloads.
struct KindCounts {
    std::array<std::size_t, 11> byKind{};  // indexed by JvKind
    std::size_t& operator[](JvKind k) { return byKind[static_cast<std::size_t>(k)]; }
    std::size_t operator[](JvKind k) const { return byKind[static_cast<std::size_t>(k)]; }
    std::size_t total() const;
};

// The line that reports records whose length is not their kind's ("" when there are none).
std::string lengthMismatchText(const KindCounts& mismatched);

struct [[nodiscard]] WeeklyDownloadResult {
    bool reachedEnd = false;   // JV-Link said all was read
    bool writeFailed = false;  // a record file could not be written
    KindCounts stored;         // records written, by kind
    KindCounts mismatched;     // of those, records whose length was not their kind's
    // Why the download did not reach its end or could not write (UTF-8), as "Text1"
    // shows it after the failure text; empty when it succeeded.
    std::string failure;
    bool ok() const { return reachedEnd && !writeFailed; }
};

// Command2_Click of the main window. The status texts go to the host's "Text1" (and
// "Label1" when the factor-weights package is missing); the progress runs through
// `progress` with `state` as the owner's download count and result. The five files
// are compared with their last copies, or written into new ones beside them, while the
// records are read, and each replaces its file only once JV-Link said all was read:
// a download that fails or is cancelled leaves the last good files as they were and
// ends with the failure text and its cause in place of the end text.
WeeklyDownloadResult runWeeklyRaceDownload(const fs::path& appDir, const Settings& settings, StageHost& host,
                                           JvLink& jv, DownloadProgress& progress, ProgramLauncher& launcher,
                                           DownloadState& state);

// Texts of the download.
inline constexpr const char* kWeeklyDownloadStartText = "今週開催取得開始しました。しばらくお待ち下さい。。。。。";
inline constexpr const char* kWeeklyDownloadEndText = "今週開催取得終了";
// Followed by the cause: "今週開催取得に失敗しました。前回のファイルはそのままです。JVOpenエラー。RC=-1".
inline constexpr const char* kWeeklyDownloadFailedText = "今週開催取得に失敗しました。前回のファイルはそのままです。";
inline constexpr const char* kDownloadCancelledText = "キャンセルされました。";
// The failure text of a download followed by its cause.
std::string downloadFailureText(std::string_view failedText, std::string_view cause);
std::string jvInitErrorText(int rc);
std::string jvOpenErrorText(int rc);
// "（JV-Data のフォルダ <folder>）" after a store error of the JV-Link stand-in, naming the
// folder it read; empty for a JV-Link that names none.
std::string dataSourceText(const JvLink& jv);
std::string jvReadErrorText(int rc);
// "NAME を書き込めませんでした。": a file of the application folder (NAME relative to
// it, as appFile takes it, named in the program's own form) that a stage could not write.
std::string fileWriteFailedText(const fs::path& appDir, std::string_view name);
inline constexpr const char* kNoDataText = "該当するデータがありません。";

// The start of both weekly downloads: JVInit with the software id, JVOpen of this
// week's data from the beginning, and the progress window while files are still to
// be fetched. True when reading may start; failures are shown through the host and
// their cause is put in `cause`.
bool openThisWeek(JvLink& jv, const std::string& softwareId, const char* dataId, StageHost& host,
                  DownloadProgress& progress, DownloadState& state, std::string& cause);

// The read loop of both weekly downloads: every record is handed to `onRecord` as
// delivered; -1 reads on; a damaged file (-403, and -402 when `recover402`) is deleted
// and the data opened again, so later records follow those already read; any other
// negative result shows the read error (and puts it in `cause`). True when all
// records were read.
bool readThisWeek(JvLink& jv, const char* dataId, bool recover402, StageHost& host, DownloadState& state,
                  const std::function<void(std::string_view)>& onRecord, std::string& cause);
// The end of both weekly downloads once reading ended: the files replace their last
// copies together, or none does (a file that already holds its bytes is left as it is);
// a file that cannot be written is named through the host and in `result`.
void commitThisWeek(const std::vector<AtomicFile*>& files, const fs::path& appDir, StageHost& host,
                    WeeklyDownloadResult& result);
// The frame of both weekly downloads around their reading: `openAndRead` opens this
// week's data and reads it, setting result.reachedEnd; when it reached the end, the files
// `filesToCommit` gives are committed together (commitThisWeek). A file that cannot be
// read fails the download. Then the data is closed and "Text1" shows `failedText` with
// the cause, or `endText` with the report of records of a wrong length.
void downloadThisWeek(const fs::path& appDir, StageHost& host, JvLink& jv, WeeklyDownloadResult& result,
                      const std::function<void()>& openAndRead,
                      const std::function<std::vector<AtomicFile*>()>& filesToCommit, std::string_view failedText,
                      std::string_view endText);
inline constexpr const char* kSettingsDialogFailedText = "エラーのためJV-Linkの設定に失敗しました。";

} // namespace tq
