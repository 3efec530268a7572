/*
 * Builds the HTML of a race prediction page as blocks of lines. siteContext escapes the site
 * settings into a PageContext, and each block function turns that context, plus a RaceBlocks for
 * the race parts, into a Lines vector. Callers join blocks with add and print them with printed,
 * which ends every line with CRLF. The divs opened in pageHeader and mainColumnOpening are closed
 * in subnavBlock and footer, so the blocks form a whole page only when all are added in page
 * order. Fields that siteContext fills are already escaped; the other context and race fields are
 * inserted as they stand.
 */
#include "web/page_blocks.h"

#include <iterator>

namespace tq::web {

namespace {

// Only space and tab count as blank; other whitespace stays in the text and makes venueSlug reject
// it.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Global-navigation links in display order; a null class takes the caller's firstNavClass.
struct NavItem {
    const char* path;
    const char* cls;  // item 1's class comes from the caller
    const char* label;
};

constexpr std::array<NavItem, 9> kGlobalNavi = {{
    {"/expectation", nullptr, "競馬予想"},
    {"/game", "fS11", "競馬ゲーム"},
    {"/bet", "fS10", "馬券の買い方"},
    {"/horse_race", "fS11", "競馬"},
    {"/theory", "fS11", "競馬理論"},
    {"/horse", "fS11", "競走馬"},
    {"/jockey", "fS11", "騎手"},
    {"/track", "fS11", "競馬場"},
    {"/state", "fS11", "馬場状態"},
}};

// The bracket cell's class and whether its number is printed in white.
struct Frame {
    const char* cls;
    bool white;
};
// Indexed by bracket numbers 1 to 8; entry 0, with no class, serves any bracket outside that
// range.
constexpr std::array<Frame, 9> kFrames = {{
    {"", false},
    {"bgwhite", false},
    {"bgblack2", true},
    {"bgred", true},
    {"bgblue", true},
    {"bgyellow", false},
    {"bggreen", true},
    {"bgorange", false},
    {"bgpink", false},
}};

// "{PageTitle}｜{VenueName}｜{Meeting}回{VenueName}{DayNumber}日｜{RaceNumber}R"
std::string titleText(const PageContext& c) {
    return c.pageTitle + "｜" + c.venueName + "｜" + c.meeting + "回" + c.venueName + c.dayNumber + "日｜" +
           c.raceNumber + "R";
}

} // namespace

// Escapes the five HTML-special characters byte by byte; other bytes, multi-byte UTF-8 included,
// pass unchanged. Example: a & "b" gives a &amp; &quot;b&quot;.
std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += ch;
        }
    }
    return out;
}

// The separator goes only between parts: an empty span gives "", and a single part comes back
// unchanged.
std::string joined(std::span<const std::string> parts, std::string_view separator) {
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0) out += separator;
        out += parts[k];
    }
    return out;
}

// Drops at most one leading zero, never from a one-character text: "05" gives "5", "007" gives
// "07", and "0" stays "0".
std::string withoutLeadingZero(std::string_view text) {
    if (!text.empty() && text.front() == '0' && text.size() > 1) text.remove_prefix(1);
    return std::string(text);
}

// Accepts 1 to 32 bytes after trimming, lower-cases A-Z and allows only a-z, 0-9, '-' and '_';
// anything else returns an empty string, which menuVenues treats as rejection. Example: " Kyoto "
// gives "kyoto", and "Kyoto 1" gives "".
std::string venueSlug(std::string_view roman) {
    std::string slug(trimmed(roman));
    if (slug.empty() || slug.size() > 32) return {};
    for (char& ch : slug) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '_';
        if (!ok) return {};
    }
    return slug;
}

