#include "history/past_results.h"

#include "common/cp932.h"
#include "common/text_files.h"
#include "history/past_days.h"
#include "history/speed_index_rebuild.h"

namespace tq {

namespace {
constexpr const char* kPastMeetingIndex = "TEKICHU\\RACEIDYMDLKN.txt";
constexpr const char* kDayHitTableSuffix = "tekichu.txt";
} // namespace

std::string pastDayEntry(const std::vector<std::string>& headingItems, const std::string& key) {
    std::string heading;
    for (const auto& item : headingItems) heading += item;
    return cp932::decode(heading) + std::string(18, ' ') + key;
}

PastResultsList LoadPastResults(const fs::path& appDir, StageHost& host) {
    PastResultsList list;
    std::string index;
    const PastDayProbe probe{appDir, kDayHitTableSuffix, [&](const std::string& key) {
                                 ItemReader items = ItemReader::load(appFile(appDir, "TEKICHU\\" + key + kDayHitTableSuffix));
                                 std::vector<std::string> heading(6);
                                 for (auto& item : heading) item = items.next().value_or("");
                                 if (heading.front().empty()) return;
                                 list.entries.push_back(pastDayEntry(heading, key));
                                 list.keys.push_back(key);
                                 index += key + "\r\n";
                             }};
    ScanPastDayCourseKeys(probe, host, false);
    if (!writeFileAtomic(appFile(appDir, kPastMeetingIndex), index)) list.failedFiles.emplace_back(kPastMeetingIndex);
    // The rebuild goes over the keys just listed, so an index that could not be written
    // cannot hand it an earlier load's days.
    for (auto& f : RebuildSpeedIndexFiles(appDir, list.keys, host)) list.failedFiles.push_back(std::move(f));
    return list;
}

std::string unwrittenFilesReport(const std::vector<std::string>& files) {
    if (files.empty()) return {};
    std::string text = "書き込めなかったファイル: ";
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i) text += "、";
        text += files[i];
    }
    return text;
}

std::string pastResultsReport(const PastResultsList& list) { return unwrittenFilesReport(list.failedFiles); }

} // namespace tq
