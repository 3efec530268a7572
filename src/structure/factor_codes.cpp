/*
 * Computes the 30 factor codes of one run: each slot function reads fields of the current record
 * (`run.record()`), of the horse's earlier runs (`run.recordAt(n)` for n from 1 below the current
 * index `run.r`) and rows of the factor masters through `run.masters`, and returns a short code
 * text. Field descriptors are found by name once, in function-local statics built on first use.
 * When a field that must be a number is not, the function sets `run.badInput` and returns its
 * default code, so one bad field never stops the run. `factorSlots` lists the functions in slot
 * order.
 */
#include "structure/factor_codes.h"

#include <chrono>
#include <cmath>
#include <cstdint>

#include "common/text_files.h"
#include "structure/expanded_run_record.h"
#include "structure/factor_fields.h"

namespace tq {

using namespace factors;

namespace {

// Fields of the expanded run record the codes read.
struct RunFields {
    // `f` finds a field by name in the expanded record layout; `wide` copies a field's position
    // with another width, so `raceDate` spans year and month-day as 8 characters and
    // `carriedKilograms` keeps only the leading 2 characters of the weight.
    static const Field& f(const char* name) { return ExpandedRunRecord::layout().field(name); }
    static Field wide(const char* name, std::size_t width) { return Field{name, f(name).pos, width}; }
    const Field& dataKind = f("data_kind");
    const Field raceDate = wide("year", 8);  // year 4, month-day 4
    const Field& raceYear = f("year");
    const Field& racecourse = f("course");
    const Field& meeting = f("kai");
    const Field& day = f("nichi");
    const Field& raceNumber = f("race_number");
    const Field& bracket = f("bracket");
    const Field& horseNumber = f("horse_number");
    const Field& horseId = f("horse_id");
    const Field birthDate = wide("birth_year", 8);
    const Field& birthMonth = f("birth_month");
    const Field& sire = f("pedigree[1].id");
    const Field& dam = f("pedigree[2].id");
    const Field& horseMark = f("horse_symbol");
    const Field& sex = f("sex");
    const Field& trainer = f("trainer_code");
    const Field& carriedWeight = f("weight_carried");  // tenths of a kilogram
    const Field carriedKilograms = wide("weight_carried", 2);
    const Field& jockey = f("jockey_code");
    const Field& jockeyBirthYear = f("jockey_birth_year");
    const Field& apprentice = f("apprentice");
    const Field& bodyWeight = f("body_weight");
    const Field& abnormality = f("abnormality");
    const Field& order = f("order");
    const Field& margin = f("margin");
    const Field& winOdds = f("win_odds");  // tenths
    const Field& prize = f("prize");
    const Field& timeDiff = f("time_diff");
    const Field& grade = f("grade");
    const Field raceSymbol = wide("race_symbol", 2);  // its first two characters
    const Field& youngestAge = f("race_condition[4]");
    const Field& distance = f("distance");
    const Field& track = f("track");
    const Field& courseDivision = f("course_class");
    const Field& registered = f("registered");
    const Field& weather = f("weather");
    const Field& turfGoing = f("turf_going");
    const Field& dirtGoing = f("dirt_going");
};

// The field set is built on the first call (a function-local static, initialised once even across
// threads), so every name lookup happens only once.
const RunFields& fld() {
    static const RunFields fields;
    return fields;
}

// Value fields of the factor masters the codes read, found once.
namespace jt {  // JockeyTrainerFactorRecord
// Value columns of the jockey and trainer master, one per surface.
struct Fields {
    static const Field& f(const char* name) { return jockeyTrainerFactorLayout().field(name); }
    const Field& turf = f("turf_value");
    const Field& dirt = f("dirt_value");
    const Field& hurdle = f("hurdle_value");
};
const Fields& fld() {
    static const Fields fields;
    return fields;
}
} // namespace jt
namespace hf {  // HorseFactorRecord
// Place-rate values, run counts and amounts of the horse master, each split into flat and hurdle.
struct Fields {
    static const Field& f(const char* name) { return horseFactorLayout().field(name); }
    const Field& flatValue = f("flat_value");
    const Field& hurdleValue = f("hurdle_value");
    const Field& flatCount = f("flat_count");
    const Field& hurdleCount = f("hurdle_count");
    const Field& flatAmount = f("flat_amount");
    const Field& hurdleAmount = f("hurdle_amount");
};
const Fields& fld() {
    static const Fields fields;
    return fields;
}
} // namespace hf
namespace sd {  // SireFactorRecord and DamFactorRecord
// The elements of a repeated field ("turf_going", "turf_distance", ...).
template <std::size_t N>
std::array<const Field*, N> elements(const char* name) {
    // Element i of the repeated field `name`, for i from 0 to N-1, in layout order.
    std::array<const Field*, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = &breedingFactorLayout().element(name, i);
    return out;
}
struct Fields {
    static const Field& f(const char* name) { return breedingFactorLayout().field(name); }
    const Field& totalAmount = f("total_amount");
    const Field& flatCount = f("flat_count");
    const Field& hurdleCount = f("hurdle_count");
    const Field& flatAmount = f("flat_amount");
    const Field& hurdleAmount = f("hurdle_amount");
    const Field& hurdleValueAny = f("hurdle_value_any");
    const std::array<const Field*, 4> turfGoing = elements<4>("turf_going");
    const std::array<const Field*, 4> dirtGoing = elements<4>("dirt_going");
    const std::array<const Field*, 4> hurdleGoing = elements<4>("hurdle_going");
    const std::array<const Field*, 3> turfDistance = elements<3>("turf_distance");
    const std::array<const Field*, 3> dirtDistance = elements<3>("dirt_distance");
};
const Fields& fld() {
    static const Fields fields;
    return fields;
}
} // namespace sd

// `at` cuts a field from the run being coded; `atRecord` cuts it from the horse's run n.
std::string_view at(const FactorRun& run, const Field& f) { return RecordLayout::cut(run.record(), f); }
std::string_view atRecord(const FactorRun& run, std::size_t n, const Field& f) {
    return RecordLayout::cut(run.recordAt(n), f);
}

// The run's track number (its track code read as a number).
std::optional<std::int64_t> trackNumber(const FactorRun& run) { return fieldNumber(at(run, fld().track)); }

std::optional<std::int64_t> numberAt(const FactorRun& run, const Field& f) { return fieldNumber(at(run, f)); }

// A record's race date as a day count; nullopt when it is not a calendar date.
std::optional<std::chrono::sys_days> dateOf(std::string_view yyyymmdd) {
    // Only an 8-character text split 4/2/2 can be a date; `ok()` then rejects impossible days,
    // e.g. "20230229" gives nullopt.
    if (yyyymmdd.size() != 8) return std::nullopt;
    auto y = fieldNumber(yyyymmdd.substr(0, 4));
    auto m = fieldNumber(yyyymmdd.substr(4, 2));
    auto d = fieldNumber(yyyymmdd.substr(6, 2));
    if (!y || !m || !d) return std::nullopt;
    std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(*y)),
                                    std::chrono::month(static_cast<unsigned>(*m)),
                                    std::chrono::day(static_cast<unsigned>(*d))};
    if (!ymd.ok()) return std::nullopt;
    return std::chrono::sys_days(ymd);
}

