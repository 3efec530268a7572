#include "week/weekly_run.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "common/app_files.h"
#include "common/cp932.h"
#include "common/keys.h"
#include "common/text_files.h"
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

constexpr const char* kSpeedIndexRaceList = "SOKUDO\\RACEID.txt";
constexpr std::size_t kRaceInfoItems = 12;
// The folders the run writes its files into.
constexpr const char* kOutputFolders[] = {kRaceFolder.data(), kBetFolder.data(), "SHUTSUBAHYO",      "TEKICHU",
                                          "TANFUKU",    "TANFUKU2", "TANSHO",           "FUKUSHO",
                                          "UMAREN",     "UMATAN",   "SANRENPUKU",       "SANRENTAN",
                                          "WIDE",       "SOKUDO",   "plover_notes_wp",  "plover_notes_yosou",
                                          "plover_notes_pdf"};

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
    line.text(recordRaceKey(week().ra, ra))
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
    item += recordRaceKey(week().ra, record);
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
        const std::string key = recordRaceKey(week().ra, record);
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
        const std::string key = recordRaceKey(week().ra, record);
        if (!isRaceKey(key) || !isCalendarDate(std::string_view(key).substr(0, 8))) {
            ++run.counters.skippedRecords;
            continue;
        }
        addRace(run, key, raceListItem(run.codes(), record, true), lists);
        run.payoutRecordOfRace.push_back(n);
        run.state.CurrentPayout = std::string(record);
    }
    std::unordered_map<std::string, std::size_t> detailOfKey;
    for (std::size_t n = 1; n <= ra.count(); ++n) detailOfKey[recordRaceKey(week().ra, ra.record(n))] = n;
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
// SETHISWEEKNNEW.dat as read. Returns the files (relative name, bytes) to write.
std::vector<std::pair<std::string, std::string>> seedRunnerFiles(WeeklyRun& run, const RecordSet& se) {
    const WeekFields& w = week();
    PredictionFormState& s = run.state;
    // Distinct listed races (a race listed twice has one file).
    std::unordered_map<std::string, std::size_t> slotOfKey;
    std::vector<std::string> keys;
    for (std::size_t i = 1; i < s.RaceKeys.size(); ++i)
        if (slotOfKey.emplace(s.RaceKeys[i], keys.size()).second) keys.push_back(s.RaceKeys[i]);
    std::vector<std::array<std::optional<std::string>, kMaxHorseNumber + 1>> records(keys.size());

    for (std::size_t n = 1; n <= se.count(); ++n) {
        const std::string_view record = se.record(n);
        auto it = slotOfKey.find(recordRaceKey(week().ra, record));
        if (it == slotOfKey.end()) continue;
        const std::string_view number = cut(record, w.horseNumber);
        if (!isRunnerHorseNumber(number)) {
            ++run.counters.skippedRecords;
            continue;
        }
        RaceRunnerRecord runner;
        runner.setEntry(RaceRunnerRecord::EntryField::Bracket, 0, cut(record, w.bracket));
        runner.setEntry(RaceRunnerRecord::EntryField::HorseNumber, 0, number);
        runner.setEntry(RaceRunnerRecord::EntryField::HorseId, 0, cut(record, w.horseId));
        runner.set(RaceRunnerRecord::RunnerField::HorseName, cut(record, w.horseName));
        // A later record of the same race and horse number replaces the earlier one.
        records[it->second][static_cast<std::size_t>(std::stoi(std::string(number)))] = runner.bytes();
        s.CurrentEntry = std::string(record);
        s.CurrentRunner = runner;
    }

    std::vector<std::pair<std::string, std::string>> files;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        std::size_t highest = 0;
        for (std::size_t h = 1; h <= kMaxHorseNumber; ++h)
            if (records[k][h]) highest = h;
        std::string bytes;
        bytes.reserve(highest * RaceRunnerRecord::kLength);
        for (std::size_t h = 1; h <= highest; ++h) {
            // A horse number no runner has stays a record of zero bytes.
            if (records[k][h]) bytes += *records[k][h];
            else bytes.append(RaceRunnerRecord::kLength, '\0');
        }
        files.emplace_back(*raceRunnerFileName(keys[k]), std::move(bytes));
    }
    return files;
}

// The expanded file of every runner of a listed race must open before the run writes
// anything: one that is there but cannot be read throws FileReadError.
void checkExpandedFilesReadable(WeeklyRun& run, const RecordSet& se) {
    std::unordered_map<std::string, bool> listed;
    for (std::size_t i = 1; i < run.state.RaceKeys.size(); ++i) listed.emplace(run.state.RaceKeys[i], true);
    for (std::size_t n = 1; n <= se.count(); ++n) {
        const std::string_view record = se.record(n);
        if (!listed.count(recordRaceKey(week().ra, record))) continue;
        const std::string horseId(cut(record, week().horseId));
        if (isHorseId(horseId)) checkReadable(expandedFile(run.appDir, horseId));
    }
}

void readBackRaceInfo(WeeklyRun& run, std::string raceInfo) {
    PredictionFormState& s = run.state;
    s.RaceInfo.assign(static_cast<std::size_t>(s.RaceCount) + 1, {});
    ItemReader reader(std::move(raceInfo));
    for (std::int32_t i = 1; i <= s.RaceCount; ++i)
        for (std::size_t c = 0; c < kRaceInfoItems; ++c)
            if (auto item = reader.next()) s.RaceInfo[static_cast<std::size_t>(i)][c] = std::move(*item);
}

