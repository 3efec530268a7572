/*
 * Checks that a generated demo week, laid out into an application folder, holds a store whose
 * records parse back into the generated races, runs, horses, odds and payouts. A suite fixture
 * lays out one tiny week twice with seed 7, once as the cards came out and once with results, and
 * the fixture tests read its store files through storeRecords, which cuts a file by each record
 * kind's delivered length, and byRace, which groups parsed records by RaceId. The two raceIdOf
 * overloads must build the same text from a generated race and from a parsed record, or the maps
 * never join. The free tests generate fresh weeks to check same-seed bytes, laying out again,
 * class rules, key uniqueness, meeting numbering and the package tables.
 */
#include "demo/demo_week.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "structure/weights_package.h"
#include "common/cp932.h"
#include "common/settings.h"
#include "common/text_files.h"
#include "demo/factor_domain.h"
#include "demo/world_generator.h"
#include "jvlink/jv_records.h"
#include "support/test_support.h"

namespace tq::demo {
namespace {

using test::readBytes;
using test::TempDir;

// Splits a store file into records by their kinds' lengths. Every record must be
// of a known kind, have exactly its kind's length and end in CR LF.
std::vector<std::string> storeRecords(const fs::path& file) {
    // An empty file gives no records; the loop below never runs.
    const std::string bytes = readBytes(file);
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // The kind is read from the two bytes at the current position, so records must follow each
        // other back to back, each closed only by its own CR LF.
        JvKind kind = jvKindOf(std::string_view(bytes).substr(pos, 2));
        // Stopping at an unknown kind is needed: without its length there is no way to find where
        // the next record starts.
        if (kind == JvKind::Unknown) {
            ADD_FAILURE() << file << ": unknown record kind at byte " << pos;
            break;
        }
        // The delivered length includes the closing CR LF, which is why the last two bytes of each
        // record are compared with it below.
        const std::size_t length = deliveredLayout(kind).length();
        // A file ending partway through a record is reported instead of taking a shorter substring
        // as a record.
        if (pos + length > bytes.size()) {
            ADD_FAILURE() << file << ": a " << jvKindName(kind) << " record is cut short";
            break;
        }
        std::string record = bytes.substr(pos, length);
        EXPECT_EQ(record.substr(length - 2), "\r\n") << file << " at " << pos;
        out.push_back(std::move(record));
        pos += length;
    }
    return out;
}

// The RaceId of a generated race: date text, course, then meeting, day and race number padded to
// two digits, so meeting 4, day 7, race 11 ends in "040711". It must match the parsed form below
// character for character.
std::string raceIdOf(const Race& r) {
    return r.date.text() + r.course + zeroPad(r.kai, 2) + zeroPad(r.nichi, 2) + zeroPad(r.number, 2);
}

// The same key from a parsed record; the field texts are taken as stored, already at their fixed
// widths, so no padding is added here.
std::string raceIdOf(const ParsedRecord& p) {
    return p.get("year") + p.get("monthday") + p.get("course") + p.get("kai") + p.get("nichi") + p.get("race_number");
}

// The padding is trimmed on the CP932 bytes and only then decoded to UTF-8, the form the generated
// names are compared in.
std::string trimmed(const std::string& cp932Bytes) { return cp932::decode(cp932::trimRight(cp932Bytes)); }

// One tiny week laid out twice: as the cards came out and after the races were run.
class DemoWeekTest : public ::testing::Test {
protected:
    // Runs once before the fixture's tests; both layouts use seed 7 and differ only in the results
    // flag, so the card and results weeks describe the same races.
    static void SetUpTestSuite() {
        cardDir = new TempDir;
        resultsDir = new TempDir;
        cardWeek = new DemoWeek(layOutDemoWeek(cardDir->path(), {DemoSize::Tiny, 7, false}));
        resultsWeek = new DemoWeek(layOutDemoWeek(resultsDir->path(), {DemoSize::Tiny, 7, true}));
    }
    // Frees the two weeks and both temporary folders once after the last fixture test.
    static void TearDownTestSuite() {
        delete cardWeek;
        delete resultsWeek;
        delete cardDir;
        delete resultsDir;
    }
    // An empty file name gives the data id's folder itself, which
    // EveryRecordHasExactlyItsKindsLength iterates; otherwise the file inside it.
    static fs::path store(const TempDir* dir, std::string_view dataId, std::string_view file = {}) {
        fs::path p = dir->path() / "JVSTORE" / std::string(dataId);
        return file.empty() ? p : p / std::string(file);
    }
    // Records of one kind and data kind from a store file, parsed, by RaceId.
    static std::map<std::string, std::vector<ParsedRecord>> byRace(const fs::path& file, JvKind kind, char dataKind) {
        // A race may have several records of one kind and data kind (one SE per runner), hence a
        // vector per RaceId, kept in file order.
        std::map<std::string, std::vector<ParsedRecord>> out;
        for (const auto& r : storeRecords(file))
            if (jvKindOf(r) == kind && r[2] == dataKind) {
                ParsedRecord p = ParseRecord(kind, r);
                out[raceIdOf(p)].push_back(std::move(p));
            }
        return out;
    }

