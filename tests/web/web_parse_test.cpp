// The pages as a browser reads them: a race page and a whole printable day parse as
// HTML documents, and the WordPress day text as a fragment, without a parse error,
// by Debian's python3-html5lib (scripts/install-deps.sh installs it).
#include <gtest/gtest.h>

#include <cstdio>

#include "web/web_pages.h"
#include "web/wordpress_text.h"
#include "web_fixture.h"

namespace tq {
namespace {

// Arguments "doc:<file>" (bytes, the encoding found from the page itself) or
// "frag:<file>" (UTF-8 text). Prints every parse error, and a document whose
// encoding was not found to be UTF-8; exits 1 when anything was printed. It holds
// no single quote: the shell command quotes it with them.
const char* kCheck = R"(
import sys, html5lib
bad = 0
for arg in sys.argv[1:]:
    kind, path = arg.split(":", 1)
    data = open(path, "rb").read()
    parser = html5lib.HTMLParser()
    if kind == "doc":
        parser.parse(data)
        if parser.documentEncoding != "utf-8":
            print(path, "read as", parser.documentEncoding)
            bad += 1
    else:
        parser.parseFragment(data.decode("utf-8"))
    for pos, code, values in parser.errors:
        print(path, pos, code, values)
        bad += 1
sys.exit(1 if bad else 0)
)";

// Runs the check; its output, and whether it passed.
std::pair<std::string, bool> check(const std::vector<std::pair<std::string, fs::path>>& files) {
    std::string command = "/usr/bin/python3 -c '" + std::string(kCheck) + "'";
    for (const auto& [kind, file] : files) command += " '" + kind + ":" + file.string() + "'";
    command += " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {"cannot run /usr/bin/python3", false};
    std::string out;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    return {out, pclose(pipe) == 0};
}

TEST(WebPagesParse, RacePagePrintableDayAndBlogTextParseWithoutErrors) {
    const auto [probe, present] = check({});
    ASSERT_TRUE(present) << "python3-html5lib is needed (scripts/install-deps.sh): " << probe;

    test::WebRaceFixture f;
    // A name and a weight with characters that must be escaped.
    auto runners = test::goldenRunners();
    runners[0].name = "A<B>&\"C'";
    runners[8 - 1].bracket = "9";
    for (int race = 1; race <= 12; ++race) {
        f.setRace("20240106060102" + std::to_string(100 + race).substr(1), runners);
        WriteWordPressText(f.run);
        WriteRaceWebPage(f.run);
        WritePrintPage(f.run);
    }
    ASSERT_TRUE(f.run.files.flush().empty());
    const auto [out, ok] =
        check({{"doc", appFile(f.dir.path(), "plover_notes_yosou\\20240106_nakayama_r11.txt")},
               {"doc", appFile(f.dir.path(), "plover_notes_wp\\20240106_nakayama_pdf.txt")},
               {"frag", appFile(f.dir.path(), "plover_notes_wp\\20240106-nakayama.txt")}});
    EXPECT_TRUE(ok) << out;
}

} // namespace
} // namespace tq
