#pragma once
// The state of one prediction-and-results window: the tables and buffers that the
// weekly run fills race by race, that the per-race writers read (they take no other
// input) and that the race view reads afterwards. A plain data holder: every run
// starts from a new instance, in which every text is empty, every number 0, every
// table empty and every optional holds no value.
//
// Indexing: every table is indexed as the program numbers it. Tables by horse
// number, race position, list position or text number k run from 1, and their
// element 0 exists and is not used. Texts are CP932 bytes.
//
// Other names for the same fields: the race view and the race-card and hit-check
// exports call the HitStatistics counters GroupHits, MatchCount and PayoutSum and
// the rows 馬単正順 and 馬単逆順; the formation-bet exports call the PcBetStats rates
// HitRate and RecoveryRate. The comments at those fields repeat the mapping.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "predict/code_table.h"
#include "predict/race_runner_record.h"

namespace tq {

// Highest horse number of a race; the fixed per-horse tables hold 0..18.
constexpr std::size_t kMaxHorseNumber = 18;

// The six bet kinds judged by bet group (rows of HitStatistics and HitRates).
enum class GroupBetKind : std::size_t {
    Quinella = 0,       // 馬連
    Wide = 1,           // ワイド
    ExactaForward = 2,  // 馬単表: the pair in PairList order (also called 馬単正順)
    ExactaReverse = 3,  // 馬単裏: the same pair reversed (also called 馬単逆順)
    Trio = 4,           // ３連複
    Trifecta = 5,       // ３連単
};
constexpr std::size_t kGroupBetKinds = 6;

// The three confidence groups: list positions of the ranked pair list 1-6, 7-12,
// 13-18 and of the ranked trio list 1-7, 8-14, 15-21.
enum class BetGroup : std::size_t {
    Main = 0,       // 本線
    Second = 1,     // 準本線
    DarkHorse = 2,  // 伏兵
};
constexpr std::size_t kBetGroups = 3;

// The eleven formation and box bet kinds, in the order PcBetStats holds them.
enum class PcBetKind : std::size_t {
    Win1 = 0,         // 単勝1
    Win2 = 1,         // 単勝2
    Place1 = 2,       // 複勝1
    Place2 = 3,       // 複勝2
    QuinellaF = 4,    // 馬連F
    QuinellaB = 5,    // 馬連B
    ExactaF = 6,      // 馬単F
    TrioB = 7,        // 3連複B
    Trifecta12 = 8,   // 3連単12
    Trifecta23 = 9,   // 3連単23
    Trifecta13 = 10,  // 3連単13
};
constexpr std::size_t kPcBetKinds = 11;
// The order of the kinds in every printed line: 複勝1 comes before 単勝2.
constexpr std::array<PcBetKind, kPcBetKinds> kPcBetPrintOrder = {
    PcBetKind::Win1,      PcBetKind::Place1,    PcBetKind::Win2,       PcBetKind::Place2,
    PcBetKind::QuinellaF, PcBetKind::QuinellaB, PcBetKind::ExactaF,    PcBetKind::TrioB,
    PcBetKind::Trifecta12, PcBetKind::Trifecta23, PcBetKind::Trifecta13,
};

// Day counters of one GroupBetKind.
struct HitStatisticsRow {
    std::array<std::int64_t, kBetGroups> Hits{};    // per BetGroup (also called GroupHits)
    std::int64_t Matched = 0;                       // matches at any list position (also called MatchCount)
    std::array<std::int64_t, kBetGroups> Payout{};  // yen per BetGroup (also called PayoutSum)
};

// Rates of one GroupBetKind and BetGroup: percentages, no value until first computed.
struct HitRate {
    std::optional<double> HitPct;
    std::optional<double> RecoveryPct;
};

// Day counters and rates of one PcBetKind.
struct PcBetStat {
    std::string HitText;                  // the race's hit; "" when the kind did not hit
    std::string PayoutText;               // its payout without leading zeros; "" when no hit
    std::int64_t Hits = 0;                // since the last reset
    std::int64_t PayoutSum = 0;           // yen per 100-yen ticket, since the last reset
    std::optional<double> HitPct;         // no value until first computed (also called HitRate)
    std::optional<double> RecoveryPct;    // no value until first computed (also called RecoveryRate)
    std::int32_t Points = 0;              // tickets of the race; combination kinds only
    std::int64_t CumulativePoints = 0;    // sum of Points since the last reset; combination kinds only
};

// The day counters of one day and course (HitStatistics and the counting fields of
// PcBetStats), put aside while the run handles the races of another.
struct DayCounters {
    struct Pc {
        std::int64_t Hits = 0;
        std::int64_t PayoutSum = 0;
        std::int64_t CumulativePoints = 0;
    };
    std::array<HitStatisticsRow, kGroupBetKinds> HitStatistics{};
    std::array<Pc, kPcBetKinds> PcBetStats{};
};

// One slot of the race's hit summary (馬連, ワイド1..3, 馬単, 3連複, 3連単).
struct HitSummarySlot {
    std::string HitText;
    std::string Combination;
    std::string PayoutText;
    std::optional<std::string> PointPopularity;  // point number, a blank, the popularity
};
constexpr std::size_t kHitSummarySlots = 7;

// Date parts of the race that the web page writers hand on.
struct WebDateParts {
    std::string Month;
    std::string Day;
    std::string Weekday;
    std::string RaceNumber;
    std::string DayNumber;
};

// Columns of a RaceInfo row (0..11; column 12 is not used).
constexpr std::size_t kRaceInfoColumns = 13;

struct PredictionFormState {
    // ---- Run and week -------------------------------------------------------
    std::int16_t ResultsMode = 0;  // 1 = results mode, 0 = prediction mode
    tq::CodeTable CodeTable;       // the window's own copy of the JRA code table
    // RaceKey of race i of the race list, i = 1..RaceCount; sized to the week.
    std::vector<std::string> RaceKeys;
    std::int32_t RaceCount = 0;
    // Row i: the items of the race's line of the race information file (columns
    // 0..11); column 10 later the race's spread, column 11 the weather and going.
    // Sized to the week.
    std::vector<std::array<std::string, kRaceInfoColumns>> RaceInfo;
    std::int32_t CurrentRace = 0;  // index of the race being processed, 1..RaceCount
    std::int32_t RunnerCount = 0;  // records of the race's runner file = highest horse number

