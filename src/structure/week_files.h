#pragma once
// The per-horse files of the build stages: a horse's run history and its expanded
// file (the names of the week's files are in common/app_files.h).
#include <string>
#include <string_view>
#include <vector>

#include "common/app_files.h"
#include "common/files.h"

namespace tq {

// A horse's run history, UMAGOTOTHISWEEKN\<id>.dat, and its expanded file,
// UMAGOTOEXTHISWEEKN\<id>EX.dat: their names relative to the application folder, and
// their paths. The caller has checked the id (isHorseId).
inline std::string historyFileName(std::string_view horseId) {
    return keyedFileName(kHistoryFolder, horseId, kHistoryFileSuffix);
}
inline std::string expandedFileName(std::string_view horseId) {
    return keyedFileName(kExpandedFolder, horseId, kExpandedFileSuffix);
}
inline fs::path historyFile(const fs::path& appDir, std::string_view horseId) {
    return appFile(appDir, historyFileName(horseId));
}
inline fs::path expandedFile(const fs::path& appDir, std::string_view horseId) {
    return appFile(appDir, expandedFileName(horseId));
}

// "<lead> N頭（<file>、…、ほか M頭）。": the files of the first five horses of a list a stage
// could not write, named as texts name files, and how many more there were.
inline std::string horseFilesText(std::string_view lead, const std::vector<std::string>& fileNames) {
    constexpr std::size_t kNamed = 5;
    std::string text = std::string(lead) + " " + std::to_string(fileNames.size()) + "頭（";
    for (std::size_t i = 0; i < fileNames.size() && i < kNamed; ++i) text += (i ? "、" : "") + fileNames[i];
    if (fileNames.size() > kNamed) text += "、ほか " + std::to_string(fileNames.size() - kNamed) + "頭";
    return text + "）。";
}

// Whether something that is not a folder stands where a folder should be: every file in
// it would read as missing, so a stage that reads them fails instead. For the histories'
// folder UMAGOTOTHISWEEKN, the stage says historyFolderUnreadableText.
inline bool folderBlocked(const fs::path& folder) {
    std::error_code ec;
    return fs::exists(folder, ec) && !fs::is_directory(folder, ec);
}
inline bool historyFolderBlocked(const fs::path& appDir) { return folderBlocked(appFile(appDir, kHistoryFolder)); }
// "走歴のフォルダ UMAGOTOTHISWEEKN を読めません。"
inline std::string historyFolderUnreadableText() {
    return "走歴のフォルダ " + std::string(kHistoryFolder) + " を読めません。";
}

// A horse's expanded file in `folder`. An empty `folder` is the expanded folder of
// `appDir`.
inline fs::path expandedFileIn(const fs::path& appDir, const fs::path& folder, std::string_view horseId) {
    if (folder.empty()) return expandedFile(appDir, horseId);
    return folder / (std::string(horseId) + std::string(kExpandedFileSuffix));
}

} // namespace tq