// Days from one date to another, of which only the last four digits of
// text(days + 10000) count.
std::optional<std::int64_t> dayCount(std::string_view from, std::string_view to) {
    auto a = dateOf(from);
    auto b = dateOf(to);
    if (!a || !b) return std::nullopt;
    // Days are signed (before `from` is negative). Adding 10000 and keeping the last four digits
    // gives, e.g., 400 → "10400" → 400 and -30 → "9970" → 9970.
    const std::int64_t days = (*b - *a).count();
    return std::stoll(lastChars(decimalText(days + 10000), 4));
}

// A master value by key; nullopt (and no lookup) for a blank or all-zero key or a
// key without a row. `bad` is set when the row's field is not a number.
struct MasterValue {
    // `row` is empty when no lookup was made or the key has no row; `value` dereferences it, so
    // callers check `row` first. `bad` is only ever set to true, never cleared.
    std::optional<std::string_view> row;
    std::optional<std::int64_t> value(const Field& f, bool& bad) const {
        auto v = fieldNumber(RecordLayout::cut(*row, f));
        if (!v) bad = true;
        return v;
    }
};

// A blank or all-zero key is not looked up, so it yields an empty row like a missing key.
MasterValue lookUp(FactorRun& run, FactorMasterKind master, std::string_view key) {
    if (isBlankOrZeros(key)) return {};
    return {run.masters.row(master, key)};
}

// The code's number, for the merges that compare a code by its value.
std::optional<std::int64_t> codeNumber(std::string_view code) {
    // A leading '-' is read here and the rest negated: "-12" → -12; '-' followed by no number
    // gives nullopt, so the merges that follow leave such a code unchanged.
    if (!code.empty() && code.front() == '-') {
        auto v = fieldNumber(code.substr(1));
        if (v) return -*v;
        return std::nullopt;
    }
    return fieldNumber(code);
}

} // namespace

