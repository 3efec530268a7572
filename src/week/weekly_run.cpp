#include "week/weekly_run.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "common/app_files.h"
#include "common/cp932.h"
#include "common/files.h"
#include "common/keys.h"
#include "common/text_files.h"
#include "common/work_pool.h"
#include "exports/hit_check.h"
#include "exports/pc_hit_check.h"
#include "exports/race_card.h"
#include "exports/time_sheet.h"
#include "jvlink/jv_records.h"
#include "jvlink/odds_set.h"
#include "predict/day_statistics.h"
#include "predict/race_runner_record.h"
#include "predict/pair_trio_ranking.h"
#include "predict/race_writers.h"
#include "predict/ranked_race_ahead.h"
#include "predict/runner_records.h"
#include "predict/scoring.h"
#include "predict/speed_index.h"
#include "predict/tanfuku_report.h"
#include "predict/tansho_bet.h"
#include "structure/expanded_run_record.h"
#include "structure/week_files.h"
#include "web/web_pages.h"
#include "web/wordpress_text.h"

namespace tq {

// ---- The tables of pass 2 ---------------------------------------------------

const std::array<RaceStepSlot, 6>& raceStepTable() {
    static const std::array<RaceStepSlot, 6> steps = {{
        {"payout", ReadRacePayout},
        {"day counters", ResetDayCounters},
        {"scores", ScoreAndRankRunners},
        {"pairs and trios", RankPairsAndTrios},
        {"race writers", RunRaceWriters},
        {"day statistics", UpdateDayStatistics},
    }};
    return steps;
}

const std::array<RaceStepSlot, 11>& raceWriterTable() {
    static const std::array<RaceStepSlot, 11> writers = {{
        {"race card", WriteRaceCardExport},
        {"hit check", WriteHitCheckExport},
        {"formation-bet hit check", WritePcHitCheckExport},
        {"time sheet", WriteTimeSheetExport},
        {"rank-1 report", WriteTanFukuRank1Report},
        {"rank-2 report", WriteTanFukuRank2Report},
        {"win bet file", WriteTanshoBetCsv},
        {"race web page", WriteRaceWebPage},
        {"WordPress text", WriteWordPressText},
        {"printable page", WritePrintPage},
        {"speed index", WriteSpeedIndexCsv},
    }};
    return writers;
}

namespace {

// The threads the run's files are written on, the run's own thread counted: two writers
// keep up with the files of one race (about 0.5 MB) while the run computes the next, and
// each writer more only adds wake-ups (one per writer for every race's files).
constexpr unsigned kWriterThreads = 3;
constexpr std::size_t kRaceInfoItems = 12;

// Fields of the week's records that the set-up reads (RA, SE and HR share the head).
struct WeekFields {
    const RecordLayout& ra = storedLayout(JvKind::RA);
    const RecordLayout& se = storedLayout(JvKind::SE);
    const Field& dataKind = ra.field("data_kind");
    const Field& year = ra.field("year");
    const Field& monthDay = ra.field("monthday");
    const Field& course = ra.field("course");
    const Field& kai = ra.field("kai");
    const Field& nichi = ra.field("nichi");
    const Field& raceNumber = ra.field("race_number");
    const Field& raceName = ra.field("race_name");
    const Field& grade = ra.field("grade");
    const Field& raceKind = ra.field("race_kind");
    const Field& youngestCondition = ra.field("race_condition[4]");
    const Field& distance = ra.field("distance");
    const Field& track = ra.field("track");
    const Field& startTime = ra.field("start_time");
    const Field& weather = ra.field("weather");
    const Field& turfGoing = ra.field("turf_going");
    const Field& dirtGoing = ra.field("dirt_going");
    const Field& bracket = se.field("bracket");
    const Field& horseNumber = se.field("horse_number");
    const Field& horseId = se.field("horse_id");
    const Field& horseName = se.field("horse_name");
};

const WeekFields& week() {
    static const WeekFields f;
    return f;
}

std::string_view cut(std::string_view record, const Field& f) { return RecordLayout::cut(record, f); }

// The RaceKey of a RA, SE or HR record: their heads are alike.
std::string raceKeyOf(std::string_view record) { return recordRaceKey(week().ra, record); }

// RaceId of a record: characters 12-27.
std::string_view raceIdOf(std::string_view record) {
    return record.size() >= 27 ? record.substr(11, 16) : std::string_view();
}

bool allFullWidthBlanks(std::string_view bytes) {
    if (bytes.empty() || bytes.size() % 2 != 0) return false;
    for (std::size_t k = 0; k < bytes.size(); k += 2)
        if (static_cast<unsigned char>(bytes[k]) != 0x81 || static_cast<unsigned char>(bytes[k + 1]) != 0x40)
            return false;
    return true;
}

// The twelve items of a race's RaceInfoFile line, from its race-detail record.
ItemLine raceInfoLine(const CodeTable& codes, std::string_view ra) {
    const WeekFields& w = week();
    const std::string_view raceNumber = cut(ra, w.raceNumber);
    std::string name = cp932::firstChars(cut(ra, w.raceName), 12);
    if (allFullWidthBlanks(name)) name.clear();
    const std::string_view track = cut(ra, w.track);
    // Dirt tracks take the dirt going, every other code the turf going.
    const bool dirt = track >= "23" && track <= "29";
    std::string weatherAndGoing = codes.LookupCodeTable("2011", cut(ra, w.weather), 2);
    weatherAndGoing += codes.LookupCodeTable("2010", cut(ra, dirt ? w.dirtGoing : w.turfGoing), 2);
    ItemLine line;
    line.text(raceKeyOf(ra))
        .text(withoutLeadingZeros(raceNumber))
        .text(cut(ra, w.startTime))
        .text(raceNumber)
        .text(name)
        .text(codes.LookupCodeTable("2005", cut(ra, w.raceKind), 4))
        .text(codes.LookupCodeTable("2007", cut(ra, w.youngestCondition), 2))
        .text(cp932::firstChars(codes.LookupCodeTable("2003", cut(ra, w.grade), 2), 4))
        .text(cp932::firstChars(codes.LookupCodeTable("2009", track, 3), 1))
        .text(cut(ra, w.distance))
        .text("SD")
        .text(weatherAndGoing);
    return line;
}

// The RaceInfoFile line of a listed race that has no race-detail record: its key and
// race number, the placeholder "SD", every other item empty.
ItemLine raceInfoLineWithoutRecord(const std::string& raceKey) {
    const std::string raceNumber = raceKey.substr(10, 2);
    ItemLine line;
    line.text(raceKey).text(withoutLeadingZeros(raceNumber)).text("").text(raceNumber);
    for (int k = 0; k < 6; ++k) line.text("");
    line.text("SD").text("");
    return line;
}

// A race list item (UTF-8) of a RA or HR record: date, racecourse, meeting, day and
// race number, then nine blanks (prediction mode) or ten (results mode) and the RaceKey.
std::string raceListItem(const CodeTable& codes, std::string_view record, bool resultsMode) {
    const WeekFields& w = week();
    const std::string_view monthDay = cut(record, w.monthDay);
    const std::string_view course = cut(record, w.course);
    std::string item(cut(record, w.year));
    item += cp932::encode("年");
    item += monthDay.substr(0, 2);
    item += cp932::encode("月");
    item += monthDay.substr(2, 2);
    item += cp932::encode("日");
    item += course;
    item += codes.LookupCodeTable("2001", course, 4);
    item += cut(record, w.kai);
    item += cp932::encode("回");
    item += cut(record, w.nichi);
    item += cp932::encode("日");
    item += cut(record, w.raceNumber);
    item += 'R';
    item.append(resultsMode ? 10 : 9, ' ');
    item += raceKeyOf(record);
    return cp932::decode(item);
}

// ---- Set-up ------------------------------------------------------------------

struct WeekLists {
    std::string raceKeyList;   // RACETHISWEEKN.dat
    std::string raceInfo;      // RACETHISWEEKNSYOSAI.dat
    std::string raceIdList;    // SOKUDO\RACEID.txt
};

void addRace(WeeklyRun& run, const std::string& key, std::string itemText, WeekLists& lists) {
    run.state.RaceKeys.push_back(key);
    run.raceListItems.push_back(std::move(itemText));
    lists.raceKeyList += ItemLine().text(key).str();
}

// Prediction mode: the race-detail records of data kinds "2" to "6", in file order.
void listPredictionRaces(WeeklyRun& run, const RecordSet& ra, WeekLists& lists) {
    const WeekFields& w = week();
    for (std::size_t n = 1; n <= ra.count(); ++n) {
        const std::string_view record = ra.record(n);
        const std::string_view kind = cut(record, w.dataKind);
        if (kind < "2" || kind > "6") continue;
        const std::string key = raceKeyOf(record);
        if (!isRaceKey(key) || !isCalendarDate(std::string_view(key).substr(0, 8))) {
            ++run.counters.skippedRecords;
            continue;
        }
        addRace(run, key, raceListItem(run.codes(), record, false), lists);
        run.payoutRecordOfRace.push_back(0);
        lists.raceIdList.append(raceIdOf(record)).append("\r\n");
        lists.raceInfo += raceInfoLine(run.codes(), record).str();
    }
}

// Results mode: the payout records in file order; each race's information comes from
// the race-detail record of the same RaceKey (the last one in file order).
void listResultsRaces(WeeklyRun& run, const RecordSet& ra, WeekLists& lists) {
    for (std::size_t n = 1; n <= run.payouts.count(); ++n) {
        const std::string_view record = run.payouts.record(n);
        const std::string key = raceKeyOf(record);
        if (!isRaceKey(key) || !isCalendarDate(std::string_view(key).substr(0, 8))) {
            ++run.counters.skippedRecords;
            continue;
        }
        addRace(run, key, raceListItem(run.codes(), record, true), lists);
        run.payoutRecordOfRace.push_back(n);
        run.state.CurrentPayout = std::string(record);
    }
    std::unordered_map<std::string, std::size_t> detailOfKey;
    for (std::size_t n = 1; n <= ra.count(); ++n) detailOfKey[raceKeyOf(ra.record(n))] = n;
    for (std::size_t i = 1; i < run.state.RaceKeys.size(); ++i) {
        const std::string& key = run.state.RaceKeys[i];
        auto it = detailOfKey.find(key);
        if (it == detailOfKey.end()) {
            lists.raceInfo += raceInfoLineWithoutRecord(key).str();
            continue;
        }
        const std::string_view record = ra.record(it->second);
        lists.raceIdList.append(raceIdOf(record)).append("\r\n");
        lists.raceInfo += raceInfoLine(run.codes(), record).str();
    }
}

// Each listed race's runner file, seeded with entry 0's bracket number, horse number,
// horse id and horse name of every runner record of the week for that race; `se` is
// SETHISWEEKNNEW.dat as read. Sets run.runnerFiles and run.runnerFileOfRace.
void seedRunnerFiles(WeeklyRun& run, const RecordSet& se) {
    const WeekFields& w = week();
    PredictionFormState& s = run.state;
    // Distinct listed races (a race listed twice has one file).
    std::unordered_map<std::string, std::size_t> slotOfKey;
    run.runnerFiles.clear();
    run.runnerFileOfRace.assign(s.RaceKeys.size(), WeeklyRun::kNoRunnerFile);
    for (std::size_t i = 1; i < s.RaceKeys.size(); ++i) {
        auto [it, added] = slotOfKey.emplace(s.RaceKeys[i], run.runnerFiles.size());
        if (added) run.runnerFiles.push_back({*raceRunnerFileName(s.RaceKeys[i]), {}});
        run.runnerFileOfRace[i] = it->second;
    }
    std::vector<std::array<std::optional<RunnerSeed>, kMaxHorseNumber + 1>> seeds(run.runnerFiles.size());

    std::size_t last = 0;  // the last record seeded
    for (std::size_t n = 1; n <= se.count(); ++n) {
        const std::string_view record = se.record(n);
        auto it = slotOfKey.find(raceKeyOf(record));
        if (it == slotOfKey.end()) continue;
        const std::string_view number = cut(record, w.horseNumber);
        if (!isRunnerHorseNumber(number)) {
            ++run.counters.skippedRecords;
            continue;
        }
        // A later record of the same race and horse number replaces the earlier one.
        seeds[it->second][static_cast<std::size_t>(std::stoi(std::string(number)))] =
            RunnerSeed{std::string(cut(record, w.bracket)), std::string(number), std::string(cut(record, w.horseId)),
                       std::string(cut(record, w.horseName))};
        last = n;
    }
    if (last > 0) {
        // The window's buffers hold the last runner record seeded and its seeded record.
        const std::string_view record = se.record(last);
        s.CurrentEntry = std::string(record);
        RaceRunnerRecord runner;
        runner.setEntry(RaceRunnerRecord::EntryField::Bracket, 0, cut(record, w.bracket));
        runner.setEntry(RaceRunnerRecord::EntryField::HorseNumber, 0, cut(record, w.horseNumber));
        runner.setEntry(RaceRunnerRecord::EntryField::HorseId, 0, cut(record, w.horseId));
        runner.set(RaceRunnerRecord::RunnerField::HorseName, cut(record, w.horseName));
        s.CurrentRunner = std::move(runner);
    }

    for (std::size_t k = 0; k < seeds.size(); ++k) {
        std::size_t highest = 0;
        for (std::size_t h = 1; h <= kMaxHorseNumber; ++h)
            if (seeds[k][h]) highest = h;
        auto& runners = run.runnerFiles[k].runners;
        for (std::size_t h = 1; h <= highest; ++h) runners.push_back(std::move(seeds[k][h]));
    }
}

// What the set-up learns of the expanded files of the listed races' runners, each looked
// at once without being opened (pass 1 reads it).
struct ExpandedFilesLook {
    bool anyRunner = false;     // a listed runner has a 10-digit horse id
    bool anyRecord = false;     // one of their files holds a record
    std::optional<fs::path> unreadable;  // the first that is there but cannot be read
};

ExpandedFilesLook lookAtExpandedFiles(const WeeklyRun& run, const RecordSet& se) {
    ExpandedFilesLook look;
    std::unordered_set<std::string> listed(run.state.RaceKeys.begin() + 1, run.state.RaceKeys.end());
    std::unordered_set<std::string> looked;
    std::vector<fs::path> files;  // in the order of their runners' first records
    for (std::size_t n = 1; n <= se.count(); ++n) {
        const std::string_view record = se.record(n);
        if (!listed.count(raceKeyOf(record))) continue;
        const std::string horseId(cut(record, week().horseId));
        if (!isHorseId(horseId) || !looked.insert(horseId).second) continue;
        files.push_back(expandedFile(run.appDir, horseId));
    }
    look.anyRunner = !files.empty();
    // Each file is looked at on the pool; what is learnt is taken in file order.
    enum class Seen : char { NoRecord, Record, Unreadable, UnreadableWithRecord };
    std::vector<Seen> seen(files.size(), Seen::NoRecord);
    // A thread is worth starting for some tens of files, not for each.
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(run.threads, std::max<std::size_t>(1, files.size() / 64)));
    runOnThreads(files.size(), threads, [&](std::size_t k) {
        try {
            const auto size = readableFileSize(files[k]);
            if (size && *size >= ExpandedRunRecord::kLength) seen[k] = Seen::Record;
        } catch (const FileReadError&) {
            // A file that may not be read still shows whether it holds records.
            std::error_code ec;
            const auto size = fs::file_size(files[k], ec);
            seen[k] = !ec && size >= ExpandedRunRecord::kLength ? Seen::UnreadableWithRecord : Seen::Unreadable;
        }
    });
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (seen[k] == Seen::Record || seen[k] == Seen::UnreadableWithRecord) look.anyRecord = true;
        if ((seen[k] == Seen::Unreadable || seen[k] == Seen::UnreadableWithRecord) && !look.unreadable)
            look.unreadable = files[k];
    }
    return look;
}

