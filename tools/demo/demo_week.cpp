/*
 * Turns a generated week into the files of an application folder and writes them. addStoreFiles
 * builds every JV-Data store file in memory: past race and runner records, this week's entry, card
 * and result records, horse and jockey masters, payouts, weekly odds and the flash files.
 * writeAppFolder adds the package files and the code table, clears earlier store files and
 * this-week extracts, writes everything plus settings.ini, and counts what it wrote.
 * layOutDemoWeek joins generation and writing and throws on failure.
 */
#include "demo/demo_week.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "structure/weights_package.h"
#include "common/settings.h"
#include "demo/code_table.h"
#include "demo/package_writer.h"
#include "jvlink/jv_records.h"

namespace tq::demo {

namespace {

// The day after which a past race's final results came out (the Monday after).
Date resultsDay(const Date& raceDay) { return raceDay.plus(raceDay.weekday() == 6 ? 2 : 1); }

// The date text followed by the course code and two-digit kai, nichi and race number: course "05",
// kai 4, nichi 9, race 11 give the date text followed by "05040911".
std::string raceIdOf(const Race& r) {
    return r.date.text() + r.course + zeroPad(r.kai, 2) + zeroPad(r.nichi, 2) + zeroPad(r.number, 2);
}

// The store's files, named relative to the store folder.
void addStoreFiles(const DemoWeek& w, std::vector<OutFile>& files) {
    const bool results = w.options.results;
    const std::string races = std::string(kWeeklyRaceId) + "\\";
    const std::string odds = std::string(kWeeklyOddsId) + "\\";

    // Past races in date order, then this week's entry lists, cards and results.
    std::vector<int> past;
    for (std::size_t i = 0; i < w.races.size(); ++i)
        if (!w.races[i].thisWeek) past.push_back(static_cast<int>(i));
    // Past races are ordered by date serial, then by course code as text, then by race number; the
    // stable sort keeps index order for full ties.
    std::stable_sort(past.begin(), past.end(), [&](int a, int b) {
        const Race &x = w.races[static_cast<std::size_t>(a)], &y = w.races[static_cast<std::size_t>(b)];
        if (x.date.serial() != y.date.serial()) return x.date.serial() < y.date.serial();
        if (x.course != y.course) return x.course < y.course;
        return x.number < y.number;
    });
    // A sorted copy of the race's run indices, so runner records always go out in horse-number
    // order whatever order race.runs holds.
    auto runsByNumber = [&](const Race& race) {
        std::vector<int> runs = race.runs;
        std::sort(runs.begin(), runs.end(), [&](int a, int b) {
            return w.runs[static_cast<std::size_t>(a)].horseNumber < w.runs[static_cast<std::size_t>(b)].horseNumber;
        });
        return runs;
    };
    OutFile raPast{races + "RA_PAST.jvd", {}}, sePast{races + "SE_PAST.jvd", {}};
    for (int ri : past) {
        const Race& race = w.races[static_cast<std::size_t>(ri)];
        // Past records are stamped with the race day plus one, or plus two when weekday() is 6,
        // and they carry results.
        const Date created = resultsDay(race.date);
        raPast.bytes += raRecord(w, race, race.pastKind, created, true);
        for (int run : runsByNumber(race))
            sePast.bytes += seRecord(w, w.runs[static_cast<std::size_t>(run)], race.pastKind, created, true);
    }
    OutFile raWeek{races + "RA_WEEK.jvd", {}}, seWeek{races + "SE_WEEK.jvd", {}};
    // Each of this week's races is written twice without results: first as data kind '1' stamped
    // createdEntries, then as '2' stamped createdCards.
    for (char kind : {'1', '2'}) {
        const Date created = kind == '1' ? w.createdEntries : w.createdCards;
        for (int ri : w.weekRaces) {
            const Race& race = w.races[static_cast<std::size_t>(ri)];
            raWeek.bytes += raRecord(w, race, kind, created, false);
            for (int run : runsByNumber(race)) seWeek.bytes += seRecord(w, w.runs[static_cast<std::size_t>(run)], kind, created, false);
        }
    }
    // With --results a third pass follows: kind '7' with results stamped createdResults, or, for a
    // cancelled race, kind '9' without results stamped createdCancel.
    if (results) {
        for (int ri : w.weekRaces) {
            const Race& race = w.races[static_cast<std::size_t>(ri)];
            const bool off = race.cancelled;
            const Date created = off ? w.createdCancel : w.createdResults;
            raWeek.bytes += raRecord(w, race, off ? '9' : '7', created, !off);
            for (int run : runsByNumber(race)) seWeek.bytes += seRecord(w, w.runs[static_cast<std::size_t>(run)], off ? '9' : '7', created, !off);
        }
    }
    files.push_back(std::move(raPast));
    files.push_back(std::move(sePast));
    files.push_back(std::move(raWeek));
    files.push_back(std::move(seWeek));

    // Horse masters: every horse of the week, one delivered twice, and one record of a
    // deleted horse (data kind 9), which the download leaves out.
    OutFile um{races + "UM.jvd", {}};
    std::vector<int> horses;
    for (std::size_t h = 0; h < w.horses.size(); ++h) horses.push_back(static_cast<int>(h));
    std::sort(horses.begin(), horses.end(), [&](int a, int b) { return w.horses[static_cast<std::size_t>(a)].id < w.horses[static_cast<std::size_t>(b)].id; });
    for (int h : horses) um.bytes += umRecord(w, w.horses[static_cast<std::size_t>(h)], '4', w.createdCards);
    // The middle horse by id is written a second time, giving the duplicate delivery; this and
    // front() below need at least one horse.
    um.bytes += umRecord(w, w.horses[static_cast<std::size_t>(horses[horses.size() / 2])], '4', w.createdCards);
    {
        // A copy of the first horse by id takes the first phantom id and no runs, and goes out as
        // data kind '9'.
        Horse gone = w.horses[static_cast<std::size_t>(horses.front())];
        gone.id = w.phantomHorseIds.front();
        gone.runs.clear();
        um.bytes += umRecord(w, gone, '9', w.createdCards);
    }
    files.push_back(std::move(um));

    OutFile ks{races + "KS.jvd", {}};
    // Only jockeys riding this week get a KS record.
    for (const Person& j : w.jockeys)
        if (j.ridesThisWeek) ks.bytes += ksRecord(w, j, '2', w.createdCards);
    files.push_back(std::move(ks));

    // Payouts exist only with --results and only for races that were run.
    if (results) {
        OutFile hr{races + "HR.jvd", {}};
        for (int ri : w.weekRaces) {
            const Race& race = w.races[static_cast<std::size_t>(ri)];
            if (!race.cancelled) hr.bytes += hrRecord(w, race, '2', w.createdResults);
        }
        files.push_back(std::move(hr));
    }

    // This week's odds: the last odds before the scratching, or the final ones.
    for (const char* kind : {"O1", "O2", "O4", "O5", "O6"}) {
        OutFile f{odds + kind + ".jvd", {}};
        for (int ri : w.weekRaces) {
            const Race& race = w.races[static_cast<std::size_t>(ri)];
            // With results each file takes the final odds as kind '4' (or '9' for the cancelled
            // race) stamped createdResults; otherwise the card odds as kind '2' stamped
            // createdCards.
            if (results) f.bytes += oddsRecord(w, race, race.finalOdds, kind, race.cancelled ? '9' : '4', w.createdResults, false);
            else f.bytes += oddsRecord(w, race, race.cardOdds, kind, '2', w.createdCards, false);
        }
        files.push_back(std::move(f));
    }

    // Flash data: odds per race (after the scratching), race data per day.
    for (int ri : w.weekRaces) {
        const Race& race = w.races[static_cast<std::size_t>(ri)];
        // One flash odds file per race, named by its race id, always from the final odds and
        // stamped with the race day.
        OutFile f{std::string(kFlashOddsId) + "\\" + raceIdOf(race) + ".jvd", {}};
        // Kind '9' for the cancelled race, '4' once results are laid out, '1' before; the odds
        // count as announced only before results.
        const char kind = race.cancelled ? '9' : results ? '4' : '1';
        for (const char* k : {"O1", "O2", "O4", "O5", "O6"}) f.bytes += oddsRecord(w, race, race.finalOdds, k, kind, race.date, !results);
        files.push_back(std::move(f));
    }
    // One flash file per day holding that day's races; these records carry results even without
    // --results.
    for (const Date& day : w.days) {
        OutFile f{std::string(kFlashRaceId) + "\\" + day.text() + ".jvd", {}};
        for (int ri : w.weekRaces) {
            const Race& race = w.races[static_cast<std::size_t>(ri)];
            if (!(race.date == day)) continue;
            if (race.cancelled) {
                f.bytes += raRecord(w, race, '9', day, false);
                for (int run : runsByNumber(race)) f.bytes += seRecord(w, w.runs[static_cast<std::size_t>(run)], '9', day, false);
                continue;
            }
            f.bytes += raRecord(w, race, '6', day, true);
            for (int run : runsByNumber(race)) {
                const Run& r = w.runs[static_cast<std::size_t>(run)];
                // A runner scratched this week is sent as kind '9' without results, the others as
                // kind '6' with results.
                f.bytes += r.scratchedThisWeek ? seRecord(w, r, '9', day, false) : seRecord(w, r, '6', day, true);
            }
            // Each race run that day ends with its payout record of kind '1'.
            f.bytes += hrRecord(w, race, '1', day);
        }
        files.push_back(std::move(f));
    }
}

} // namespace

bool writeAppFolder(const DemoWeek& w, const fs::path& dir, LayoutSummary* summary, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail("cannot create " + dir.string() + ": " + ec.message());

    // An empty store folder setting becomes "JVSTORE", and the save below writes it back, so
    // settings.ini names the folder the store went into.
    Settings settings = Settings::load(dir);
    const std::string store = settings.jvStoreFolder.empty() ? "JVSTORE" : settings.jvStoreFolder;
    settings.jvStoreFolder = store;

    std::vector<OutFile> storeFiles, appFiles;
    addStoreFiles(w, storeFiles);
    addPackageFiles(w, appFiles);
    appFiles.push_back({std::string(kCodeTableFile), codeTableCsv()});

    // The store folders hold exactly this week; a fresh package has no this-week extracts.
    const fs::path storeDir = settings.storeFolder(dir);
    for (auto dataId : {kWeeklyRaceId, kWeeklyOddsId, kFlashOddsId, kFlashRaceId}) {
        fs::path folder = storeDir / std::string(dataId);
        if (!fs::is_directory(folder, ec)) continue;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".jvd") fs::remove(entry.path(), ec);
    }
    // A this-week extract that cannot be deleted stops the layout before any file is written.
    for (const std::string_view extract : {package::kHorseMasterThisWeek, package::kDamListThisWeek})
        if (!deleteIfExists(appFile(dir, extract))) return fail("cannot delete " + appFile(dir, extract).string());