// `r` is the current run's 1-based index. From run 3 on, run r-1 counts only when its abnormality
// is "0"; otherwise r-2 is taken without checking it, e.g. r = 5 with run 4 abnormal gives 3. For
// r ≤ 2 it is run 1, unchecked.
std::size_t FactorRun::previousValidRun() const {
    if (r <= 2) return 1;
    return RecordLayout::cut(recordAt(r - 1), fld().abnormality) == "0" ? r - 1 : r - 2;
}

// Slot 1: the race year.
std::string FactorMeetingYear(FactorRun& run) { return std::string(at(run, fld().raceYear)); }

// Slot 2: course letter with the horse or bracket number and the track.
std::string FactorCourseTrack(FactorRun& run) {
    // Courses "01" to "09" give their second digit, "10" gives "A", any other course "B".
    std::string_view course = at(run, fld().racecourse);
    std::string letter = textBetween(course, "01", "09") ? std::string(course.substr(1, 1))
                         : course == "10"                ? "A"
                                                         : "B";
    std::string_view trackText = at(run, fld().track);
    auto n = trackNumber(run);
    // An unreadable track sets `badInput` and leaves the code empty.
    if (!n) {
        run.badInput = true;
        return "";
    }
    const std::string bracket(at(run, fld().bracket));
    // Track 10 takes the horse number, tracks 11, 12, 17 and 18 the bracket; 21 and 22 borrow the
    // track texts "17" and "18", so they share those tracks' codes; dirt tracks 23 to 29 drop the
    // track text; any other track is its text alone.
    switch (*n) {
    case 10: return letter + std::string(at(run, fld().horseNumber)) + std::string(trackText);
    case 11: case 12: case 17: case 18: return letter + bracket + std::string(trackText);
    case 21: return letter + bracket + "17";
    case 22: return letter + bracket + "18";
    default:
        if (*n >= 23 && *n <= 29) return letter + bracket;
        return std::string(trackText);
    }
}

// Slot 3: the previous valid run's grade, surface class and distance change.
std::string FactorLastRunDistanceClass(FactorRun& run) {
    // The code of a first run: youngest age, "0", then "2" above 5000 m and "1" otherwise (also
    // when the distance is unreadable). It is also the fallback when the two distances cannot be
    // compared.
    auto firstRunCode = [&run] {
        auto d = numberAt(run, fld().distance);
        if (!d) run.badInput = true;
        return std::string(at(run, fld().youngestAge)) + "0" + (d && *d > 5000 ? "2" : "1");
    };
    if (run.r == 1) return firstRunCode();
    const std::size_t p = run.previousValidRun();
    std::string_view track = atRecord(run, p, fld().track);
    // Track text "00" to "22" is surface 1, "23" or "24" surface 2, anything else 3; a data kind
    // of "A" or "B" replaces the surface digit.
    std::string surface = textBetween(track, "00", "22") ? "1" : (track == "23" || track == "24") ? "2" : "3";
    std::string_view kind = atRecord(run, p, fld().dataKind);
    if (kind == "A" || kind == "B") surface = std::string(kind);
    std::string_view distance = at(run, fld().distance);
    std::string_view previousDistance = atRecord(run, p, fld().distance);
    std::string change;
    // Equal distance texts give "D" without being read as numbers; otherwise longer gives "2",
    // shorter or equal in value "1". E.g. grade "C", surface "1", longer → "C12".
    if (distance == previousDistance) {
        change = "D";
    } else {
        auto d = fieldNumber(distance);
        auto pd = fieldNumber(previousDistance);
        if (!d || !pd) {
            run.badInput = true;
            return firstRunCode();
        }
        change = *d > *pd ? "2" : "1";
    }
    return std::string(atRecord(run, p, fld().grade)) + surface + change;
}

// Slot 4: the carried weight in whole kilograms; 55 joins 56.
std::string FactorCarriedWeight(FactorRun& run) {
    // The code is the weight's leading two characters; 55 kg shares the code of 56.
    std::string code(at(run, fld().carriedKilograms));
    return code == "55" ? "56" : code;
}

// Slot 5: log code of the prize money of all earlier runs.
std::string FactorCumulativePrize(FactorRun& run) {
    // Prizes of runs 1 to r-1 are summed; one unreadable prize makes the whole code "00". A zero
    // sum or log code is "00" and any log code above 66 is capped to "66".
    if (run.r == 1) return "00";
    std::int64_t sum = 0;
    for (std::size_t n = 1; n < run.r; ++n) {
        auto prize = fieldNumber(atRecord(run, n, fld().prize));
        if (!prize) {
            run.badInput = true;
            return "00";
        }
        sum += *prize;
    }
    if (sum == 0) return "00";
    const std::int64_t b = logCode(static_cast<double>(sum));
    if (b == 0) return "00";
    if (b > 66) return "66";
    return decimalText(b);
}