void readBackRaceInfo(WeeklyRun& run, std::string raceInfo) {
    PredictionFormState& s = run.state;
    s.RaceInfo.assign(static_cast<std::size_t>(s.RaceCount) + 1, {});
    ItemReader reader(std::move(raceInfo));
    for (std::int32_t i = 1; i <= s.RaceCount; ++i)
        for (std::size_t c = 0; c < kRaceInfoItems; ++c)
            if (auto item = reader.next()) s.RaceInfo[static_cast<std::size_t>(i)][c] = std::move(*item);
}

// The records of the race-detail file that the race list is made from, in file order:
// those of data kinds "2" to "6" (prediction mode) and those of the payout file's races
// (results mode). `last` becomes the file's last record, which decides the mode.
RecordSet weekRaceDetails(RecordStream& file, const RecordSet& payouts, std::string& last) {
    std::unordered_set<std::string> payoutKeys;
    for (std::size_t n = 1; n <= payouts.count(); ++n) payoutKeys.insert(raceKeyOf(payouts.record(n)));
    std::string kept;
    std::size_t n = 0;
    while (const auto record = file.next()) {
        const std::string_view kind = cut(*record, week().dataKind);
        if ((kind >= "2" && kind <= "6") || (!payoutKeys.empty() && payoutKeys.count(raceKeyOf(*record))))
            kept.append(*record);
        if (++n == file.count()) last.assign(*record);
    }
    return RecordSet(std::move(kept), kLenRA);
}

