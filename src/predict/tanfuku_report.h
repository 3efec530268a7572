#pragma once
// Win and place reports: per day and course, one line per race on the horse the
// prediction ranks first (TANFUKU\) or second (TANFUKU2\): the race, the horse and
// its connections and, in results mode, its popularity, arrival and the win and
// place payouts it earned. Writers 5 and 6 of the per-race writers, in both modes.
#include <string>
#include <string_view>

#include "predict/race_writers.h"

namespace tq {

void WriteTanFukuRank1Report(WeeklyRun& run);
void WriteTanFukuRank2Report(WeeklyRun& run);

// The report's name relative to the application folder, for rank 1 or 2:
// "TANFUKU\<key>tnfk.csv" / "tnfkRCM.csv", "TANFUKU2\<key>tnfk2.csv" / "tnfkRCM2.csv".
std::string tanFukuReportName(int rank, std::string_view dayCourseKey, bool resultsMode);

} // namespace tq