// Slot 6: the race symbol; on dirt tracks 23 and 24 "N2" joins "N0".
std::string FactorRaceSymbol(FactorRun& run) {
    // On tracks 23 and 24 the symbol "N2" is coded as "N0"; the track is read even when unused so
    // a bad track always defaults.
    std::string code(at(run, fld().raceSymbol));
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
        return "";
    }
    if ((*n == 23 || *n == 24) && code == "N2") return "N0";
    return code;
}

// Slot 7: the jockey's place-rate band on the run's surface, "11" to "19".
std::string FactorJockeyPlaceRate(FactorRun& run) {
    // Default "10". The column is turf up to track 22, dirt up to 29, hurdle above. After
    // prefixing "1", numbers above 19 become "19" (band 12 → "112" → "19") and "10" becomes "11",
    // so the codes run from "11" to "19".
    std::string code = "10";
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
    } else if (auto m = lookUp(run, FactorMasterKind::Jockey, at(run, fld().jockey)); m.row) {
        const Field& f = *n <= 22 ? jt::fld().turf : *n <= 29 ? jt::fld().dirt : jt::fld().hurdle;
        if (auto v = m.value(f, run.badInput)) code = "1" + decimalText(band(*v));
    }
    if (auto number = codeNumber(code); number && *number > 19) code = "19";
    if (code == "10") code = "11";
    return code;
}

// Slot 8: the horse's place-rate band, flat or hurdle.
std::string FactorHorsePlaceRate(FactorRun& run) {
    // Unlike slot 7, the band is not prefixed, tracks up to 49 read the flat value, and a missing
    // row or bad value gives "10".
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
        return "10";
    }
    auto m = lookUp(run, FactorMasterKind::HorseThisWeek, at(run, fld().horseId));
    if (!m.row) return "10";
    auto v = m.value(*n <= 49 ? hf::fld().flatValue : hf::fld().hurdleValue, run.badInput);
    return v ? decimalText(band(*v)) : "10";
}

// Slot 9: the number of earlier runs, "001" to "050".
std::string FactorRacesRun(FactorRun& run) {
    // Earlier runs clamped to 1..50 and written as three digits: r = 8 → 7 → "007"; a first run
    // shares "001" with the second.
    std::int64_t earlier = static_cast<std::int64_t>(run.r) - 1;
    if (earlier < 1) earlier = 1;
    if (earlier > 50) earlier = 50;
    return lastChars(decimalText(1000 + earlier), 3);
}

// Slot 10: carried weight in per mille of horse and weight together, by sex.
std::string FactorWeightRatio(FactorRun& run) {
    // A blank body weight counts as 0; a zero carried or body weight keeps the neutral 100.
    auto w = numberAt(run, fld().carriedWeight);
    std::string_view bodyText = at(run, fld().bodyWeight);
    auto body = isBlank(bodyText) ? std::optional<std::int64_t>(0) : fieldNumber(bodyText);
    if (!w || !body) {
        run.badInput = true;
        return "100";
    }
    std::int64_t d = 100;
    if (*w > 0 && *body > 0) {
        // Weight is in tenths: 550 and body 480 give 55 × 1000 / 535 = 102.8, rounded to 103,
        // clamped to 96..114.
        const double carried = static_cast<double>(*w) * 0.1;
        d = static_cast<std::int64_t>(std::floor(carried * 1000 / (static_cast<double>(*body) + carried) + 0.5));
        if (d < 96) d = 96;
        if (d > 114) d = 114;
    }
    // Halved to even values (103 → 102); sexes other than "1" and "3" add 200 (302). Any result of
    // 300 falls back to 100, so 100 carries no sex. Written as three digits.
    d = 2 * (d / 2);
    std::string_view sex = at(run, fld().sex);
    if (sex != "1" && sex != "3") d += 200;
    if (d == 300) d = 100;
    return lastChars(decimalText(d + 1000), 3);
}

// Slot 11: body weight in bands of 8 kg, "50" to "70".
std::string FactorBodyWeight(FactorRun& run) {
    // Blank weight keeps 44; a nonzero weight is divided by 8 in whole numbers (480 → 60 → "60");
    // a zero weight also keeps 44. Everything up to 51 becomes "50", above 70 "70".
    std::string_view text = at(run, fld().bodyWeight);
    std::int64_t b = 44;
    if (!isBlank(text)) {
        auto body = fieldNumber(text);
        if (!body) {
            run.badInput = true;
            return "50";
        }
        if (*body != 0) b = *body / 8;
    }
    if (b <= 51) return "50";
    if (b > 70) return "70";
    return decimalText(b);
}