// Splits MenuVenues on commas and keeps, in order, each piece that venueSlug accepts; "a,,B c,d"
// gives a and d.
std::vector<std::string> menuVenues(const Settings& settings) {
    std::vector<std::string> out;
    std::string_view rest = settings.MenuVenues;
    while (true) {
        const std::size_t comma = rest.find(',');
        std::string slug = venueSlug(rest.substr(0, comma));
        if (!slug.empty()) out.push_back(std::move(slug));
        // The last piece, after the final comma, is read before the break, so a text with no comma
        // still yields its one slug.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

// Snippets in the settings mark line breaks as a backslash followed by n. An empty snippet gives
// no lines, while "a\n" gives "a" and an empty last line.
Lines snippetLines(std::string_view snippet) {
    Lines out;
    if (snippet.empty()) return out;
    while (true) {
        const std::size_t cut = snippet.find("\\n");
        out.emplace_back(snippet.substr(0, cut));
        if (cut == std::string_view::npos) break;
        snippet.remove_prefix(cut + 2);
    }
    return out;
}

// The rights line and the three snippets are copied unescaped, so any markup in them reaches the
// page as written; the race fields are left for the caller to fill.
PageContext siteContext(const Settings& s) {
    PageContext c;
    c.siteBase = escapeHtml(s.SiteBaseAddress);
    c.siteName = escapeHtml(s.SiteName);
    c.contact = escapeHtml(s.ContactAddress);
    c.pageTitle = escapeHtml(s.PageTitle);
    c.keywords = escapeHtml(s.PageKeywords);
    c.description = escapeHtml(s.PageDescription);
    c.rightsLine = s.SiteRightsLine;
    c.sideAd = s.SideAdSnippet;
    c.bannerAd = s.BannerAdSnippet;
    c.analytics = s.AnalyticsSnippet;
    c.menuVenues = menuVenues(s);
    return c;
}

// Joins with "-" only when some number is non-empty: {"3", "", "7"} gives "3--7", and an all-empty
// list gives "".
std::string pickText(const std::vector<std::string>& numbers) {
    bool any = false;
    for (const std::string& n : numbers) any = any || !n.empty();
    return any ? joined(numbers, "-") : std::string();
}

// The title comes from titleText, so venueName, meeting, dayNumber and raceNumber must be set
// before this block is built.
Lines pageHead(const PageContext& c) {
    return {
        "<!DOCTYPE html>",
        "",
        "<html>",
        "<head>",
        "<meta charset=\"UTF-8\">",
        "<meta name=\"Keywords\" content=\"" + c.keywords + "\">",
        "<meta name=\"Description\" content=\"" + c.description + "\">",
        "<title>" + titleText(c) + "</title>",
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"../css/common.css\">",
        "<link rel=\"shortcut icon\" href=\"../images/favicon.png\">",
        "</head>",
        "<body>",
        "",
    };
}

// Emits the header and navigation, then opens the container divs that footer closes.
Lines pageHeader(const PageContext& c, std::string_view firstNavClass) {
    Lines l = {
        "<div id=\"wraptop\">",
        " <div id=\"header_bk\">",
        "  <div id=\"header\">",
        "  <h1>" + titleText(c) + "</h1>",
        "    <div id=\"logo\">",
        "     <a href=\"/\"><img class=\"bdrad bdweb bdmoz\" src=\"../images/logo.png\" alt=\"" + c.siteName +
            "\" width=\"316\" height=\"100\"></a>",
        "    </div><!--// logo-->",
        "     <div id=\"globalnavi\">",
        "         <ul>",
    };
    for (const NavItem& item : kGlobalNavi) {
        // firstNavClass goes to the entry whose class is null, the first one.
        const std::string cls = item.cls ? item.cls : std::string(firstNavClass);
        l.push_back("         <li><a href=\"" + c.siteBase + item.path + "\" class=\"" + cls + "\" title=\"" +
                    item.label + "\">" + item.label + "</a></li>");
    }
    add(l, {
               "         </ul>",
               "     </div><!--// globalnavi-->",
               "   </div><!--// header-->",
               "  </div><!--// header_bk-->",
               "",
               "  <div id=\"container_bk\" class=\"pb30\">",
               "   <div id=\"container\">",
               "",
           });
    return l;
}

Lines breadcrumb(const PageContext& c) {
    return {
        "<div id=\"pan\"><a href=\"/\">ホーム</a>&nbsp;/&nbsp;<a href=\"" + c.siteBase +
            "/expectation\">競馬予想</a>&nbsp;/&nbsp;" + c.venueName + "</div><!--// pan-->",
        "",
    };
}

Lines mainColumnOpening(const PageContext& c) {
    return {
        "<div id=\"maincol\" class=\"clear\">",
        "<!-- 本文はここから始まっています -->",
        "<h2 class=\"b f18\"><img src=\"../images/subicon.png\" align=\"left\">" + c.pageTitle + "</h2>",
    };
}

Lines dateParagraph(const PageContext& c) {
    return {
        "<p class=\"mt10 ml8 lh20\">",
        "<b>" + c.year + "年" + c.month + "月" + c.day + "日(" + c.weekday + ")</b>",
        "</p>",
    };
}

// One link per accepted menu venue, in settings order, with no link text; each href joins year,
// monthDay and the slug.
Lines dateMenu(const PageContext& c) {
    Lines l = {"<div id=\"yosounavi\">", "     <ul>"};
    for (const std::string& venue : c.menuVenues)
        l.push_back("         <li><a href=\"" + c.siteBase + "/expectation/" + c.year + c.monthDay + "_" + venue +
                    ".html\" class=\"\"></a></li>");
    add(l, {"     </ul>", "</div><!--// yosounavi-->", ""});
    return l;
}

// Always twelve race links; r.cellClasses must hold at least 12 classes, read at index k - 1.
Lines raceListTable(const PageContext& c, const RaceBlocks& r) {
    Lines l = {"<table class=\"raceList\">", "    <tr>"};
    for (std::size_t k = 1; k <= 12; ++k) {
        const std::string n = std::to_string(k);
        l.push_back("        <td class=\"" + r.cellClasses[k - 1] + "\"><a href=\"" + c.siteBase + "/expectation/" +
                    c.year + c.monthDay + "_" + c.venueSlug + "_r" + n + ".html\" title=\"" + n + "R\">" + n +
                    "R</a></td>");
    }
    add(l, {"    </tr>", "</table>", ""});
    return l;
}

Lines raceLine(const PageContext& c, const RaceBlocks& r) {
    return {
        "<p class=\"mt5 ml8 lh20\">",
        "<b>" + c.raceNumber + "R<br />",
        "&nbsp;&nbsp;&nbsp;" + r.track + "&nbsp;&nbsp;&nbsp;" + r.distance + "m&nbsp;&nbsp;&nbsp;発走&nbsp;" + r.hour +
            "：" + r.minute + "<br /><br />",
        "<img src=\"../images/arrow.png\" alt=\"arrow\">予想・買い目</b>",
        "</p>",
    };
}

// Pairs and trios are each joined with a dot between non-breaking spaces; an empty list gives an
// empty cell.
Lines yosouListTable(const RaceBlocks& r) {
    constexpr std::string_view kSeparator = "&nbsp;・&nbsp;";
    return {
        "<table class=\"yosouList\">",
        "    <tr>",
        "        <th bgcolor=\"#DCDCDC\">単勝・複勝</th>",
        "        <td>出馬表の予想順位を参考にして下さい</td>",
        "    </tr>",
        "    <tr>",
        "        <th bgcolor=\"#DCDCDC\">馬連・馬単</th>",
        "        <td>" + joined(r.pairs, kSeparator) + "</td>",
        "    </tr>",
        "    <tr>",
        "        <th bgcolor=\"#DCDCDC\">３連複・３連単</th>",
        "        <td>" + joined(r.trios, kSeparator) + "</td>",
        "    </tr>",
        "</table>",
    };
}

Lines raceDetailTable(const RaceBlocks& r) {
    Lines l = {
        "<p class=\"mt10 ml8 lh20\">",
        "<img src=\"../images/arrow.png\" alt=\"arrow\"><b>出馬表</b>",
        "</p>",
        "<table class=\"raceDetail\">",
        "<tr>",
        "    <th>枠</th>",
        "    <th>馬番</th>",
        "    <th bgcolor=\"#FFD700\">予想</th>",
        "    <th>馬名</th>",
        "    <th>性齢</th>",
        "    <th>負担重量</th>",
        "    <th>騎手</th>",
        "    <th>調教師</th>",
        "</tr>",
    };
    for (const RunnerRow& row : r.rows) {
        // Bracket values outside 1 to 8 use kFrames[0]: no class and no white font.
        const bool known = row.bracketValue >= 1 && row.bracketValue <= 8;
        const Frame& frame = kFrames[known ? static_cast<std::size_t>(row.bracketValue) : 0];
        const std::string number = "<b>" + row.bracket + "</b>";
        add(l, {
                   "<tr>",
                   "   <td class=\"" + std::string(frame.cls) + "\">" +
                       (frame.white ? "<font color=\"#ffffff\">" + number + "</font>" : number) + "</td>",
                   "   <td>" + row.horse + "</td>",
                   "   <td>" + row.rank + "</td>",
                   "   <td>" + row.name + "</td>",
                   "   <td>" + row.sexAge + "</td>",
                   "   <td>" + row.weight + "kg</td>",
                   "   <td>" + row.jockey + "</td>",
                   "   <td>" + row.trainer + "</td>",
                   "</tr>",
               });
    }
    l.push_back("</table>");
    return l;
}

Lines subnavBlock(const PageContext& c) {
    return {
        "<!--// maincol--></div>",
        "",
        "<div id=\"subnav\"><a href=\"" + c.siteBase +
            "/expectation\"><img src=\"../images/links_expectation.png\" width=\"200\" height=\"50\" alt=\"競馬予想\"></a>",
        "<div id=\"subnavTitle\"></div>",
        "    <ul>",
        "        <li><a href=\"" + c.siteBase + "/expectation/charge.html\">競馬予想(有料版)</a></li>",
        "        <li><a href=\"" + c.siteBase + "/expectation/free.html\">競馬予想(一部無料版)</a></li>",
        "        <li><a href=\"" + c.siteBase + "/expectation/database.html\">競馬予想(過去分)</a></li>",
        "        <li><a href=\"" + c.siteBase + "/expectation/hitlist.html\">的中情報</a></li>",
        "    </ul>",
        "</div><!--// subnav-->",
        "",
    };
}

// Each ad snippet is split by snippetLines inside its own div; an empty snippet leaves its div
// empty.
Lines adBlocks(const PageContext& c) {
    Lines l = {"<div id=\"submenu_ad1\">"};
    add(l, snippetLines(c.sideAd));
    add(l, {"</div><!--// submenu_ad1-->", "<div id=\"mainad\">"});
    add(l, snippetLines(c.bannerAd));
    add(l, {"</div><!--// mainad-->", ""});
    return l;
}

Lines footer(const PageContext& c) {
    return {
        "        </div><!--// container-->",
        "    </div><!--// container_bk-->",
        "",
        "    <div id=\"footer_bk\">",
        "        <div id=\"footer\">",
        "            <p class=\"b copyright\">┃<a href=\"" + c.siteBase + "/info/kiyaku.html\">運営者・規約</a>┃<a href=\"" +
            c.siteBase + "/info/link.html\">リンク</a>┃<a href=\"" + c.siteBase +
            "/info/links.html\">相互リンク</a>┃<a href=\"mailto:" + c.contact + "\">お問い合わせ</a>┃<br />",
        c.rightsLine,
        "        </div><!--// footer-->",
        "    </div><!--// footer_bk-->",
        "",
        "</div><!--// wraptop-->",
        "",
    };
}

// The analytics lines come just before the closing body tag.
Lines pageEnd(const PageContext& c) {
    Lines l = snippetLines(c.analytics);
    add(l, {"", "</body>", "</html>"});
    return l;
}

// Copies the lines of a block that is kept; the overload below moves the strings out of a
// temporary block.
void add(Lines& lines, const Lines& more) { lines.insert(lines.end(), more.begin(), more.end()); }

void add(Lines& lines, Lines&& more) {
    lines.insert(lines.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Sizes the output first, each line plus two bytes for CRLF, so the text is built in one
// allocation; every line, the last included, ends with CRLF.
std::string printed(const Lines& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string out;
    out.reserve(size);
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

} // namespace tq::web
