#pragma once
// The program's settings: one INI file, settings.ini, in the application folder.
// Values the program has always used are the defaults; a missing file or key
// takes the default.
#include <map>
#include <string>

#include "common/files.h"

namespace tq {

struct Settings {
    // JV-Link software ids, one per use.
    std::string sidWeeklyRaces = "SA730912/SD159283/TORQAVE/ver.2020.7.21";
    std::string sidWeeklyOdds = "SA730912/SD159283/TORQAVETHISWEEKN/ver.2020.3.2";
    std::string sidFlashOdds = "SA730912/SD159283/TORQAVE/ver.2020.3.2";
    std::string sidFlashResults = "SA730912/SD159283/TORQAVETHISWEEKN/ver.2020.3.2";
    std::string sidWeeklyTrifecta = "UNKNOWN";
    // Web pages opened from the main window.
    std::string blogPageAddress = "https://torqave.example.jp/blog/";
    std::string weightsUpdatePageAddress = "https://torqave.example.jp/weights/";
    // The folder the JV-Link stand-in serves JV-Data from; relative names are
    // taken from the application folder.
    std::string jvStoreFolder = "JVSTORE";
    // How long the stand-in takes to "fetch" one file of a download, in milliseconds;
    // 0 means every file is already at hand (JVOpen reports nothing to fetch).
    std::string jvFetchMilliseconds = "30";
    // A store file ("TOKURACETCVNRCVN/xxx.jvd") that the stand-in delivers as damaged
    // (-403) once, to try the recovery path; empty for none.
    std::string jvDamagedFile;
    // Every key read from the file, including ones the program does not know,
    // as "section/key" (for keys of later features and for round trips).
    std::map<std::string, std::string> raw;

    static fs::path fileIn(const fs::path& appDir) { return appDir / "settings.ini"; }
    // Reads settings.ini of the application folder; missing keys keep their defaults.
    static Settings load(const fs::path& appDir);
    // Writes settings.ini (through a temporary file). False on failure.
    bool save(const fs::path& appDir) const;
    // The store folder as an absolute path.
    fs::path storeFolder(const fs::path& appDir) const;
};

} // namespace tq