// Slot 12: sex and age in months at the race.
std::string FactorAgeMonths(FactorRun& run) {
    // Days from birth to race, rounded to months of 30 days: 1000 days → 33.
    auto days = dayCount(at(run, fld().birthDate), at(run, fld().raceDate));
    auto n = trackNumber(run);
    if (!days || !n) {
        run.badInput = true;
        return "";
    }
    std::int64_t m = static_cast<std::int64_t>(std::floor(static_cast<double>(*days) / 30 + 0.5));
    // Months are floored at 27 on the flat (tracks ≤ 29) and 40 over hurdles, capped at 90, and
    // above 42 compressed as m/3 + 29 (60 → 49, 90 → 59). A colt of 33 months gives "133".
    const std::int64_t low = *n <= 29 ? 27 : 40;
    if (m < low) m = low;
    if (m > 90) m = 90;
    if (m > 42) m = m / 3 + 29;
    std::string_view sex = at(run, fld().sex);
    const std::string sexDigit = sex == "1" ? "1" : sex == "2" ? "2" : "3";
    std::string code = sexDigit + twoDigits(m);
    // Merges: "327" to "333" join "334", "240" joins "241" and "340" joins "341".
    if (textBetween(code, "327", "333")) return "334";
    if (code == "240") return "241";
    if (code == "340") return "341";
    return code;
}

// Slot 13: log code of the sire's total earnings.
std::string FactorSireTotalEarnings(FactorRun& run) {
    // A missing sire row, bad value or zero total earns "00".
    auto m = lookUp(run, FactorMasterKind::Sire, at(run, fld().sire));
    if (!m.row) return "00";
    auto x = m.value(sd::fld().totalAmount, run.badInput);
    if (!x || *x == 0) return "00";
    return decimalText(logCode(static_cast<double>(*x)));
}

// Slot 14: weeks since the previous runs, with the course mark.
std::string FactorRaceInterval(FactorRun& run) {
    // `weeks(a, b)` is the rounded week count between runs a and b; any bad date sets `bad`, and
    // the whole code falls back to "21020", which is also the code of a first run.
    const std::string defaultCode = "21020";
    bool bad = false;
    auto weeks = [&](std::size_t a, std::size_t b) -> std::int64_t {
        auto days = dayCount(atRecord(run, a, fld().raceDate), atRecord(run, b, fld().raceDate));
        if (!days) {
            bad = true;
            return 0;
        }
        return static_cast<std::int64_t>(std::floor(static_cast<double>(*days) / 7 + 0.5));
    };
    const std::size_t r = run.r;
    std::int64_t e = 0, d = 0, c = 0;
    std::string mark = "2";
    // `e` is the gap before this run, `d` and `c` earlier gaps. From run 4, `e` is measured from
    // the previous valid run p; `d` is 0 when p skipped run r-1, and the mark "1" (same course as
    // p) is used only from run 4.
    if (r == 2) {
        e = weeks(1, 2);
    } else if (r == 3) {
        e = weeks(2, 3);
        d = weeks(1, 2);
    } else if (r >= 4) {
        const std::size_t p = run.previousValidRun();
        e = weeks(p, r);
        d = p == r - 2 ? 0 : weeks(r - 2, p);
        c = weeks(r - 3, r - 2);
        if (atRecord(run, p, fld().racecourse) == at(run, fld().racecourse)) mark = "1";
    }
    if (bad) {
        run.badInput = true;
        return defaultCode;
    }
    // Long gaps are lumped into 27, 52 or 78 weeks; 4 to 26 stay as counted.
    if (e >= 79) e = 78;
    else if (e >= 52) e = 52;
    else if (e >= 27) e = 27;
    // A short gap of 1 to 3 weeks is recoded by the first earlier gap of 27 weeks or more, `d`
    // before `c`: e = 2 with d = 30 gives 30.
    if (e >= 1 && e <= 3) {
        auto classOf = [](std::int64_t x) { return x >= 52 ? 2 : x >= 27 ? 1 : 0; };
        if (classOf(d) == 1) e = 26 + 2 * e;
        else if (classOf(d) == 2) e = 27 + 2 * e;
        else if (classOf(c) == 1) e = 32 + 2 * e;
        else if (classOf(c) == 2) e = 33 + 2 * e;
    }
    // Mark, "1", two-digit weeks, "0": mark "1", e = 30 → "11300". The code "21340" is given the
    // 4-week code "21040".
    std::string code = e == 0 ? mark + "1020" : mark + "1" + twoDigits(e) + "0";
    if (code == "21340") code = "21040";
    return code;
}

