/*
 * Tests BuildExpandedStructure. Each test fills a temporary application folder with race (RA),
 * jockey (KS), horse-master (UM) and dam-foal files plus one horse's run history (SE). It then
 * builds that horse and reads back its fixed-length EX.dat records. The record helpers below fill
 * fields through RecordBuilder, so only the fields a test checks need values. Week holds the
 * folder and runs the build.
 */
#include "structure/expanded_build.h"

#include <gtest/gtest.h>

#include <map>

#include "structure/expanded_run_record.h"
#include "structure/week_records.h"
#include "common/cp932.h"
#include "jvlink/jv_records.h"
#include "support/test_support.h"

namespace tq {
namespace {

using Fields = std::map<std::string, std::string>;
using R = ExpandedRunRecord;

// Default horse id. It names the history and EX files, and run() stamps it into every run.
const char* kHorse = "2019100001";

// A run of the horse: created on `created`, raced on `date` (yyyymmdd) at `course`, race 01.
std::string run(std::string_view created, std::string_view date, std::string_view course, Fields extra = {}) {
    // Runs are built in the delivered SE layout. The created and race dates are split into layout
    // fields, with race number 01, so a run matches a race() row of the same date and course.
    RecordBuilder b(deliveredLayout(JvKind::SE));
    b.set("record_kind", "SE").set("data_kind", "7").set("created_year", created.substr(0, 4))
        .set("created_month", created.substr(4, 2)).set("created_day", created.substr(6, 2))
        .set("year", date.substr(0, 4)).set("monthday", date.substr(4, 4)).set("course", course)
        .set("race_number", "01").set("horse_number", "03").set("horse_id", kHorse).set("jockey_code", "01234")
        .set("body_weight", "480").set("time_diff", "0005");
    // Extras are applied after the defaults, so a test can override any of them, such as horse_id
    // or jockey_code.
    for (const auto& [k, v] : extra) b.set(k, v);
    return b.bytes();
}

std::string race(std::string_view date, std::string_view course, Fields extra = {}) {
    // Race rows carry the same year, monthday, course and race number 01 as run(), which is the
    // key the tests rely on for matching. Distance 1600 and the weekday are the values checked
    // later.
    RecordBuilder b(deliveredLayout(JvKind::RA));
    b.set("record_kind", "RA").set("data_kind", "7").set("year", date.substr(0, 4)).set("monthday", date.substr(4, 4))
        .set("course", course).set("race_number", "01").set("weekday", "6").set("distance", "1600")
        .set("track", "11").set("weather", "1").set("lap[24]", "123").set("corner[3].order", "(3,5)-1");
    for (const auto& [k, v] : extra) b.set(k, v);
    return b.bytes();
}

std::string jockey(std::string_view code, std::string_view birthYear) {
    // Jockey rows use the stored KS layout, not the delivered one, both in the week's file and in
    // the package file.
    RecordBuilder b(storedLayout(JvKind::KS));
    b.set("record_kind", "KS").set("jockey_code", code).set("birth_year", birthYear).set("birth_month", "04")
        .set("birth_day", "01").set("sex", "1").set("qualification", "0").set("invited_region", "JRA");
    return b.bytes();
}

std::string horseMaster(std::string_view id, std::string_view dam, std::string_view birthYear) {
    RecordBuilder b(deliveredLayout(JvKind::UM));
    // The sire goes in pedigree[0] and the dam's id in pedigree[1]. HorseFieldsAndFoalOrder
    // expects these in the expanded pedigree[1] and pedigree[2], and pedigree[3].name in
    // pedigree[7].name.
    b.set("record_kind", "UM").set("horse_id", id).set("birth_year", birthYear).set("birth_month", "03")
        .set("birth_day", "15").set("pedigree[0].id", "1100000001").set("pedigree[0].name", "SIRE")
        .set("pedigree[1].id", dam).set("pedigree[3].name", "SIRES DAM").set("breeder_name", "BREEDER")
        .set("breeder_code", "00001234").set("birthplace", "PLACE").set("invited_region", "REGION");
    return b.bytes();
}

// A dam-foal list row is the dam id, then the horse id, then CRLF.
std::string foal(std::string_view dam, std::string_view horse) { return std::string(dam) + std::string(horse) + "\r\n"; }

// An application folder as the start-up leaves it, with the week's files put in.
struct Week {
    test::TempDir dir;
    // The output folder has to exist before a build, as it would after start-up.
    Week() { fs::create_directories(dir / "UMAGOTOEXTHISWEEKN"); }
    void put(std::string_view name, const std::vector<std::string>& records) {
        test::writeBytes(dir / name, test::joined(records));
    }
    void history(const std::vector<std::string>& runs, std::string_view id = kHorse) {
        // A horse's run history is filed as one .dat file named by its id.
        put("UMAGOTOTHISWEEKN\\" + std::string(id) + ".dat", runs);
    }
    std::vector<R> build(std::string_view id = kHorse) {
        RecordingStageHost host;
        // The RecordingStageHost receives the build's progress events. Helpers that expect success
        // assert that no horse failed before reading the output back.
        ExpandedBuildResult r = BuildExpandedStructure(dir.path(), {std::string(id)}, host);
        EXPECT_TRUE(r.failed.empty());
        return expanded(id);
    }
    std::vector<R> expanded(std::string_view id = kHorse) {
        std::vector<R> out;
        // The EX file is read back as consecutive records of R::kLength bytes.
        for (const auto& r : test::recordsOf(dir / ("UMAGOTOEXTHISWEEKN\\" + std::string(id) + "EX.dat"), R::kLength))
            out.emplace_back(r);
        return out;
    }
};

// Fields are compared with their right padding trimmed, so an unfilled field reads as empty.
std::string ex(const R& r, const char* name) { return std::string(cp932::trimRight(r.get(name))); }
bool blank(const R& r, const char* name) { return ex(r, name).empty(); }

TEST(ExpandedBuild, RunsBeforeTheFirstJraRunAreSkipped) {
    Week w;
    w.put("RATHISWEEKNNEW.dat", {race("20240105", "06"), race("20240601", "05")});
    w.put("KSTHISWEEKN.dat", {jockey("01234", "1990")});
    // Courses 30 and 00 come before the first run at 06, which has a race row, and are dropped.
    // The later run at 44 stays even though it has no race row.
    w.history({run("20231201", "20231201", "30"), run("20231220", "20231220", "00"), run("20240105", "20240105", "06"),
               run("20240301", "20240301", "44"), run("20240601", "20240601", "05")});
    std::vector<R> recs = w.build();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(ex(recs[0], "course"), "06");
    EXPECT_EQ(ex(recs[1], "course"), "44");  // after the first JRA run: kept
    EXPECT_EQ(ex(recs[2], "course"), "05");
    // The run at "44" has no race row: race and jockey-master fields blank, its own fields kept.
    EXPECT_TRUE(blank(recs[1], "distance"));
    EXPECT_TRUE(blank(recs[1], "weekday"));
    EXPECT_TRUE(blank(recs[1], "jockey_birth_year"));
    EXPECT_EQ(ex(recs[1], "jockey_code"), "01234");
    EXPECT_EQ(ex(recs[1], "body_weight"), "480");
    EXPECT_EQ(ex(recs[0], "distance"), "1600");
    EXPECT_EQ(ex(recs[0], "jockey_birth_year"), "1990");
    // Everything from the speed texts on is left to the calculation.
    for (const R& r : recs) {
        // The tail is left for the calculation: 440 spaces from byte 1709 to 2148, 452 NULs up to
        // 2600, then CRLF. That makes 1709 + 440 + 452 + 2 = 2603 bytes.
        EXPECT_EQ(r.bytes().substr(1709, 440), std::string(440, ' '));
        EXPECT_EQ(r.bytes().substr(2149, 452), std::string(452, '\0'));
        EXPECT_EQ(r.bytes().substr(2601), "\r\n");
    }
}

TEST(ExpandedBuild, OnlyRunsOutsideTheJraGiveAnEmptyFile) {
    Week w;
    // A stale EX file full of 'x' is put in first, to show that a horse with no kept runs ends up
    // with no records rather than the old contents.
    test::writeBytes(w.dir / "UMAGOTOEXTHISWEEKN\\2019100001EX.dat", std::string(R::kLength, 'x'));
    w.history({run("20231201", "20231201", "30"), run("20231220", "20231220", "11")});
    EXPECT_TRUE(w.build().empty());
    EXPECT_EQ(test::readBytes(w.dir / "UMAGOTOEXTHISWEEKN\\2019100001EX.dat"), "");
}

TEST(ExpandedBuild, LookupsTakeTheLastMatchAndThePackageJockey) {
    Week w;
    // Both race rows share one key, and both jockey files hold 01234. The package file under
    // OPTION1N wins over this week's file, and within a file the last row wins.
    w.put("RATHISWEEKNNEW.dat", {race("20240601", "05", {{"distance", "1200"}}), race("20240601", "05", {{"distance", "2400"}})});
    w.put("KSTHISWEEKN.dat", {jockey("01234", "1980"), jockey("05555", "1970")});
    w.put("OPTION1N\\KS20190101NEW.dat", {jockey("01234", "1985"), jockey("01234", "1986")});
    // The second run was created a day later but raced in the same race, so it keys to the same
    // race row. Its jockey 05555 is only in this week's file.
    w.history({run("20240601", "20240601", "05"), run("20240602", "20240601", "05", {{"jockey_code", "05555"}})});
    std::vector<R> recs = w.build();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(ex(recs[0], "distance"), "2400");           // the later race row
    EXPECT_EQ(ex(recs[0], "jockey_birth_year"), "1986");  // the package's row, its last one
    EXPECT_EQ(ex(recs[1], "jockey_birth_year"), "1970");  // only in this week's file
}

TEST(ExpandedBuild, AnOlderLastRecordIsDroppedAnEqualOneKept) {
    struct Case { const char* lastCreated; std::size_t records; };
    // The last run's creation date is compared with the run before it, created 20240601. Only the
    // earlier date 20240530 drops it.
    for (const Case& c : {Case{"20240530", 1}, Case{"20240601", 2}, Case{"20240602", 2}}) {
        SCOPED_TRACE(c.lastCreated);
        Week w;
        w.history({run("20240601", "20240601", "05"), run(c.lastCreated, "20240608", "05")});
        EXPECT_EQ(w.build().size(), c.records);
    }
}

TEST(ExpandedBuild, HorseFieldsAndFoalOrder) {
    Week w;
    // Two master rows for the same horse; the expectations show the later one (born 2019) is used.
    w.put("UMTHISWEEKNNEW.dat", {horseMaster(kHorse, "2000000009", "2017"), horseMaster(kHorse, "2000000009", "2019")});
    // The horse is the third foal listed under its dam, so its foal order is "03". The dam is
    // found through the master's pedigree[1].id.
    w.put("OPTION1N\\HNSKOPTION1N.dat", {foal("2000000009", "2016100001"), foal("2000000009", "2017100001"),
                                        foal("2000000009", kHorse)});
    w.history({run("20240601", "20240601", "05")});
    std::vector<R> recs = w.build();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(ex(recs[0], "birth_year"), "2019");  // the last master row
    EXPECT_EQ(ex(recs[0], "foal_order"), "03");
    EXPECT_EQ(ex(recs[0], "pedigree[1].id"), "1100000001");
    EXPECT_EQ(ex(recs[0], "pedigree[1].name"), "SIRE");
    EXPECT_EQ(ex(recs[0], "pedigree[2].id"), "2000000009");
    EXPECT_EQ(ex(recs[0], "pedigree[7].name"), "SIRES DAM");
    // Only the name was set for that ancestor, so its id stays blank.
    EXPECT_TRUE(blank(recs[0], "pedigree[7].id"));
    EXPECT_TRUE(blank(recs[0], "pedigree[4].id"));

    // Without a master row: every horse field blank, the foal order too.
    Week none;
    none.history({run("20240601", "20240601", "05"), run("20240608", "20240608", "05")});
    for (const R& r : none.build()) {
        for (const char* f : {"foal_order", "birth_year", "birth_month", "birth_day", "invited_region", "breeder_code",
                              "breeder_name", "birthplace", "pedigree[1].id", "pedigree[1].name", "pedigree[2].id",
                              "pedigree[7].name"})
            EXPECT_TRUE(blank(r, f)) << f;
        // The horse id still comes from the run itself.
        EXPECT_EQ(ex(r, "horse_id"), kHorse);
    }
}

TEST(ExpandedBuild, FoalOrderCodes) {
    std::vector<std::string> rows;
    // Twenty-five foals of one dam with ids 2010100000 to 2010100024; the zero pad keeps each id
    // at ten digits.
    for (int i = 0; i < 25; ++i) rows.push_back(foal("2000000001", "20101000" + std::string(i < 10 ? "0" : "") + std::to_string(i)));
    // The list is built straight from memory as a present package, with rows of kLenDamFoal bytes,
    // so no file is read.
    PackageRecords list;
    list.present = true;
    list.records = RecordSet(test::joined(rows), kLenDamFoal);
    DamFoalList foals(std::move(list));
    struct Case { const char* dam; const char* horse; const char* code; };
    const Case cases[] = {
        {"2000000001", "2010100000", "01"},  // the first foal
        {"2000000001", "2010100002", "03"},
        {"2000000001", "2010100020", "21"},  // the 21st row from the dam's first
        {"2000000001", "2010100021", "01"},  // the 22nd: beyond the window
        {"2000000009", "2010100002", "01"},  // dam absent
    };
    for (const Case& c : cases) EXPECT_EQ(GetFoalOrderCode(foals, c.dam, c.horse), c.code) << c.dam << " " << c.horse;
}

TEST(ExpandedBuild, RealRecordsFillTheirFieldsByteForByte) {
    const std::string se = test::fixtureRecord("SE.jvd");
    const std::string ra = test::fixtureRecord("RA.jvd");
    const std::string um = test::fixtureRecord("UM.jvd");
    // The KS fixture is parsed and converted to the stored layout, because jockey files are read
    // in that layout.
    const std::string ks = CopyJockeyRecordToFile(ParseRecordKS(test::fixtureRecord("KS.jvd")));
    const RecordLayout& SE = deliveredLayout(JvKind::SE);
    const RecordLayout& UM = deliveredLayout(JvKind::UM);
    const RecordLayout& KS = storedLayout(JvKind::KS);
    const std::string id(SE.cut(se, "horse_id"));
    // The runner of the fixture, filed under the horse of the master fixture.
    RecordBuilder runner(SE);
    // Every SE field is copied from the fixture, then the horse and jockey are swapped for the
    // master's and jockey fixture's ids. That way the UM and KS lookups find a match.
    for (const Field& f : SE.fields()) runner.set(f, RecordLayout::cut(se, f));
    runner.set("horse_id", UM.cut(um, "horse_id")).set("jockey_code", KS.cut(ks, "jockey_code"));
    const std::string horse(UM.cut(um, "horse_id"));
    Week w;
    w.put("RATHISWEEKNNEW.dat", {ra});
    w.put("UMTHISWEEKNNEW.dat", {um});
    w.put("OPTION1N\\KS20190101NEW.dat", {ks});
    w.history({runner.bytes()}, horse);
    std::vector<R> recs = w.build(horse);
    ASSERT_EQ(recs.size(), 1u);
    const R& r = recs[0];
    // Each pair gives an expanded field and the 1-based position and width of its bytes in a
    // source record. For example, birth_year takes 8 bytes from position 39 of the UM record, the
    // whole date.
    struct Pair { const char* ex; std::size_t pos; std::size_t width; const std::string* from; };
    const Pair pairs[] = {
        {"birth_year", 39, 8, &um},          {"invited_region", 863, 20, &um}, {"breeder_code", 883, 8, &um},
        {"breeder_name", 891, 72, &um},      {"birthplace", 963, 20, &um},     {"pedigree[1].id", 205, 10, &um},
        {"pedigree[1].name", 215, 36, &um},  {"pedigree[2].id", 251, 10, &um}, {"pedigree[7].name", 353, 36, &um},
        {"jockey_birth_year", 34, 8, &ks},   {"jockey_sex", 228, 1, &ks},      {"jockey_invited_region", 232, 20, &ks},
        {"jockey_qualification", 229, 1, &ks}, {"weekday", 28, 1, &ra},        {"grade", 615, 1, &ra},
        {"race_condition[0]", 623, 15, &ra}, {"distance", 698, 4, &ra},        {"race_prize[0]", 714, 160, &ra},
        {"start_time", 874, 4, &ra},         {"weather", 888, 3, &ra},         {"lap[0]", 891, 75, &ra},
        {"hurdle_mile_time", 966, 16, &ra},  {"corner[0].number", 982, 288, &ra},
        {"horse_name", 41, 36, &se},         {"horse_symbol", 77, 5, &se},     {"east_west", 85, 20, &se},
        {"colours", 169, 60, &se},           {"weight_carried", 289, 8, &se},  {"jockey_code_before", 302, 30, &se},
        {"time_diff", 532, 4, &se},          {"record_kind", 1, 30, &se},
    };
    for (const Pair& p : pairs) {
        const Field& f = R::layout().field(p.ex);
        std::string expected = p.from->substr(p.pos - 1, p.width);
        if (p.from == &se && p.pos == 1) expected = runner.bytes().substr(0, 30);  // the id was refiled
        // Only the source width is compared, starting at the expanded field's own position.
        EXPECT_EQ(r.bytes().substr(f.pos - 1, p.width), expected) << p.ex;
    }
    EXPECT_EQ(ex(r, "foal_order"), "01");  // no dam-foal list
    // Fields between the carried-over ones take nothing from the sources.
    for (const char* gap : {"unused1", "sale_market_code", "sale_price", "pedigree[1].birth_year", "pedigree[2].birthplace",
                            "pedigree[3].id", "unused2", "unused3", "speed[1]"})
        EXPECT_EQ(r.get(gap), std::string(R::layout().field(gap).width, ' ')) << gap;
}

// On one thread and on several, a horse that fails is reported by its id, in list
// order, and the horses around it are built.
TEST(ExpandedBuild, AFailingHorseDoesNotStopTheOthers) {
    // The same checks run on one thread and on four.
    for (unsigned threads : {1u, 4u}) {
        Week w;
        std::vector<std::string> ids, others;
        // Horses 2019100002 to 2019100012 each get one run: eleven good horses.
        for (int n = 2; n <= 12; ++n) {
            const std::string id = "20191000" + std::string(n < 10 ? "0" : "") + std::to_string(n);
            w.history({run("20240601", "20240601", "05", {{"horse_id", id}})}, id);
            others.push_back(id);
            ids.push_back(id);
            // The failing ids are inserted after the sixth horse, so the test can check both their
            // reported order and the horses after them.
            if (n == 6) ids.insert(ids.end(), {kHorse, "bad/../id"});
        }
        w.history({run("20240601", "20240601", "05")});
        const fs::path failing = w.dir / "UMAGOTOEXTHISWEEKN\\2019100001EX.dat";
        // Only the write of kHorse's EX file is made to fail. The injector is reset straight after
        // the build, since it is shared by every later AtomicFile write.
        AtomicFile::failureInjector() = [&](const fs::path& p) { return p == failing; };
        RecordingStageHost host;
        ExpandedBuildResult r = BuildExpandedStructure(w.dir.path(), ids, host, {}, threads);
        AtomicFile::failureInjector() = nullptr;
        EXPECT_EQ(r.failed, (std::vector<std::string>{kHorse, "bad/../id"})) << threads;
        // Both counts are 11: the failing ids add neither a horse nor a record.
        EXPECT_EQ(r.horses, others.size()) << threads;
        EXPECT_EQ(r.records, others.size()) << threads;
        for (const std::string& id : others) EXPECT_EQ(w.expanded(id).size(), 1u) << id << " on " << threads;
        // A failed atomic write leaves no EX file behind.
        EXPECT_FALSE(fileExists(failing));
        // Progress still ends at 100 when some horses fail.
        EXPECT_EQ(host.events().back().value, 100) << threads;
    }
}

} // namespace
} // namespace tq