// The runner records of the listed races, in file order.
RecordSet listedRunners(const WeeklyRun& run, RecordStream& file) {
    const std::unordered_set<std::string> listed(run.state.RaceKeys.begin() + 1, run.state.RaceKeys.end());
    // Most records are past runs of the week's horses: a record of none of the listed
    // races' dates is passed over before its RaceKey is made and looked up.
    std::vector<std::string_view> dates;
    for (const std::string& key : listed) {
        const std::string_view date = std::string_view(key).substr(0, 8);
        if (std::find(dates.begin(), dates.end(), date) == dates.end()) dates.push_back(date);
    }
    const WeekFields& w = week();
    std::string kept;
    while (const auto record = file.next()) {
        const std::string_view year = cut(*record, w.year), monthDay = cut(*record, w.monthDay);
        const bool listedDate = std::any_of(dates.begin(), dates.end(), [&](std::string_view date) {
            return date.substr(0, 4) == year && date.substr(4) == monthDay;
        });
        if (listedDate && listed.count(raceKeyOf(*record))) kept.append(*record);
    }
    return RecordSet(std::move(kept), kLenSE);
}

// Sets up the run. False when the run cannot start (run.refusal says why); no file
// has been written then. With `listOnly`, it stops once the races are listed, having
// only read.
bool setUp(WeeklyRun& run, bool listOnly = false) {
    PredictionFormState& s = run.state;
    s.LastKeyHitCheck.clear();
    s.LastKeyRaceCard.clear();
    s.LastKeyTimeSheet.clear();
    s.CodeTable.LoadCodeTable(run.appDir);

    // Inputs are read once, before anything is written, and never created when missing.
    // The race-detail and runner files, which hold every past race and run of the week's
    // horses too, are read record by record, keeping only the records the run looks at.
    RecordStream raFile(run.file(kSortedRaceFile), kLenRA);
    run.payouts = RecordSet::load(run.file(kPayoutFile), kLenHR);
    RecordStream seFile(run.file(kSortedRunnerFile), kLenSE);
    const RecordSet ra = weekRaceDetails(raFile, run.payouts, s.CurrentRaceDetail);

    // Only the last race-detail record decides the mode.
    s.ResultsMode = 0;
    if (raFile.count() > 0 && cut(s.CurrentRaceDetail, week().dataKind) == "7") s.ResultsMode = 1;

    s.RaceKeys.assign(1, std::string());
    run.raceListItems.clear();
    run.payoutRecordOfRace.assign(1, 0);
    WeekLists lists;
    if (s.ResultsMode == 1) listResultsRaces(run, ra, lists);
    else listPredictionRaces(run, ra, lists);
    s.RaceCount = static_cast<std::int32_t>(s.RaceKeys.size() - 1);
    if (listOnly) return true;

    // Run before the structure build or the expanded calculation, the run has no race or
    // nothing to predict from: it says which stage to run first and writes nothing.
    if (s.RaceCount == 0) {
        run.refusal = "予想できません。今週のレースがありません。先に②　構造・中止処理を行って下さい。";
        return false;
    }
    const RecordSet se = listedRunners(run, seFile);
    // Something else in the expanded files' folder's place would read as no expanded file.
    if (const fs::path folder = run.file(kExpandedFolder); folderBlocked(folder)) throw FileReadError(folder);
    // The expanded calculation has not run for this week when the listed races have
    // runners and not one of their horses' expanded files holds a record (what pass 1
    // fills the runner records from). A week without runner records is not such a case
    // (running the calculation would not help it).
    const ExpandedFilesLook expanded = lookAtExpandedFiles(run, se);
    if (expanded.anyRunner && !expanded.anyRecord) {
        run.refusal = "予想できません。出走馬の拡大構造体がありません。先に③ 拡大構造体展開の⑤　計算を行って下さい。";
        run.raceListItems.clear();
        return false;
    }
    seedRunnerFiles(run, se);
    // The expanded file of every runner of a listed race must be readable before the run
    // writes anything.
    if (expanded.unreadable) throw FileReadError(*expanded.unreadable);

    run.writeOutput("race list", kRaceKeyList, std::move(lists.raceKeyList));
    run.writeOutput("race list", kRaceInfoFile, lists.raceInfo);
    run.writeOutput("race list", folderFileName(kSpeedIndexFolder, kSpeedIndexRaceList), std::move(lists.raceIdList));
    readBackRaceInfo(run, std::move(lists.raceInfo));
    return true;
}

