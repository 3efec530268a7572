#pragma once
// The load of the big-payout hit list (TekichuListVQXK): every past day and racecourse
// that left a results file (TEKICHU\<DayCourseKey>lupRCM.txt), newest first, gives its
// hits. Every hit goes to the hit list file TEKICHU\ATARILIST.txt, with the race's win,
// place and bracket-quinella payouts after a race's 馬連 hit; the hits that paid more
// than 10000 yen fill the grid tekichuFG.
#include <string>
#include <vector>

#include "common/files.h"
#include "common/grid_model.h"
#include "common/stage_host.h"
#include "history/past_days.h"

namespace tq {

// The main window's button 万馬券リスト: its texts in Text6 around the load.
namespace menu_text {
inline constexpr const char* kHitListStart = "過去の的中リストを開始しました。しばらくお待ちください。。。。。。。";
inline constexpr const char* kHitListEnd = "過去の的中リスト終了";
}  // namespace menu_text

inline constexpr int kHitListRows = 5000;  // row 0 the header, rows 1..4999 the hits
inline constexpr int kHitListColumns = 20;

// The fixed text under the grid (Label1).
extern const char* const kHitListLabel;

struct HitList {
    GridModel tekichuFG;
    std::vector<std::string> failedFiles;      // files that could not be written (relative names)
    std::vector<std::string> unreadableFiles;  // files that are there but could not be read
};

// The grid as the load starts it: 5000 rows, 20 columns, one fixed row and column, the
// header row and the column widths (0: the grid's default width).
GridModel emptyHitListGrid();

// Loads the window's own code table, walks the past days (status text and one yield
// per date, to Text6; walked as of `currentYear`, see ScanPastDayCourseKeys) and reads
// each day's results file; then writes the hit list file
// whole, through a temporary file, so a failed write leaves the last one as it was (a
// file that already holds these bytes is left alone). A code table or results file
// that is there but cannot be read is taken as missing and named in the report.
HitList LoadHitList(const fs::path& appDir, StageHost& host, int currentYear = currentLocalYear());

// The line under the end text naming what could not be written or read; empty when
// nothing failed.
std::string hitListReport(const HitList& list);

} // namespace tq