// Slot 15: log code of the previous valid run's win odds.
std::string FactorLastRunOdds(FactorRun& run) {
    // A first run, "0000", blank, "----", "****" or zero odds all give "10"; other odds give their
    // log code.
    if (run.r == 1) return "10";
    std::string_view odds = atRecord(run, run.previousValidRun(), fld().winOdds);
    if (odds == "0000" || isBlank(odds)) return "10";
    // Two scratchings in a row leave odds of "----" or "****": no odds, as missing.
    if (odds == "----" || odds == "****") return "10";
    auto v = fieldNumber(odds);
    if (!v) {
        run.badInput = true;
        return "10";
    }
    if (*v == 0) return "10";
    return decimalText(logCode(static_cast<double>(*v)));
}

namespace {

// Slots 16 and 17: a sire's or dam's going value band.
std::string goingCode(FactorRun& run, FactorMasterKind master, const Field& key) {
    // Turf tracks (≤ 22) and dirt (≤ 49) read their own going column; hurdles read the hurdle
    // column with the turf going field.
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
        return "10";
    }
    const std::array<const Field*, 4>* column;
    std::string_view going;
    if (*n <= 22) {
        column = &sd::fld().turfGoing;
        going = at(run, fld().turfGoing);
    } else if (*n <= 49) {
        column = &sd::fld().dirtGoing;
        going = at(run, fld().dirtGoing);
    } else {
        column = &sd::fld().hurdleGoing;
        going = at(run, fld().turfGoing);
    }
    // Goings "0" and "1" share index 0; any going outside "0" to "4" returns "10" without a master
    // lookup.
    std::size_t g;
    if (going == "0" || going == "1") g = 0;
    else if (going == "2") g = 1;
    else if (going == "3") g = 2;
    else if (going == "4") g = 3;
    else return "10";
    auto m = lookUp(run, master, at(run, key));
    if (!m.row) return "10";
    auto v = m.value(*(*column)[g], run.badInput);
    return v ? "1" + decimalText(band(*v)) : "10";
}

} // namespace

std::string FactorSireGoing(FactorRun& run) { return goingCode(run, FactorMasterKind::Sire, fld().sire); }
std::string FactorDamGoing(FactorRun& run) { return goingCode(run, FactorMasterKind::Dam, fld().dam); }

// Slot 18: the jockey's age band and apprentice code.
std::string FactorJockeyAge(FactorRun& run) {
    // The birth year is optional: blank keeps age "25". Age is the last two digits of year − birth
    // + 100 (2023 − 1998 → "25").
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
        return "";
    }
    std::string age = "25";
    std::string_view birthYear = at(run, fld().jockeyBirthYear);
    if (!isBlank(birthYear)) {
        auto year = numberAt(run, fld().raceYear);
        auto born = fieldNumber(birthYear);
        if (year && born) age = lastChars(decimalText(*year - *born + 100), 2);
        else run.badInput = true;
    }
    // Bands are chosen by text comparison of the two-digit age, each named by its middle age; "25"
    // → "23", giving "023" plus the apprentice code on tracks ≤ 29 or "0" over hurdles.
    std::string bandText = textBetween(age, "00", "20")   ? "20"
                           : textBetween(age, "21", "25") ? "23"
                           : textBetween(age, "26", "30") ? "28"
                           : textBetween(age, "31", "35") ? "33"
                           : textBetween(age, "36", "40") ? "38"
                                                          : "43";
    return "0" + bandText + (*n <= 29 ? std::string(at(run, fld().apprentice)) : "0");
}

// Slot 19: the trainer's place-rate band on the run's surface.
std::string FactorTrainerPlaceRate(FactorRun& run) {
    // As slot 7, but dirt reaches track 49, the cap is 110 (band 12 → "112" → "110"), and the
    // default "10" stays.
    std::string code = "10";
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
    } else if (auto m = lookUp(run, FactorMasterKind::Trainer, at(run, fld().trainer)); m.row) {
        const Field& f = *n <= 22 ? jt::fld().turf : *n <= 49 ? jt::fld().dirt : jt::fld().hurdle;
        if (auto v = m.value(f, run.badInput)) code = "1" + decimalText(band(*v));
    }
    if (auto number = codeNumber(code); number && *number > 110) code = "110";
    return code;
}

// Slot 20: log code of the sire's earnings per run, flat or hurdle.
std::string FactorSireEarnings(FactorRun& run) {
    // Flat here is track ≤ 29. Default "0"; log codes 1 to 24 become "25" and above 46 "46", while
    // "0" stays.
    std::string code = "0";
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
    } else if (auto m = lookUp(run, FactorMasterKind::Sire, at(run, fld().sire)); m.row) {
        const bool flat = *n <= 29;
        auto count = m.value(flat ? sd::fld().flatCount : sd::fld().hurdleCount, run.badInput);
        auto amount = m.value(flat ? sd::fld().flatAmount : sd::fld().hurdleAmount, run.badInput);
        if (count && amount && *count != 0 && *amount != 0)
            code = decimalText(logCode(static_cast<double>(*amount) / static_cast<double>(*count)));
    }
    if (auto number = codeNumber(code); number && *number >= 1 && *number <= 24) code = "25";
    else if (number && *number > 46) code = "46";
    return code;
}