// Pass 1 ahead of pass 2. With more than one thread the races are filled in list order
// on a thread of their own, a few side by side on the pool, at most kAhead races beyond
// the last one taken, so that reading the horses' expanded files overlaps pass 2 of the
// races before; each race is also scored and its pairs and trios ranked there, once its
// runner file is filled (RankRaceAhead), which leaves the run's thread the part of pass
// 2 that races share. With one thread each race is filled when it is taken, and pass 2
// computes everything itself. The run takes the races in list order and gives their
// state to the run itself (TakeFilledRunnerFile), so the run sees what filling each race
// on its own thread at that moment would have given it.
// The thread starts with the run: while the run sets up, it makes ready what every
// filling looks up; start() then gives it the races.
class FillAhead {
public:
    explicit FillAhead(const WeeklyRun& run)
        : run_(run), sideBySide_(std::clamp<unsigned>(run.threads - 1, 1, kMostSideBySide)) {
        if (run.threads > 1) thread_ = std::jthread([this] { fillAll(); });
    }
    ~FillAhead() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
    }
    FillAhead(const FillAhead&) = delete;
    FillAhead& operator=(const FillAhead&) = delete;

    // The run is set up and has `races` races to fill.
    void start(std::int32_t races) {
        {
            std::lock_guard lock(mutex_);
            races_ = races;
            started_ = true;
        }
        changed_.notify_all();
    }

    struct Taken {
        FilledRunnerFile filled;
        std::unique_ptr<RankedRaceAhead> ranked;  // nullptr: pass 2 ranks the race itself
    };
    // The next race's filling, races 1, 2, ... in turn. Rethrows what the filling threw
    // beyond the failures it notes itself.
    Taken take() {
        ++taken_;
        if (!thread_.joinable()) return {FillRunnerFile(run_, static_cast<std::size_t>(taken_)), nullptr};
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !ready_.empty(); });
        Ready next = std::move(ready_.front());
        ready_.pop_front();
        lock.unlock();
        changed_.notify_all();
        if (next.error) std::rethrow_exception(next.error);
        return {std::move(next.filled), std::move(next.ranked)};
    }

    // A ranking the run is done with: its room serves a race to come, and it is freed on
    // the filling's side rather than on the run's thread.
    void giveBack(std::unique_ptr<RankedRaceAhead> done) {
        if (!done || !thread_.joinable()) return;
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(done));
    }

