// `show pastruns` on the tiny demo week after the expanded build.
#include <gtest/gtest.h>

#include "app/show.h"
#include "app/stages.h"
#include "common/cp932.h"
#include "common/record_file.h"
#include "demo/demo_week.h"
#include "structure/expanded_run_record.h"
#include "structure/id_list.h"
#include "support/test_support.h"
#include "views/past_runs.h"

namespace tq {
namespace {

using R = ExpandedRunRecord;

// The lines of a printed grid.
std::vector<std::string> printedLines(const std::string& text) {
    // Each piece of text up to a newline becomes one line; the printed grid ends its lines with a
    // newline, so no empty last line is added.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Column 0 is the text before the first tab, and column c skips c tabs, so column 1 of "a\tb\tc"
// is "b". The last column runs to the end of the line.
std::string cellOf(const std::string& line, int col) {
    std::size_t at = 0;
    for (int c = 0; c < col; ++c) at = line.find('\t', at) + 1;
    return line.substr(at, line.find('\t', at) - at);
}

TEST(PastRunsOnTheDemoWeek, ShowsAListedHorseNewestRunFirst) {
    test::TempDir app;
    demo::layOutDemoWeek(app.path(), {demo::DemoSize::Tiny, 1, false});
    RecordingStageHost host;
    Settings settings = Settings::load(app.path());
    settings.jvFetchMilliseconds = "0";
    StageContext ctx{app.path(), settings, host};
    // The stages run in this order, and each one must exist and succeed. The horse list and
    // per-horse files read below are the ones these stages wrote.
    for (const char* stage : {"prepare", "download", "structure", "expand"}) {
        ASSERT_NE(findStage(stage), nullptr) << stage;
        ASSERT_TRUE(findStage(stage)->run(ctx)) << stage;
    }
    const auto ids = readIdList(appFile(app.path(), "KETTONUMTHISWEEKN.dat"));
    ASSERT_TRUE(ids && !ids->empty());
    // A listed horse with more than one stored run.
    RecordSet runs;
    std::string id;
    // The first listed horse whose file holds more than one record is chosen. After the break,
    // runs still holds that horse's records.
    for (const std::string& candidate : *ids) {
        runs = RecordSet::load(appFile(app.path(), "UMAGOTOEXTHISWEEKN\\" + candidate + "EX.dat"), R::kLength);
        if (runs.count() > 1) {
            id = candidate;
            break;
        }
    }
    ASSERT_FALSE(id.empty()) << "no listed horse has two runs";
    const std::size_t n = runs.count();
    // Records are numbered from 1, so record n, the last in the file, is the newest run and record
    // 1 is the oldest.
    const R newest(runs.record(n));
    const R oldest(runs.record(1));
    // The horse's name cell: the first 18 characters of its name, its id and "EX.dat".
    const std::string nameCell = cp932::decode(cp932::firstChars(newest.get("horse_name"), 18)) + id + "EX.dat";

    const ShowEntry* show = findShow("pastruns");
    ASSERT_NE(show, nullptr);
    std::FILE* out = std::tmpfile();
    ASSERT_EQ(show->run(ctx, {nameCell}, out), ShowOk);
    std::string text;
    std::rewind(out);
    char buf[4096];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, got);
    std::fclose(out);

    const auto lines = printedLines(text);
    // The printout is a header line, 312 grid rows, then 312 colour rows. With n runs the grid has
    // n + 1 columns: the caption column plus one per run.
    ASSERT_EQ(lines.size(), 1u + 2 * 312);
    EXPECT_EQ(lines[0], "# EXFG1 312x" + std::to_string(n + 1));
    const auto date = [](const R& r) { return std::string(r.get("year")) + std::string(r.get("monthday")); };
    EXPECT_EQ(cellOf(lines[1], 1), "前 0走");
    // lines[1 + r] is grid row r. Row 4 holds the race date, with the newest run in column 1 and
    // the oldest in column n.
    EXPECT_EQ(cellOf(lines[1 + 4], 1), date(newest));
    EXPECT_EQ(cellOf(lines[1 + 4], static_cast<int>(n)), date(oldest));
    EXPECT_LE(date(oldest), date(newest));
    // Row 6 starts with a one-character bracket and a two-character horse number, so the id
    // follows the first three characters.
    EXPECT_EQ(cellOf(lines[1 + 6], 1).substr(3), id);
    // Only reads: the horse's file is as the build left it.
    EXPECT_EQ(RecordSet::load(appFile(app.path(), "UMAGOTOEXTHISWEEKN\\" + id + "EX.dat"), R::kLength).count(), n);
}

} // namespace
} // namespace tq