// Slot 21: race number and grade, or the grade alone off the flat.
std::string FactorRaceNumber(FactorRun& run) {
    // Tracks up to 24 give race number and grade; others the grade alone.
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
        return "";
    }
    std::string grade(at(run, fld().grade));
    return *n <= 24 ? std::string(at(run, fld().raceNumber)) + grade : grade;
}

// Slot 22: distance and course division, or a distance band over hurdles.
std::string FactorDistance(FactorRun& run) {
    // Up to track 29 the distance text with the course division; hurdle distances are banded, e.g.
    // 3000 m → "3500".
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
        return "";
    }
    if (*n <= 29) return std::string(at(run, fld().distance)) + std::string(at(run, fld().courseDivision));
    auto d = numberAt(run, fld().distance);
    if (!d) {
        run.badInput = true;
        return "";
    }
    if (*d <= 2800) return "2800";
    if (*d <= 2999) return "2900";
    if (*d <= 3500) return "3500";
    return "4000";
}

// Slot 23: the sire's value for the run's surface and distance band.
std::string FactorSireDistance(FactorRun& run) {
    // Flat and dirt (≤ 49) choose a distance band by distance (≤ 1600, ≤ 2200, longer) and its
    // turf or dirt column, digit "1" to "3"; hurdles use the single hurdle column with digit "1".
    std::string code = "10";
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
    } else if (auto m = lookUp(run, FactorMasterKind::Sire, at(run, fld().sire)); m.row) {
        std::string digit = "1";
        const Field* column = &sd::fld().hurdleValueAny;
        bool ok = true;
        if (*n <= 49) {
            auto d = numberAt(run, fld().distance);
            if (!d) {
                run.badInput = true;
                ok = false;
            } else {
                const std::size_t b = *d <= 1600 ? 0 : *d <= 2200 ? 1 : 2;
                digit = decimalText(static_cast<std::int64_t>(b) + 1);
                column = (*n <= 22 ? sd::fld().turfDistance : sd::fld().dirtDistance)[b];
            }
        }
        if (ok)
            if (auto v = m.value(*column, run.badInput)) code = digit + decimalText(band(*v));
    }
    // Merges: 0, 10, 20 and 30 become "10"; 110–130, 210–230 and 310–330 become "19", "29" and
    // "39". E.g. band 12 at 2000 m → "212" → "29".
    if (auto number = codeNumber(code)) {
        const std::int64_t x = *number;
        if (x == 0 || x == 10 || x == 20 || x == 30) code = "10";
        else if (x >= 110 && x <= 130) code = "19";
        else if (x >= 210 && x <= 230) code = "29";
        else if (x >= 310 && x <= 330) code = "39";
    }
    return code;
}

// Slot 24: the horse number, capped at 14 off the flat.
std::string FactorHorseNumber(FactorRun& run) {
    // Up to track 24 the number gets "1" appended; otherwise numbers above 14 become "14".
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
        return "";
    }
    std::string number(at(run, fld().horseNumber));
    if (*n <= 24) return number + "1";
    auto v = fieldNumber(number);
    if (!v) {
        run.badInput = true;
        return "";
    }
    return *v > 14 ? "14" : number;
}

// Slot 25: the horse mark, or the birth month.
std::string FactorSymbolOrBirthMonth(FactorRun& run) {
    // A mark other than "00" is the code; else the birth month with "1".
    std::string_view mark = at(run, fld().horseMark);
    if (mark != "00") return std::string(mark);
    return std::string(at(run, fld().birthMonth)) + "1";
}

// Slot 26: the previous valid run's time difference to the winner.
std::string FactorLastRunTimeDiff(FactorRun& run) {
    // Missing differences give "0099"; finishing ahead (negative) maps to "0001"–"0006" by size.
    if (run.r == 1) return "0099";
    const std::size_t p = run.previousValidRun();
    std::string_view t = atRecord(run, p, fld().timeDiff);
    if (t == "0000" || t == "    " || t == "+999" || t == "-999" || t == "9999") return "0099";
    if (t == "-000") return "0001";
    if (t == "-001") return "0002";
    if (t == "-002") return "0003";
    if (t == "-003" || t == "-004") return "0004";
    if (textBetween(t, "-005", "-009")) return "0005";
    if (textBetween(t, "-010", "-998")) return "0006";
    // A tie with the winner: a run placed "02" gives "+" and its margin, any other order "0007".
    if (t == "+000") {
        if (atRecord(run, p, fld().order) == "02") return "+" + std::string(atRecord(run, p, fld().margin));
        return "0007";
    }
    // Behind by 0.1 to 5.0 seconds: tenths + 7, so "+005" → "0012"; anything else is "0099".
    if (textBetween(t, "+001", "+050")) {
        if (auto tenths = fieldNumber(t.substr(1))) return "00" + twoDigits(*tenths + 7);
    }
    return "0099";
}