private:
    // Races filled side by side: each is a few expanded files to read and a ranking to
    // compute, so a handful of threads keep well ahead of the run's thread.
    static constexpr unsigned kMostSideBySide = 4;
    struct Ready {
        FilledRunnerFile filled;
        std::unique_ptr<RankedRaceAhead> ranked;
        std::exception_ptr error;
    };
    Ready fill(std::int32_t race) {
        Ready made;
        try {
            made.filled = FillRunnerFile(run_, static_cast<std::size_t>(race));
        } catch (...) {
            made.error = std::current_exception();
            return made;
        }
        if (!made.filled.held) return made;
        std::unique_ptr<RankedRaceAhead> reuse;
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                reuse = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        made.ranked = RankRaceAhead(run_, static_cast<std::size_t>(race), made.filled.bytes, std::move(reuse));
        return made;
    }
    void fillAll() {
        PrepareRunnerFilling();
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || started_; });
            if (stop_) return;
        }
        // The races in groups filled side by side on the pool, handed over in list order;
        // the next group starts once the run has taken enough of those ready.
        const std::int32_t group = static_cast<std::int32_t>(sideBySide_);
        for (std::int32_t first = 1; first <= races_; first += group) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || first - takenByRun() <= 2 * group; });
                if (stop_) return;
            }
            const std::int32_t count = std::min(group, races_ - first + 1);
            std::vector<Ready> made(static_cast<std::size_t>(count));
            runOnThreads(made.size(), static_cast<unsigned>(made.size()), [&](std::size_t k) {
                made[k] = fill(first + static_cast<std::int32_t>(k));
            });
            {
                std::lock_guard lock(mutex_);
                for (Ready& next : made) ready_.push_back(std::move(next));
                made_ += count;
            }
            changed_.notify_all();
        }
    }
    // The races the run has taken (the mutex held): those made and no longer ready.
    std::int32_t takenByRun() const { return made_ - static_cast<std::int32_t>(ready_.size()); }

    const WeeklyRun& run_;
    const unsigned sideBySide_;
    std::int32_t races_ = 0;  // set by start()
    std::int32_t taken_ = 0;  // the run's thread only
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Ready> ready_;
    std::vector<std::unique_ptr<RankedRaceAhead>> spare_;
    std::int32_t made_ = 0;
    bool started_ = false;
    bool stop_ = false;
    std::jthread thread_;  // last: joined before the members it uses go
};

} // namespace