    // Set once by SetUpTestSuite and shared by all fixture tests, which only read them.
    static TempDir* cardDir;
    static TempDir* resultsDir;
    static DemoWeek* cardWeek;
    static DemoWeek* resultsWeek;
};

// Start as null and point at live objects only between suite set-up and tear-down.
TempDir* DemoWeekTest::cardDir = nullptr;
TempDir* DemoWeekTest::resultsDir = nullptr;
DemoWeek* DemoWeekTest::cardWeek = nullptr;
DemoWeek* DemoWeekTest::resultsWeek = nullptr;

TEST_F(DemoWeekTest, TheFolderHoldsTheStoreThePackageTheCodeTableAndSettings) {
    for (const TempDir* dir : {cardDir, resultsDir}) {
        // Each layout's settings must name JVSTORE as the store folder, and that folder must hold
        // the weekly race data.
        Settings s = Settings::load(dir->path());
        EXPECT_EQ(s.jvStoreFolder, "JVSTORE");
        EXPECT_TRUE(fs::is_directory(s.storeFolder(dir->path()) / "TOKURACETCVNRCVN"));
        EXPECT_TRUE(fileExists(appFile(dir->path(), package::kHorseMaster)));
        EXPECT_TRUE(fileExists(appFile(dir->path(), "JRACODE\\CodeTable.csv")));
        // The program writes the this-week extracts; a fresh package has none.
        EXPECT_FALSE(fileExists(appFile(dir->path(), package::kHorseMasterThisWeek)));
    }
    // Payout records exist only in the results layout.
    EXPECT_FALSE(fileExists(store(cardDir, kWeeklyRaceId, "HR.jvd"))) << "no payouts before the races";
    EXPECT_TRUE(fileExists(store(resultsDir, kWeeklyRaceId, "HR.jvd")));
}

TEST_F(DemoWeekTest, EveryRecordHasExactlyItsKindsLength) {
    // Which record kinds each data folder may hold; the odds folders hold O1, O2, O4, O5 and O6
    // and nothing else.
    const std::map<std::string, std::set<JvKind>> kindsOf = {
        {std::string(kWeeklyRaceId), {JvKind::RA, JvKind::SE, JvKind::UM, JvKind::KS, JvKind::HR}},
        {std::string(kWeeklyOddsId), {JvKind::O1, JvKind::O2, JvKind::O4, JvKind::O5, JvKind::O6}},
        {std::string(kFlashOddsId), {JvKind::O1, JvKind::O2, JvKind::O4, JvKind::O5, JvKind::O6}},
        {std::string(kFlashRaceId), {JvKind::RA, JvKind::SE, JvKind::HR}}};
    // Every file in every data folder of both layouts must be non-empty and hold only its folder's
    // kinds; storeRecords also checks each length and CR LF.
    for (const TempDir* dir : {cardDir, resultsDir})
        for (const auto& [dataId, kinds] : kindsOf)
            for (const auto& entry : fs::directory_iterator(store(dir, dataId))) {
                auto records = storeRecords(entry.path());
                EXPECT_FALSE(records.empty()) << entry.path();
                for (const auto& r : records) EXPECT_TRUE(kinds.count(jvKindOf(r))) << entry.path() << " holds " << r.substr(0, 2);
            }
    // The package's record files: whole records of their lengths, each ending in CR LF.
    const std::pair<std::string_view, std::size_t> files[] = {
        {package::kHorseMaster, kLenHorseFactor},    {package::kSireMaster, kLenBreedingFactor},
        {package::kDamMaster, kLenBreedingFactor},   {package::kDamListMaster, kLenBreedingFactor},
        {package::kJockeyMaster, kLenJockeyTrainerFactor}, {package::kTrainerMaster, kLenJockeyTrainerFactor},
        {package::kDamFoalList, kLenDamFoal},        {package::kBreedingSnapshot, kLenBreedingHorse},
        {package::kJockeySnapshot, kLenKS}};
    // The package files have one fixed record length each, so a file must be a whole number of
    // records.
    for (const auto& [name, length] : files) {
        const std::string bytes = readBytes(appFile(resultsDir->path(), name));
        ASSERT_FALSE(bytes.empty()) << name;
        ASSERT_EQ(bytes.size() % length, 0u) << name;
        // pos walks the record ends: with length 100 it checks bytes 98 and 99, then 198 and 199,
        // up to the file's end.
        for (std::size_t pos = length; pos <= bytes.size(); pos += length)
            ASSERT_EQ(bytes.substr(pos - 2, 2), "\r\n") << name << " record ending at " << pos;
    }
}

TEST_F(DemoWeekTest, RaceRecordsParseBackIntoTheWeeksRaces) {
    const DemoWeek& w = *resultsWeek;
    const fs::path file = store(resultsDir, kWeeklyRaceId, "RA_WEEK.jvd");
    // Data kinds as the store uses them here: 1 entries, 2 cards, 7 final results, 9 a race called
    // off.
    auto entries = byRace(file, JvKind::RA, '1'), cards = byRace(file, JvKind::RA, '2'), finals = byRace(file, JvKind::RA, '7'),
         off = byRace(file, JvKind::RA, '9');
    auto winners = byRace(store(resultsDir, kWeeklyRaceId, "SE_WEEK.jvd"), JvKind::SE, '7');
    // One card record per race of the week, the cancelled one included.
    ASSERT_EQ(cards.size(), w.weekRaces.size());
    for (int ri : w.weekRaces) {
        const Race& race = w.races[static_cast<std::size_t>(ri)];
        const std::string id = raceIdOf(race);
        ASSERT_EQ(entries.count(id), 1u) << id;
        const ParsedRecord& entry = entries[id].front();
        // With the entries the weather field holds "0".
        EXPECT_EQ(entry.get("weather"), "0") << "weather and going are not known with the entries";
        const ParsedRecord& card = cards[id].front();
        EXPECT_EQ(card.get("distance"), zeroPad(race.distance, 4));
        EXPECT_EQ(card.get("track"), zeroPad(race.track, 2));
        EXPECT_EQ(card.get("course_class"), race.courseClass);
        EXPECT_EQ(card.get("grade"), std::string(1, race.grade));
        EXPECT_EQ(card.get("race_kind"), race.raceKind);
        EXPECT_EQ(card.get("race_symbol"), race.symbol);
        EXPECT_EQ(card.get("race_condition[4]"), race.condition);
        EXPECT_EQ(card.get("registered"), zeroPad(race.fieldSize, 2));
        EXPECT_EQ(card.get("start_time"), zeroPad(race.startTime, 4));
        EXPECT_EQ(card.get("weather"), std::string(1, race.weather));
        // The week's first day (day 0) is weekday code "1", every other day "2".
        EXPECT_EQ(card.get("weekday"), race.day == 0 ? "1" : "2");
        EXPECT_EQ(trimmed(card.get("race_name")), race.name);
        EXPECT_EQ(card.get("created_year") + card.get("created_month") + card.get("created_day"), w.createdCards.text());
        // A cancelled race has its data kind 9 record and no final one, so its laps and winner are
        // not checked.
        if (race.cancelled) {
            EXPECT_EQ(off.count(id), 1u);
            EXPECT_EQ(finals.count(id), 0u);
            continue;
        }
        ASSERT_EQ(finals.count(id), 1u) << id;
        const ParsedRecord& final = finals[id].front();
        EXPECT_EQ(final.get("starters"), zeroPad(race.starters, 2));
        EXPECT_EQ(final.get("finishers"), zeroPad(race.finishers, 2));
        // The laps add up to the winner's time.
        if (race.surface != Surface::Hurdle) {
            int laps = 0;
            // All 25 lap fields are summed; std::stoi throws on a field without digits, so every
            // lap field must hold a number.
            for (std::size_t i = 0; i < 25; ++i) laps += std::stoi(final.get("lap[" + std::to_string(i) + "]"));
            const ParsedRecord* winner = nullptr;
            for (const auto& se : winners[id])
                if (se.get("order") == "01") winner = &se;
            ASSERT_NE(winner, nullptr) << id;
            // The winner is the SE record with order "01"; runTimeText renders the lap sum in the
            // same text form as the runner's time field.
            EXPECT_EQ(runTimeText(laps), winner->get("time")) << id;
        }
    }
    // Exactly one race of the week is called off.
    EXPECT_EQ(off.size(), 1u);
}

TEST_F(DemoWeekTest, RunnerRecordsParseBackIntoTheRunsGenerated) {
    const DemoWeek& w = *resultsWeek;
    // Keyed by RaceId plus horse id; a later record with the same key replaces an earlier one, so
    // SE_WEEK, read second, wins over SE_PAST.
    std::map<std::string, ParsedRecord> found;  // RaceId + horse id -> record
    for (const char* file : {"SE_PAST.jvd", "SE_WEEK.jvd"})
        for (const auto& r : storeRecords(store(resultsDir, kWeeklyRaceId, file))) {
            // Data kinds 1 and 2 carry no results; only the later kinds are compared with the
            // runs.
            if (r[2] == '1' || r[2] == '2') continue;  // entries and cards: the results are checked
            ParsedRecord p = ParseRecordSE(r);
            found[raceIdOf(p) + p.get("horse_id")] = std::move(p);
        }
    std::size_t checked = 0;
    // Every generated run, past or this week's, must have a runner record.
    for (const demo::Run& run : w.runs) {
        const Race& race = w.races[static_cast<std::size_t>(run.race)];
        const Horse& h = w.horses[static_cast<std::size_t>(run.horse)];
        auto it = found.find(raceIdOf(race) + h.id);
        ASSERT_NE(it, found.end()) << raceIdOf(race) << " " << h.id;
        const ParsedRecord& p = it->second;
        EXPECT_EQ(p.get("horse_number"), zeroPad(run.horseNumber, 2));
        EXPECT_EQ(p.get("bracket"), std::to_string(run.bracket));
        EXPECT_EQ(trimmed(p.get("horse_name")), h.name);
        EXPECT_EQ(p.get("sex"), std::string(1, h.sex));
        EXPECT_EQ(p.get("weight_carried"), zeroPad(run.weightCarried, 3));
        EXPECT_EQ(p.get("jockey_code"), w.jockeys[static_cast<std::size_t>(run.jockey)].code);
        // Runners of the called-off race carry data kind 9 and no result fields to compare.
        if (race.cancelled) {
            EXPECT_EQ(p.get("data_kind"), "9");
            continue;
        }
        EXPECT_EQ(p.get("abnormality"), std::string(1, run.abnormality));
        EXPECT_EQ(p.get("order"), zeroPad(run.order, 2));
        // A run without a time is written as "0000".
        EXPECT_EQ(p.get("time"), run.time ? runTimeText(run.time) : "0000");
        EXPECT_EQ(p.get("last3f"), zeroPad(run.last3f, 3));
        // Without odds the field holds four dashes or four asterisks instead of digits.
        if (run.odds > 0) {
            EXPECT_EQ(p.get("win_odds"), zeroPad(run.odds, 4));
            EXPECT_EQ(p.get("win_popularity"), zeroPad(run.popularity, 2));
        } else {
            EXPECT_TRUE(p.get("win_odds") == "----" || p.get("win_odds") == "****") << p.get("win_odds");
        }
        // A missing body weight is three blanks.
        EXPECT_EQ(p.get("body_weight"), run.bodyWeight ? zeroPad(run.bodyWeight, 3) : "   ");
        // The winner's time difference starts with "-"; every other finisher's is "+" and three
        // digits, capped at 999, so 1234 gives "+999".
        if (run.order == 1) {
            EXPECT_EQ(p.get("time_diff").substr(0, 1), "-");
        }
        if (run.order > 1) {
            EXPECT_EQ(p.get("time_diff"), "+" + zeroPad(std::min(run.timeDiff, 999), 3));
        }
        if (run.jockeyBefore >= 0) {
            EXPECT_EQ(p.get("jockey_code_before"), w.jockeys[static_cast<std::size_t>(run.jockeyBefore)].code);
        }
        ++checked;
    }
    // More than 200 compared results, so most runs went through the full comparison.
    EXPECT_GT(checked, 200u);

    // Horse masters: one per horse (one of them twice), plus one deleted horse.
    std::map<std::string, int> um;
    // Counts every UM record per horse id, deleted ones (data kind 9) included; those are counted
    // but not compared.
    for (const auto& r : storeRecords(store(resultsDir, kWeeklyRaceId, "UM.jvd"))) {
        ParsedRecord p = ParseRecordUM(r);
        ++um[p.get("horse_id")];
        if (p.get("data_kind") == "9") continue;
        const Horse* h = nullptr;
        for (const Horse& x : w.horses)
            if (x.id == p.get("horse_id")) h = &x;
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(p.get("birth_year") + p.get("birth_month") + p.get("birth_day"), h->birth.text());
        EXPECT_EQ(p.get("pedigree[0].id"), w.sires[static_cast<std::size_t>(h->sire)].id);
        EXPECT_EQ(p.get("pedigree[1].id"), w.dams[static_cast<std::size_t>(h->dam)].id);
        // The registered race count is one less than the horse's runs in the generated week.
        EXPECT_EQ(std::stoi(p.get("registered_races")), static_cast<int>(h->runs.size()) - 1);
    }
    // One more id than horses: the deleted horse adds a key, while the horse written twice adds
    // none.
    EXPECT_EQ(um.size(), w.horses.size() + 1);
}

TEST_F(DemoWeekTest, PayoutsFollowTheFinishingOrderAndTheFinalOdds) {
    const DemoWeek& w = *resultsWeek;
    auto results = byRace(store(resultsDir, kWeeklyRaceId, "SE_WEEK.jvd"), JvKind::SE, '7');
    // Final odds by RaceId and combination.
    std::map<std::string, std::map<std::string, std::string>> odds[5];
    const char* kinds[] = {"O1", "O2", "O4", "O5", "O6"};
    for (int k = 0; k < 5; ++k)
        for (const auto& r : storeRecords(store(resultsDir, kWeeklyOddsId, std::string(kinds[k]) + ".jvd"))) {
            ParsedRecord p = ParseRecord(jvKindOf(r), r);
            auto& m = odds[k][raceIdOf(p)];
            // O1 lists its odds in the "win" group keyed by horse number; the others in "entries"
            // keyed by combination. Odds stay as their stored digit text.
            const std::string group = k == 0 ? "win" : "entries";
            const std::string key = k == 0 ? "horse" : "combination";
            for (std::size_t i = 0; i < p.layout->groupCount(group); ++i)
                m[p.fields[p.layout->indexOf(group + "[" + std::to_string(i) + "]." + key)]] =
                    p.fields[p.layout->indexOf(group + "[" + std::to_string(i) + "].odds")];
        }
    // Payouts are read as long long, since stoll parses them.
    auto payout = [](const ParsedRecord& hr, const std::string& group, std::size_t i) {
        return std::stoll(hr.get(group + "[" + std::to_string(i) + "].payout"));
    };
    int races = 0;
    for (const auto& r : storeRecords(store(resultsDir, kWeeklyRaceId, "HR.jvd"))) {
        ParsedRecord hr = ParseRecordHR(r);
        const std::string id = raceIdOf(hr);
        // Finishers by order; a runner with order "00" has no place and is left out.
        std::map<int, std::string> byOrder;  // order -> horse number
        for (const auto& se : results[id])
            if (se.get("order") != "00") byOrder[std::stoi(se.get("order"))] = se.get("horse_number");
        // At least three placed runners are needed for the trio, trifecta and wide checks.
        ASSERT_GE(byOrder.size(), 3u) << id;
        const std::string a = byOrder[1], b = byOrder[2], c = byOrder[3];
        EXPECT_EQ(hr.get("win[0].horse"), a);
        // A payout is the odds in tenths times ten: odds text "0035" gives 35 × 10 = 350.
        EXPECT_EQ(payout(hr, "win", 0), std::stoll(odds[0][id][a]) * 10) << id;
        EXPECT_EQ(hr.get("place[0].horse"), a);
        EXPECT_EQ(hr.get("place[1].horse"), b);
        // The third place slot holds the third horse only with at least eight finishers in
        // byOrder, otherwise two blanks.
        EXPECT_EQ(hr.get("place[2].horse"), byOrder.size() >= 8 ? c : "  ");
        // The quinella key puts the smaller number first; numbers are two-digit texts, so string
        // order equals numeric order: "11" and "03" give "0311".
        std::string ab = std::min(a, b) + std::max(a, b);
        EXPECT_EQ(hr.get("quinella[0].combination"), ab);
        EXPECT_EQ(payout(hr, "quinella", 0), std::stoll(odds[1][id][ab]) * 10);
        EXPECT_EQ(hr.get("exacta[0].combination"), a + b);
        EXPECT_EQ(payout(hr, "exacta", 0), std::stoll(odds[2][id][a + b]) * 10);
        // The trio key is all three numbers ascending, matching how O5 combinations are written.
        std::vector<std::string> sorted = {a, b, c};
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(hr.get("trio[0].combination"), sorted[0] + sorted[1] + sorted[2]);
        EXPECT_EQ(payout(hr, "trio", 0), std::stoll(odds[3][id][sorted[0] + sorted[1] + sorted[2]]) * 10);
        EXPECT_EQ(hr.get("trifecta[0].combination"), a + b + c);
        EXPECT_EQ(payout(hr, "trifecta", 0), std::stoll(odds[4][id][a + b + c]) * 10);
        // The first wide pair is the two lowest numbers of the first three, the third pair the two
        // highest.
        EXPECT_EQ(hr.get("wide[0].combination"), sorted[0] + sorted[1]);
        EXPECT_EQ(hr.get("wide[2].combination"), sorted[1] + sorted[2]);
        // The scratched horse is refunded.
        const demo::Run& scratched = w.runs[static_cast<std::size_t>(w.scratchedRun)];
        const bool here = raceIdOf(w.races[static_cast<std::size_t>(scratched.race)]) == id;
        EXPECT_EQ(hr.get("refund_horse[" + std::to_string(scratched.horseNumber - 1) + "]"), here ? "1" : "0") << id;
        ++races;
    }
    // Every race of the week but the called-off one has a payout record.
    EXPECT_EQ(races, static_cast<int>(w.weekRaces.size()) - 1) << "every race but the cancelled one";
}

// The card layout carries odds before the scratch; only the results layout marks the scratched
// runner's combinations.
TEST_F(DemoWeekTest, OddsCoverEveryCombinationOfTheField) {
    for (const TempDir* dir : {cardDir, resultsDir}) {
        const bool final = dir == resultsDir;
        const DemoWeek& w = final ? *resultsWeek : *cardWeek;
        const demo::Run& scratched = w.runs[static_cast<std::size_t>(w.scratchedRun)];
        const std::string scratchedRace = raceIdOf(w.races[static_cast<std::size_t>(scratched.race)]);
        for (const char* kind : {"O1", "O2", "O4", "O5", "O6"})
            for (const auto& r : storeRecords(store(dir, kWeeklyOddsId, std::string(kind) + ".jvd"))) {
                ParsedRecord p = ParseRecord(jvKindOf(r), r);
                // The field size is read before the cancelled race is skipped, so its field must
                // parse too.
                const int n = std::stoi(p.get("registered"));
                if (p.get("data_kind") == "9") continue;  // the cancelled race
                const std::string group = jvKindOf(r) == JvKind::O1 ? "win" : "entries";
                const std::string key = group == "win" ? "horse" : "combination";
                std::set<std::string> combos;
                double inverse = 0;
                int lowestOdds = 1 << 30, favourite = 0;
                for (std::size_t i = 0; i < p.layout->groupCount(group); ++i) {
                    const std::string combo = p.fields[p.layout->indexOf(group + "[" + std::to_string(i) + "]." + key)];
                    const std::string o = p.fields[p.layout->indexOf(group + "[" + std::to_string(i) + "].odds")];
                    // An all-blank combination is an unused slot.
                    if (combo.find_first_not_of(' ') == std::string::npos) continue;
                    EXPECT_TRUE(combos.insert(combo).second) << kind << " " << combo;
                    std::vector<int> horses;
                    // Combinations are runs of two-digit horse numbers: "0312" gives horses 3 and
                    // 12.
                    for (std::size_t c = 0; c < combo.size(); c += 2) horses.push_back(std::stoi(combo.substr(c, 2)));
                    // Only in the results layout, and only in the scratched runner's race, do
                    // combinations with that horse carry asterisks instead of odds.
                    const bool withScratched = final && raceIdOf(p) == scratchedRace &&
                                               std::count(horses.begin(), horses.end(), scratched.horseNumber);
                    for (std::size_t x = 0; x < horses.size(); ++x) {
                        EXPECT_TRUE(horses[x] >= 1 && horses[x] <= n) << combo;
                        for (std::size_t y = x + 1; y < horses.size(); ++y) {
                            EXPECT_NE(horses[x], horses[y]) << combo;
                            // Quinella (O2) and trio (O5) combinations are unordered and written
                            // ascending; exacta and trifecta keep finishing order.
                            if (std::string(kind) == "O2" || std::string(kind) == "O5") {
                                EXPECT_LT(horses[x], horses[y]) << combo;
                            }
                        }
                    }
                    if (withScratched) {
                        EXPECT_EQ(o.find_first_not_of('*'), std::string::npos) << kind << " " << combo << " " << o;
                        continue;
                    }
                    // Every other odds text is all digits, in tenths, and at least 10, so no odds
                    // below 1.0.
                    ASSERT_EQ(o.find_first_not_of("0123456789"), std::string::npos) << kind << " " << combo << " " << o;
                    const int tenths = std::stoi(o);
                    EXPECT_GE(tenths, 10);
                    if (group == "win") {
                        // Sums the inverse odds: 20 tenths (2.0) adds 0.5.
                        inverse += 10.0 / tenths;
                        const std::string pop = p.fields[p.layout->indexOf("win[" + std::to_string(i) + "].popularity")];
                        // The favourite is the popularity of the lowest odds; on equal odds the
                        // first slot keeps it.
                        if (tenths < lowestOdds) lowestOdds = tenths, favourite = std::stoi(pop);
                    }
                }
                // Expected combinations for a field of n = 10: O1 10, O2 45, O4 90, O5 120, O6
                // 720.
                const std::size_t expected = std::string(kind) == "O1"   ? static_cast<std::size_t>(n)
                                             : std::string(kind) == "O2" ? static_cast<std::size_t>(n * (n - 1) / 2)
                                             : std::string(kind) == "O4" ? static_cast<std::size_t>(n * (n - 1))
                                             : std::string(kind) == "O5" ? static_cast<std::size_t>(n * (n - 1) * (n - 2) / 6)
                                                                         : static_cast<std::size_t>(n * (n - 1) * (n - 2));
                EXPECT_EQ(combos.size(), expected) << kind << " " << raceIdOf(p);
                if (group == "win") {
                    // The win pool pays back 80 %: the inverse odds add up to about 1.25.
                    EXPECT_GT(inverse, 1.2) << raceIdOf(p);
                    EXPECT_LT(inverse, 1.35) << raceIdOf(p);
                    EXPECT_EQ(favourite, 1);
                }
            }
    }
}

// Checked in both layouts, since the flash data carries the cancellation and scratch either way.
TEST_F(DemoWeekTest, FlashDataCarriesOneCancelledRaceAndOneScratchedRunner) {
    for (const TempDir* dir : {cardDir, resultsDir}) {
        const DemoWeek& w = dir == resultsDir ? *resultsWeek : *cardWeek;
        const Race& off = w.races[static_cast<std::size_t>(w.cancelledRace)];
        const demo::Run& scratched = w.runs[static_cast<std::size_t>(w.scratchedRun)];
        std::set<std::string> cancelledRaces;
        std::vector<std::string> cancelledRunners;  // RaceId + horse number
        int payouts = 0;
        // One flash race file per racing day, named by the date text.
        for (const Date& day : w.days)
            for (const auto& r : storeRecords(store(dir, kFlashRaceId, day.text() + ".jvd"))) {
                ParsedRecord p = ParseRecord(jvKindOf(r), r);
                EXPECT_EQ(p.get("year") + p.get("monthday"), day.text());
                if (jvKindOf(r) == JvKind::HR) ++payouts;
                if (p.get("data_kind") != "9") continue;
                if (jvKindOf(r) == JvKind::RA) cancelledRaces.insert(raceIdOf(p));
                // A data kind 9 runner outside the called-off race can only be the scratched one.
                if (jvKindOf(r) == JvKind::SE && raceIdOf(p) != raceIdOf(off))
                    cancelledRunners.push_back(raceIdOf(p) + p.get("horse_number"));
            }
        EXPECT_EQ(cancelledRaces, std::set<std::string>{raceIdOf(off)});
        ASSERT_EQ(cancelledRunners.size(), 1u);
        EXPECT_EQ(cancelledRunners[0], raceIdOf(w.races[static_cast<std::size_t>(scratched.race)]) + zeroPad(scratched.horseNumber, 2));
        // A payout record for every race of the week but the called-off one.
        EXPECT_EQ(payouts, static_cast<int>(w.weekRaces.size()) - 1);
        // Flash odds: one file per race, named by its RaceId, O1 to O6 in order.
        for (int ri : w.weekRaces) {
            const std::string id = raceIdOf(w.races[static_cast<std::size_t>(ri)]);
            auto records = storeRecords(store(dir, kFlashOddsId, id + ".jvd"));
            ASSERT_EQ(records.size(), 5u) << id;
            const char* kinds[] = {"O1", "O2", "O4", "O5", "O6"};
            for (std::size_t k = 0; k < 5; ++k) {
                EXPECT_EQ(records[k].substr(0, 2), kinds[k]);
                // Bytes 11 to 26 of each odds record hold the RaceId that names the file.
                EXPECT_EQ(records[k].substr(11, 16), id);
            }
        }
    }
}

// Uses the card layout; past runs are the same in both.
TEST_F(DemoWeekTest, EveryRunnerHasItsPastRacesInTheStore) {
    const DemoWeek& w = *cardWeek;
    std::set<std::string> pastRaces;
    for (const auto& r : storeRecords(store(cardDir, kWeeklyRaceId, "RA_PAST.jvd"))) pastRaces.insert(r.substr(11, 16));
    std::map<std::string, int> pastRuns;  // horse id -> past runner records
    for (const auto& r : storeRecords(store(cardDir, kWeeklyRaceId, "SE_PAST.jvd"))) {
        EXPECT_TRUE(pastRaces.count(r.substr(11, 16))) << "a past run without its race " << r.substr(11, 16);
        // Bytes 30 to 39 of a runner record hold the horse id, counted per horse.
        ++pastRuns[r.substr(30, 10)];
    }
    for (const Horse& h : w.horses)
        EXPECT_EQ(pastRuns[h.id], static_cast<int>(h.runs.size()) - 1) << h.id;
}

// Seed 3 twice must give identical bytes in every file; seed 4 must change at least the past
// runner file.
TEST(DemoWeek, TheSameSeedGivesTheSameBytes) {
    TempDir a, b, c;
    layOutDemoWeek(a.path(), {DemoSize::Tiny, 3, true});
    layOutDemoWeek(b.path(), {DemoSize::Tiny, 3, true});
    layOutDemoWeek(c.path(), {DemoSize::Tiny, 4, true});
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(a.path())) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), a.path());
        EXPECT_EQ(readBytes(entry.path()), readBytes(b.path() / relative)) << relative;
        ++files;
    }
    std::size_t inB = 0;
    // Counting b's files as well shows b holds no file that a lacks.
    for (const auto& entry : fs::recursive_directory_iterator(b.path())) inB += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, inB);
    EXPECT_GT(files, 40u);
    EXPECT_NE(readBytes(a.path() / "JVSTORE/TOKURACETCVNRCVN/SE_PAST.jvd"),
              readBytes(c.path() / "JVSTORE/TOKURACETCVNRCVN/SE_PAST.jvd"));
}

