/*
 * Turns the current race of a weekly run into the site's pages. PrepareWebHandOff must run first:
 * it rebuilds the date parts, race cell classes and pick numbers in the state, and racePageContext
 * and raceBlocksOf read those fields back, escape them and add the venue, the race line and the
 * runner rows. WriteRaceWebPage writes one whole page per race key and skips the key it wrote
 * last. WritePrintPage grows one page per day and course: it cuts the page's closing lines off,
 * appends the race's section and then appends the closing lines again.
 */
#include "web/web_pages.h"

#include <chrono>

#include "common/app_files.h"
#include "common/cp932.h"
#include "common/keys.h"
#include "predict/combination_text.h"
#include "predict/race_writers.h"
#include "predict/runner_texts.h"

namespace tq {

namespace {

using web::Lines;

// Characters [pos, pos + n) of `text`, or fewer (none) where it is shorter.
std::string part(std::string_view text, std::size_t pos, std::size_t n) {
    // A start past the end gives an empty text instead of the out_of_range that substr would
    // throw, and a start inside keeps what remains: part("abc", 2, 2) gives "c" and part("abc", 5,
    // 2) gives "".
    return pos >= text.size() ? std::string() : std::string(text.substr(pos, n));
}

// A state text (CP932) as a page prints it: decoded, cut to `chars` characters
// (0: whole), escaped.
std::string shown(std::string_view cp932Text, std::size_t chars = 0) {
    // The cut is made on the CP932 text before it is decoded, and a chars of 0 keeps the whole
    // text; escaping comes last.
    return web::escapeHtml(cp932::decode(chars ? cp932::firstChars(cp932Text, chars) : std::string(cp932Text)));
}

std::string weekdayOf(const std::string& raceId) {
    using namespace std::chrono;
    // The race id's first eight characters are read as year, month and day. std::stoi throws
    // std::invalid_argument for a part that is not a number, while a month of 13 or a day past the
    // month's end only fails the ok() check below.
    const year_month_day date{year{std::stoi(raceId.substr(0, 4))}, month{static_cast<unsigned>(std::stoi(raceId.substr(4, 2)))},
                              day{static_cast<unsigned>(std::stoi(raceId.substr(6, 2)))}};
    if (!date.ok()) throw WriterError("レースID " + raceId + " の日付が暦にありません");
    static constexpr std::array<const char*, 7> kNames = {"日", "月", "火", "水", "木", "金", "土"};
    // c_encoding gives 0 for Sunday up to 6 for Saturday, which is the order of kNames.
    return kNames[weekday{sys_days{date}}.c_encoding()];
}

// The three numbers of a trio text, each without its leading blank.
std::array<std::string, 3> trioNumbers(const std::string& trio, std::size_t k) {
    // An empty or all-blank trio gives three empty numbers, and pickText later turns these into an
    // empty pick.
    if (trio.find_first_not_of(' ') == std::string::npos) return {};
    const std::optional<std::string> dashed = FormatTrioDash(trio);
    if (!dashed) throw WriterError("3連複の予想 " + std::to_string(k) + " の \"" + trio + "\" が馬番3つではありません");
    std::array<std::string, 3> out;
    for (std::size_t i = 0; i < 3; ++i) {
        // The dashed text is read as two-character fields at offsets 0, 3 and 6, so " 5-12- 9"
        // gives "5", "12" and "9"; a shorter text leaves the later fields short or empty.
        std::string field = part(*dashed, 3 * i, 2);
        if (!field.empty() && field.front() == ' ') field.erase(0, 1);
        out[i] = field;
    }
    return out;
}

// The printable page's own head links ../css/common.css and has none of pageHead's metas. After it
// come the same header, breadcrumb, column opening, date paragraph and date menu as on the race
// web page, but globalnavi item 1 takes "fS11" instead of "fS11 bggray".
Lines printPageTop(const web::PageContext& c) {
    Lines l = {
        "<!DOCTYPE html>",
        "",
        "<html>",
        "<head>",
        "<meta charset=\"UTF-8\">",
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"../css/common.css\">",
        "</head>",
        "<body>",
        "",
    };
    web::add(l, web::pageHeader(c, "fS11"));
    web::add(l, web::breadcrumb(c));
    web::add(l, web::mainColumnOpening(c));
    web::add(l, web::dateParagraph(c));
    web::add(l, web::dateMenu(c));
    return l;
}

Lines printPageEnd(const web::PageContext& c) {
    // Closes the main column that the top opened. WritePrintPage finds these printed lines at the
    // page's end and cuts them off before it adds the next race.
    Lines l = {"<!--// maincol--></div>", ""};
    web::add(l, web::footer(c));
    web::add(l, {"</body>", "</html>"});
    return l;
}

// The four race blocks, as both pages print them.
Lines raceSection(const web::PageContext& c, const web::RaceBlocks& r) {
    Lines l = web::raceListTable(c, r);
    web::add(l, web::raceLine(c, r));
    web::add(l, web::yosouListTable(r));
    web::add(l, web::raceDetailTable(r));
    return l;
}

} // namespace

void PrepareWebHandOff(PredictionFormState& s) {
    // Because everything is cleared first, a race with fewer picks keeps none of the values of the
    // race prepared before it.
    s.WebDateParts = {};
    s.WebRaceCellClasses.fill({});
    s.WebPairNumbers.fill({});
    s.WebTrioNumbers.fill({});

    const std::string& id = currentRaceId(s);
    WebDateParts& d = s.WebDateParts;
    // The race number sits at offset 14 and the day number at 12, so a race number of "05" gives
    // RaceNumber "5".
    d.RaceNumber = web::withoutLeadingZero(id.substr(14, 2));
    d.DayNumber = web::withoutLeadingZero(id.substr(12, 2));
    const int race = std::stoi(id.substr(14, 2));
    // Slots 1 to 12 are used and slot 0 stays empty. The current race's cell gets bgnabygreen and
    // every other cell bgnabyblue, so race 5 colours cell 5 green; a race number above 12 colours
    // no cell green.
    for (int k = 1; k <= 12; ++k)
        s.WebRaceCellClasses[static_cast<std::size_t>(k)] = k == race ? "bgnabygreen" : "bgnabyblue";
    d.Month = web::withoutLeadingZero(id.substr(4, 2));
    d.Day = web::withoutLeadingZero(id.substr(6, 2));
    d.Weekday = weekdayOf(id);

    for (std::size_t k = 1; k <= 6; ++k) {
        // A position past PairList's end, or one holding no value, is a missing pick, and its two
        // numbers stay empty.
        if (k >= s.PairList.size() || !s.PairList[k]) continue;
        const std::string& pair = *s.PairList[k];
        if (pair.find_first_not_of(' ') == std::string::npos) continue;
        // Blank texts were passed over above, so any other pair must be two two-character numbers:
        // "0312" puts 3 and 12 into slots 2k-1 and 2k.
        if (pair.size() != 4) throw WriterError("馬連の予想 " + std::to_string(k) + " の \"" + pair + "\" が馬番2つではありません");
        s.WebPairNumbers[2 * k - 1] = web::withoutLeadingZero(pair.substr(0, 2));
        s.WebPairNumbers[2 * k] = web::withoutLeadingZero(pair.substr(2, 2));
    }
    for (std::size_t k = 1; k <= 7; ++k) {
        const auto numbers = trioNumbers(s.TrioGroup[k], k);
        // Trio k fills slots 3k-2 to 3k, so trio 1 takes slots 1 to 3 and trio 7 takes slots 19 to
        // 21.
        for (std::size_t i = 0; i < 3; ++i) s.WebTrioNumbers[3 * k - 2 + i] = numbers[i];
    }
}

web::PageContext racePageContext(const WeeklyRun& run) {
    const PredictionFormState& s = run.state;
    const std::string& id = currentRaceId(s);
    web::PageContext c = web::siteContext(run.settings);
    c.year = id.substr(0, 4);
    c.monthDay = id.substr(4, 4);
    // Offset 8 holds the venue code, which picks a row of code table "2001": column 4 gives the
    // printed name and column 6 the text that venueSlug reduces to a slug.
    c.meeting = web::withoutLeadingZero(id.substr(10, 2));
    c.venueName = shown(run.codes().LookupCodeTable("2001", id.substr(8, 2), 4));
    c.venueSlug = web::venueSlug(cp932::decode(run.codes().LookupCodeTable("2001", id.substr(8, 2), 6)));
    // The date parts are copied from the hand-off fields, so they belong to this race only after
    // PrepareWebHandOff has run for it.
    c.month = web::escapeHtml(s.WebDateParts.Month);
    c.day = web::escapeHtml(s.WebDateParts.Day);
    c.weekday = web::escapeHtml(s.WebDateParts.Weekday);
    c.raceNumber = web::escapeHtml(s.WebDateParts.RaceNumber);
    c.dayNumber = web::escapeHtml(s.WebDateParts.DayNumber);
    return c;
}

web::RaceBlocks raceBlocksOf(const PredictionFormState& s) {
    web::RaceBlocks r;
    // The hand-off arrays are read from slot 1, while the block arrays start at slot 0.
    for (std::size_t k = 1; k <= 12; ++k) r.cellClasses[k - 1] = web::escapeHtml(s.WebRaceCellClasses[k]);
    for (std::size_t k = 1; k <= 6; ++k)
        r.pairs[k - 1] = web::escapeHtml(web::pickText({s.WebPairNumbers[2 * k - 1], s.WebPairNumbers[2 * k]}));
    for (std::size_t k = 1; k <= 7; ++k)
        r.trios[k - 1] = web::escapeHtml(
            web::pickText({s.WebTrioNumbers[3 * k - 2], s.WebTrioNumbers[3 * k - 1], s.WebTrioNumbers[3 * k]}));

    const auto& row = s.RaceInfo.at(static_cast<std::size_t>(s.CurrentRace));
    // The current race's RaceInfo row gives the track in column 8, the distance in column 9 and
    // the start time in column 2 as four digits: "1525" gives hour "15" and minute "25".
    r.track = shown(row[8]);
    r.distance = shown(row[9]);
    r.hour = shown(part(row[2], 0, 2));
    r.minute = shown(part(row[2], 2, 2));

    for (std::int64_t h = 1; h <= s.RunnerCount; ++h) {
        const auto i = static_cast<std::size_t>(h);
        web::RunnerRow runner;
        // Only the bracket text's first two characters count, with blanks on the right trimmed.
        // The colour value is set only for a single digit from 1 to 8, so "9" or "10" prints
        // without colour.
        const std::string bracket(cp932::trimRight(part(s.BracketNo.at(i), 0, 2)));
        runner.bracket = shown(bracket);
        runner.bracketValue = bracket.size() == 1 && bracket[0] >= '1' && bracket[0] <= '8' ? bracket[0] - '0' : 0;
        runner.horse = std::to_string(h);
        const std::string& rank = fixedHorseValue(s.PredRank, h);
        // A rank with a leading blank keeps only its second character, and any other rank keeps
        // its first two: " 3" prints 3 and "12" prints 12.
        runner.rank = shown(!rank.empty() && rank.front() == ' ' ? part(rank, 1, 1) : part(rank, 0, 2));
        // The name is cut to 9 characters and the jockey and trainer to 4; the age loses a leading
        // zero and then follows the sex mark.
        runner.name = shown(s.HorseName.at(i), 9);
        runner.sexAge = shown(s.SexMark.at(i)) + shown(web::withoutLeadingZero(s.Age.at(i)));
        runner.weight = shown(s.WeightCarried.at(i));
        runner.jockey = shown(s.JockeyName.at(i), 4);
        runner.trainer = shown(s.TrainerName.at(i), 4);
        r.rows.push_back(std::move(runner));
    }
    return r;
}

bool hasRankOne(const PredictionFormState& s) {
    for (std::int64_t h = 1; h <= s.RunnerCount; ++h) {
        // A rank that does not read as a number counts as no rank.
        const auto rank = readNumber(fixedHorseValue(s.PredRank, h));
        if (rank && *rank == 1) return true;
    }
    return false;
}

std::string raceWebPageName(const web::PageContext& c) {
    // The race number has no leading zero, so race 5 is written as "…_r5.txt".
    return std::string(kRacePageFolder) + "\\" + c.year + c.monthDay + "_" + c.venueSlug + "_r" + c.raceNumber + ".txt";
}

std::string printPageName(const web::PageContext& c) {
    return std::string(kWordPressFolder) + "\\" + c.year + c.monthDay + "_" + c.venueSlug + "_pdf.txt";
}

void WriteRaceWebPage(WeeklyRun& run) {
    PredictionFormState& s = run.state;
    // The hand-off fields are prepared before the key check, so they hold this race's values even
    // when its page is not written again.
    PrepareWebHandOff(s);
    const std::string key = raceKeyOfRaceId(currentRaceId(s));
    // Only the key written last is compared, so the same race called twice in a row writes its
    // page once.
    if (key == s.LastKeyWebPage) return;
    s.LastKeyWebPage = key;

    const web::PageContext c = racePageContext(run);
    const web::RaceBlocks r = raceBlocksOf(s);
    Lines page = web::pageHead(c);
    web::add(page, web::pageHeader(c, "fS11 bggray"));
    web::add(page, web::breadcrumb(c));
    web::add(page, web::mainColumnOpening(c));
    web::add(page, web::dateParagraph(c));
    web::add(page, web::dateMenu(c));
    web::add(page, raceSection(c, r));
    web::add(page, web::raceListTable(c, r));
    web::add(page, web::subnavBlock(c));
    web::add(page, web::adBlocks(c));
    web::add(page, web::footer(c));
    web::add(page, web::pageEnd(c));
    run.files.replace(raceWebPageName(c), web::printed(page));
}

void WritePrintPage(WeeklyRun& run) {
    PredictionFormState& s = run.state;
    PrepareWebHandOff(s);
    // This writer has no skip by key, so a race written twice has its section added twice.
    s.LastKeyPrintPage = dayCourseKeyOfRaceId(currentRaceId(s));

    const web::PageContext c = racePageContext(run);
    const std::string name = printPageName(c);
    // The end lines are printed the same way on each call, so they can be matched against the
    // page's tail below.
    const std::string end = web::printed(printPageEnd(c));
    // The day's page grows race by race: the race's lines are built first, then put in
    // place of the closing lines of the page the run holds, which is not copied.
    const bool begun = !run.files.isNew(name);
    // The top and the section are built before the page is touched, so an exception from the
    // blocks leaves the held page as it was, end lines included.
    std::string top = begun ? std::string() : web::printed(printPageTop(c));
    const std::string section = hasRankOne(s) ? web::printed(raceSection(c, raceBlocksOf(s))) : std::string();
    std::string& page = run.files.edit(name, courseDayOf(s.LastKeyPrintPage));
    // A page that is new in this run is started from its top, replacing whatever edit gave. A
    // begun page loses its end lines only when it ends with them; otherwise it keeps everything it
    // holds before the new section.
    if (!begun) page = std::move(top);
    else if (page.ends_with(end)) page.resize(page.size() - end.size());
    page += section;
    page += end;
}

} // namespace tq