// ---- The frame's own parts of pass 2 ---------------------------------------------

void ReadRacePayout(WeeklyRun& run) {
    PredictionFormState& s = run.state;
    const auto i = static_cast<std::size_t>(s.CurrentRace);
    std::size_t n = s.ResultsMode == 1 ? run.payoutRecordOfRace.at(i) : i;
    // With no payout record for the race the buffer keeps what it held.
    if (n >= 1 && n <= run.payouts.count()) s.CurrentPayout = std::string(run.payouts.record(n));
}

void RunRaceWriters(WeeklyRun& run) { RunRaceWriters(run, raceWriterTable()); }

// ---- The run ---------------------------------------------------------------------

std::vector<std::string> WeeklyRaceListItems(const fs::path& appDir, StageHost& host) {
    PredictionFormState state;
    WeeklyRun run(appDir, host, state, Settings{}, 1);  // listing reads no setting and writes nothing
    setUp(run, true);
    return std::move(run.raceListItems);
}

void RunWeeklyPrediction(WeeklyRun& run) {
    PredictionFormState& s = run.state;
    FillAhead ahead(run);
    // Temporary files that a run killed while it wrote left beside its files: the race
    // lists and every file of its folders, but the odds set's tables in KAIME.
    removeStrayTemporaries(run.appDir, {std::string(kRaceKeyList), std::string(kRaceInfoFile)});
    for (const char* folder : kWorkingFolders) {
        if (!isWeeklyRunFolder(folder)) continue;
        if (std::string_view(folder) == kBetFolder)
            removeStrayTemporaries(run.file(folder), [](std::string_view name) { return !isOddsTableFile(name); });
        else
            removeStrayTemporaries(run.file(folder));
    }
    // The run's own files are written on the pool while it goes on (writeOutput), on at
    // most two of its threads; the set-up's race lists too, once the run has begun.
    run.writes = std::make_unique<BackgroundWrites>(std::min(run.threads, kWriterThreads));
    run.dateWrites = std::make_unique<BackgroundWrites>(std::min(run.threads, kWriterThreads));
    try {
        if (!setUp(run)) return;
    } catch (const std::exception& e) {
        // As when it refuses, a run that could not start lists no race: none was predicted.
        run.failed("set-up", failureText(run.appDir, e));
        run.counters.setUpFailed = true;
        run.counters.weekRaces = static_cast<std::size_t>(std::max(s.RaceCount, 0));
        run.raceListItems.clear();
        return;
    }

    // Race by race, pass 1 fills the race's runner file and hands it to the writers, one
    // race ahead of pass 2, which reads it from memory once it is written; the run holds
    // the runner files of two races at a time. Each file the run writes is written once:
    // the per-race, per-day and per-date files of run.files after pass 2 of their date's
    // last race. A run stopped part-way (StageCancelled) fills and writes the runner files
    // of the races it did not reach and writes what it holds on its way out, so every
    // file is whole and holds every complete chunk the run made before it stopped, and
    // the runner files are all the full run's.
    std::int32_t filled = 0;
    ahead.start(s.RaceCount);
    // Each file of run.files is of one date (a race's, a day's at a racecourse, or the
    // date's, which the races of every racecourse add to): once the run is past the last
    // race of a date, the date's files go to the writers while the run goes on, rather
    // than all at its end.
    auto partOf = [&](std::int32_t i) {
        return std::string_view(s.RaceKeys[static_cast<std::size_t>(i)]).substr(0, 8);
    };
    std::unordered_map<std::string_view, std::int32_t> lastRaceOfPart;
    for (std::int32_t i = 1; i <= s.RaceCount; ++i) lastRaceOfPart[partOf(i)] = i;
    // The rankings made ahead of the races taken and not yet handled (at most two).
    std::map<std::int32_t, std::unique_ptr<RankedRaceAhead>> rankedAhead;
    auto fillNext = [&] {
        ++filled;
        FillAhead::Taken next = ahead.take();
        if (next.ranked) rankedAhead[filled] = std::move(next.ranked);
        if (auto bytes = TakeFilledRunnerFile(run, static_cast<std::size_t>(filled), std::move(next.filled)))
            run.writeRunnerFile(filled, std::move(*bytes));
    };
    try {
        const auto& steps = raceStepTable();
        for (std::int32_t i = 1; i <= s.RaceCount; ++i) {
            while (filled < std::min(i + 1, s.RaceCount)) fillNext();
            // The files of the race before go to the writers together, with the runner file
            // just filled: a writer woken for them finds several to write.
            run.handOverWrites();
            s.CurrentRace = i;
            run.files.setPart(partOf(i));
            if (auto it = rankedAhead.find(i); it != rankedAhead.end()) {
                run.rankedAhead = std::move(it->second);
                rankedAhead.erase(it);
            }
            // A race whose runner file could not be written (a full disk) is not handled:
            // read back, it would hold no runner, and the race's files would be made of
            // nothing. The files of its day and of its date then miss it, and keep
            // their last content.
            if (run.runnerFileWritten(i)) {
                for (const RaceStepSlot& slot : steps) runStep(run, slot);
            } else {
                run.files.dayNotWhole(courseDayOf(run.raceKey()));
                run.files.dayNotWhole(dateOf(run.raceKey()));
            }
            run.filledRunnerFiles.erase(i);
            ahead.giveBack(std::move(run.rankedAhead));
            if (i < s.RaceCount && partOf(i + 1) != partOf(i))
                run.files.handOver([&](std::string_view part) { return lastRaceOfPart.at(part) <= i; }, *run.dateWrites);
        }
    } catch (...) {
        run.rankedAhead.reset();
        rankedAhead.clear();
        run.filledRunnerFiles.clear();
        while (filled < s.RaceCount) {
            fillNext();
            run.filledRunnerFiles.clear();
            rankedAhead.clear();
        }
        run.flushFiles();
        run.orderFailures();
        throw;
    }
    run.flushFiles();
    run.orderFailures();
}