// Laying out the card variant over the results variant must remove the payout file and any
// this-week extract left in the folder.
TEST(DemoWeek, LayingOutAgainReplacesTheEarlierWeek) {
    TempDir dir;
    layOutDemoWeek(dir.path(), {DemoSize::Tiny, 5, true});
    test::writeBytes(dir / "OPTION1N\\KYOSOBATHISWEEK.dat", "stale");
    layOutDemoWeek(dir.path(), {DemoSize::Tiny, 5, false});
    EXPECT_FALSE(fileExists(dir / "JVSTORE\\TOKURACETCVNRCVN\\HR.jvd")) << "payouts of the results variant are gone";
    EXPECT_FALSE(fileExists(dir / "OPTION1N\\KYOSOBATHISWEEK.dat"));

    // An extract that cannot be deleted (a folder with a file in its place) fails the layout.
    test::writeBytes(dir / "OPTION1N\\HAHAUMATHISWEEK.dat\\kept.dat", "x");
    std::string error;
    // writeAppFolder reports the failure by returning false and writing the message into error.
    EXPECT_FALSE(writeAppFolder(generateWeek({DemoSize::Tiny, 5, false}), dir.path(), nullptr, &error));
    EXPECT_EQ(error, "cannot delete " + appFile(dir.path(), "OPTION1N\\HAHAUMATHISWEEK.dat").string());
}