    // ---- Record buffers: the record last read or written --------------------
    // Each holds one stored record as its file holds it; empty until the first read.
    std::string CurrentRaceDetail;   // RaceDetailRecord (RA)
    std::string CurrentPayout;       // PayoutRecord (HR)
    std::string CurrentEntry;        // HorseRaceRecord (SE)
    std::string CurrentExpandedRun;  // ExpandedRunRecord
    RaceRunnerRecord CurrentRunner;  // after scoring: the race's highest-numbered runner
    // The current race's RaceId (16 digits), settled by RunRaceWriters before the
    // race's writers run: entry 0 of the highest-numbered runner of the race that
    // holds a 16-digit RaceId. Empty when no runner holds one; the race's writers
    // and day statistics are then skipped. Every writer names its files from it.
    std::string CurrentRaceId;

    // ---- Per-runner tables of the current race: horse number 1..RunnerCount --
    // Allocated anew (empty) for each race by the scoring.
    std::vector<std::string> BracketNo;
    std::vector<std::string> HorseName;
    std::vector<std::string> WeightCarried;  // kilograms with one decimal
    std::vector<std::string> JockeyName;     // short name
    std::vector<std::string> TrainerName;    // short name
    std::vector<std::string> SexMark;        // first character of the sex name
    std::vector<std::string> Age;            // two characters
    std::vector<std::string> EstTime;        // estimated race time
    std::vector<std::optional<std::string>> EstLast3F;  // predicted closing time; no value where none was set
    std::vector<std::string> ActualTime;     // measured race time (results)
    std::vector<std::string> ActualLast3F;   // measured last-3-furlong time (results)
    std::vector<std::optional<float>> BaseScore;    // composite overall speed of entry 0, km/h
    std::vector<std::optional<float>> Bonus;        // the runner record's adjustment
    std::vector<std::optional<float>> Score;        // BaseScore + Bonus: the ranking key
    std::vector<std::optional<float>> ActualSpeed;  // measured overall speed (results)
    // Reliability grades of jockey, trainer, sire, dam-sire and breeder (items 0..4).
    std::vector<std::array<std::string, 5>> Reliability;