    LayoutSummary s;
    // Creates the file's parent folders, writes it atomically, and counts the file and its bytes
    // only when the write succeeded.
    auto write = [&](const fs::path& base, const OutFile& f) {
        const fs::path target = appFile(base, f.name);
        fs::create_directories(target.parent_path(), ec);
        if (!writeFileAtomic(target, f.bytes)) return false;
        ++s.files;
        s.bytes += f.bytes.size();
        return true;
    };
    // Store files go under the store folder, package files and the code table under the
    // application folder; the first failed write stops the rest.
    for (const OutFile& f : storeFiles)
        if (!write(storeDir, f)) return fail("cannot write " + appFile(storeDir, f.name).string());
    for (const OutFile& f : appFiles)
        if (!write(dir, f)) return fail("cannot write " + appFile(dir, f.name).string());
    if (!settings.save(dir)) return fail("cannot write " + Settings::fileIn(dir).string());
    // settings.ini counts as a file, but its bytes are not added to the total.
    ++s.files;
    // Race and runner counts come from the week data, not from the written records: this week's
    // races against past ones, each with its runs.
    for (const Race& r : w.races) {
        if (r.thisWeek) {
            ++s.weekRaces;
            s.weekRunners += static_cast<int>(r.runs.size());
        } else {
            ++s.pastRaces;
            s.pastRuns += static_cast<int>(r.runs.size());
        }
    }
    s.horses = static_cast<int>(w.horses.size());
    // The summary is filled only on success, and a null pointer skips it.
    if (summary) *summary = s;
    return true;
}

DemoWeek layOutDemoWeek(const fs::path& dir, const DemoOptions& options) {
    DemoWeek week = generateWeek(options);
    std::string error;
    if (!writeAppFolder(week, dir, nullptr, &error)) throw std::runtime_error(error);
    return week;
}

} // namespace tq::demo
