/*
 * Adds each race's WordPress block to a text per day and course for the run. WriteWordPressText
 * prepares the hand-off fields. wordPressBlock then uses raceBlocksOf for the picks, the race line
 * and the runner rows, and wraps them in heading and table blocks. The text is only appended to,
 * so the blocks follow the order in which races are written.
 */
#include "web/wordpress_text.h"

#include "common/app_files.h"
#include "common/cp932.h"
#include "common/keys.h"
#include "predict/race_writers.h"
#include "predict/runner_texts.h"
#include "web/web_pages.h"

namespace tq {

std::string wordPressFileName(std::string_view yearMonthDay, std::string_view venueSlug) {
    // The hyphen before the slug differs from printPageName's "_" and "_pdf", so the two files in
    // one folder get different names.
    return std::string(kWordPressFolder) + "\\" + std::string(yearMonthDay) + "-" + std::string(venueSlug) + ".txt";
}

web::Lines wordPressBlock(const PredictionFormState& s) {
    const web::RaceBlocks r = raceBlocksOf(s);
    const auto& row = s.RaceInfo.at(static_cast<std::size_t>(s.CurrentRace));
    // The race number comes from RaceInfo column 3, with its leading zero dropped before decoding,
    // so "05" heads the block as 5R.
    const std::string race = web::escapeHtml(cp932::decode(web::withoutLeadingZero(row[3])));
    web::Lines l = {
        "<!-- wp:heading -->",
        "<h2><strong>" + race + "R " + r.track + " " + r.distance + "m 発走 " + r.hour + "：" + r.minute +
            "</strong></h2>",
        "<!-- /wp:heading -->",
        "<!-- wp:table -->",
        "<figure class=\"wp-block-Table\">",
        "<table class=\"\">",
        "<tbody>",
        "<tr><th>単勝・複勝</th><td>出馬表の予想順位を参考にして下さい</td></tr>",
        "<tr><th>馬連・馬単</th><td>" + web::joined(r.pairs, "・") + "</td></tr>",
        "<tr><th>3連複・3連単</th><td>" + web::joined(r.trios, "・") + "</td></tr>",
        "</tbody>",
        "</table>",
        "</figure>",
        "<!-- /wp:table -->",
        "<!-- wp:table -->",
        "<figure class=\"wp-block-Table\">",
        "<table class=\"\">",
        "<tbody>",
        "<tr><th>枠</th><th>馬番</th><th>予想</th><th>馬名</th><th>性齢</th><th>負担重量</th><th>騎手</th><th>調教師</th></tr>",
    };
    for (const web::RunnerRow& h : r.rows)
        l.push_back("<tr><td><strong>" + h.bracket + "</strong></td><td>" + h.horse + "</td><td>" + h.rank +
                    "</td><td>" + h.name + "</td><td>" + h.sexAge + "</td><td>" + h.weight + "kg</td><td>" +
                    h.jockey + "</td><td>" + h.trainer + "</td></tr>");
    web::add(l, {"</tbody>", "</table>", "</figure>", "<!-- /wp:table -->"});
    return l;
}

void WriteWordPressText(WeeklyRun& run) {
    PredictionFormState& s = run.state;
    PrepareWebHandOff(s);
    const std::string& id = currentRaceId(s);
    s.LastKeyWordPress = dayCourseKeyOfRaceId(id);
    const std::string slug = web::venueSlug(cp932::decode(run.codes().LookupCodeTable("2001", id.substr(8, 2), 6)));
    const std::string name = wordPressFileName(id.substr(0, 8), slug);
    // Whether the text is new is read before the append below, so it tells whether an earlier race
    // of the run began the text.
    const bool begun = !run.files.isNew(name);

    std::string text;
    if (hasRankOne(s)) text = web::printed(wordPressBlock(s));
    const auto race = readNumber(s.WebDateParts.RaceNumber);
    // "Finish" needs both a begun text and a race number that reads as 12. A text that race 12
    // starts gets no "Finish", and a race 12 without a rank 1 adds the line on its own.
    if (begun && race && *race == 12) text += "Finish\r\n";
    run.files.append(name, text, courseDayOf(id));
}

} // namespace tq