std::string weeklyRunStartText() { return "予想･結果を開始しました。しばらくお待ちください。。数分かかります。"; }

std::string weeklyRunEndText(const WeeklyRunCounters& c, std::size_t raceCount) {
    // A run that could not start predicted nothing: it says so with the cause, and how
    // many races the week has, as far as it had listed them.
    if (c.setUpFailed) {
        std::string text = "予想･結果に失敗しました。予想したレースはありません（" + c.failures.front() + "）";
        if (c.weekRaces > 0) text += "\n予想したレース 0/" + std::to_string(c.weekRaces);
        return text;
    }
    std::string counts = "予想したレース " + std::to_string(c.racesPredicted) + "/" + std::to_string(raceCount) +
                         "、過去走が使えない馬 " + std::to_string(c.runnersWithoutPastRuns) + "/" +
                         std::to_string(c.runners) + "頭";
    if (c.skippedRecords > 0) counts += "、読み飛ばしたレコード " + std::to_string(c.skippedRecords) + "件";
    if (c.racesWithoutRaceId > 0) counts += "、出力を省いたレース " + std::to_string(c.racesWithoutRaceId);
    if (c.staleRaceIds > 0) counts += "、他のレースを指す出走馬 " + std::to_string(c.staleRaceIds) + "頭";
    if (c.failures.empty()) return "予想･結果終了\n" + counts;
    std::string failed = std::to_string(c.failures.size()) + "件: " + c.failures.front();
    if (c.failures.size() > 1) {
        // The other failures by the kind of step that failed, each kind once, in order.
        std::vector<std::string> kinds;
        for (std::size_t k = 1; k < c.failures.size(); ++k) {
            std::string kind = weeklyRunStepKind(c.failures[k]);
            if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(std::move(kind));
        }
        failed += "、ほか" + std::to_string(c.failures.size() - 1) + "件の失敗: ";
        for (std::size_t k = 0; k < kinds.size(); ++k) failed += (k == 0 ? "" : ", ") + kinds[k];
    }
    return "予想･結果は一部の処理に失敗しました（" + failed + "）\n" + counts;
}

std::string weeklyRunStepKind(std::string_view failure) { return std::string(failure.substr(0, failure.find(": "))); }

} // namespace tq
