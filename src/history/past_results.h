#pragma once
// The load of the past-results window: every past day and racecourse that left a day
// hit table (TEKICHU\<DayCourseKey>tekichu.txt) is listed, newest first, its key is
// written to the past-meeting index TEKICHU\RACEIDYMDLKN.txt, and the speed-index files
// are rebuilt over the listed days. A file that is there but cannot be read is passed
// over as if missing and named in the report; the rest still loads. Files that already
// hold their new bytes are left as they are.
#include <string>
#include <vector>

#include "common/files.h"
#include "common/stage_host.h"
#include "history/past_days.h"

namespace tq {

// The main window's button 過去予想成績: its texts in Text6 around the load.
namespace menu_text {
inline constexpr const char* kPastResultsStart = "過去の予想成績を開始しました。しばらくお待ちください。。。。。。。";
inline constexpr const char* kPastResultsEnd = "過去の予想成績終了";
}  // namespace menu_text

struct PastResultsList {
    std::vector<std::string> entries;          // List1: the day's heading, 18 blanks, its key (UTF-8)
    std::vector<std::string> keys;             // the listed keys, in list order
    std::vector<std::string> failedFiles;      // files that could not be written (relative names)
    std::vector<std::string> unreadableFiles;  // files that are there but could not be read
};

// The scan of the load, which only reads: the days (status texts to Text6, no yields),
// walked as of `currentYear` (see ScanPastDayCourseKeys). A day whose hit table is
// empty (no first item) or unreadable is not listed.
PastResultsList ScanPastResults(const fs::path& appDir, StageHost& host, int currentYear = currentLocalYear());

// The writing half of the load: the index of the scanned days, written whole, then
// the speed-index files rebuilt over them.
void WritePastResultsFiles(const fs::path& appDir, StageHost& host, PastResultsList& list);

// Removes the temporary files that a load killed while it wrote left beside the files
// it writes (the index, and RACEID.txt and HR<date>.csv in SOKUDO\). For the start of
// a load, while it holds the folder's lock.
void RemovePastResultsTemporaries(const fs::path& appDir);

// The whole load: RemovePastResultsTemporaries, ScanPastResults, then WritePastResultsFiles.
PastResultsList LoadPastResults(const fs::path& appDir, StageHost& host, int currentYear = currentLocalYear());

// The list entry of a day: the six items of its heading line (CP932) joined, then 18
// blanks and the key.
std::string pastDayEntry(const std::vector<std::string>& headingItems, const std::string& key);

// The lines under the end text naming the files that could not be written, then those
// that could not be read; empty when nothing failed.
std::string pastResultsReport(const PastResultsList& list);

// "書き込めなかったファイル: " and the names, joined by "、"; empty when there are none.
std::string unwrittenFilesReport(const std::vector<std::string>& files);

// The line of unwritten files, then "読み込めなかったファイル: " and the unread ones
// on a line of their own; empty when there are none.
std::string fileFailuresReport(const std::vector<std::string>& unwritten, const std::vector<std::string>& unread);

} // namespace tq