    // ---- Ranking of the current race ---------------------------------------
    std::vector<std::optional<float>> SortScores;         // position k: the k-th highest score
    std::vector<std::optional<std::string>> RankedHorses;  // position k: two-digit horse number predicted k-th
    // Fixed per-horse tables 0..18: never cleared, so entries above the current
    // race's RunnerCount keep what earlier races left; readers stop at RunnerCount.
    std::array<std::string, kMaxHorseNumber + 1> PredRank;      // predicted rank, right-aligned in two characters
    std::array<std::string, kMaxHorseNumber + 1> ArrivalOrder;  // order past the post, right-aligned
    std::array<std::string, kMaxHorseNumber + 1> WinPopularity; // win popularity, right-aligned
    std::array<std::string, kMaxHorseNumber + 1> PlacingTop5;   // "01".."05", otherwise "**"

    // ---- Pair and trio lists of the current race (n = RunnerCount) ----------
    // Positions 1..PairCount / 1..TrioCount hold every combination, position k =
    // bet slot k; the tables hold 0..n(n-1) and 0..n(n-1)(n-2) entries and the
    // positions beyond the count hold no value (the text copies: empty text).
    std::int32_t PairCount = 0;                        // n(n-1)/2
    std::vector<std::optional<std::string>> PairList;  // four digits, the higher-scored horse first
    std::vector<std::string> PairListText;             // the same pair, lower horse number first
    std::vector<std::optional<float>> PairScore;
    std::vector<std::optional<float>> PairBaseSum;
    std::vector<std::optional<float>> PairBonusSum;
    std::int32_t TrioCount = 0;                        // n(n-1)(n-2)/6
    std::vector<std::optional<std::string>> TrioList;  // six digits, horses in predicted order A, B, C
    std::vector<std::string> TrioListText;             // the same trio in ascending horse numbers
    std::vector<std::optional<float>> TrioScore;
    std::vector<std::optional<float>> TrioBaseSum;
    std::vector<std::optional<float>> TrioBonusSum;
    // The three horse numbers of the trio last put in score order.
    std::string TrioA;
    std::string TrioB;
    std::string TrioC;

    // ---- Day counters and rates --------------------------------------------
    // The DayCourseKey of the payout record that the day counters were last kept
    // for; a payout of another day and course puts them aside and takes up that day
    // and course's own (ResetDayCounters).
    std::string DayCountersKey;
    // The counters of the other days and courses met so far, by DayCourseKey.
    std::map<std::string, DayCounters> DayCountersAside;
    // Indexed by GroupBetKind (and BetGroup inside).
    std::array<HitStatisticsRow, kGroupBetKinds> HitStatistics{};
    std::array<std::array<HitRate, kBetGroups>, kGroupBetKinds> HitRates{};
    // Indexed by PcBetKind.
    std::array<PcBetStat, kPcBetKinds> PcBetStats{};
    // Slots 0..6: 馬連, ワイド1, ワイド2, ワイド3, 馬単, 3連複, 3連単.
    std::array<HitSummarySlot, kHitSummarySlots> HitSummary{};

    // ---- Hand-offs between the writers of one race (texts 1..count) ---------
    std::array<std::string, 7 + 1> TrioGroup;        // the race's seven trio picks for the web pages
    std::array<std::string, 12 + 1> WebPairNumbers;  // horse numbers of pair slots 1-6
    std::array<std::string, 21 + 1> WebTrioNumbers;  // horse numbers of the seven TrioGroup trios
    tq::WebDateParts WebDateParts;
    std::array<std::string, 12 + 1> WebRaceCellClasses;  // the classes of the twelve race cells

    // ---- Last keys: each writer's key of the file it wrote last -------------
    std::string LastKeyHitCheck;    // DayCourseKey
    std::string LastKeyRaceCard;    // DayCourseKey
    std::string LastKeyTimeSheet;   // DayCourseKey
    std::string LastKeyPcHitCheck;  // DayCourseKey
    std::string LastKeyTanFuku;     // DayCourseKey
    std::string LastKeyTanFuku2;    // DayCourseKey
    std::string LastKeyTansho;      // RaceKey
    std::string LastKeySpeedIndex;  // year and month-day
    std::string LastKeyWebPage;     // RaceKey
    std::string LastKeyWordPress;   // DayCourseKey
    std::string LastKeyPrintPage;   // DayCourseKey

    // ---- The race view's own fields ----------------------------------------
    std::int32_t BetRunnerCount = 0;  // registered runners of the chosen race
    std::int32_t RaceCardCount = 0;   // races of the week still waiting for their result

    // The working values of single steps (the pair and trio swap values, the race
    // texts of the set-up, spreads and loop counters) stay local to those steps.
};

} // namespace tq