// Slot 27: meeting and day number; two hurdle meeting days join "0101".
std::string FactorMeetingDay(FactorRun& run) {
    // Above track 24 the meeting-days "0310" and "0311" are coded "0101".
    std::string code = std::string(at(run, fld().meeting)) + std::string(at(run, fld().day));
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
        return "";
    }
    if (*n > 24 && (code == "0310" || code == "0311")) return "0101";
    return code;
}

// Slot 28: the registered runners, small fields joined.
std::string FactorFieldSize(FactorRun& run) {
    // Fields of up to 8 runners share "08"; off the flat, fields above 14 are coded "14".
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
        return "";
    }
    std::string_view runners = at(run, fld().registered);
    if (textBetween(runners, "00", "08")) return "08";
    if (*n <= 29 || textBetween(runners, "09", "14")) return std::string(runners);
    return "14";
}

// Slot 29: weather and going.
std::string FactorWeatherGoing(FactorRun& run) {
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
        return "";
    }
    std::string weather(at(run, fld().weather));
    // The weather is compared as text: anything before "1" or after "4" becomes "4".
    if (weather > "4" || weather < "1") weather = "4";
    // Turf tracks and hurdles (> 49) read the turf going, dirt the dirt going.
    std::string_view going = (*n <= 22 || *n > 49) ? at(run, fld().turfGoing) : at(run, fld().dirtGoing);
    return weather + std::string(going) + "00";
}

// Slot 30: log code of the owner's earnings per run, flat or hurdle.
std::string FactorOwnerEarnings(FactorRun& run) {
    // Default "10" when the row is missing or a value is bad; flat is track ≤ 29... up to 49 here,
    // reading the horse master's flat or hurdle count and amount.
    std::string code = "10";
    auto n = trackNumber(run);
    if (!n) {
        run.badInput = true;
    } else if (auto m = lookUp(run, FactorMasterKind::HorseThisWeek, at(run, fld().horseId)); m.row) {
        const bool flat = *n <= 49;
        auto count = m.value(flat ? hf::fld().flatCount : hf::fld().hurdleCount, run.badInput);
        auto amount = m.value(flat ? hf::fld().flatAmount : hf::fld().hurdleAmount, run.badInput);
        if (count && amount) {
            if (*count == 0 || *amount == 0)
                code = "00";
            else
                code = lastChars(
                    decimalText(logCode(static_cast<double>(*amount) / static_cast<double>(*count)) + 100), 2);
        }
    }
    // A "00" code (zero count or amount, or a log code ending "00") becomes the run index while
    // below 20, else "19"; then numbers below 6 become "5" (r = 3 → "5") and above 53 "53".
    if (code == "00") code = run.r < 20 ? decimalText(static_cast<std::int64_t>(run.r)) : "19";
    if (auto number = codeNumber(code)) {
        if (*number < 6) code = "5";
        else if (*number > 53) code = "53";
    }
    return code;
}

// Element k-1 holds slot k's function, built once; the order must match the slot numbers of the
// weight tables.
const std::array<FactorSlot, kFactorSlots>& factorSlots() {
    static const std::array<FactorSlot, kFactorSlots> slots = {{
        {FactorMeetingYear},
        {FactorCourseTrack},
        {FactorLastRunDistanceClass},
        {FactorCarriedWeight},
        {FactorCumulativePrize},
        {FactorRaceSymbol},
        {FactorJockeyPlaceRate},
        {FactorHorsePlaceRate},
        {FactorRacesRun},
        {FactorWeightRatio},
        {FactorBodyWeight},
        {FactorAgeMonths},
        {FactorSireTotalEarnings},
        {FactorRaceInterval},
        {FactorLastRunOdds},
        {FactorSireGoing},
        {FactorDamGoing},
        {FactorJockeyAge},
        {FactorTrainerPlaceRate},
        {FactorSireEarnings},
        {FactorRaceNumber},
        {FactorDistance},
        {FactorSireDistance},
        {FactorHorseNumber},
        {FactorSymbolOrBirthMonth},
        {FactorLastRunTimeDiff},
        {FactorMeetingDay},
        {FactorFieldSize},
        {FactorWeatherGoing},
        {FactorOwnerEarnings},
    }};
    return slots;
}

} // namespace tq