// The class of every runner follows the wins of its past runs, for the tiny week, the
// realistic one and the large one; the realistic week reaches back several years, the
// large one ten years for its oldest horses, over three days at four racecourses.
TEST(DemoWeek, ClassesFollowThePastWins) {
    // Every size is generated with seed 11 and without results; only generation is needed.
    for (DemoSize size : {DemoSize::Tiny, DemoSize::Week, DemoSize::Large}) {
        const DemoWeek w = generateWeek({size, 11, false});
        int olderHorses = 0, olderWithYears = 0;  // horses of 5 and older; those with runs two years back
        int tenYears = 0, fullFields = 0;         // horses with runs nine years back; fields of 18
        std::set<std::pair<int, std::string>> dayCourses;
        for (int ri : w.weekRaces) {
            const Race& race = w.races[static_cast<std::size_t>(ri)];
            for (int rn : race.runs) {
                const Horse& h = w.horses[static_cast<std::size_t>(w.runs[static_cast<std::size_t>(rn)].horse)];
                int flatWins = 0, hurdleWins = 0;
                // previous starts in 1900 so the first past run never fails the gap check.
                Date first = race.date, previous{1900, 1, 1};
                for (std::size_t i = 0; i + 1 < h.runs.size(); ++i) {
                    const demo::Run& run = w.runs[static_cast<std::size_t>(h.runs[i])];
                    const Race& past = w.races[static_cast<std::size_t>(run.race)];
                    ASSERT_FALSE(past.thisWeek);
                    ASSERT_LT(past.date.serial(), race.date.serial());
                    // Consecutive past runs of a horse lie at least 13 days apart.
                    ASSERT_GE(past.date.serial() - previous.serial(), 13) << h.id << " runs twice within two weeks";
                    previous = past.date;
                    if (i == 0) first = past.date;
                    // Only wins in races of past kind '7' count, kept apart for hurdle and flat
                    // races.
                    if (run.order == 1 && past.pastKind == '7') ++(past.surface == Surface::Hurdle ? hurdleWins : flatWins);
                }
                // Age is the difference of years only, so a horse born in any month of year y
                // counts as 5 in year y + 5.
                if (race.date.y - h.birth.y >= 5) {
                    ++olderHorses;
                    olderWithYears += race.date.serial() - first.serial() >= 2 * 365 ? 1 : 0;
                }
                tenYears += race.date.serial() - first.serial() >= 9 * 365 ? 1 : 0;
                // A race of condition "701" takes only horses whose single run is this race.
                if (race.condition == "701") {
                    EXPECT_EQ(h.runs.size(), 1u) << "a newcomer has no past runs";
                } else if (race.surface == Surface::Hurdle) {
                    // In a hurdle race, level 0 holds exactly for horses without a hurdle win.
                    EXPECT_EQ(hurdleWins == 0, race.level == 0) << h.id;
                } else if (race.level <= 3) {
                    // In a flat race of level 0 to 3 the flat wins equal the level: level 2 means
                    // exactly two; above level 3, at least four.
                    EXPECT_EQ(flatWins, race.level) << h.id << " in " << race.condition;
                } else {
                    EXPECT_GE(flatWins, 4) << h.id;
                }
            }
        }
        for (int ri : w.weekRaces) {
            const Race& race = w.races[static_cast<std::size_t>(ri)];
            dayCourses.insert({race.day, race.course});
            // No field of the week exceeds 18 runners.
            EXPECT_LE(race.runs.size(), 18u);
            fullFields += race.runs.size() == 18 ? 1 : 0;
        }
        if (size == DemoSize::Week) {
            EXPECT_GT(olderHorses, 100);
            EXPECT_GT(olderWithYears, olderHorses * 8 / 10);
            EXPECT_EQ(tenYears, 0);
        }
        // The large week: 3 days, 4 racecourses a day, 12 races each, 144 races.
        if (size == DemoSize::Large) {
            ASSERT_EQ(w.days.size(), 3u);
            EXPECT_EQ(w.weekRaces.size(), 3u * 4u * 12u);
            EXPECT_EQ(dayCourses.size(), 3u * 4u);
            EXPECT_GT(tenYears, 20) << "older horses with ten years of past runs";
            EXPECT_GT(fullFields, 10);
        }
    }
}

