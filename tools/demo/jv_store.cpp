// JV-Data records of the demo week, built field by field over the record tables.
#include <algorithm>
#include <cstdlib>

#include "common/cp932.h"
#include "demo/demo_week.h"
#include "demo/rng.h"
#include "demo/text_fields.h"
#include "jvlink/jv_records.h"

namespace tq::demo {

namespace {

std::string one(char c) { return std::string(1, c); }

// Writes the header fields every record here starts with: the two-letter record kind, the
// one-character data kind and the creation date as year, month and day.
void head(RecordBuilder& b, const char* kind, char dataKind, const Date& created) {
    b.set("record_kind", kind).set("data_kind", one(dataKind));
    b.num("created_year", created.y).num("created_month", created.m).num("created_day", created.d);
}

// Writes the race key (year, month-day, course, kai, nichi, race number). The RA, SE, HR and odds
// records all call it, so each record of one race carries the same key.
void raceId(RecordBuilder& b, const Race& race) {
    b.set("year", race.date.year()).set("monthday", race.date.monthDay()).set("course", race.course);
    b.num("kai", race.kai).num("nichi", race.nichi).num("race_number", race.number);
}

// Concatenates the numbers, each zero-padded to two digits, in the order given: {3, 12} gives
// "0312" and {1, 5, 9} gives "010509". Callers sort the numbers first when a bet ignores order.
std::string combination(std::initializer_list<int> numbers) {
    std::string s;
    for (int n : numbers) s += zeroPad(n, 2);
    return s;
}

// A negative index means no jockey and yields nullptr, which callers write as code "00000" and an
// empty name. A non-negative index goes straight into w.jockeys, so it must be within that vector.
const Person* jockeyOf(const DemoWeek& w, int index) {
    return index >= 0 ? &w.jockeys[static_cast<std::size_t>(index)] : nullptr;
}

// Running style from the corner positions: 1 front, 2 stalker, 3 mid-pack, 4 closer.
char runningStyle(const Run& run, int starters) {
    // Takes the first positive corner position as the horse's early place; zeros are corners with
    // no recorded position.
    int first = 0;
    for (int c : run.corners)
        if (c > 0) {
            first = c;
            break;
        }
    // With no recorded corner, or no starters to divide by, the style is '0', which callers treat
    // as unknown.
    if (first == 0 || starters == 0) return '0';
    // The early place as a share of the field picks the band. Third of 16 gives 0.1875, so '2';
    // second of 20 gives exactly 0.1, so '1'; twelfth of 16 gives 0.75, so '4'.
    double share = static_cast<double>(first) / starters;
    return share <= 0.1 ? '1' : share <= 0.35 ? '2' : share <= 0.7 ? '3' : '4';
}

} // namespace

// Turns a time in tenths of a second into four digits: minute, two-digit seconds, tenth. 1234
// tenths is 2 minutes, (1234 % 600) / 10 = 3 seconds and 4 tenths, giving "2034". Only the last
// digit of the minutes is kept, so ten minutes or more wraps.
std::string runTimeText(int tenths) {
    int minutes = tenths / 600, seconds = (tenths % 600) / 10, tenth = tenths % 10;
    return std::to_string(minutes % 10) + zeroPad(seconds, 2) + std::to_string(tenth);
}

// Builds the race detail record. Kind '1' is treated as the entry list, and results selects
// whether finishing data such as starters, laps, sectionals and corner orders is filled or zeroed.
std::string raRecord(const DemoWeek& w, const Race& race, char kind, const Date& created, bool results) {
    (void)w;
    const RecordLayout& L = deliveredLayout(JvKind::RA);
    RecordBuilder b(L);
    head(b, "RA", kind, created);
    raceId(b, race);
    // An unnamed race gets "0000". A named one gets number * 7 + 100, so race 11 gives "0177".
    b.set("weekday", one(race.weekday)).set("special_race_number", race.name.empty() ? "0000" : zeroPad(race.number * 7 + 100, 4));
    // The race name goes to the full-name field and the three short-name fields at the widths
    // passed to jtext. The subtitle, bracket name and condition name are empty text.
    b.set("race_name", jtext(race.name, 60)).set("race_subtitle", jtext("", 60)).set("race_name_bracket", jtext("", 60));
    b.set("short_name10", jtext(race.name, 20)).set("short_name6", jtext(race.name, 12)).set("short_name3", jtext(race.name, 6));
    // The grade edition is 30 plus the race number for grades 'A' to 'D' only, so a grade 'B'
    // eleventh race gives 41; every other grade writes 0.
    b.set("race_name_class", race.name.empty() ? "0" : "1").num("grade_edition", race.grade >= 'A' && race.grade <= 'D' ? 30 + race.number : 0);
    b.set("grade", one(race.grade)).set("grade_before", " ").set("race_kind", race.raceKind).set("race_symbol", race.symbol);
    b.set("weight_rule", one(race.weightRule));
    for (std::size_t i = 0; i < 5; ++i) b.set(L.element("race_condition", i), race.conditions[i]);
    b.set("race_condition_name", jtext("", 60));
    b.num("distance", race.distance).set("distance_before", "0000").num("track", race.track).set("track_before", "00");
    b.set("course_class", race.courseClass).set("course_class_before", "  ");
    // Seven current prizes come from race.prize. The five "before" prizes and all the added prizes
    // are written as zero.
    for (std::size_t i = 0; i < 7; ++i) b.num(L.element("prize", i), race.prize[i]);
    for (std::size_t i = 0; i < 5; ++i) b.num(L.element("prize_before", i), 0).num(L.element("added_prize", i), 0);
    for (std::size_t i = 0; i < 3; ++i) b.num(L.element("added_prize_before", i), 0);
    b.num("start_time", race.startTime).set("start_time_before", "0000");
    // On the entry list the starters, weather and both goings are written as zero and "0", since
    // none of them is known yet.
    const bool entryList = kind == '1';
    b.num("registered", race.fieldSize);
    // Starters are the actual count with results, 0 on the entry list, and the field size on any
    // other card without results.
    b.num("starters", results ? race.starters : entryList ? 0 : race.fieldSize);
    b.num("finishers", results ? race.finishers : 0);
    b.set("weather", entryList ? "0" : one(race.weather));
    b.set("turf_going", entryList ? "0" : one(race.turfGoing)).set("dirt_going", entryList ? "0" : one(race.dirtGoing));
    // There are 25 lap slots; slots past race.laps, or every slot when there are no results, get
    // 0.
    for (std::size_t i = 0; i < 25; ++i)
        b.num(L.element("lap", i), results && i < race.laps.size() ? race.laps[i] : 0);
    // The hurdle mile time appears only with results and a nonzero time; otherwise it is "0000".
    b.set("hurdle_mile_time", results && race.hurdleMile ? runTimeText(race.hurdleMile) : "0000");
    b.num("first3f", results ? race.first3f : 0).num("first4f", results ? race.first4f : 0);
    b.num("last3f", results ? race.last3f : 0).num("last4f", results ? race.last4f : 0);
    // A corner with an empty order string writes number "0", laps "0" and an empty order, so
    // unpassed corners look alike whatever their position.
    for (std::size_t c = 0; c < 4; ++c) {
        const bool passed = results && !race.cornerOrder[c].empty();
        b.set(L.element("corner", c, "number"), passed ? std::to_string(c + 1) : "0");
        b.set(L.element("corner", c, "laps"), passed ? "1" : "0");
        b.set(L.element("corner", c, "order"), passed ? race.cornerOrder[c] : "");
    }
    b.set("update_class", "0");
    return b.bytes();
}

// Builds one run's record. The race, horse, trainer and owner are looked up by index without
// checks, so the run and horse indices must be valid in w.
std::string seRecord(const DemoWeek& w, const Run& run, char kind, const Date& created, bool results) {
    const RecordLayout& L = deliveredLayout(JvKind::SE);
    const Race& race = w.races[static_cast<std::size_t>(run.race)];
    const Horse& h = w.horses[static_cast<std::size_t>(run.horse)];
    const Person& trainer = w.trainers[static_cast<std::size_t>(h.trainer)];
    const Owner& owner = w.owners[static_cast<std::size_t>(h.owner)];
    const bool entryList = kind == '1';
    RecordBuilder b(L);
    head(b, "SE", kind, created);
    raceId(b, race);
    // Bracket and horse number are not drawn until the card, so the entry list writes both as 0.
    b.num("bracket", entryList ? 0 : run.bracket).num("horse_number", entryList ? 0 : run.horseNumber);
    b.set("horse_id", h.id).set("horse_name", jtext(h.name, 36)).set("horse_symbol", h.symbol);
    // Age is the race year minus the birth year, not a count of full years.
    b.set("sex", one(h.sex)).set("breed", "1").set("coat", h.coat).num("age", race.date.y - h.birth.y);
    b.set("east_west", one(trainer.eastWest)).set("trainer_code", trainer.code).set("trainer_name", jtext(trainer.shortName, 8));
    b.set("owner_code", owner.code).set("owner_name", jtext(owner.name, 64)).set("colours", jtext(h.colours, 60));
    b.set("reserved1", jtext("", 60));
    // The entry list names the jockey first declared; the card carries any change.
    const Person* jockey = jockeyOf(w, entryList && run.jockeyBefore >= 0 ? run.jockeyBefore : run.jockey);
    // Outside the entry list, a change of jockey shows the first-declared jockey in the "before"
    // fields. With no earlier jockey the index is negative and they fall back to "00000" and
    // blanks.
    const Person* before = entryList ? nullptr : jockeyOf(w, run.jockeyBefore);
    // The entry list shows the declared weight when one is recorded (weightBefore > 0), otherwise
    // the weight carried.
    const int weight = entryList && run.weightBefore > 0 ? run.weightBefore : run.weightCarried;
    b.num("weight_carried", weight).num("weight_carried_before", entryList ? 0 : run.weightBefore);
    // Blinkers are set for horses whose index is a multiple of 9 (0, 9, 18 and so on).
    b.set("blinkers", run.horse % 9 == 0 ? "1" : "0").set("reserved2", " ");
    b.set("jockey_code", jockey ? jockey->code : "00000").set("jockey_code_before", before ? before->code : "00000");
    b.set("jockey_name", jtext(jockey ? jockey->shortName : "", 8)).set("jockey_name_before", jtext(before ? before->shortName : "", 8));
    b.set("apprentice", one(jockey ? jockey->apprentice : '0')).set("apprentice_before", one(before ? before->apprentice : '0'));
    // Body weight is written only with results and a positive weight. The change follows only when
    // this is not a first run: a change of -6 gives sign "-" and 6, and a change of 0 gives sign "
    // ".
    const bool weighed = results && run.bodyWeight > 0;
    b.set("body_weight", weighed ? zeroPad(run.bodyWeight, 3) : "   ");
    if (weighed && !run.firstRun) {
        b.set("body_weight_sign", run.bodyChange > 0 ? "+" : run.bodyChange < 0 ? "-" : " ");
        b.num("body_weight_change", std::abs(run.bodyChange));
    } else {
        b.set("body_weight_sign", " ").set("body_weight_change", "   ");
    }
    // The abnormality code shows with results and also on kind '9' records; other records write
    // '0'.
    b.set("abnormality", one(results || kind == '9' ? run.abnormality : '0'));
    // Order and placing both come from run.order, and the dead-heat fields are always "0".
    b.num("order", results ? run.order : 0).num("placing", results ? run.order : 0);
    b.set("dead_heat", "0").set("dead_heat_count", "0");
    b.set("time", results && run.time ? runTimeText(run.time) : "0000");
    // Only a loser with results gets a margin; the winner and cards without results get three
    // blanks.
    b.set("margin", results && run.order > 1 ? run.margin : "   ").set("margin2", "   ").set("margin3", "   ");
    for (int c = 0; c < 4; ++c) b.num("corner" + std::to_string(c + 1), results ? run.corners[static_cast<std::size_t>(c)] : 0);
    // Negative odds mark a run without odds. It shows "****" when abnormality is '1' in a race of
    // this week, otherwise "----", and popularity "**".
    if (results && run.odds < 0) {
        b.set("win_odds", run.abnormality == '1' && race.thisWeek ? "****" : "----").set("win_popularity", "**");
    } else {
        b.num("win_odds", results ? run.odds : 0).num("win_popularity", results ? run.popularity : 0);
    }
    b.num("prize", results ? run.prize : 0).num("added_prize", 0).set("reserved3", "000").set("reserved4", "000");
    b.num("last4f", results ? run.last4f : 0).num("last3f", results ? run.last3f : 0);
    // Of the three rival slots only the first is filled, and only with results for a finisher: the
    // winner lists the second horse and every other finisher lists the winner. Other slots keep
    // the zero id and an empty name.
    for (std::size_t i = 0; i < 3; ++i) {
        std::string id = "0000000000", name;
        if (results && i == 0 && run.order > 0) {
            id = run.order == 1 ? race.secondId : race.winnerId;
            name = run.order == 1 ? race.secondName : race.winnerName;
        }
        b.set(L.element("rivals", i, "horse_id"), id).set(L.element("rivals", i, "horse_name"), jtext(name, 36));
    }
    // The magnitude is capped at 999, so a difference of 1234 is written "+999". Runs with order
    // 0, and cards without results, write "0000".
    if (results && run.order > 0) {
        // The winner's difference is to the second, written with "-" even when it is 0.
        b.set("time_diff", (run.order == 1 ? "-" : "+") + zeroPad(std::min(std::abs(run.timeDiff), 999), 3));
    } else {
        b.set("time_diff", "0000");
    }
    b.set("update_class", "0").set("mining_class", "0").set("mining_time", "00000").set("mining_plus", "0000");
    b.set("mining_minus", "0000").set("mining_rank", "00");
    // The running style needs the corner positions, so it is computed only with results and
    // written '0' otherwise.
    b.set("running_style", one(results ? runningStyle(run, race.starters) : '0'));
    return b.bytes();
}

// Builds the horse master record, with pedigree, connections and totals gathered from the horse's
// past runs.
std::string umRecord(const DemoWeek& w, const Horse& h, char kind, const Date& created) {
    const RecordLayout& L = deliveredLayout(JvKind::UM);
    RecordBuilder b(L);
    head(b, "UM", kind, created);
    const Person& trainer = w.trainers[static_cast<std::size_t>(h.trainer)];
    const Breeding& sire = w.sires[static_cast<std::size_t>(h.sire)];
    const Breeding& dam = w.dams[static_cast<std::size_t>(h.dam)];
    b.set("horse_id", h.id).set("deleted", "0");
    // The registration date is derived from the birth: the year two later, April, and day 10 +
    // birth day % 15, so a horse born on the 23rd registers on the 18th.
    b.num("registered_year", h.birth.y + 2).num("registered_month", 4).num("registered_day", 10 + h.birth.d % 15);
    b.set("deleted_year", "0000").set("deleted_month", "00").set("deleted_day", "00");
    b.num("birth_year", h.birth.y).num("birth_month", h.birth.m).num("birth_day", h.birth.d);
    b.set("horse_name", jtext(h.name, 36)).set("horse_name_kana", atext(h.kana, 36)).set("horse_name_en", atext(h.english, 60));
    b.set("in_training", "1").set("horse_symbol", h.symbol).set("sex", one(h.sex)).set("breed", "1").set("coat", h.coat);
    // Pedigree: sire, dam, then their parents, then the eight great-grandparents.
    std::array<Ancestor, 14> p = {Ancestor{sire.id, sire.name}, Ancestor{dam.id, dam.name}, sire.parents[0], sire.parents[1],
                                  dam.parents[0], dam.parents[1], sire.grand[0], sire.grand[1], sire.grand[2], sire.grand[3],
                                  dam.grand[0], dam.grand[1], dam.grand[2], dam.grand[3]};
    // Fourteen pedigree slots are written in the order of p, each with id and name.
    for (std::size_t i = 0; i < 14; ++i)
        b.set(L.element("pedigree", i, "id"), p[i].id).set(L.element("pedigree", i, "name"), jtext(p[i].name, 36));
    b.set("east_west", one(trainer.eastWest)).set("trainer_code", trainer.code).set("trainer_name", jtext(trainer.shortName, 8));
    b.set("invited_region", jtext("", 20));
    const Breeder& breeder = w.breeders[static_cast<std::size_t>(h.breeder)];
    const Owner& owner = w.owners[static_cast<std::size_t>(h.owner)];
    b.set("breeder_code", breeder.code).set("breeder_name", jtext(breeder.name, 72)).set("birthplace", jtext(h.birthplace, 20));
    b.set("owner_code", owner.code).set("owner_name", jtext(owner.name, 64));

    // Totals and placing counts over the past runs.
    long long flatPrize = 0, hurdlePrize = 0;
    // Each six-element array counts places first to fifth in slots 0 to 4 and sixth or worse in
    // slot 5.
    std::array<int, 6> all{}, jra{};
    std::array<std::array<int, 6>, 7> byTrack{};
    std::array<std::array<int, 6>, 12> byGoing{};
    std::array<std::array<int, 6>, 6> byDistance{};
    std::array<int, 4> styles{};
    int registered = 0;
    // Runs from this week are skipped entirely. Every other run counts toward registered_races,
    // even one with order 0, which adds no prize or placing.
    for (int ri : h.runs) {
        const Run& run = w.runs[static_cast<std::size_t>(ri)];
        const Race& race = w.races[static_cast<std::size_t>(run.race)];
        if (race.thisWeek) continue;
        ++registered;
        if (run.order == 0) continue;
        // std::min folds all places after fifth into the last slot: order 1 goes to slot 0, 5 to
        // slot 4, and 9 to slot 5.
        const std::size_t place = static_cast<std::size_t>(std::min(run.order, 6) - 1);
        (race.surface == Surface::Hurdle ? hurdlePrize : flatPrize) += run.prize;
        ++all[place];
        // Prize and the overall counts take every placed past run. The JRA, track, going, distance
        // and style tables take only races whose pastKind is '7'.
        if (race.pastKind != '7') continue;
        ++jra[place];
        const int t = race.track;
        // Track buckets: 10 goes to 0; 17 to 22 to 1; 11 to 16 to 2; 29 to 3; 24, 26 and 28 to 4;
        // 23, 25 and 27 to 5; and anything above 29, such as the hurdle tracks 50 to 59, to 6.
        std::size_t track = t == 10 ? 0 : t >= 17 && t <= 22 ? 1 : t <= 16 ? 2 : t == 29 ? 3 : (t == 24 || t == 26 || t == 28) ? 4
                          : t <= 28 ? 5 : 6;
        ++byTrack[track][place];
        // The going row is surface * 4 plus the going digit minus one, clamped to 0..3. Dirt going
        // '3' gives row 6 and dirt going '0' clamps to row 4. Turf and hurdle both read turfGoing.
        const std::size_t s = race.surface == Surface::Turf ? 0 : race.surface == Surface::Dirt ? 1 : 2;
        const char going = race.surface == Surface::Dirt ? race.dirtGoing : race.turfGoing;
        ++byGoing[s * 4 + static_cast<std::size_t>(std::clamp(going - '1', 0, 3))][place];
        const int d = race.distance;
        // Distance buckets end at 1200, 1400, 1600, 1800 and 2200 metres, with everything longer
        // in the last; 2000 m lands in bucket 4.
        ++byDistance[d <= 1200 ? 0 : d <= 1400 ? 1 : d <= 1600 ? 2 : d <= 1800 ? 3 : d <= 2200 ? 4 : 5][place];
        char st = runningStyle(run, race.starters);
        // A run whose style is '0' (no corner data) is left out of the style counts.
        if (st >= '1' && st <= '4') ++styles[static_cast<std::size_t>(st - '1')];
    }
    // Main and earned prize both take the summed prize, and added prizes are zero.
    b.num("flat_main_prize", flatPrize).num("hurdle_main_prize", hurdlePrize).num("flat_added_prize", 0);
    b.num("hurdle_added_prize", 0).num("flat_earned_prize", flatPrize).num("hurdle_earned_prize", hurdlePrize);
    for (std::size_t i = 0; i < 6; ++i) {
        b.num(L.element("placing_all", i), all[i]).num(L.element("placing_jra", i), jra[i]);
        // These field names are built as "placing_track[t].count[i]" strings rather than through
        // L.element, so they must match the layout's own naming exactly.
        for (std::size_t t = 0; t < 7; ++t) b.num("placing_track[" + std::to_string(t) + "].count[" + std::to_string(i) + "]", byTrack[t][i]);
        for (std::size_t g = 0; g < 12; ++g) b.num("placing_going[" + std::to_string(g) + "].count[" + std::to_string(i) + "]", byGoing[g][i]);
        for (std::size_t d = 0; d < 6; ++d)
            b.num("placing_distance[" + std::to_string(d) + "].count[" + std::to_string(i) + "]", byDistance[d][i]);
    }
    for (std::size_t i = 0; i < 4; ++i) b.num(L.element("running_style", i), styles[i]);
    b.num("registered_races", registered);
    return b.bytes();
}

// Builds the jockey master record. Most of the history comes from a generator seeded with the
// jockey code read as a decimal number and forked with "jockey".
std::string ksRecord(const DemoWeek& w, const Person& j, char kind, const Date& created) {
    const RecordLayout& L = deliveredLayout(JvKind::KS);
    RecordBuilder b(L);
    head(b, "KS", kind, created);
    Rng r = Rng(std::strtoull(j.code.c_str(), nullptr, 10)).fork("jockey");
    b.set("jockey_code", j.code).set("deleted", "0");
    b.num("licence_year", j.licence.y).num("licence_month", j.licence.m).num("licence_day", j.licence.d);
    b.set("licence_end_year", "0000").set("licence_end_month", "00").set("licence_end_day", "00");
    // A jockey with unknown birth gets a zero birth date, east_west '4' and a fixed invited-region
    // text.
    if (j.birthKnown) b.num("birth_year", j.birth.y).num("birth_month", j.birth.m).num("birth_day", j.birth.d);
    else b.set("birth_year", "0000").set("birth_month", "00").set("birth_day", "00");
    b.set("jockey_name", jtext(j.name, 34)).set("reserved", jtext("", 34)).set("jockey_name_kana", atext(j.kana, 30));
    b.set("jockey_short_name", jtext(j.shortName, 8)).set("jockey_name_en", atext(j.english, 80));
    // Because of &&, only non-apprentices draw from r here. They get qualification "1" with chance
    // 0.7; apprentices get "2" without consuming a draw.
    b.set("sex", one(j.sex)).set("qualification", j.apprentice == '0' && r.chance(0.7) ? "1" : "2");
    b.set("apprentice", one(j.apprentice)).set("east_west", one(j.birthKnown ? j.eastWest : '4'));
    b.set("invited_region", jtext(j.birthKnown ? "" : "香港", 20));
    const Person* trainer = j.trainer >= 0 ? &w.trainers[static_cast<std::size_t>(j.trainer)] : nullptr;
    b.set("trainer_code", trainer ? trainer->code : "00000").set("trainer_name", jtext(trainer ? trainer->shortName : "", 8));
    // Fills one race-reference slot. When unset, the slot gets zero dates and codes; when set, it
    // gets the given year with fixed month-day, course, kai, nichi, race number and 16 starters.
    // The horse id and name stay empty either way.
    auto raceOf = [&](const std::string& group, std::size_t i, int year, bool set) {
        b.num(L.element(group, i, "year"), set ? year : 0).set(L.element(group, i, "monthday"), set ? "0301" : "0000");
        b.set(L.element(group, i, "course"), set ? "06" : "00").set(L.element(group, i, "kai"), set ? "02" : "00");
        b.set(L.element(group, i, "nichi"), set ? "01" : "00").set(L.element(group, i, "race_number"), set ? "01" : "00");
        b.num(L.element(group, i, "starters"), set ? 16 : 0).set(L.element(group, i, "horse_id"), "0000000000");
        b.set(L.element(group, i, "horse_name"), jtext("", 36));
    };
    // Only the first of the two slots is filled. The first ride gets a random placing of 1 to 16,
    // and a first win is listed only for skill above -0.6.
    for (std::size_t i = 0; i < 2; ++i) {
        raceOf("first_rides", i, j.licence.y, i == 0);
        b.num(L.element("first_rides", i, "placing"), i == 0 ? r.between(1, 16) : 0).set(L.element("first_rides", i, "abnormality"), "0");
        raceOf("first_wins", i, j.licence.y, i == 0 && j.skill > -0.6);
    }
    // The three graded-win slots are always written empty.
    for (std::size_t i = 0; i < 3; ++i) {
        raceOf("graded_wins", i, 0, false);
        b.set(L.element("graded_wins", i, "race_name"), jtext("", 60)).set(L.element("graded_wins", i, "short_name10"), jtext("", 20));
        b.set(L.element("graded_wins", i, "short_name6"), jtext("", 12)).set(L.element("graded_wins", i, "short_name3"), jtext("", 6));
        b.set(L.element("graded_wins", i, "grade"), " ");
    }
    // The three periods are 2025, 2024 and one with year 0. The year-0 period scales rides by the
    // years licensed before 2025, at least 1: a 2015 licence gives 10.
    const int years[3] = {2025, 2024, 0};
    for (std::size_t p = 0; p < 3; ++p) {
        const std::string g = "periods[" + std::to_string(p) + "].";
        const double scale = p == 2 ? std::max(1, 2025 - j.licence.y) : 1.0;
        // Rides are (300 + 250 * skill) * scale * a draw in 0.7..1.1. Skill 0.4, scale 1 and a
        // draw of 0.9 give 400 * 0.9 = 360.
        const int rides = static_cast<int>((300 + 250 * j.skill) * scale * r.uniform(0.7, 1.1));
        b.num(g + "year", years[p]);
        // Prize is rides times max(30000, 150000 + 120000 * skill), divided by 100. For 360 rides
        // at skill 0.4 that is 360 * 198000 / 100 = 712800.
        b.num(g + "flat_main_prize", static_cast<long long>(rides * std::max(30000.0, 150000 + 120000 * j.skill) / 100));
        b.num(g + "hurdle_main_prize", 0).num(g + "flat_added_prize", rides * 10).num(g + "hurdle_added_prize", 0);
        // Each of the first five places takes a drawn share of what is left, scaled by 1 + 0.4 *
        // skill, and the sixth takes the remainder. Before clamping, the six counts therefore sum
        // to max(rides, 10).
        int left = std::max(rides, 10);
        for (std::size_t k = 0; k < 6; ++k) {
            int c = k < 5 ? static_cast<int>(left * r.uniform(0.05, 0.12) * (1 + 0.4 * j.skill)) : left;
            left -= k < 5 ? c : 0;
            b.num(g + "flat_placing[" + std::to_string(k) + "]", std::max(c, 0)).num(g + "hurdle_placing[" + std::to_string(k) + "]", 0);
        }
        // Course and distance placings are filled with independent random counts, 0..9 and 0..20.
        for (std::size_t k = 0; k < 120; ++k) b.num(g + "course_placing[" + std::to_string(k) + "]", r.between(0, 9));
        for (std::size_t k = 0; k < 36; ++k) b.num(g + "distance_placing[" + std::to_string(k) + "]", r.between(0, 20));
    }
    return b.bytes();
}

// Builds the payout record from the race's final odds and finish order. Payout fields are filled
// only for as many finishers as each bet needs.
std::string hrRecord(const DemoWeek& w, const Race& race, char kind, const Date& created) {
    const RecordLayout& L = deliveredLayout(JvKind::HR);
    const OddsBook& o = race.finalOdds;
    RecordBuilder b(L);
    head(b, "HR", kind, created);
    raceId(b, race);
    b.num("registered", race.fieldSize).num("starters", race.starters);
    bool refund = false;
    std::vector<int> scratched;
    // o.running and o.bracketOf are indexed by horse number from 1 to o.runners; every horse not
    // running counts as scratched.
    for (int h = 1; h <= o.runners; ++h)
        if (!o.running[static_cast<std::size_t>(h)]) scratched.push_back(h);
    refund = !scratched.empty();
    // Nine bet-type flags: with any scratch, every refund flag except index 5 is set.
    for (std::size_t i = 0; i < 9; ++i) {
        b.set(L.element("not_established", i), "0").set(L.element("special", i), "0");
        b.set(L.element("refund", i), refund && i != 5 ? "1" : "0");
    }
    // There are 28 horse-refund flags, and flag i stands for horse number i + 1.
    for (std::size_t i = 0; i < 28; ++i)
        b.set(L.element("refund_horse", i), std::find(scratched.begin(), scratched.end(), static_cast<int>(i) + 1) != scratched.end() ? "1" : "0");
    // A bracket refunds when every horse in it is scratched. It refunds same-bracket bets when it
    // held two or more horses and fewer than two still run: three horses with two scratched give
    // "0" and "1".
    for (std::size_t i = 0; i < 8; ++i) {
        int inBracket = 0, out = 0;
        for (int h = 1; h <= o.runners; ++h)
            if (o.bracketOf[static_cast<std::size_t>(h)] == static_cast<int>(i) + 1) {
                ++inBracket;
                out += o.running[static_cast<std::size_t>(h)] ? 0 : 1;
            }
        b.set(L.element("refund_bracket", i), inBracket > 0 && out == inBracket ? "1" : "0");
        b.set(L.element("refund_same_bracket", i), inBracket >= 2 && inBracket - out < 2 ? "1" : "0");
    }
    const auto& f = race.finishOrder;
    // Win and place name a "horse" field, and the other bets a "combination" field. The payout is
    // the odds in tenths times 10, so odds 3.5, held as 35, pay 350.
    auto pay = [&](const char* group, std::size_t i, const std::string& combo, int oddsTenths, int popularity) {
        b.set(L.element(group, i, std::string_view(group) == "win" || std::string_view(group) == "place" ? "horse" : "combination"), combo);
        b.num(L.element(group, i, "payout"), static_cast<long long>(oddsTenths) * 10);
        b.num(L.element(group, i, "popularity"), popularity);
    };
    if (f.size() >= 1) pay("win", 0, zeroPad(f[0], 2), o.win[static_cast<std::size_t>(f[0])], o.winPopularity[static_cast<std::size_t>(f[0])]);
    // Place pays the first placesPaid finishers at the integer midpoint of their low and high
    // odds: 12 and 18 give 15, paying 150.
    for (std::size_t i = 0; i < static_cast<std::size_t>(o.placesPaid) && i < f.size(); ++i) {
        const std::size_t h = static_cast<std::size_t>(f[i]);
        pay("place", i, zeroPad(f[i], 2), (o.placeLow[h] + o.placeHigh[h]) / 2, o.placePopularity[h]);
    }
    if (f.size() >= 2) {
        int a = f[0], c = f[1];
        // The two brackets are put in ascending order before the cell 8 * (x - 1) + (y - 1) is
        // read: brackets 6 and 3 become "36" and cell 21.
        if (o.bracketSold) {
            int x = o.bracketOf[static_cast<std::size_t>(a)], y = o.bracketOf[static_cast<std::size_t>(c)];
            if (x > y) std::swap(x, y);
            std::size_t cell = static_cast<std::size_t>(8 * (x - 1) + (y - 1));
            pay("bracket_quinella", 0, std::to_string(x) + std::to_string(y), o.bracket[cell], o.bracketPopularity[cell]);
        }
        // Quinella reads the pair with the lower horse first, while exacta keeps the finishing
        // order.
        std::size_t q = static_cast<std::size_t>(OddsBook::pair(std::min(a, c), std::max(a, c)));
        pay("quinella", 0, combination({std::min(a, c), std::max(a, c)}), o.quinella[q], o.quinellaPopularity[q]);
        std::size_t e = static_cast<std::size_t>(OddsBook::pair(a, c));
        pay("exacta", 0, combination({a, c}), o.exacta[e], o.exactaPopularity[e]);
    }
    if (f.size() >= 3) {
        // t keeps the finishing order and s is sorted. Wide pays all three pairs of s, trio uses s
        // and trifecta uses t.
        std::array<int, 3> t = {f[0], f[1], f[2]};
        std::array<int, 3> s = t;
        std::sort(s.begin(), s.end());
        const std::pair<int, int> pairs[3] = {{s[0], s[1]}, {s[0], s[2]}, {s[1], s[2]}};
        for (std::size_t i = 0; i < 3; ++i) {
            std::size_t cell = static_cast<std::size_t>(OddsBook::pair(pairs[i].first, pairs[i].second));
            pay("wide", i, combination({pairs[i].first, pairs[i].second}), o.wide[cell], o.widePopularity[cell]);
        }
        std::size_t trio = static_cast<std::size_t>(OddsBook::triple(s[0], s[1], s[2]));
        pay("trio", 0, combination({s[0], s[1], s[2]}), o.trio[trio], o.trioPopularity[trio]);
        std::size_t tri = static_cast<std::size_t>(OddsBook::triple(t[0], t[1], t[2]));
        pay("trifecta", 0, combination({t[0], t[1], t[2]}), o.trifecta[tri], o.trifectaPopularity[tri]);
    }
    (void)w;
    return b.bytes();
}

// Builds one odds record. The kind string picks the layout: O1 holds win, place and bracket
// quinella, and the other kinds list combinations in a shared entries group.
std::string oddsRecord(const DemoWeek& w, const Race& race, const OddsBook& o, std::string_view kind, char dataKind,
                       const Date& created, bool announced) {
    (void)w;
    const JvKind k = jvKindOf(kind);
    const RecordLayout& L = deliveredLayout(k);
    RecordBuilder b(L);
    head(b, std::string(kind).c_str(), dataKind, created);
    raceId(b, race);
    if (announced) {
        // The announcement time is one hour before the start: start 1540 gives 1440, hour 14 and
        // minute 40.
        int t = race.startTime - 100;
        b.num("announce_month", race.date.m).num("announce_day", race.date.d).num("announce_hour", t / 100).num("announce_minute", t % 100);
    } else {
        b.set("announce_month", "00").set("announce_day", "00").set("announce_hour", "00").set("announce_minute", "00");
    }
    // Starters are counted from the running flags, not taken from the race.
    int starters = 0;
    for (int h = 1; h <= o.runners; ++h) starters += o.running[static_cast<std::size_t>(h)] ? 1 : 0;
    // With sold false, starters, votes and every entry stay zero or empty and the sale codes are
    // "0".
    const bool sold = dataKind != '9';  // a race called off: no odds
    b.num("registered", race.fieldSize).num("starters", sold ? starters : 0);
    // A horse scratched after the pools opened: its odds are stars.
    auto odds = [&](const Field& f, int tenths, bool running) {
        // The stars fill the whole field width, whatever that width is.
        if (!running) b.set(f, std::string(f.width, '*'));
        else b.num(f, tenths);
    };
    auto pop = [&](const Field& f, int p, bool running) {
        if (!running) b.set(f, std::string(f.width, '*'));
        else b.num(f, p);
    };
    auto run = [&](int h) { return o.running[static_cast<std::size_t>(h)]; };
    long long votes = 0;
    // O1 writes one slot per horse number at index h - 1, so the slots line up with the horse
    // numbers.
    if (k == JvKind::O1) {
        b.set("win_sale", sold ? "7" : "0").set("place_sale", sold ? "7" : "0");
        b.set("bracket_quinella_sale", sold && o.bracketSold ? "7" : "0").num("place_payout_key", o.placesPaid);
        for (int h = 1; sold && h <= o.runners; ++h) {
            const std::size_t i = static_cast<std::size_t>(h - 1), hs = static_cast<std::size_t>(h);
            b.num(L.element("win", i, "horse"), h);
            odds(L.element("win", i, "odds"), o.win[hs], run(h));
            pop(L.element("win", i, "popularity"), o.winPopularity[hs], run(h));
            b.num(L.element("place", i, "horse"), h);
            odds(L.element("place", i, "low"), o.placeLow[hs], run(h));
            odds(L.element("place", i, "high"), o.placeHigh[hs], run(h));
            pop(L.element("place", i, "popularity"), o.placePopularity[hs], run(h));
            // Win votes grow by 8000000 divided by the win odds in tenths, floored at 10: odds 4.0
            // (40) add 200000.
            if (run(h)) votes += 8000000 / std::max(o.win[hs], 10);
        }
        // Slots follow the pairs x <= y in order 11, 12 ... 18, 22 ... 88, 36 in all. i advances
        // in the loop header even when a cell is skipped, so each pair keeps a fixed slot.
        if (sold && o.bracketSold) {
            std::size_t i = 0;
            for (int x = 1; x <= 8; ++x)
                for (int y = x; y <= 8; ++y, ++i) {
                    std::size_t cell = static_cast<std::size_t>(8 * (x - 1) + (y - 1));
                    if (!o.bracket[cell]) continue;  // a pair the field cannot make stays empty
                    b.set(L.element("bracket_quinella", i, "combination"), std::to_string(x) + std::to_string(y));
                    b.num(L.element("bracket_quinella", i, "odds"), o.bracket[cell]);
                    b.num(L.element("bracket_quinella", i, "popularity"), o.bracketPopularity[cell]);
                }
        }
        // Place votes are two thirds of the win votes, and bracket votes half, or 0 when bracket
        // bets are not sold.
        b.num("win_votes", sold ? votes : 0).num("place_votes", sold ? votes * 2 / 3 : 0);
        b.num("bracket_quinella_votes", sold && o.bracketSold ? votes / 2 : 0);
        return b.bytes();
    }
    // Entries are written to consecutive slots in the order the loops below produce them.
    b.set("sale", sold ? "7" : "0");
    std::size_t i = 0;
    auto entry = [&](const std::string& combo, int tenths, int popularity, bool running) {
        b.set(L.element("entries", i, "combination"), combo);
        odds(L.element("entries", i, "odds"), tenths, running);
        pop(L.element("entries", i, "popularity"), popularity, running);
        // Each running combination adds 10000000 divided by its odds in tenths, floored at 10, to
        // the pool's votes.
        if (running) votes += 10000000 / std::max(tenths, 10);
        ++i;
    };
    // With nothing sold, n is 0 and the loops write no entries.
    const int n = sold ? o.runners : 0;
    for (int a = 1; a <= n; ++a)
        for (int c = 1; c <= n; ++c) {
            if (c == a) continue;
            // O2 lists pairs with a < c, O4 every ordered pair, O5 triples with a < c < d and O6
            // every ordered triple of distinct horses. For 16 runners that is 120, 240, 560 and
            // 3360 entries.
            if (k == JvKind::O2 && c > a) {
                std::size_t cell = static_cast<std::size_t>(OddsBook::pair(a, c));
                entry(combination({a, c}), o.quinella[cell], o.quinellaPopularity[cell], run(a) && run(c));
            } else if (k == JvKind::O4) {
                std::size_t cell = static_cast<std::size_t>(OddsBook::pair(a, c));
                entry(combination({a, c}), o.exacta[cell], o.exactaPopularity[cell], run(a) && run(c));
            } else if (k == JvKind::O5 || k == JvKind::O6) {
                for (int d = 1; d <= n; ++d) {
                    if (d == a || d == c) continue;
                    if (k == JvKind::O5 && !(a < c && c < d)) continue;
                    std::size_t cell = static_cast<std::size_t>(OddsBook::triple(a, c, d));
                    bool running = run(a) && run(c) && run(d);
                    if (k == JvKind::O5) entry(combination({a, c, d}), o.trio[cell], o.trioPopularity[cell], running);
                    else entry(combination({a, c, d}), o.trifecta[cell], o.trifectaPopularity[cell], running);
                }
            }
        }
    // The vote total covers only combinations whose horses all run.
    b.num("votes", votes);
    return b.bytes();
}

} // namespace tq::demo
