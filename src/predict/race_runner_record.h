#pragma once
// The race runner record: one runner of one race of the week, in the per-race file
// RACE\<RaceKey>.dat (record number = horse number). 24022 bytes: a text part of
// 4976 bytes (the runner, entry 0 = this race and entries 1..64 = its earlier runs,
// newest first), three blocks of little-endian singles taken from the runner's
// expanded past-run records, the adjustment value, and CR LF.
//
// Never-filled text bytes are zero bytes and never-filled singles 0.0, so a new
// record is all zero apart from its CR LF.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "jvlink/record_layout.h"

namespace tq {

// The layout of the record: text fields by name ("race_id[e].course", "track[e]",
// "horse_name", ...), then the binary blocks as whole fields ("closing_weights",
// "pace_weights", "speed_results", "adjustment") and "crlf". Accessors and test
// builders read this one table.
const RecordLayout& raceRunnerLayout();

// Items of the speed results block of an entry (km/h unless said otherwise).
namespace speed_item {
constexpr std::size_t kMeasuredClosing = 0;
constexpr std::size_t kMeasuredPace = 1;
constexpr std::size_t kMeasuredOverall = 2;
constexpr std::size_t kPredictedClosing = 3;
constexpr std::size_t kPredictedPace = 4;
constexpr std::size_t kPredictedOverall = 5;
constexpr std::size_t kCompositeOverall = 6;        // the runner's base score (entry 0)
constexpr std::size_t kOverallResidual = 7;         // measured overall - composite overall
constexpr std::size_t kPredictedMinusComposite = 8; // predicted overall - composite overall
constexpr std::size_t kClosingError = 9;            // measured closing - predicted closing
constexpr std::size_t kPaceError = 10;              // measured pace - predicted pace
constexpr std::size_t kOverallError = 11;           // measured overall - predicted overall
// 100 (measured overall - predicted closing) / (predicted pace - predicted closing), 0.0 when they are equal
constexpr std::size_t kClosingPaceRatio = 12;
} // namespace speed_item

class RaceRunnerRecord {
public:
    static constexpr std::size_t kLength = 24022;
    static constexpr std::size_t kEntries = 65;        // entry 0 = this race, 1..64 = earlier runs, newest first
    static constexpr std::size_t kTextLength = 4976;
    static constexpr std::size_t kBlockElements = 70;  // block elements 65..69 are never written
    static constexpr std::size_t kWeightItems = 24;    // items 1..23 = factor slots 1..23; item 0 unused
    static constexpr std::size_t kSpeedItems = 20;
    // 0-based byte offsets of the binary part.
    static constexpr std::size_t kClosingWeightsOffset = 4976;
    static constexpr std::size_t kPaceWeightsOffset = 11696;
    static constexpr std::size_t kSpeedResultsOffset = 18416;
    static constexpr std::size_t kAdjustmentOffset = 24016;
    static constexpr std::size_t kCrLfOffset = 24020;

    // Text fields with one value per entry (0..64).
    enum class EntryField {
        RaceId,        // 16: year, month-day, racecourse code, meeting, day, race number
        Year,          // 4
        MonthDay,      // 4
        Course,        // 2, racecourse code
        Meeting,       // 2
        Day,           // 2, day of the meeting
        RaceNumber,    // 2
        Bracket,       // 1
        HorseNumber,   // 2
        HorseId,       // 10
        JockeyName,    // 8, short name
        Distance,      // 4, metres
        Track,         // 2, track code
        Registered,    // 2, registered runners
        Order,         // 2, order past the post
        Placing,       // 2, confirmed finishing position
        Time,          // 4, minutes (1) seconds (2) tenths (1)
        WinPopularity, // 2
        WinOdds,       // 4, tenths
        Last3F,        // 3, tenths of a second
        TrainerName,   // 8, short name
        Weather,       // 1
        TurfGoing,     // 1
        DirtGoing,     // 1
    };

    // Text fields with one value for the runner.
    enum class RunnerField {
        HorseName,        // 36
        SireName,         // 36
        BreederName,      // 70 (the first 70 bytes of the 72-byte name)
        DamSireName,      // 36 (the expanded records carry none; the weekly run leaves it zero)
        Age,              // 2
        Sex,              // 1, sex code
        StartTime,        // 4, hhmm
        WeightCarried,    // 3, tenths of a kilogram
        BodyWeight,       // 3, kilograms
        BodyWeightSign,   // 1
        BodyWeightChange, // 3, kilograms
        Abnormality,      // 1
        JockeySamples,    // 7, sample counts behind the reliability grades
        TrainerSamples,   // 7
        SireSamples,      // 7
        DamSireSamples,   // 7
        BreederSamples,   // 7
    };

    // A new record: zero bytes, 0.0 everywhere, CR LF at the end.
    RaceRunnerRecord();
    // A record as read from its file; bytes missing at the end (a cut file) read as
    // zero bytes, bytes beyond the length are dropped.
    explicit RaceRunnerRecord(std::string_view bytes);

    // The record as written to its file, exactly kLength bytes.
    const std::string& bytes() const { return bytes_; }

    // The bytes of a field (CP932, as stored). Entries beyond 64 throw std::out_of_range.
    std::string_view entry(EntryField f, std::size_t e) const;
    std::string_view get(RunnerField f) const;
    // Stores CP932 bytes, blank-padded or cut to the field's width (never splitting a
    // double-byte character).
    void setEntry(EntryField f, std::size_t e, std::string_view value);
    void set(RunnerField f, std::string_view value);

    // Where a field lies (1-based position and width, as in the layout), kept for the
    // program's life.
    static const Field& entryField(EntryField f, std::size_t e);
    static const Field& runnerField(RunnerField f);

    // The binary blocks: element e (0..69) belongs to entry e; j is the item.
    // Closing weights item j and pace weights item j are the closing-speed and
    // pace-speed weights of factor slot j of that run. Indices out of range throw
    // std::out_of_range.
    float closingWeight(std::size_t e, std::size_t j) const;
    float paceWeight(std::size_t e, std::size_t j) const;
    float speedResult(std::size_t e, std::size_t j) const;
    // Added to the runner's base score; written as 0.0 by the weekly run.
    float adjustment() const;
    void setClosingWeight(std::size_t e, std::size_t j, float v);
    void setPaceWeight(std::size_t e, std::size_t j, float v);
    void setSpeedResult(std::size_t e, std::size_t j, float v);
    void setAdjustment(float v);

    // 0-based byte offsets of block elements.
    static std::size_t closingWeightOffset(std::size_t e, std::size_t j);
    static std::size_t paceWeightOffset(std::size_t e, std::size_t j);
    static std::size_t speedResultOffset(std::size_t e, std::size_t j);

private:
    std::string bytes_;
};

// The file of a race's runner records relative to the application folder,
// "RACE\<RaceKey>.dat"; nullopt when the key is not 12 digits.
std::optional<std::string> raceRunnerFileName(std::string_view raceKey);

// True for a horse number that names a record of a race's runner file: two digits,
// "01" to "18".
bool isRunnerHorseNumber(std::string_view horseNumber);

} // namespace tq
