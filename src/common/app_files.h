#pragma once
// The files and folders of the application folder, each named once: what it holds
// and which stage writes it. Names are relative to the application folder, with the
// program's backslash separators (appFile turns them into a path).
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "common/keys.h"

namespace tq {

// The settings, read by the stages and windows, written by the data settings dialog.
inline constexpr std::string_view kSettingsFile = "settings.ini";
// The code table (racecourse, weather, going and other code names), made outside the
// program and only read: by predict, the past-runs view, 万馬券リスト.
inline constexpr std::string_view kCodeTableFile = "JRACODE\\CodeTable.csv";

// ① download: this week's JV-Data records as fetched, in the order they came.
inline constexpr std::string_view kRaceFile = "RATHISWEEKN.dat";     // races (RA); written by download
inline constexpr std::string_view kRunnerFile = "SETHISWEEKN.dat";   // runners (SE); written by download
inline constexpr std::string_view kHorseFile = "UMTHISWEEKN.dat";    // horses (UM); written by download
inline constexpr std::string_view kJockeyFile = "KSTHISWEEKN.dat";   // jockeys (KS); written by download
inline constexpr std::string_view kPayoutFile = "HRTHISWEEKN.dat";   // payouts (HR); written by download

// ② structure (④ day-before fixes the sorted races and runners in place).
inline constexpr std::string_view kSortedRaceFile = "RATHISWEEKNNEW.dat";     // races sorted, de-duplicated; structure, day-before
inline constexpr std::string_view kRaceWorkingCopy = "RATHISWEEKNNEWd.dat";   // working copy of the sorted races; structure
inline constexpr std::string_view kSortedRunnerFile = "SETHISWEEKNNEW.dat";   // runners sorted, de-duplicated; structure, cancel
inline constexpr std::string_view kRunnerWorkingCopy = "SETHISWEEKNNEWd.dat"; // working copy of the sorted runners; structure
inline constexpr std::string_view kSortedHorseFile = "UMTHISWEEKNNEW.dat";    // horses sorted, de-duplicated; structure
inline constexpr std::string_view kHorseIdList = "KETTONUMTHISWEEKN.dat";     // this week's horse ids, one a line; structure
inline constexpr std::string_view kDamIdList = "HAHAHANNUMTHISWEEKN.dat";     // this week's dams' ids, one a line; structure
inline constexpr std::string_view kHistoryFolder = "UMAGOTOTHISWEEKN";        // <id>.dat: a horse's run history; structure, cancel, day-before
inline constexpr std::string_view kHistoryFileSuffix = ".dat";                // after the horse id in the history folder

// ⑤ expand.
inline constexpr std::string_view kExpandedFolder = "UMAGOTOEXTHISWEEKN";     // <id>EX.dat: a horse's expanded runs; expand
inline constexpr std::string_view kExpandedFileSuffix = "EX.dat";             // after the horse id in the expanded folder; the race
                                                                              // view's horse cells end with the file's name

// ⑥ predict (and ④ day-before in results mode, and the race view's card mode).
inline constexpr std::string_view kRaceKeyList = "RACETHISWEEKN.dat";         // the week's race keys, one a line; predict, day-before, race view
inline constexpr std::string_view kRaceInfoFile = "RACETHISWEEKNSYOSAI.dat";  // one line of details per race; predict
inline constexpr std::string_view kRaceFolder = "RACE";                       // <RaceKey>.dat: a race's runner records; predict, flash-results
inline constexpr std::string_view kRaceFileSuffix = ".dat";                   // after the RaceKey in the race folder
inline constexpr std::string_view kBetFolder = "KAIME";                       // per race: scores, pair and trio lists, odds tables; predict, odds-set
// In the bet folder, per race: <RaceKey><suffix> (keyedFileName).
inline constexpr std::string_view kRaceScoreSuffix = ".dat";                // runner, pair and trio scores; predict
inline constexpr std::string_view kRunnerSortSuffix = "SORT.dat";           // runners in predicted order; predict, read by the
                                                                            // race view for the predicted ranks
inline constexpr std::string_view kRunnerTimeSortSuffix = "LUPSORT.dat";    // the same with connections and times; predict
inline constexpr std::string_view kQuinellaSortSuffix = "UMARENSORT.dat";   // the ranked bets of each kind; predict, read by
inline constexpr std::string_view kExactaSortSuffix = "UMATANSORT.dat";     // the race view's bet lists
inline constexpr std::string_view kTrioSortSuffix = "SANRENSORT.dat";
inline constexpr std::string_view kTrifectaSortSuffix = "SANRENTANSORT.dat";
inline constexpr std::string_view kQuinellaOddsSuffix = "UMARENODDS.dat";   // the odds of each kind's combinations; odds-set,
inline constexpr std::string_view kExactaOddsSuffix = "UMATANODDS.dat";     // read by the race view's bet lists
inline constexpr std::string_view kTrioOddsSuffix = "SANRENODDS.dat";
inline constexpr std::string_view kTrifectaOddsSuffix = "SANRENTANODDS.dat";

// ⑥ predict: the weekly run's exports, each kind in a folder of its own. A file per day
// and racecourse is <folder>\<DayCourseKey><suffix> (keyedFileName); in results mode the
// exports' suffixes carry "RCM".
inline constexpr std::string_view kRaceCardFolder = "SHUTSUBAHYO";   // race cards; predict
inline constexpr std::string_view kRaceCardSuffix = "mmk.txt";            // in it, per day and racecourse: every race's card
inline constexpr std::string_view kRaceCardResultsSuffix = "mmkRCM.txt";  // the same in results mode
inline constexpr std::string_view kHitFolder = "TEKICHU";            // hit checks, hit and recovery tables, time sheets;
                                                                     // predict. The history windows' lists too
// In the hit folder, per day and racecourse:
inline constexpr std::string_view kHitCheckSuffix = "lup.txt";            // every race in predicted order; predict (hit check)
inline constexpr std::string_view kHitCheckResultsSuffix = "lupRCM.txt";  // the same in results mode, with the hits; read by
                                                                          // 過去予想成績 (race details, speed indexes), 万馬券リスト
inline constexpr std::string_view kDayHitTableSuffix = "tekichu.txt";     // the day's hits, results mode; predict (hit check),
                                                                          // read by 過去予想成績
inline constexpr std::string_view kPcHitCheckSuffix = "lupPC.txt";            // every race, its formation and box bets; predict
                                                                              // (PC hit check)
inline constexpr std::string_view kPcHitCheckResultsSuffix = "lupRCMPC.txt";  // the same in results mode, with the hits
inline constexpr std::string_view kPcDayHitTableSuffix = "tekichuPC.txt";     // the day's win/place and formation-bet hits,
                                                                              // results mode; predict (PC hit check), read by
                                                                              // 過去予想成績
inline constexpr std::string_view kDayRecoveryTableSuffix = "kaiteki.txt";      // the day's hit and recovery rates of the
                                                                                // group bets, results mode; predict (day
                                                                                // statistics), read by 過去予想成績
inline constexpr std::string_view kPcDayRecoveryTableSuffix = "kaitekiPC.txt";  // the same of the formation and box bets
inline constexpr std::string_view kTimeSheetSuffix = "twi.txt";            // every race's estimated times; predict (time sheet)
inline constexpr std::string_view kTimeSheetResultsSuffix = "twiRCM.txt";  // the same in results mode
// In the hit folder, the history windows' lists (folderFileName):
inline constexpr std::string_view kPastMeetingIndex = "RACEIDYMDLKN.txt";  // the DayCourseKeys of the past days found; 過去予想成績
inline constexpr std::string_view kHitList = "ATARILIST.txt";              // every past hit; 万馬券リスト
inline constexpr std::string_view kWinPlaceFolder = "TANFUKU";       // win and place reports on the horse ranked first; predict
inline constexpr std::string_view kWinPlaceSuffix = "tnfk.csv";            // in it, per day and racecourse
inline constexpr std::string_view kWinPlaceResultsSuffix = "tnfkRCM.csv";  // the same in results mode
inline constexpr std::string_view kWinPlace2Folder = "TANFUKU2";     // the same on the horse ranked second; predict
inline constexpr std::string_view kWinPlace2Suffix = "tnfk2.csv";            // in it, per day and racecourse
inline constexpr std::string_view kWinPlace2ResultsSuffix = "tnfkRCM2.csv";  // the same in results mode
inline constexpr std::string_view kSpeedIndexFolder = "SOKUDO";      // HR<yyyymmdd>.csv: a race date's speed indexes; predict, 過去予想成績
inline constexpr std::string_view kSpeedIndexFilePrefix = "HR";      // before the race date in the speed-index folder
inline constexpr std::string_view kSpeedIndexFileSuffix = ".csv";    // after it
inline constexpr std::string_view kSpeedIndexRaceList = "RACEID.txt";  // in it: the RaceIds of the races; predict (the week's),
                                                                      // 過去予想成績 (the past days')
// Bet-ticket files per race and bet kind, <yymmdd><venue><race number>R.csv; predict.
inline constexpr std::string_view kBetTicketSuffix = "R.csv";        // after the race number
inline constexpr std::string_view kWinBetFolder = "TANSHO";
inline constexpr std::string_view kPlaceBetFolder = "FUKUSHO";       // created, but nothing writes there
inline constexpr std::string_view kQuinellaBetFolder = "UMAREN";
inline constexpr std::string_view kExactaBetFolder = "UMATAN";
inline constexpr std::string_view kTrioBetFolder = "SANRENPUKU";
inline constexpr std::string_view kTrifectaBetFolder = "SANRENTAN";
inline constexpr std::string_view kWideBetFolder = "WIDE";
// Texts for the web site.
inline constexpr std::string_view kWordPressFolder = "plover_notes_wp";     // per day and racecourse, and printable pages; predict
inline constexpr std::string_view kRacePageFolder = "plover_notes_yosou";   // per race; predict
inline constexpr std::string_view kPrintFolder = "plover_notes_pdf";        // created, but nothing writes there

// The working folders, created at start-up in this order (and named in this order when
// they cannot be). The weekly run writes into every one of them but the build stages'
// history and expanded folders (isWeeklyRunFolder).
inline constexpr std::array<const char*, 19> kWorkingFolders = {
    kBetFolder.data(),          kRaceFolder.data(),        kRaceCardFolder.data(),    kHitFolder.data(),
    kWinPlaceFolder.data(),     kWinPlace2Folder.data(),   kExpandedFolder.data(),    kHistoryFolder.data(),
    kWinBetFolder.data(),       kPlaceBetFolder.data(),    kQuinellaBetFolder.data(), kExactaBetFolder.data(),
    kTrioBetFolder.data(),      kTrifectaBetFolder.data(), kWideBetFolder.data(),     kSpeedIndexFolder.data(),
    kWordPressFolder.data(),    kRacePageFolder.data(),    kPrintFolder.data()};
inline constexpr bool isWeeklyRunFolder(std::string_view folder) {
    return folder != kHistoryFolder && folder != kExpandedFolder;
}

// odds and odds-trifecta: this week's odds, read by odds-set.
inline constexpr std::string_view kQuinellaOddsFile = "O2THISWEEKN.dat";  // quinella odds (O2); odds
inline constexpr std::string_view kExactaOddsFile = "O4THISWEEKN.dat";    // exacta odds (O4); odds
inline constexpr std::string_view kTrioOddsFile = "O5THISWEEKN.dat";      // trio odds (O5); odds
inline constexpr std::string_view kTrifectaOddsFile = "O6THISWEEKN.dat";  // trifecta odds (O6); odds-trifecta

// Flash stages: the race day's latest data; deleted at start-up.
inline constexpr std::string_view kFlashWinOddsFile = "O1RIALTIME.dat";       // win odds (O1); flash-results
inline constexpr std::string_view kFlashQuinellaOddsFile = "O2RIALTIME.dat";  // quinella odds (O2); flash-odds
inline constexpr std::string_view kFlashExactaOddsFile = "O4RIALTIME.dat";    // exacta odds (O4); flash-odds
inline constexpr std::string_view kFlashTrioOddsFile = "O5RIALTIME.dat";      // trio odds (O5); flash-odds
inline constexpr std::string_view kFlashTrifectaOddsFile = "O6RIALTIME.dat";  // trifecta odds (O6); flash-odds
inline constexpr std::string_view kFlashRaceFile = "RARIALTIME.dat";          // races (RA), appended; flash-results
inline constexpr std::string_view kFlashRunnerFile = "SERIALTIME.dat";        // runners (SE), appended; flash-results
inline constexpr std::string_view kFlashPayoutFile = "HRRIALTIME.dat";        // payouts (HR), appended; flash-results

// The factor-weights package's self-extracting archive, put in the application folder
// by the user; download and structure start it when the package below is not there.
inline constexpr std::string_view kWeightsArchive = "NEWSFX.EXE";

// The factor-weights package under OPTION1N, made outside the program and only read,
// except this week's two extracts.
namespace package {
inline constexpr std::string_view kFolder = "OPTION1N";  // also the factor tables per surface (factorTableFileName)
inline constexpr std::string_view kHorseMaster = "OPTION1N\\KYOSOBA.dat";                  // horse factors
inline constexpr std::string_view kHorseMasterThisWeek = "OPTION1N\\KYOSOBATHISWEEK.dat";  // this week's horses of it; expand
inline constexpr std::string_view kSireMaster = "OPTION1N\\STALLION.dat";                  // sire factors
inline constexpr std::string_view kDamMaster = "OPTION1N\\MARE.dat";                       // dam factors
inline constexpr std::string_view kDamListMaster = "OPTION1N\\HAHAUMA.dat";                // dams' own records
inline constexpr std::string_view kDamListThisWeek = "OPTION1N\\HAHAUMATHISWEEK.dat";      // this week's dams of it; expand
inline constexpr std::string_view kJockeyMaster = "OPTION1N\\KISHUSEISEI.dat";             // jockey factors
inline constexpr std::string_view kTrainerMaster = "OPTION1N\\CHOKYOSEISEI.dat";           // trainer factors
inline constexpr std::string_view kDamFoalList = "OPTION1N\\HNSKOPTION1N.dat";             // dam and foal pairs
inline constexpr std::string_view kBreedingSnapshot = "OPTION1N\\HN20190101NEW.dat";       // breeding horses (JV-Data)
inline constexpr std::string_view kJockeySnapshot = "OPTION1N\\KS20190101NEW.dat";         // jockeys (JV-Data)
} // namespace package

// The folders that files going in together as one set (AtomicFile::commitTogether) lie
// in, and so the folders where such a set's journal stands while it goes in: the
// application folder itself (the downloads', the structure build's, the cancellation's
// and the flash stages' record files), the race folder (the race files that the flash
// results patch, which go in with the flash record files) and the package folder (this
// week's extracts). The folder's lock puts back a set cut there by a kill (FolderLock).
inline constexpr std::array<std::string_view, 3> kSetFolders = {"", kRaceFolder, package::kFolder};
// The folders of kSetFolders that one set may span, by their place there: a flash stage's
// record files go in with the race files it patches; this week's extracts go in alone.
inline constexpr std::array<int, kSetFolders.size()> kSetFolderGroup = {0, 0, 1};
// The files of the application folder that go in as part of a set: the record files of the
// downloads, the structure build and the cancellation, the odds files, the flash files.
inline constexpr std::array<std::string_view, 24> kSetFilesOfAppFolder = {
    kRaceFile,          kRunnerFile,         kHorseFile,         kJockeyFile,          kPayoutFile,
    kSortedRaceFile,    kRaceWorkingCopy,    kSortedRunnerFile,  kRunnerWorkingCopy,   kSortedHorseFile,
    kHorseIdList,       kDamIdList,          kQuinellaOddsFile,  kExactaOddsFile,      kTrioOddsFile,
    kTrifectaOddsFile,  kFlashWinOddsFile,   kFlashQuinellaOddsFile, kFlashExactaOddsFile, kFlashTrioOddsFile,
    kFlashTrifectaOddsFile, kFlashRaceFile,  kFlashRunnerFile,   kFlashPayoutFile};
// Whether `name` is a file that the program puts in as part of a set in `folder`, one of
// kSetFolders: a record file of the application folder above, a
// race file <RaceKey>.dat of the race folder, this week's extracts of the package folder.
inline bool isSetFile(std::string_view folder, std::string_view name) {
    if (folder.empty())
        return std::find(kSetFilesOfAppFolder.begin(), kSetFilesOfAppFolder.end(), name) != kSetFilesOfAppFolder.end();
    if (folder == kRaceFolder)
        return name.size() == 12 + kRaceFileSuffix.size() && name.ends_with(kRaceFileSuffix) &&
               isRaceKey(name.substr(0, 12));
    if (folder == package::kFolder) {
        const std::size_t folderPart = package::kFolder.size() + 1;  // "OPTION1N\"
        return name == package::kHorseMasterThisWeek.substr(folderPart) ||
               name == package::kDamListThisWeek.substr(folderPart);
    }
    return false;
}

// The name of a file that a key names in one of the folders above: "<folder>\<key><suffix>"
// (UMAGOTOTHISWEEKN\<horse id>.dat, KAIME\<RaceKey>SORT.dat, TEKICHU\<DayCourseKey>lupRCM.txt).
inline std::string keyedFileName(std::string_view folder, std::string_view key, std::string_view suffix) {
    std::string name(folder);
    name += '\\';
    name += key;
    name += suffix;
    return name;
}
// The name of a file of a fixed name in one of the folders above: "<folder>\<name>"
// (SOKUDO\RACEID.txt).
inline std::string folderFileName(std::string_view folder, std::string_view name) {
    return keyedFileName(folder, name, {});
}

} // namespace tq