// A race as its key names it: year, course, meeting, day and race number, the key by
// which the cancellation stage finds the runs of a race called off.
struct KeyedRace {
    // The parts of the store key, as texts and numbers.
    std::string year, monthDay, course;
    int kai = 0, nichi = 0, number = 0;
    // A readable name of the race, reported when two races share a key.
    std::string race;  // which race this is: a past one or one of the week's
};

// Every key names one race, every meeting day of a course one date, and meetings and
// days stay within what the factor codes know (1..9, 1..12).
void expectEveryKeyNamesOneRace(const std::vector<KeyedRace>& races, const std::string& what) {
    // racesOfKey maps the full key to the races it names; datesOfDay maps the key without race
    // number to the dates of that meeting day.
    std::map<std::string, std::set<std::string>> racesOfKey, datesOfDay;
    for (const KeyedRace& r : races) {
        const std::string day = r.year + r.course + zeroPad(r.kai, 2) + zeroPad(r.nichi, 2);
        racesOfKey[day + zeroPad(r.number, 2)].insert(r.race);
        datesOfDay[day].insert(r.year + r.monthDay);
        // Meetings must lie within 1..9 and days within 1..12.
        EXPECT_TRUE(r.kai >= 1 && r.kai <= 9 && r.nichi >= 1 && r.nichi <= 12) << what << ": " << r.race << " is day " << day;
    }
    // One counter for both kinds of clash limits the failure messages: up to 5 for keys, then date
    // clashes until 10 in all.
    int clashes = 0;
    for (const auto& [key, named] : racesOfKey)
        if (named.size() > 1 && ++clashes <= 5) ADD_FAILURE() << what << ": key " << key << " names " << *named.begin() << " and " << *named.rbegin();
    for (const auto& [day, dates] : datesOfDay)
        if (dates.size() > 1 && ++clashes <= 10) ADD_FAILURE() << what << ": meeting day " << day << " falls on " << *dates.begin() << " and " << *dates.rbegin();
}

