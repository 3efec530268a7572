#pragma once
// This week's files of the build stages, under the application folder: what the
// weekly download leaves, what the structure build makes of it, and the per-horse
// run histories and expanded files.
#include <string>
#include <string_view>

#include "common/files.h"

namespace tq {

inline constexpr std::string_view kRaceFile = "RATHISWEEKN.dat";
inline constexpr std::string_view kRunnerFile = "SETHISWEEKN.dat";
inline constexpr std::string_view kHorseFile = "UMTHISWEEKN.dat";
inline constexpr std::string_view kSortedRaceFile = "RATHISWEEKNNEW.dat";
inline constexpr std::string_view kRaceWorkingCopy = "RATHISWEEKNNEWd.dat";
inline constexpr std::string_view kSortedRunnerFile = "SETHISWEEKNNEW.dat";
inline constexpr std::string_view kRunnerWorkingCopy = "SETHISWEEKNNEWd.dat";
inline constexpr std::string_view kSortedHorseFile = "UMTHISWEEKNNEW.dat";
inline constexpr std::string_view kHorseIdList = "KETTONUMTHISWEEKN.dat";
inline constexpr std::string_view kDamIdList = "HAHAHANNUMTHISWEEKN.dat";
inline constexpr std::string_view kHistoryFolder = "UMAGOTOTHISWEEKN";
inline constexpr std::string_view kExpandedFolder = "UMAGOTOEXTHISWEEKN";

// A horse's run history, UMAGOTOTHISWEEKN\<id>.dat, and its expanded file,
// UMAGOTOEXTHISWEEKN\<id>EX.dat. The caller has checked the id (isHorseId).
inline fs::path historyFile(const fs::path& appDir, std::string_view horseId) {
    return appFile(appDir, std::string(kHistoryFolder) + "\\" + std::string(horseId) + ".dat");
}
inline fs::path expandedFile(const fs::path& appDir, std::string_view horseId) {
    return appFile(appDir, std::string(kExpandedFolder) + "\\" + std::string(horseId) + "EX.dat");
}

// A horse's expanded file in `folder`. An empty `folder` is the expanded folder of
// `appDir`.
inline fs::path expandedFileIn(const fs::path& appDir, const fs::path& folder, std::string_view horseId) {
    if (folder.empty()) return expandedFile(appDir, horseId);
    return folder / (std::string(horseId) + "EX.dat");
}

} // namespace tq
