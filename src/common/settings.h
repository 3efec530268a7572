#pragma once
// The program's settings: one INI file, settings.ini, in the application folder.
// Every key has a default value; a missing file or key takes the default. A file that
// is there but cannot be read gives no settings at all: what would run on them fails.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/app_files.h"
#include "common/files.h"
#include "common/stage_host.h"

namespace tq {

// "settings.ini を読めません。…": settings.ini is there but cannot be read (a folder in
// its place, no permission, an I/O error).
std::string settingsUnreadableText();

class SettingsReadError : public std::runtime_error {
public:
    SettingsReadError() : std::runtime_error(settingsUnreadableText()) {}
};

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
    // The prediction site's identity in the web pages ([Site]). Texts are UTF-8. The
    // address, names and page texts are printed escaped; SiteRightsLine and the
    // snippets are HTML and are printed as they stand. In a snippet the two
    // characters \n separate lines; an empty snippet prints no line.
    std::string SiteBaseAddress = "https://torqave.example.jp";  // scheme and host, no trailing slash
    std::string SiteName = "TORQAVE";
    std::string ContactAddress = "info@torqave.example.jp";
    std::string SiteRightsLine = "            <br />Copyright (C) TORQAVE All Rights Reserved.</p>";
    std::string SideAdSnippet;     // the 160 x 600 ad block
    std::string BannerAdSnippet;   // the 728 x 90 ad block
    std::string AnalyticsSnippet;  // the script at the end of a race page
    std::string PageKeywords = "無料競馬予想,無料予想,競馬,競馬予想";
    std::string PageDescription = "毎週開催されるJRA競馬1R～3Rまでの競馬予想を無料で公開！稀に全レースを公開することも！？";
    std::string PageTitle = "無料競馬予想";  // the title's, h1's and h2's first text
    // The venue pages of the date menu, in order, separated by commas.
    std::string MenuVenues = "nakayama,hanshin,chukyo";
    // How many threads the stages' per-horse work and file writing run on ([Engine]
    // Threads): 0 all the machine's cores, 1 one thread; the files are the same either way.
    std::string threads = "0";
    // Every key read from the file, including ones the program does not know, by section
    // and key (for keys of later features and for round trips): a section or key whose
    // text holds "/" or "=" is written back in its own section as it was read.
    std::map<std::pair<std::string, std::string>, std::string> raw;

    static fs::path fileIn(const fs::path& appDir) { return appDir / kSettingsFile; }
    // Reads settings.ini of the application folder; a missing file or key keeps the
    // defaults. Throws SettingsReadError when the file is there but cannot be read.
    static Settings load(const fs::path& appDir);
    // Writes settings.ini (through a temporary file). A value that begins or ends
    // with a blank, or that reading would take for a quoted one, is written between
    // double quotes, so it reads back as it is. False on failure, and, with nothing
    // written, when a value holds a line break (see storable).
    [[nodiscard]] bool save(const fs::path& appDir) const;
    // Whether a value reads back as it is once saved: one that holds a line break
    // (CR or LF) does not, as the file holds one key a line.
    static bool storable(std::string_view value);
    // The store folder as an absolute path.
    fs::path storeFolder(const fs::path& appDir) const;
};

// Settings::load, or, when settings.ini cannot be read, nothing after `host`'s message
// says so (settingsUnreadableText): for a stage or window about to run on the settings.
std::optional<Settings> loadSettingsOrSay(const fs::path& appDir, StageHost& host);

} // namespace tq
