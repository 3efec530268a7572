/*
 * Checks the helpers the day-file exports share, through a Frame that writes races the way an
 * export does. A race id selects its day files and updates a last-key field; a writer lambda fills
 * one buffer per file, and what it built is kept even when it throws. Day head lines (DY, PL) go
 * only into a file that is still new. The RC line is checked in both forms and modes, and so is
 * the test of whether a payout record belongs to a race.
 */
#include "exports/tagged_lines.h"

#include <gtest/gtest.h>

#include "common/stage_host.h"
#include "predict/race_writers.h"
#include "support/race_state.h"
#include "support/test_support.h"

namespace tq {
namespace {

using test::sj;
using test::TempDir;

constexpr const char* kSaturday1 = "2025010405010101";  // 東京, meeting 1, day 1, race 1
constexpr const char* kSaturday2 = "2025010405010102";
// A later date, day 2, so it has its own day key and files.
constexpr const char* kSunday1 = "2025010505010201";

struct Frame {
    TempDir dir;
    PredictionFormState state;
    RecordingStageHost host;
    WeeklyRun run{dir.path(), host, state, Settings{}, test::kStageThreads};
    Frame() { test::loadCourseNames(dir, state); }

    // Writes one race the way the exports do: head lines when new, then one line.
    void race(const std::string& raceId, bool fail = false) {
        state.CurrentRaceId = raceId;
        // OpenDayFile picks the files from the race id and sets LastKeyHitCheck to that race's day
        // key, as the first test checks.
        const DayFiles files = OpenDayFile(run, "TEKICHU", {"lupRCM.txt", "tekichu.txt"}, state.LastKeyHitCheck);
        std::vector<std::string> buffers;
        // buffers[0] goes to lupRCM.txt and buffers[1] to tekichu.txt, in the order the names were
        // given.
        AddDayChunks(run, files, buffers, [&] {
            if (files.isNew) {
                WriteDayHeadLines(buffers[0], raceId, state.CodeTable);
                WriteTaggedLine(buffers[1], "HEAD", {});
            }
            WriteTaggedLine(buffers[0], "RC", {raceId.substr(14)});
            // Throwing between the two lines leaves RC built and ROW not, so the failure test can
            // see what is kept.
            if (fail) throw WriterError("step failed");
            WriteTaggedLine(buffers[1], "ROW", {raceId.substr(14)});
        });
    }
    std::string content(const std::string& name) const {
        const std::string* c = run.files.content(name);
        return c ? *c : "<none>";
    }
};

TEST(TaggedLines, DayHeadLinesAndTheDayOfARaceNotHandedOverInOrder) {
    Frame f;
    f.race(kSaturday1);
    EXPECT_EQ(f.state.LastKeyHitCheck, "20250104050101");
    f.race(kSunday1);
    EXPECT_EQ(f.state.LastKeyHitCheck, "20250105050102");
    // A Saturday race after a Sunday one switches the key back and appends to Saturday's files
    // without new head lines.
    f.race(kSaturday2);
    EXPECT_EQ(f.state.LastKeyHitCheck, "20250104050101");

    // Saturday keeps its first race and gets its head lines once, in both files.
    EXPECT_EQ(f.content("TEKICHU\\20250104050101lupRCM.txt"),
              sj("\"DY\",\"1\",\"20250104\"\r\n\"PL\",\"1\",\"1\",\"東京\",\"1\",\"11\"\r\n") +
                  "\"RC\",\"01\"\r\n\"RC\",\"02\"\r\n");
    EXPECT_EQ(f.content("TEKICHU\\20250104050101tekichu.txt"), "\"HEAD\"\r\n\"ROW\",\"01\"\r\n\"ROW\",\"02\"\r\n");
    EXPECT_EQ(f.content("TEKICHU\\20250105050102tekichu.txt"), "\"HEAD\"\r\n\"ROW\",\"01\"\r\n");
}

TEST(TaggedLines, AFailedStepKeepsTheLinesBuiltBeforeItAndFailsOn) {
    Frame f;
    EXPECT_THROW(f.race(kSaturday1, true), WriterError);
    // HEAD, built before the throw, is kept; ROW 01 is not.
    EXPECT_EQ(f.content("TEKICHU\\20250104050101tekichu.txt"), "\"HEAD\"\r\n");
    f.race(kSaturday2);  // appended: no second head
    EXPECT_EQ(f.content("TEKICHU\\20250104050101tekichu.txt"), "\"HEAD\"\r\n\"ROW\",\"02\"\r\n");
    EXPECT_NE(f.content("TEKICHU\\20250104050101lupRCM.txt").find("\"RC\",\"01\"\r\n\"RC\",\"02\"\r\n"),
              std::string::npos);
}

TEST(TaggedLines, AFileThatGotNoLineStillGetsItsHeadLinesFromTheNextRace) {
    Frame f;
    f.state.CurrentRaceId = kSaturday1;
    const DayFiles files = OpenDayFile(f.run, "SHUTSUBAHYO", {"mmk.txt"}, f.state.LastKeyRaceCard);
    std::vector<std::string> buffers;
    // The step throws before building any line, so the file must still count as new for the next
    // race.
    EXPECT_THROW(AddDayChunks(f.run, files, buffers, [] { throw WriterError("no race information"); }), WriterError);
    EXPECT_TRUE(f.run.files.isNew("SHUTSUBAHYO\\20250104050101mmk.txt"));
}

TEST(TaggedLines, PlKeepsATwoDigitMeetingAndLeavesAnUnknownCourseAbsent) {
    Frame f;
    std::string out;
    WriteDayHeadLines(out, "2025010405100301", f.state.CodeTable);
    // Meeting 10 keeps both digits while day 03 becomes 3.
    EXPECT_EQ(out, sj("\"DY\",\"1\",\"20250104\"\r\n\"PL\",\"1\",\"10\",\"東京\",\"3\",\"11\"\r\n"));
    out.clear();
    WriteDayHeadLines(out, "2025010499020401", f.state.CodeTable);
    // Course 99 is not in the code table, so its item is empty and unquoted.
    EXPECT_EQ(out, "\"DY\",\"1\",\"20250104\"\r\n\"PL\",\"1\",\"2\",,\"4\",\"11\"\r\n");
    // An id that is only a date gives no course, meeting or day, so it throws.
    EXPECT_THROW(WriteDayHeadLines(out, "20250104", f.state.CodeTable), WriterError);
}

TEST(TaggedLines, OpenDayFileNeedsTheRaceIdentity) {
    Frame f;
    f.state.LastKeyRaceCard = "kept";
    // No race id is set on this frame, so opening throws and the key is left as it was.
    EXPECT_THROW(OpenDayFile(f.run, "SHUTSUBAHYO", {"mmk.txt"}, f.state.LastKeyRaceCard), WriterError);
    EXPECT_EQ(f.state.LastKeyRaceCard, "kept");
}

// RaceCard copies columns 1 to 11 and adds an empty item in results mode; HitCheck inserts an
// empty item after the race number, joins Kind and Cond, ignores the mode, and puts KindCond in
// place of an empty name.
TEST(TaggedLines, RaceInfoLineInBothFormsAndModes) {
    std::array<std::string, kRaceInfoColumns> row{};
    const char* columns[] = {"", "1", "1005", "01", "Name", "Kind", "Cond", "G", "T", "1600", "12", "Fine"};
    for (std::size_t k = 0; k < 12; ++k) row[k] = columns[k];
    struct Case {
        RaceInfoForm form;
        bool results;
        bool emptyName;
        std::string line;
    };
    const Case cases[] = {
        {RaceInfoForm::RaceCard, false, false,
         R"("RC","1","1005","01","Name","Kind","Cond","G","T","1600","12","Fine")"},
        {RaceInfoForm::RaceCard, true, false,
         R"("RC","1","1005","01","Name","Kind","Cond","G","T","1600","12","Fine","")"},
        {RaceInfoForm::HitCheck, false, false,
         R"("RC","1","1005","01","","Name","KindCond","G","T","1600","12","Fine")"},
        {RaceInfoForm::HitCheck, true, false,
         R"("RC","1","1005","01","","Name","KindCond","G","T","1600","12","Fine")"},
        {RaceInfoForm::HitCheck, true, true,
         R"("RC","1","1005","01","","KindCond","KindCond","G","T","1600","12","Fine")"},
        {RaceInfoForm::RaceCard, true, true, R"("RC","1","1005","01","","Kind","Cond","G","T","1600","12","Fine","")"},
    };
    for (const Case& c : cases) {
        auto r = row;
        if (c.emptyName) r[4].clear();
        std::string out;
        WriteRaceInfoLine(out, r, c.form, c.results);
        EXPECT_EQ(out, c.line + "\r\n");
    }
}

TEST(TaggedLines, PayoutOfTheRaceComparesDateCourseAndRaceNumberOnly) {
    const std::string payout = test::payoutRecord("2025010405010102");
    EXPECT_TRUE(payoutBelongsToRace(payout, "2025010405010102"));
    // Here the meeting is 02 and the day 99, yet the record still matches.
    EXPECT_TRUE(payoutBelongsToRace(payout, "2025010405029902"));  // meeting and day not compared
    EXPECT_FALSE(payoutBelongsToRace(payout, "2025010405010103"));
    EXPECT_FALSE(payoutBelongsToRace(payout, "2025010406010102"));
    EXPECT_FALSE(payoutBelongsToRace("", "2025010405010102"));
}

} // namespace
} // namespace tq
