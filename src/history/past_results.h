#pragma once
// The load of the past-results window: every past day and racecourse that left a day
// hit table (TEKICHU\<DayCourseKey>tekichu.txt) is listed, newest first, its key is
// written to the past-meeting index TEKICHU\RACEIDYMDLKN.txt, and the speed-index files
// are rebuilt over the listed days.
#include <string>
#include <vector>

#include "common/files.h"
#include "common/stage_host.h"

namespace tq {

// The main window's button 過去予想成績: its texts in Text6 around the load.
namespace menu_text {
inline constexpr const char* kPastResultsStart = "過去の予想成績を開始しました。しばらくお待ちください。。。。。。。";
inline constexpr const char* kPastResultsEnd = "過去の予想成績終了";
}  // namespace menu_text

struct PastResultsList {
    std::vector<std::string> entries;      // List1: the day's heading, 18 blanks, its key (UTF-8)
    std::vector<std::string> keys;         // the listed keys, in list order
    std::vector<std::string> failedFiles;  // files that could not be written (relative names)
};

// Scans the days (status texts to Text6, no yields), writes the index whole and
// rebuilds the speed-index files over the listed keys. A day whose hit table is empty
// (no first item) is not listed.
PastResultsList LoadPastResults(const fs::path& appDir, StageHost& host);

// The list entry of a day: the six items of its heading line (CP932) joined, then 18
// blanks and the key.
std::string pastDayEntry(const std::vector<std::string>& headingItems, const std::string& key);

// The line under the end text naming the files that could not be written; empty when
// every file was written.
std::string pastResultsReport(const PastResultsList& list);

// "書き込めなかったファイル: " and the names, joined by "、"; empty when there are none.
std::string unwrittenFilesReport(const std::vector<std::string>& files);

} // namespace tq