// True when the listed races have runners and not one of them has a horse whose
// expanded file holds a record (what pass 1 fills the runner records from): the
// expanded calculation has not run for this week. A week without runner records is
// not such a case (running the calculation would not help it).
bool noRunnerHasExpandedRecords(const WeeklyRun& run, const RecordSet& se) {
    const WeekFields& w = week();
    std::unordered_set<std::string> listed(run.state.RaceKeys.begin() + 1, run.state.RaceKeys.end());
    std::unordered_set<std::string> looked;
    for (std::size_t n = 1; n <= se.count(); ++n) {
        const std::string_view record = se.record(n);
        if (!listed.count(recordRaceKey(week().ra, record))) continue;
        const std::string horseId(cut(record, w.horseId));
        if (!isHorseId(horseId) || !looked.insert(horseId).second) continue;
        std::error_code ec;
        const auto size = fs::file_size(expandedFile(run.appDir, horseId), ec);
        if (!ec && size >= ExpandedRunRecord::kLength) return false;
    }
    return !looked.empty();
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
    const RecordSet ra = RecordSet::load(run.file(kSortedRaceFile), kLenRA);
    run.payouts = RecordSet::load(run.file(kPayoutFile), kLenHR);
    const RecordSet se = RecordSet::load(run.file(kSortedRunnerFile), kLenSE);

    // Only the last race-detail record decides the mode.
    s.ResultsMode = 0;
    if (!ra.empty()) {
        s.CurrentRaceDetail = std::string(ra.record(ra.count()));
        if (cut(s.CurrentRaceDetail, week().dataKind) == "7") s.ResultsMode = 1;
    }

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
    if (noRunnerHasExpandedRecords(run, se)) {
        run.refusal = "予想できません。出走馬の拡大構造体がありません。先に③ 拡大構造体展開の⑤　計算を行って下さい。";
        run.raceListItems.clear();
        return false;
    }
    auto runnerFiles = seedRunnerFiles(run, se);
    checkExpandedFilesReadable(run, se);

    run.writeOutput("race list", kRaceKeyList, lists.raceKeyList);
    run.writeOutput("race list", kRaceInfoFile, lists.raceInfo);
    run.writeOutput("race list", kSpeedIndexRaceList, lists.raceIdList);
    // Held for pass 1, which fills them; written once after it.
    run.runnerFiles = std::move(runnerFiles);
    run.runnerFilesWritten = false;
    readBackRaceInfo(run, std::move(lists.raceInfo));
    return true;
}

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
    // Temporary files that a run killed while it wrote left beside its files: the race
    // lists and every file of its folders, but the odds set's tables in KAIME.
    removeStrayTemporaries(run.appDir, {std::string(kRaceKeyList), std::string(kRaceInfoFile)});
    for (const char* folder : kOutputFolders) {
        if (std::string_view(folder) == kBetFolder)
            removeStrayTemporaries(run.file(folder), [](std::string_view name) { return !isOddsTableFile(name); });
        else
            removeStrayTemporaries(run.file(folder));
    }
    try {
        if (!setUp(run)) return;
    } catch (const std::exception& e) {
        run.failed("set-up", e.what());
        return;
    }

    // The run's own files are written on the pool while it goes on (writeOutput).
    run.writes = std::make_unique<BackgroundWrites>(run.threads);
    // Each file the run holds is written once: the runner files after pass 1, the
    // per-race, per-day and per-date files of run.files after pass 2. A run stopped
    // part-way (StageCancelled) writes what it holds on its way out, so every file is
    // whole and holds every complete chunk the run made before it stopped.
    try {
        try {
            FillRunnerRecords(run);
        } catch (const std::exception& e) {
            run.failed("runner records", e.what());
        }
        // The filled runner files are written; pass 2 reads them from memory.
        run.writeRunnerFiles();

        const auto& steps = raceStepTable();
        for (std::int32_t i = 1; i <= s.RaceCount; ++i) {
            s.CurrentRace = i;
            // A race whose runner file could not be written (a full disk) is not handled:
            // read back, it would hold no runner, and the race's files would be made of nothing.
            const auto runnerFile = raceRunnerFileName(run.raceKey());
            if (runnerFile && run.unwritten.count(*runnerFile)) continue;
            for (const RaceStepSlot& slot : steps) runStep(run, slot);
        }
    } catch (...) {
        run.writeRunnerFiles();
        run.flushFiles();
        throw;
    }
    run.flushFiles();
}

std::string weeklyRunStartText() { return "予想･結果を開始しました。しばらくお待ちください。。数分かかります。"; }

std::string weeklyRunEndText(const WeeklyRunCounters& c, std::size_t raceCount) {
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

std::string weeklyRunStepKind(std::string_view failure) {
    static const std::pair<std::string_view, std::string_view> kKinds[] = {
        {"set-up", "準備"},
        {"runner records", "出走馬レコード"},
        {"runner files", "出走馬ファイル"},
        {"race list", "レース一覧"},
        {"payout", "払戻"},
        {"day counters", "日別集計"},
        {"scores", "得点"},
        {"pairs and trios", "組み合わせ"},
        {"race writers", "出力ファイル"},
        {"day statistics", "回収率表"},
        {"race card", "出馬表"},
        {"hit check", "的中チェック"},
        {"formation-bet hit check", "フォーメーション的中"},
        {"time sheet", "タイムシート"},
        {"rank-1 report", "単複1位"},
        {"rank-2 report", "単複2位"},
        {"win bet file", "単勝買い目"},
        {"race web page", "Webページ"},
        {"WordPress text", "WordPressテキスト"},
        {"printable page", "印刷ページ"},
        {"speed index", "速度指数"},
    };
    const std::string_view step = failure.substr(0, failure.find(": "));
    for (const auto& [name, kind] : kKinds)
        if (name == step) return std::string(kind);
    return std::string(step);
}

} // namespace tq