// The week's race called off must take no past run with it: no key of the store is
// used for two races, laid out in either mode, and none of the generated weeks of the
// larger sizes (too slow to lay out here) is either; the double one is generated at all.
TEST(DemoWeek, EveryRaceKeyNamesOneRaceOnOneDate) {
    // Tiny and Week are laid out in both modes; Large and Double are only generated.
    const struct {
        DemoSize size;
        bool results, layOut;
    } cases[] = {{DemoSize::Tiny, false, true},  {DemoSize::Tiny, true, true},   {DemoSize::Week, false, true},
                 {DemoSize::Week, true, true},   {DemoSize::Large, false, false}, {DemoSize::Double, false, false}};
    struct Shape {
        std::size_t races, dayCourses, horses, pastRuns;
    };
    // Only generated cases push a shape, in case order: the large week first, then the double.
    std::vector<Shape> shapes;  // of the weeks generated: the large one, then the double
    for (const auto& c : cases) {
        const std::string what = std::string(demoSizeName(c.size)) + (c.results ? " results" : "");
        std::vector<KeyedRace> races;
        if (c.layOut) {
            TempDir dir;
            layOutDemoWeek(dir.path(), {c.size, 1, c.results});
            const fs::path folder = dir.path() / "JVSTORE" / std::string(kWeeklyRaceId);
            for (const char* file : {"RA_PAST.jvd", "RA_WEEK.jvd"}) {
                int index = 0;
                for (const auto& record : storeRecords(folder / file)) {
                    const ParsedRecord p = ParseRecord(JvKind::RA, record);
                    KeyedRace r{p.get("year"), p.get("monthday"), p.get("course"), std::stoi(p.get("kai")),
                                std::stoi(p.get("nichi")), std::stoi(p.get("race_number")), ""};
                    // The week's races come once for each data kind; each past one once.
                    r.race = file[3] == 'W' ? "the week's " + raceIdOf(p) : "past race " + std::to_string(++index);
                    races.push_back(r);
                }
            }
        } else {
            // Generated weeks give keys straight from their races, past and this week's alike.
            const DemoWeek w = generateWeek({c.size, 1, c.results});
            std::set<std::pair<int, std::string>> dayCourses;
            std::size_t pastRuns = 0;
            for (const Race& race : w.races) {
                races.push_back({race.date.year(), race.date.monthDay(), race.course, race.kai, race.nichi, race.number,
                                 (race.thisWeek ? "the week's " : "past ") + raceIdOf(race)});
                if (race.thisWeek) dayCourses.insert({race.day, race.course});
                else pastRuns += race.runs.size();
            }
            shapes.push_back({w.weekRaces.size(), dayCourses.size(), w.horses.size(), pastRuns});
        }
        // More than 300 races for every case, so the uniqueness check has something to bite on.
        ASSERT_GT(races.size(), 300u) << what;
        expectEveryKeyNamesOneRace(races, what);
    }
    // The double week is the large one twice over: twice the races at twice the
    // racecourses on the same days, about twice the horses and past runs.
    ASSERT_EQ(shapes.size(), 2u);
    // shapes[0] is the large week, shapes[1] the double one.
    const auto &large = shapes[0], &twice = shapes[1];
    EXPECT_EQ(large.races, 144u);
    EXPECT_EQ(twice.races, 288u);
    EXPECT_EQ(twice.dayCourses, 24u);
    EXPECT_NEAR(static_cast<double>(twice.horses) / static_cast<double>(large.horses), 2.0, 0.1);
    EXPECT_NEAR(static_cast<double>(twice.pastRuns) / static_cast<double>(large.pastRuns), 2.0, 0.2);
}

