/*
 * Lists the past days through the shared date walk, writes the past-meeting index, rebuilds the
 * speed-index files, and turns what failed into report lines. ScanPastResults only reads: its
 * probe loads each day's hit table, names the unreadable ones and drops a day whose first heading
 * item is empty. WritePastResultsFiles then writes from list.keys and appends the rebuild's
 * failures to the same list. LoadPastResults runs the temporaries removal, the scan and the write
 * in that order, and the report functions read failedFiles and unreadableFiles afterwards.
 */
#include "history/past_results.h"

#include <optional>

#include "common/app_files.h"
#include "common/cp932.h"
#include "common/keys.h"
#include "common/text_files.h"
#include "history/past_days.h"
#include "history/speed_index_rebuild.h"

namespace tq {

namespace {

// `lead` and the names, joined by "、"; empty when there are none.
std::string namesReport(const char* lead, const std::vector<std::string>& files) {
    if (files.empty()) return {};
    std::string text = lead;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i) text += "、";
        text += files[i];
    }
    return text;
}
} // namespace

// The items are joined before a single decode, and the key goes last, so it is the entry's last 14
// characters, which BuildDayView reads back.
std::string pastDayEntry(const std::vector<std::string>& headingItems, const std::string& key) {
    std::string heading;
    for (const auto& item : headingItems) heading += item;
    return cp932::decode(heading) + std::string(18, ' ') + key;
}

PastResultsList ScanPastResults(const fs::path& appDir, StageHost& host, int currentYear) {
    PastResultsList list;
    // The probe captures appDir and list by reference, which holds because ScanPastDayCourseKeys
    // calls it only before this function returns.
    const PastDayProbe probe{appDir, std::string(kDayHitTableSuffix), [&](const std::string& key) {
                                 const std::string name = keyedFileName(kHitFolder, key, kDayHitTableSuffix);
                                 std::optional<ItemReader> items;
                                 try {
                                     items = ItemReader::load(appFile(appDir, name));
                                 } catch (const FileReadError&) {
                                     // Only a FileReadError skips the day this way; any other
                                     // exception leaves the scan.
                                     list.unreadableFiles.push_back(name);
                                     return;
                                 }
                                 std::vector<std::string> heading(6);
                                 // A missing item becomes an empty string, so a short heading line
                                 // still gives six items.
                                 for (auto& item : heading) item = items->next().value_or("");
                                 if (heading.front().empty()) return;
                                 list.entries.push_back(pastDayEntry(heading, key));
                                 list.keys.push_back(key);
                             },
                             currentYear};
    // The scan does not yield between dates.
    ScanPastDayCourseKeys(probe, host, false);
    return list;
}

void WritePastResultsFiles(const fs::path& appDir, StageHost& host, PastResultsList& list) {
    std::string index;
    // Each key ends with CRLF; with no keys the index is empty and is still written.
    for (const std::string& key : list.keys) index += key + "\r\n";
    const std::string indexName = folderFileName(kHitFolder, kPastMeetingIndex);
    if (!writeFileIfChanged(appFile(appDir, indexName), index)) list.failedFiles.push_back(indexName);
    // The rebuild goes over the keys just listed, so an index that could not be written
    // cannot hand it an earlier load's days.
    SpeedIndexRebuild rebuilt = RebuildSpeedIndexFiles(appDir, list.keys, host);
    // The rebuild's failures join the scan's, so one report names both.
    for (auto& f : rebuilt.failedFiles) list.failedFiles.push_back(std::move(f));
    for (auto& f : rebuilt.unreadableFiles) list.unreadableFiles.push_back(std::move(f));
}

void RemovePastResultsTemporaries(const fs::path& appDir) {
    removeStrayTemporaries(appFile(appDir, kHitFolder), {std::string(kPastMeetingIndex)});
    removeStrayTemporaries(appFile(appDir, kSpeedIndexFolder), [](std::string_view name) {
        // The race list, and HR<yyyymmdd>.csv.
        const std::size_t prefix = kSpeedIndexFilePrefix.size();
        // The length check together with the digit check accepts exactly eight digits between
        // prefix and suffix; any other name in the folder is left alone.
        return name == kSpeedIndexRaceList ||
               (name.size() == prefix + 8 + kSpeedIndexFileSuffix.size() && name.starts_with(kSpeedIndexFilePrefix) &&
                name.ends_with(kSpeedIndexFileSuffix) && isDigits(name.substr(prefix, 8), 8));
    });
}

PastResultsList LoadPastResults(const fs::path& appDir, StageHost& host, int currentYear) {
    RemovePastResultsTemporaries(appDir);
    PastResultsList list = ScanPastResults(appDir, host, currentYear);
    WritePastResultsFiles(appDir, host, list);
    return list;
}

std::string unwrittenFilesReport(const std::vector<std::string>& files) {
    return namesReport("書き込めなかったファイル: ", files);
}

std::string fileFailuresReport(const std::vector<std::string>& unwritten, const std::vector<std::string>& unread) {
    std::string text = unwrittenFilesReport(unwritten);
    if (!unread.empty()) {
        // The newline goes in only when an unwritten line comes first, so a report of unread files
        // alone starts with its own lead.
        if (!text.empty()) text += '\n';
        text += namesReport("読み込めなかったファイル: ", unread);
    }
    return text;
}

std::string pastResultsReport(const PastResultsList& list) {
    return fileFailuresReport(list.failedFiles, list.unreadableFiles);
}

} // namespace tq
