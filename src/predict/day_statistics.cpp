/*
 * Keeps the weekly run's day counters per day and course, turns them into rates, and builds the
 * two per-day recovery tables. ResetDayCounters runs for each payout record: it stores the current
 * counters in DayCountersAside under their DayCourseKey and takes up the stored set for the
 * payout's own key. UpdateDayStatistics derives every HitPct and RecoveryPct with cutRate, using
 * the race number of CurrentRaceId as the race count. It then rebuilds both tables and replaces
 * them in run.files. Rates without a value are written as absent items through ItemLine.
 */
#include "predict/day_statistics.h"

#include "common/app_files.h"
#include "common/cp932.h"
#include "common/keys.h"
#include "common/text_files.h"

namespace tq {

namespace {

// Race number and DayCourseKey of a payout record (positions 26-27 and 12-25).
std::string_view payoutRaceNumber(std::string_view record) {
    // The race number is at zero-based index 25..26. A record shorter than 27 gives empty text,
    // which never equals "01".
    return record.size() >= 27 ? record.substr(25, 2) : std::string_view();
}
std::string_view payoutDayCourseKey(std::string_view record) {
    // A record shorter than 25 gives an empty key.
    return record.size() >= 25 ? record.substr(11, 14) : std::string_view();
}

bool isWinOrPlace(PcBetKind k) {
    return k == PcBetKind::Win1 || k == PcBetKind::Win2 || k == PcBetKind::Place1 || k == PcBetKind::Place2;
}

HitStatisticsRow& row(PredictionFormState& s, GroupBetKind k) { return s.HitStatistics[static_cast<std::size_t>(k)]; }
const PcBetStat& pc(const PredictionFormState& s, PcBetKind k) { return s.PcBetStats[static_cast<std::size_t>(k)]; }

ItemLine& rate(ItemLine& line, const std::optional<double>& value) {
    return value ? line.dbl(*value) : line.none();
}

} // namespace

void ResetDayCounters(WeeklyRun& run) {
    PredictionFormState& s = run.state;
    const std::string_view payout = s.CurrentPayout;
    const std::string dayCourse(payoutDayCourseKey(payout));
    DayCounters counters;
    // Only the PcBetStats fields Hits, PayoutSum and CumulativePoints are put aside; the rates are
    // recomputed later.
    if (dayCourse != s.DayCountersKey) {
        // The payout file need not keep a day and course's races together: the counters
        // of the day left are put aside, and those of this one taken up where they were.
        if (!s.DayCountersKey.empty()) {
            DayCounters& aside = s.DayCountersAside[s.DayCountersKey];
            aside.HitStatistics = s.HitStatistics;
            for (std::size_t k = 0; k < kPcBetKinds; ++k)
                aside.PcBetStats[k] = {s.PcBetStats[k].Hits, s.PcBetStats[k].PayoutSum, s.PcBetStats[k].CumulativePoints};
        }
        // A stored set is erased once taken up, so DayCountersAside never holds the current key.
        if (auto it = s.DayCountersAside.find(dayCourse); it != s.DayCountersAside.end()) {
            counters = it->second;
            s.DayCountersAside.erase(it);
        }
    } else if (payoutRaceNumber(payout) != "01") {
        return;
    }
    // Race "01" clears even a set just restored. For payouts X-01, X-02, Y-01, X-03, X's counters
    // from races 01 and 02 come back at X-03, while X-01 starts from zero.
    if (payoutRaceNumber(payout) == "01") counters = DayCounters{};
    s.HitStatistics = counters.HitStatistics;
    for (std::size_t k = 0; k < kPcBetKinds; ++k) {
        s.PcBetStats[k].Hits = counters.PcBetStats[k].Hits;
        s.PcBetStats[k].PayoutSum = counters.PcBetStats[k].PayoutSum;
        s.PcBetStats[k].CumulativePoints = counters.PcBetStats[k].CumulativePoints;
    }
    // An empty key is stored too, but counters kept under it are not put aside when the key next
    // changes, because an empty DayCountersKey is skipped above.
    s.DayCountersKey = dayCourse;
}

std::optional<double> cutRate(std::int64_t numerator, std::int64_t denominator) {
    // A zero divisor gives no value, which the tables write as an absent item.
    if (denominator == 0) return std::nullopt;
    std::int64_t q = numerator / denominator;
    // C++ division truncates toward zero, so q is lowered by one when the signs differ and a
    // remainder is left: -7/2 truncates to -3 and becomes -4.
    if (numerator % denominator != 0 && ((numerator < 0) != (denominator < 0))) --q;
    // 2 hits in 12 races: 2000/12 = 166, giving 16.6.
    return static_cast<double>(q) * 0.1;
}

std::string DayHeadingLine(std::string_view raceId, const CodeTable& codes) {
    const RaceIdParts p = raceIdParts(raceId);
    // The racecourse name is column 4 of code table "2001", looked up by the course code of the
    // race id.
    const std::string& course = codes.LookupCodeTable("2001", p.course, 4);
    ItemLine line;
    line.text(p.year + cp932::encode("年")).text(p.month + cp932::encode("月")).text(p.day + cp932::encode("日"));
    line.text(p.meeting + cp932::encode("回"));
    if (course.empty()) {
        line.none();
    } else {
        line.text(course);
    }
    line.text(p.dayNumber + cp932::encode("日目"));
    return line.str();
}

std::string dayRecoveryTableName(std::string_view dayCourseKey) {
    return keyedFileName(kHitFolder, dayCourseKey, kDayRecoveryTableSuffix);
}
std::string pcDayRecoveryTableName(std::string_view dayCourseKey) {
    return keyedFileName(kHitFolder, dayCourseKey, kPcDayRecoveryTableSuffix);
}
bool isDayRecoveryTableName(std::string_view name) {
    // Only the folder, the backslash and the suffix are checked; the day-and-course part in
    // between is not.
    return name.starts_with(kHitFolder) && name.substr(kHitFolder.size()).starts_with('\\') &&
           (name.ends_with(kDayRecoveryTableSuffix) || name.ends_with(kPcDayRecoveryTableSuffix));
}

std::string dayRecoveryTable(const PredictionFormState& s, std::string_view raceId) {
    std::string out = DayHeadingLine(raceId, s.CodeTable);
    out += ItemLine()
               .textUtf8("　　").textUtf8("回収率").textUtf8("％").textUtf8("　　").textUtf8("的中率").textUtf8("％")
               .textUtf8("　　").str();
    out += ItemLine()
               .textUtf8("券種").textUtf8("本線").textUtf8("準本線").textUtf8("伏兵").textUtf8("本線").textUtf8("準本線")
               .textUtf8("伏兵").str();
    struct Row {
        GroupBetKind kind;
        const char* label;
    };
    // The six bet kinds print in this fixed order, whatever the order of GroupBetKind.
    const Row rows[] = {
        {GroupBetKind::Quinella, "馬連"}, {GroupBetKind::ExactaForward, "馬単表"}, {GroupBetKind::ExactaReverse, "馬単裏"},
        {GroupBetKind::Trio, "３連複"},   {GroupBetKind::Trifecta, "３連単"},       {GroupBetKind::Wide, "ワイド"},
    };
    for (const Row& r : rows) {
        const auto& rates = s.HitRates[static_cast<std::size_t>(r.kind)];
        ItemLine line;
        line.textUtf8(r.label);
        // All of a kind's recovery rates come first, then its hit rates, matching the two heading
        // blocks above.
        for (const HitRate& g : rates) rate(line, g.RecoveryPct);
        for (const HitRate& g : rates) rate(line, g.HitPct);
        out += line.str();
    }
    return out;
}

std::string pcDayRecoveryTable(const PredictionFormState& s, std::string_view raceId, std::int64_t raceCount) {
    std::string out = DayHeadingLine(raceId, s.CodeTable);
    const float races = static_cast<float>(raceCount);

    ItemLine kinds;
    kinds.textUtf8("券種");
    for (const char* label : {"単勝1", "複勝1", "単勝2", "複勝2", "馬連F", "馬連B", "馬単F", "  3連複B", "  3連単12",
                              "  3連単23", "  3連単13"})
        kinds.textUtf8(label);
    out += kinds.str();

    ItemLine count, hits, hitPct, points, payout, recoveryPct;
    count.textUtf8("予想R数");
    hits.textUtf8("的中R数");
    hitPct.textUtf8("的中率");
    points.textUtf8("購入点数");
    payout.textUtf8("回収金額");
    recoveryPct.textUtf8("回収率");
    for (PcBetKind k : kPcBetPrintOrder) {
        const PcBetStat& p = pc(s, k);
        count.single(races);
        hits.integer(p.Hits);
        rate(hitPct, p.HitPct);
        // A win or place bet buys one point per race, so its points are the race count; other
        // kinds use CumulativePoints.
        if (isWinOrPlace(k)) {
            points.single(races);
        } else {
            points.integer(p.CumulativePoints);
        }
        payout.integer(p.PayoutSum);
        rate(recoveryPct, p.RecoveryPct);
    }
    out += count.str() + hits.str() + hitPct.str() + points.str() + payout.str() + recoveryPct.str();
    return out;
}

void UpdateDayStatistics(WeeklyRun& run) {
    PredictionFormState& s = run.state;
    // Outside results mode, or without a valid race id, neither the rates nor the tables change.
    if (s.ResultsMode != 1 || !isRaceId(s.CurrentRaceId)) return;
    const std::string raceId = s.CurrentRaceId;
    // R is the two digits at index 14..15 of the race id: race "11" gives R = 11.
    const std::int64_t R = (raceId[14] - '0') * 10 + (raceId[15] - '0');

    // The race count serves 馬連, ワイド, both 馬単 rows and every PC kind.
    row(s, GroupBetKind::Quinella).Matched = R;

    for (std::size_t i = 0; i < kPcBetKinds; ++i) {
        PcBetStat& p = s.PcBetStats[i];
        // 3 hits in 10 races: 3000/10 = 300, giving 30.0.
        p.HitPct = cutRate(p.Hits * 1000, R);
        // A win or place kind divides by the race count: a PayoutSum of 1500 over 10 races gives
        // 15000/10 = 1500, so 150.0. The other kinds divide by the points they bought.
        p.RecoveryPct = isWinOrPlace(static_cast<PcBetKind>(i)) ? cutRate(p.PayoutSum * 10, R)
                                                                 : cutRate(p.PayoutSum * 10, p.CumulativePoints);
    }

    for (std::size_t k = 0; k < kGroupBetKinds; ++k) {
        const auto kind = static_cast<GroupBetKind>(k);
        const HitStatisticsRow& counters = s.HitStatistics[k];
        std::int64_t N = R;
        // Trio and trifecta divide by their Matched count, with stakes of 700 and 4200; the other
        // kinds use R and 600.
        std::int64_t stake = 600;
        if (kind == GroupBetKind::Trio) {
            N = counters.Matched;
            stake = 700;
        } else if (kind == GroupBetKind::Trifecta) {
            N = counters.Matched;
            stake = 4200;
        }
        for (std::size_t g = 0; g < kBetGroups; ++g) {
            s.HitRates[k][g].HitPct = cutRate(counters.Hits[g] * 1000, N);
            // Payout 1200 over N = 2 at a stake of 600: 1200000/1200 = 1000, giving 100.0.
            s.HitRates[k][g].RecoveryPct = cutRate(counters.Payout[g] * 1000, stake * N);
        }
    }

    const std::string dayCourse = dayCourseKeyOfRaceId(raceId);
    // The same race id heads both tables, and both are stored under the race's day-and-course key.
    run.files.replace(dayRecoveryTableName(dayCourse), dayRecoveryTable(s, raceId), courseDayOf(dayCourse));
    run.files.replace(pcDayRecoveryTableName(dayCourse), pcDayRecoveryTable(s, raceId, R), courseDayOf(dayCourse));
}

} // namespace tq
