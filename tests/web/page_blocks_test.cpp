// The texts the page blocks are made of.
#include <gtest/gtest.h>

#include "web/page_blocks.h"

namespace tq::web {
namespace {

// escapeHtml replaces &, <, >, " and ' with entities and leaves other text, Japanese included,
// unchanged. An existing entity is escaped again.
TEST(PageBlocks, TextRules) {
    EXPECT_EQ(escapeHtml("a&b<c>d\"e'f 中山"), "a&amp;b&lt;c&gt;d&quot;e&#39;f 中山");
    EXPECT_EQ(escapeHtml("&amp;"), "&amp;amp;");

    // withoutLeadingZero drops a leading "0" from a two-digit text: "00" becomes "0". A leading
    // space is kept, and an empty text stays empty.
    for (const auto& [text, shown] : std::vector<std::pair<std::string, std::string>>{
             {"05", "5"}, {"12", "12"}, {"00", "0"}, {"10", "10"}, {"", ""}, {" 5", " 5"}})
        EXPECT_EQ(withoutLeadingZero(text), shown) << text;
}

// venueSlug trims outer spaces and lowercases. It keeps only slugs of ASCII letters, digits, "_"
// and "-" up to 32 characters; a slash, an inner space, a quote, non-ASCII text, 33 characters or
// a blank input all give "".
TEST(PageBlocks, VenueSlugs) {
    const std::pair<std::string, std::string> cases[] = {
        {"NAKAYAMA", "nakayama"}, {" Hanshin  ", "hanshin"}, {"SAPPORO_NAR", "sapporo_nar"}, {"ooi-2", "ooi-2"},
        {"", ""}, {"   ", ""}, {"kyo/to", ""}, {"kyo to", ""}, {"中山", ""}, {"a\"b", ""},
        {std::string(32, 'a'), std::string(32, 'a')}, {std::string(33, 'a'), ""},
    };
    for (const auto& [roman, slug] : cases) EXPECT_EQ(venueSlug(roman), slug) << roman;

    Settings s;
    EXPECT_EQ(menuVenues(s), (std::vector<std::string>{"nakayama", "hanshin", "chukyo"}));
    // menuVenues splits on commas, turns each part into a slug and drops the empty ones, so
    // "kyo/to" and the blank part vanish.
    s.MenuVenues = "Tokyo, kyo/to,,niigata";
    EXPECT_EQ(menuVenues(s), (std::vector<std::string>{"tokyo", "niigata"}));
    s.MenuVenues = "";
    EXPECT_TRUE(menuVenues(s).empty());
}

TEST(PageBlocks, SnippetsAndSiteTexts) {
    EXPECT_TRUE(snippetLines("").empty());
    EXPECT_EQ(snippetLines("<script>"), (Lines{"<script>"}));
    // snippetLines splits on the two characters backslash and n, not on a newline. A trailing
    // separator yields a last empty line.
    EXPECT_EQ(snippetLines("<div>\\n  ad\\n</div>"), (Lines{"<div>", "  ad", "</div>"}));
    EXPECT_EQ(snippetLines("a\\n"), (Lines{"a", ""}));

    Settings s;
    s.SiteName = "A&B";
    s.SiteBaseAddress = "https://x.example/?a=1&b=\"2\"";
    s.SiteRightsLine = "<br />&copy; A&B</p>";
    s.SideAdSnippet = "<ins>1</ins>\\n<ins>2</ins>";
    s.PageTitle = "<予想>";
    PageContext c = siteContext(s);
    // siteContext escapes the plain-text settings; the rights line and ad snippet are HTML and
    // pass through unescaped.
    EXPECT_EQ(c.siteName, "A&amp;B");
    EXPECT_EQ(c.siteBase, "https://x.example/?a=1&amp;b=&quot;2&quot;");
    EXPECT_EQ(c.pageTitle, "&lt;予想&gt;");
    // HTML settings stand as they are.
    EXPECT_EQ(footer(c)[6], "<br />&copy; A&B</p>");
    EXPECT_EQ(adBlocks(c), (Lines{"<div id=\"submenu_ad1\">", "<ins>1</ins>", "<ins>2</ins>",
                                  "</div><!--// submenu_ad1-->", "<div id=\"mainad\">", "</div><!--// mainad-->", ""}));
    EXPECT_EQ(pageEnd(c), (Lines{"", "</body>", "</html>"}));
    EXPECT_EQ(mainColumnOpening(c)[2], "<h2 class=\"b f18\"><img src=\"../images/subicon.png\" align=\"left\">&lt;予想&gt;</h2>");
}

} // namespace
} // namespace tq::web
