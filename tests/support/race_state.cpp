/*
 * Puts a race into a PredictionFormState and builds record bytes for per-race writer tests.
 * fillRunners sizes each per-runner table to n + 1, so that index h is the horse number and slot 0
 * stays blank. It then copies the rows, converting the texts to CP932 and fitting the names to
 * their widths. loadCourseNames writes a two-row code table and loads it. payoutRecord and
 * runnerRecordOf build records from a 16-character race id, and failuresBesidesFormationBets
 * filters a run's messages.
 */
#include "support/race_state.h"

#include "common/cp932.h"
#include "jvlink/jv_records.h"
#include "predict/race_runner_record.h"

namespace tq::test {

void fillRunners(PredictionFormState& s, const std::vector<RunnerRow>& rows) {
    const std::size_t n = rows.size();
    s.RunnerCount = static_cast<std::int32_t>(n);
    // Assigning rather than resizing clears anything a previous call left, so the tables hold
    // exactly these runners.
    for (auto* table : {&s.BracketNo, &s.HorseName, &s.JockeyName, &s.TrainerName, &s.SexMark, &s.Age,
                        &s.WeightCarried, &s.EstTime, &s.ActualTime, &s.ActualLast3F})
        table->assign(n + 1, std::string());
    s.Score.assign(n + 1, std::nullopt);
    s.ActualSpeed.assign(n + 1, std::nullopt);
    s.EstLast3F.assign(n + 1, std::nullopt);
    s.Reliability.assign(n + 1, {});
    for (std::size_t h = 1; h <= n; ++h) {
        const RunnerRow& r = rows[h - 1];
        s.BracketNo[h] = r.bracket;
        // The horse name is fitted to 36, and the jockey and trainer to 8.
        s.HorseName[h] = cp932::fitField(sj(r.horseName), 36);
        s.JockeyName[h] = cp932::fitField(sj(r.jockey), 8);
        s.TrainerName[h] = cp932::fitField(sj(r.trainer), 8);
        s.SexMark[h] = sj(r.sex);
        s.Age[h] = r.age;
        s.Score[h] = r.score;
        s.WeightCarried[h] = r.weight;
        s.EstTime[h] = r.estTime;
        s.EstLast3F[h] = r.estLast3F;
        s.ActualTime[h] = r.actualTime;
        s.ActualLast3F[h] = r.actualLast3F;
        s.ActualSpeed[h] = r.actualSpeed;
        s.Reliability[h] = r.grades;
        // PredRank, ArrivalOrder and WinPopularity are not resized here, so only horses up to
        // kMaxHorseNumber are written, and the entries of later rows are skipped.
        if (h <= kMaxHorseNumber) {
            s.PredRank[h] = r.predRank;
            s.ArrivalOrder[h] = r.arrival;
            s.WinPopularity[h] = r.popularity;
        }
    }
}

void loadCourseNames(const TempDir& dir, PredictionFormState& s) {
    writeBytes(dir / "JRACODE\\CodeTable.csv", sj("\"2001\",\"01\",\"SAPPORO\",\"札\",\"札幌\",\"\",\"\",\"\"\r\n"
                                                 "\"2001\",\"05\",\"TOKYO\",\"東\",\"東京\",\"\",\"\",\"\"\r\n"));
    s.CodeTable.LoadCodeTable(dir.path());
}

std::string payoutRecord(std::string_view raceId) {
    RecordBuilder b(storedLayout(JvKind::HR));
    b.set("record_kind", "HR").set("data_kind", "2");
    // The id is split by position: "2024120105050211" gives year 2024, monthday 1201, course 05,
    // kai 05, nichi 02 and race 11.
    b.set("year", raceId.substr(0, 4)).set("monthday", raceId.substr(4, 4)).set("course", raceId.substr(8, 2));
    b.set("kai", raceId.substr(10, 2)).set("nichi", raceId.substr(12, 2)).set("race_number", raceId.substr(14, 2));
    return b.bytes();
}

std::vector<std::string> failuresBesidesFormationBets(const std::vector<std::string>& failures) {
    std::vector<std::string> out;
    for (const std::string& f : failures)
        if (f.rfind("フォーメーション的中: ", 0) != 0) out.push_back(f);
    return out;
}

std::string runnerRecordOf(std::string_view raceId) {
    RaceRunnerRecord r;
    // Only entry 0's race id is set; every other field keeps the record's defaults.
    r.setEntry(RaceRunnerRecord::EntryField::RaceId, 0, raceId);
    return r.bytes();
}

} // namespace tq::test