// Meetings and days of a racecourse through the year: six weekends a meeting from the
// year's first weekend; the week's meetings fixed, counted back from the week.
TEST(DemoWeek, MeetingsNumberEachDateOfACourseOnce) {
    // Pins course "05" to meeting 4, day 7 and course "03" to meeting 3, day 1 on 1 November 2025;
    // other courses and dates are derived.
    world::Meetings m;
    m.fix("05", Date{2025, 11, 1}, 4, 7);
    m.fix("03", Date{2025, 11, 1}, 3, 1);
    const struct {
        const char* course;
        Date date;
        int kai, nichi;  // 0, 0: no races there that day
    } cases[] = {
        {"06", {2025, 1, 4}, 1, 1},    {"06", {2025, 1, 5}, 1, 2},    {"06", {2025, 2, 15}, 2, 1},
        {"06", {2023, 1, 1}, 1, 2},    {"06", {2023, 1, 7}, 1, 3},    {"06", {2023, 12, 30}, 9, 9},  // from a Sunday 1 January
        {"06", {2024, 11, 2}, 8, 3},   {"05", {2024, 11, 2}, 8, 3},   // the fixed meetings hold in their year only
        {"05", {2025, 11, 1}, 4, 7},   {"05", {2025, 11, 2}, 4, 8},   {"05", {2025, 11, 3}, 4, 9},   // a holiday Monday
        {"05", {2025, 10, 11}, 4, 1},  {"05", {2025, 10, 5}, 3, 12},  {"05", {2025, 6, 7}, 1, 1},
        {"05", {2025, 6, 1}, 0, 0},    {"03", {2025, 8, 9}, 1, 1},    {"03", {2025, 8, 3}, 0, 0},
        {"03", {2025, 11, 1}, 3, 1},
    };
    for (const auto& c : cases) {
        // A date with no racing at the course gives meeting 0 and day 0.
        const world::MeetingDay d = m.of(c.course, c.date);
        EXPECT_EQ(d.kai, c.kai) << c.course << " " << c.date.text();
        EXPECT_EQ(d.nichi, c.nichi) << c.course << " " << c.date.text();
    }
    // Four meetings for course "08" starting on 1 March cannot be placed and throw
    // std::logic_error.
    EXPECT_THROW(m.fix("08", Date{2025, 3, 1}, 4, 1), std::logic_error) << "four meetings cannot begin by March";
}

