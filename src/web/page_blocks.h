#pragma once
// The blocks of the prediction site's pages: the race web page prints all of them,
// the printable day page repeats the page header, breadcrumb, main column opening,
// date paragraph, date menu, the four race blocks and the footer. Each block is a
// function returning its lines (UTF-8, without line ends); printed() ends each line
// with CR LF.
//
// Every value a block prints comes from a PageContext or a RaceBlocks that holds it
// escaped already (escapeHtml), except SiteRightsLine and the snippets, which are
// HTML and stand as they are.
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings.h"

namespace tq::web {

using Lines = std::vector<std::string>;

// & < > " ' as character references; every other character unchanged.
std::string escapeHtml(std::string_view text);

// The parts with `separator` between them.
std::string joined(std::span<const std::string> parts, std::string_view separator);

// The leading-zero rule of two-digit texts: a first "0" is dropped ("05" gives "5",
// "12" gives "12", "00" gives "0", an empty text stays empty).
std::string withoutLeadingZero(std::string_view text);

// A venue's name in links and file names: `roman` trimmed and lower-cased, when it
// is then 1 to 32 characters of a-z, 0-9, "-" and "_"; otherwise empty.
std::string venueSlug(std::string_view roman);

// The slugs of the setting MenuVenues, in order; entries that are not slugs are left out.
std::vector<std::string> menuVenues(const Settings& settings);

// The lines of a snippet setting: the two characters \n separate them; an empty
// snippet has no line.
Lines snippetLines(std::string_view snippet);

// What the blocks of one race's page print besides the race blocks. Texts escaped.
struct PageContext {
    std::string siteBase;      // SiteBaseAddress
    std::string siteName;      // SiteName
    std::string contact;       // ContactAddress
    std::string pageTitle;     // PageTitle
    std::string keywords;      // PageKeywords
    std::string description;   // PageDescription
    std::string rightsLine;    // SiteRightsLine, as it stands
    std::string sideAd;        // SideAdSnippet, as it stands
    std::string bannerAd;      // BannerAdSnippet, as it stands
    std::string analytics;     // AnalyticsSnippet, as it stands
    std::vector<std::string> menuVenues;
    std::string year;        // 4 digits
    std::string monthDay;    // 4 digits
    std::string meeting;     // leading-zero rule
    std::string venueName;
    std::string venueSlug;
    std::string month;       // the WebDateParts of the race
    std::string day;
    std::string weekday;
    std::string raceNumber;
    std::string dayNumber;
};

// The settings' part of a PageContext.
PageContext siteContext(const Settings& settings);

// One row of the race card. Texts escaped.
struct RunnerRow {
    std::string bracket;  // the bracket number as printed
    int bracketValue = 0; // 1-8 give the cell its colour; anything else none
    std::string horse;
    std::string rank;
    std::string name;
    std::string sexAge;
    std::string weight;
    std::string jockey;
    std::string trainer;
};

// The four race blocks' own values. Texts escaped.
struct RaceBlocks {
    std::array<std::string, 12> cellClasses;  // race cells 1R..12R
    std::string track, distance, hour, minute;
    std::array<std::string, 6> pairs;  // "3-12", or empty for a missing pick
    std::array<std::string, 7> trios;  // "5-12-9", or empty for a missing pick
    std::vector<RunnerRow> rows;       // horse numbers 1..n
};

// A pick: its numbers joined by "-"; all of them empty give an empty pick.
std::string pickText(const std::vector<std::string>& numbers);

// The race web page's head (13 lines): metas, title and icon link.
Lines pageHead(const PageContext& c);
// The page header (26 lines); globalnavi item 1 takes `firstNavClass`.
Lines pageHeader(const PageContext& c, std::string_view firstNavClass);
Lines breadcrumb(const PageContext& c);         // 2 lines
Lines mainColumnOpening(const PageContext& c);  // 3 lines
Lines dateParagraph(const PageContext& c);      // 3 lines
Lines dateMenu(const PageContext& c);           // the yosounavi menu: 5 lines and one per venue
Lines raceListTable(const PageContext& c, const RaceBlocks& r);   // 17 lines
Lines raceLine(const PageContext& c, const RaceBlocks& r);        // 5 lines
Lines yosouListTable(const RaceBlocks& r);                        // 14 lines
Lines raceDetailTable(const RaceBlocks& r);                       // 15 lines and 10 per runner
Lines subnavBlock(const PageContext& c);        // 12 lines
Lines adBlocks(const PageContext& c);           // 5 lines and the snippets'
Lines footer(const PageContext& c);             // 12 lines
Lines pageEnd(const PageContext& c);            // 3 lines and the analytics snippet's

// Appends `more` to `lines`.
void add(Lines& lines, const Lines& more);
// The same for lines made for the page only: they are moved, not copied.
void add(Lines& lines, Lines&& more);
// The lines, each ended by CR LF.
std::string printed(const Lines& lines);

} // namespace tq::web
