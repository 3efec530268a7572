/*
 * Reads and writes settings.ini as sections of name=value lines. A single table pairs each section
 * and name with a member pointer of Settings, so load copies known keys into fields and save reads
 * the fields back. Every key read, known or not, is also kept in raw so that it survives a save.
 * stored and load's quote removal undo each other, so a saved value reads back unchanged.
 */
#include "common/settings.h"

#include <vector>

#include "common/text_files.h"

namespace tq {

namespace {

struct Key {
    const char* section;
    const char* name;
    // A member pointer lets the same table drive both assignment in load and reading in save.
    std::string Settings::*field;
};

const std::vector<Key>& keys() {
    // A function-local static is built once, on first call, and its initialisation is thread-safe.
    static const std::vector<Key> k = {
        {"JVLink", "SoftwareIdWeeklyRaces", &Settings::sidWeeklyRaces},
        {"JVLink", "SoftwareIdWeeklyOdds", &Settings::sidWeeklyOdds},
        {"JVLink", "SoftwareIdFlashOdds", &Settings::sidFlashOdds},
        {"JVLink", "SoftwareIdFlashResults", &Settings::sidFlashResults},
        {"JVLink", "SoftwareIdWeeklyTrifecta", &Settings::sidWeeklyTrifecta},
        {"JVLink", "StoreFolder", &Settings::jvStoreFolder},
        {"JVLink", "FetchMilliseconds", &Settings::jvFetchMilliseconds},
        {"JVLink", "DamagedFile", &Settings::jvDamagedFile},
        {"Web", "BlogPageAddress", &Settings::blogPageAddress},
        {"Web", "WeightsUpdatePageAddress", &Settings::weightsUpdatePageAddress},
        {"Site", "SiteBaseAddress", &Settings::SiteBaseAddress},
        {"Site", "SiteName", &Settings::SiteName},
        {"Site", "ContactAddress", &Settings::ContactAddress},
        {"Site", "SiteRightsLine", &Settings::SiteRightsLine},
        {"Site", "SideAdSnippet", &Settings::SideAdSnippet},
        {"Site", "BannerAdSnippet", &Settings::BannerAdSnippet},
        {"Site", "AnalyticsSnippet", &Settings::AnalyticsSnippet},
        {"Site", "PageKeywords", &Settings::PageKeywords},
        {"Site", "PageDescription", &Settings::PageDescription},
        {"Site", "PageTitle", &Settings::PageTitle},
        {"Site", "MenuVenues", &Settings::MenuVenues},
        {"Engine", "Threads", &Settings::threads},
    };
    return k;
}

std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

// A value as the file holds it: quoted when reading would otherwise change it
// (blanks at an end are trimmed, and a pair of outer quotes is taken off).
std::string stored(const std::string& value) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // A value that is itself "a", quotes included, would lose its quotes on reading, so it is
    // saved as ""a"", and load strips one pair back to "a"; " x" is saved as " x" in quotes and
    // reads back with its blank.
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (!value.empty() && (blank(value.front()) || blank(value.back()) || quoted)) return '"' + value + '"';
    return value;
}

} // namespace

std::string settingsUnreadableText() {
    return "settings.ini を読めません。読めるファイルに直すか、取り除いて既定の設定に戻して下さい。";
}

Settings Settings::load(const fs::path& appDir) {
    Settings s;
    std::optional<std::string> text;
    try {
        text = readFile(fileIn(appDir));
    } catch (const FileReadError&) {
        throw SettingsReadError();
    }
    // An empty optional is taken as no file, so every default is kept.
    if (!text) return s;
    std::string section;
    for (auto line : splitLines(*text)) {
        std::string l = trim(line);
        if (l.empty() || l[0] == ';' || l[0] == '#') continue;
        // "[ Site ]" gives the section Site; "[]" gives an empty section name.
        if (l.front() == '[' && l.back() == ']') {
            section = trim(std::string_view(l).substr(1, l.size() - 2));
            continue;
        }
        auto eq = l.find('=');
        // Lines with no "=" are ignored; keys with no section go under the empty section name.
        if (eq == std::string::npos) continue;
        std::string name = trim(std::string_view(l).substr(0, eq));
        std::string value = trim(std::string_view(l).substr(eq + 1));
        // Quotes are removed only after trimming, and only one pair, so blanks inside them stay.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        for (const auto& k : keys())
            if (section == k.section && name == k.name) s.*(k.field) = value;
        s.raw[{section, std::move(name)}] = std::move(value);
    }
    return s;
}

bool Settings::storable(std::string_view value) { return value.find_first_of("\r\n") == std::string_view::npos; }

bool Settings::save(const fs::path& appDir) const {
    std::map<std::string, std::map<std::string, std::string>> sections;
    // raw goes in first and the fields after, so the current field values replace what was read,
    // and known keys missing from the file are written with their defaults.
    for (const auto& [key, value] : raw) sections[key.first][key.second] = value;
    for (const auto& k : keys()) sections[k.section][k.name] = this->*(k.field);
    std::string out;
    for (const auto& [section, values] : sections) {
        // std::map orders sections and names by byte value, so the file is rewritten sorted rather
        // than in its original order.
        out += "[" + section + "]\r\n";
        for (const auto& [name, value] : values) {
            // Returns before anything is written, because out only reaches the disk at the end.
            if (!storable(value)) return false;
            out += name + "=" + stored(value) + "\r\n";
        }
        out += "\r\n";
    }
    return writeFileAtomic(fileIn(appDir), out);
}

fs::path Settings::storeFolder(const fs::path& appDir) const {
    fs::path p(jvStoreFolder);
    // A relative folder is resolved against the application folder.
    return p.is_absolute() ? p : appFile(appDir, jvStoreFolder);
}

std::optional<Settings> loadSettingsOrSay(const fs::path& appDir, StageHost& host) {
    try {
        return Settings::load(appDir);
    } catch (const SettingsReadError& e) {
        host.message(e.what());
        return std::nullopt;
    }
}

} // namespace tq