// The package: every file loads with the readers, the tables hold a category for
// every code the factor procedures can give, and the weights are on the real scale.
TEST_F(DemoWeekTest, ThePackageLoadsAndItsTablesCoverTheFactorCodes) {
    const fs::path app = resultsDir->path();
    const tq::Surface surfaces[] = {tq::Surface::Turf, tq::Surface::Dirt, tq::Surface::Hurdle};
    std::map<tq::Surface, FactorWeightTables> tables;
    for (tq::Surface s : surfaces) {
        // One table set per surface, loaded with weights.
        FactorTablesLoad load = loadFactorWeightTables(app, s, FactorTableDetail::WithWeights);
        ASSERT_TRUE(load.ok) << load.error;
        const FactorWeightTables& t = load.tables;
        bool large = false, emptyYear = false;
        // Items run 1..kFactorItems and categories of an item from 1, the way t.category and
        // t.find number them.
        for (int k = 1; k <= kFactorItems; ++k) {
            ASSERT_GE(t.categoryCount(k), 1u);
            ASSERT_LE(t.categoryCount(k), kMaxFactorCategories);
            for (std::size_t j = 1; j <= t.categoryCount(k); ++j) {
                const FactorCategory& c = t.category(k, j);
                EXPECT_EQ(c.code.size(), factorCodeWidth(k)) << k << " '" << c.code << "'";
                EXPECT_NE(c.code.find_first_not_of(' '), std::string::npos) << "no blank category in item " << k;
                // find returns the category's position, 0 when the code is absent, so each code
                // may appear once per item.
                EXPECT_EQ(t.find(k, c.code), j) << "each code once in item " << k;
                if (k == 1) {
                    // Item 1 holds absolute values between 50 and 66; every other item holds
                    // corrections, some above 20 in size but all overall values below 40.
                    for (float v : {c.closing, c.pace, c.overall}) {
                        EXPECT_GT(v, 50.0f);
                        EXPECT_LT(v, 66.0f);
                    }
                    // At least one item 1 category has no runs counted.
                    emptyYear |= c.count == 0;
                } else {
                    large |= std::abs(c.closing) > 20.0f;
                    EXPECT_LT(std::abs(c.overall), 40.0f);
                }
                // Hurdle tables carry one value per category: closing and pace equal overall.
                if (s == tq::Surface::Hurdle) {
                    EXPECT_EQ(c.closing, c.overall);
                    EXPECT_EQ(c.pace, c.overall);
                }
            }
        }
        EXPECT_TRUE(large) << "some corrections exceed 20 km/h";
        EXPECT_TRUE(emptyYear) << "a year without runs yet";
        tables.emplace(s, t);
    }
    // Pads the code with blanks to the item's width before looking it up, so "9" in item 30 is
    // searched as "9" plus blanks.
    auto has = [&](tq::Surface s, int item, std::string code) {
        code.resize(factorCodeWidth(item), ' ');
        return tables.at(s).find(item, code) != 0;
    };
    // Codes and merges of the factor procedures.
    EXPECT_TRUE(has(tq::Surface::Turf, 12, "334"));
    EXPECT_FALSE(has(tq::Surface::Turf, 12, "330"));   // a gelding of 30 months is merged into 334
    EXPECT_TRUE(has(tq::Surface::Turf, 14, "21040"));
    EXPECT_FALSE(has(tq::Surface::Turf, 14, "21340"));
    EXPECT_TRUE(has(tq::Surface::Turf, 2, "A817"));    // Kokura, bracket 8, track 17
    EXPECT_TRUE(has(tq::Surface::Turf, 2, "40510"));   // Niigata's straight: horse number 05
    EXPECT_TRUE(has(tq::Surface::Dirt, 2, "67"));      // what an unknown dirt code falls back to
    EXPECT_TRUE(has(tq::Surface::Turf, 26, "+H  "));
    EXPECT_TRUE(has(tq::Surface::Turf, 3, " 1D"));     // a general race before, same distance
    EXPECT_TRUE(has(tq::Surface::Hurdle, 22, "2900"));
    EXPECT_FALSE(has(tq::Surface::Hurdle, 22, "1600A"));
    EXPECT_TRUE(has(tq::Surface::Dirt, 20, "-3"));
    EXPECT_TRUE(has(tq::Surface::Turf, 30, "9"));
    EXPECT_TRUE(has(tq::Surface::Turf, 30, "09"));
    // The codes that follow from a run's own fields, for every run of the demo.
    const DemoWeek& w = *resultsWeek;
    int checked = 0;
    for (const demo::Run& run : w.runs) {
        const Race& race = w.races[static_cast<std::size_t>(run.race)];
        // Only runs in races of past kind '7' from 2016 on are checked against the tables.
        if (race.pastKind != '7' || race.date.y < 2016) continue;
        const tq::Surface s = race.surface == Surface::Turf ? tq::Surface::Turf
                              : race.surface == Surface::Dirt ? tq::Surface::Dirt : tq::Surface::Hurdle;
        const bool flat = race.surface != Surface::Hurdle;
        // The first two digits of the three-digit weight text: 560 gives "56"; "55" is looked up
        // as "56".
        std::string weight = zeroPad(run.weightCarried, 3).substr(0, 2);
        if (weight == "55") weight = "56";
        EXPECT_TRUE(has(s, 1, race.date.year()));
        EXPECT_TRUE(has(s, 4, weight)) << weight;
        // Item 21 applies to tracks up to 24: race number plus grade, such as "11A".
        if (race.track <= 24) {
            EXPECT_TRUE(has(s, 21, zeroPad(race.number, 2) + race.grade));
        }
        if (flat) {
            // Item 22 for flat races: distance padded to four digits plus course class, cut to
            // five characters.
            EXPECT_TRUE(has(s, 22, (zeroPad(race.distance, 4) + race.courseClass).substr(0, 5)));
        }
        std::string meeting = zeroPad(race.kai, 2) + zeroPad(race.nichi, 2);
        // On tracks above 24, meeting 3 days 10 and 11 are looked up as "0101".
        if (race.track > 24 && (meeting == "0310" || meeting == "0311")) meeting = "0101";
        EXPECT_TRUE(has(s, 27, meeting));
        // Weather codes outside '1'..'4' are looked up as '4'.
        const char weather = race.weather > '4' || race.weather < '1' ? '4' : race.weather;
        // Tracks 23 to 49 use the dirt going, every other track the turf going.
        const char going = race.track >= 23 && race.track <= 49 ? race.dirtGoing : race.turfGoing;
        EXPECT_TRUE(has(s, 29, std::string(1, weather) + going + "00"));
        EXPECT_TRUE(has(s, 6, race.symbol.substr(0, 2)));
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST_F(DemoWeekTest, ThePackageMastersAnswerForTheWeeksHorsesAndJockeys) {
    const DemoWeek& w = *resultsWeek;
    const fs::path app = resultsDir->path();
    // Four masters from the results layout's package; each must be present.
    FactorMaster horses = FactorMaster::load(app, FactorMasterKind::Horse);
    FactorMaster sires = FactorMaster::load(app, FactorMasterKind::Sire);
    FactorMaster jockeys = FactorMaster::load(app, FactorMasterKind::Jockey);
    FactorMaster trainers = FactorMaster::load(app, FactorMasterKind::Trainer);
    ASSERT_TRUE(horses.present() && sires.present() && jockeys.present() && trainers.present());
    int withRow = 0, withPast = 0;
    for (const Horse& h : w.horses) {
        // A horse whose only run is this week's has no master row.
        if (h.runs.size() == 1) {
            EXPECT_FALSE(horses.find(h.id)) << "a newcomer has no row";
            continue;
        }
        ++withPast;
        if (auto row = horses.find(h.id)) {
            ++withRow;
            EXPECT_TRUE(horses.value(*row, "flat_value"));
            EXPECT_TRUE(horses.value(*row, "flat_amount"));
        }
    }
    // At least eight in ten horses with past runs have a row with flat value and amount.
    EXPECT_GT(withRow, withPast * 8 / 10);
    EXPECT_FALSE(sires.find(w.sires.back().id)) << "one sire without a row";
    EXPECT_TRUE(sires.find(w.sires.front().id));
    EXPECT_FALSE(jockeys.find(w.jockeys[1].code)) << "a jockey licensed this year has no row yet";
    EXPECT_TRUE(jockeys.find(w.jockeys[0].code));
    for (const Person& t : w.trainers) EXPECT_TRUE(trainers.find(t.code));

    DamFoalList foals = DamFoalList::load(app);
    ASSERT_TRUE(foals.present());
    for (const Horse& h : w.horses) {
        // Every horse stands at position 1 to 21 in its dam's foal list.
        int p = foals.foalPosition(w.dams[static_cast<std::size_t>(h.dam)].id, h.id);
        EXPECT_GE(p, 1);
        EXPECT_LE(p, 21);
    }
    // The first dam's horse stands at her 22nd row: beyond the rows compared.
    const Breeding& first = w.dams.front();
    // The first dam's eldest foal, by birth date, is the one checked.
    int eldest = first.foals.front();
    for (int f : first.foals)
        if (w.horses[static_cast<std::size_t>(f)].birth < w.horses[static_cast<std::size_t>(eldest)].birth) eldest = f;
    const Horse& foal = w.horses[static_cast<std::size_t>(eldest)];
    // Her eldest foal is at position 1 yet at list row 22 or later, and the row 21 above still
    // names the same dam.
    EXPECT_EQ(foals.foalPosition(first.id, foal.id), 1);
    const RecordSet& rows = foals.records().records;
    std::size_t row = 0;
    for (std::size_t n = 1; n <= rows.count(); ++n)
        if (rows.record(n).substr(10, 10) == foal.id) row = n;
    ASSERT_GT(row, 21u);
    EXPECT_EQ(rows.record(row - 21).substr(0, 10), first.id);

    // The jockey snapshot holds one KS record per jockey marked inSnapshot.
    PackageRecords ks = loadJockeySnapshot(app);
    std::size_t inSnapshot = 0;
    for (const Person& j : w.jockeys) inSnapshot += j.inSnapshot ? 1 : 0;
    EXPECT_EQ(ks.records.count(), inSnapshot);
    for (std::size_t n = 1; n <= ks.records.count(); ++n) EXPECT_EQ(ks.records.record(n).substr(0, 2), "KS");
    PackageRecords hn = loadBreedingSnapshot(app);
    // The breeding snapshot holds one record per sire and per dam.
    EXPECT_EQ(hn.records.count(), w.sires.size() + w.dams.size());
}

} // namespace
} // namespace tq::demo
