/*
 * Writes two per-day-and-course reports, one for the horse predicted first and one for the horse
 * predicted second, appending one line per race. The two differ only in the constants a Twin
 * holds, including a member pointer to the state field that keeps the last day-course key written.
 * In results mode each line also carries popularity, arrival order and, for a horse finishing in
 * the first three, payout texts from the payout index. A new file first gets a title and a header
 * line.
 */
#include "predict/tanfuku_report.h"

#include "common/app_files.h"
#include "common/cp932.h"
#include "common/keys.h"
#include "common/text_files.h"
#include "jvlink/jv_records.h"
#include "predict/combination_text.h"
#include "predict/runner_texts.h"

namespace tq {

namespace {

struct Twin {
    int rank;
    std::string_view folder;
    std::string_view predictionSuffix;
    std::string_view resultsSuffix;
    const char* titleStart;  // UTF-8
    // Points at LastKeyTanFuku or LastKeyTanFuku2, set through s.*lastKey after each append.
    std::string PredictionFormState::*lastKey;
};

const Twin kRank1{1, kWinPlaceFolder, kWinPlaceSuffix, kWinPlaceResultsSuffix, "単勝・複勝 数量化1位 ",
                  &PredictionFormState::LastKeyTanFuku};
const Twin kRank2{2, kWinPlace2Folder, kWinPlace2Suffix, kWinPlace2ResultsSuffix, "単勝・複勝 数量化2位 ",
                  &PredictionFormState::LastKeyTanFuku2};

std::string titleLine(const Twin& twin, const RaceIdParts& p, const CodeTable& codes) {
    std::string title = E(twin.titleStart) + p.year + E("年") + p.month + E("月") + p.day + E("日") + E(" 第") +
                        p.meeting + E("回 ") + codes.LookupCodeTable("2001", p.course, 4) + E(" 第") + p.dayNumber +
                        E("日");
    return ItemLine().text(title).str();
}

std::string headerLine(bool results) {
    ItemLine line;
    line.textUtf8("発走時刻").textUtf8("R番号").textUtf8("枠番").textUtf8("馬番");
    if (results) line.textUtf8("人気").textUtf8("入線");
    line.textUtf8("馬名").textUtf8("単勝配当").textUtf8("複勝配当").textUtf8("騎手名").textUtf8("調教師名");
    return line.str();
}

// The payout texts of the race for a horse of finish "01" to "03": the entries are
// chosen by their place in the record, not by horse number.
struct PayoutTexts {
    std::string win;
    std::string place;
};

PayoutTexts payoutTexts(WeeklyRun& run, const std::string& raceId, const std::string& finish) {
    PayoutTexts t;
    // Finish "01" reads the first win and place entries, "02" and "03" only the second and third
    // place entries; any other finish, or a race with no payout record, gives empty texts.
    int placeEntry = finish == "01" ? 0 : finish == "02" ? 1 : finish == "03" ? 2 : -1;
    if (placeEntry < 0) return t;
    auto record = run.payoutIndex.lastOfRace(raceKeyOfRaceId(raceId));
    if (!record) return t;
    const RecordLayout& hr = storedLayout(JvKind::HR);
    if (placeEntry == 0) t.win = std::string(RecordLayout::cut(*record, hr.element("win", 0, "payout")));
    t.place = std::string(RecordLayout::cut(*record, hr.element("place", static_cast<std::size_t>(placeEntry), "payout")));
    return t;
}

void writeReport(WeeklyRun& run, const Twin& twin) {
    PredictionFormState& s = run.state;
    const std::string& raceId = currentRaceId(s);
    const RaceIdParts parts = raceIdParts(raceId);
    const std::string dayCourse = dayCourseKeyOfRaceId(raceId);
    const bool results = s.ResultsMode == 1;

    // The reported horse: the one whose predicted rank reads as the twin's rank.
    std::int64_t h = 0;
    // Every rank is read, even after a match, so one unreadable rank throws before anything is
    // written; among equal ranks the lowest horse number is taken.
    for (std::int64_t k = 1; k <= s.RunnerCount; ++k) {
        const std::string& rankText = fixedHorseValue(s.PredRank, k);
        auto rank = readNumber(rankText);
        if (!rank) throw WriterError(std::to_string(k) + " 番の馬の予想順位が数字ではありません");
        if (h == 0 && *rank == twin.rank) h = k;
    }

    std::string line;
    // With no horse at the wanted rank the line stays empty, yet a new file still gets its title
    // and header.
    if (h != 0) {
        const auto& row = s.RaceInfo.at(static_cast<std::size_t>(s.CurrentRace));
        const auto i = static_cast<std::size_t>(h);
        PayoutTexts payouts;
        if (results) payouts = payoutTexts(run, raceId, twoDigitsPlus100(fixedHorseValue(s.ArrivalOrder, h)));

        ItemLine l;
        l.text(row[2]).text(E("第") + row[3] + "R").text(s.BracketNo.at(i)).text(rightAlign2(h));
        if (results) l.text(fixedHorseValue(s.WinPopularity, h)).text(fixedHorseValue(s.ArrivalOrder, h));
        l.text(cp932::firstChars(s.HorseName.at(i), 9)).text(payouts.win).text(payouts.place);
        // The trainer's name is cut to 4 characters in results mode and to 3 otherwise.
        l.text(cp932::firstChars(s.JockeyName.at(i), 4)).text(cp932::firstChars(s.TrainerName.at(i), results ? 4 : 3));
        l.text(s.SexMark.at(i)).text(runner_text::wholeNumberRightAligned2(s.Age.at(i)) + E("歳"));
        l.text(row[4]).text(row[5]).text(row[6]).text(row[7]).text(row[8]).text(row[9] + E("ｍ"));
        line = l.str();
    }

    const std::string name = tanFukuReportName(twin.rank, dayCourse, results);
    std::string text;
    if (run.files.isNew(name)) text = titleLine(twin, parts, s.CodeTable) + headerLine(results);
    text += line;
    run.files.append(name, text, courseDayOf(dayCourse));
    s.*twin.lastKey = dayCourse;
}

} // namespace

std::string tanFukuReportName(int rank, std::string_view dayCourseKey, bool resultsMode) {
    // Any rank other than 2 names the rank-1 files.
    const Twin& twin = rank == 2 ? kRank2 : kRank1;
    return keyedFileName(twin.folder, dayCourseKey, resultsMode ? twin.resultsSuffix : twin.predictionSuffix);
}

void WriteTanFukuRank1Report(WeeklyRun& run) { writeReport(run, kRank1); }
void WriteTanFukuRank2Report(WeeklyRun& run) { writeReport(run, kRank2); }

} // namespace tq
