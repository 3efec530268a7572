#pragma once
// A race as the weekly run hands it to the race-card and hit-check exports: runners
// ranked, pair and trio lists in preference order, the race's identity and row of
// race information, and an application folder with the export folders.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/cp932.h"
#include "common/stage_host.h"
#include "common/text_files.h"
#include "jvlink/jv_records.h"
#include "predict/combination_text.h"
#include "predict/prediction_state.h"
#include "support/race_state.h"
#include "support/test_support.h"
#include "week/weekly_run.h"

namespace tq::test {

struct ExportRace {
    std::string raceId;               // 16 digits
    std::string registered;           // R as CurrentRunner's entry 0 holds it
    std::vector<std::size_t> byRank;  // horse numbers in predicted order (horses 1..n)
    std::string track = "10";
    std::string raceName = "Name";
};

struct ExportFrame {
    TempDir dir;
    PredictionFormState state;
    RecordingStageHost host;
    WeeklyRun run{dir.path(), host, state, Settings{}, kStageThreads};

    explicit ExportFrame(bool results) {
        state.ResultsMode = results ? 1 : 0;
        loadCourseNames(dir, state);
    }

    // Sets the state for `race`: horse h finishes where byRank puts it, pairs and
    // trios in rank order ((1,2), (1,3), ... (2,3), ...), the higher-ranked horse first.
    void setRace(const ExportRace& race) {
        PredictionFormState& s = state;
        const std::size_t n = race.byRank.size();
        s.CurrentRaceId = race.raceId;
        s.CurrentRace = 1;
        s.RaceInfo.assign(2, {});
        const char* columns[] = {"", "", "1005", "", "", "Kind", "Cond", "G", "T", "1600", "12", "Fine"};
        for (std::size_t k = 0; k < 12; ++k) s.RaceInfo[1][k] = columns[k];
        s.RaceInfo[1][1] = std::to_string(std::stoi(race.raceId.substr(14)));
        s.RaceInfo[1][3] = race.raceId.substr(14);
        s.RaceInfo[1][4] = race.raceName;
        s.CurrentRunner = RaceRunnerRecord();
        s.CurrentRunner.setEntry(RaceRunnerRecord::EntryField::RaceId, 0, race.raceId);
        s.CurrentRunner.setEntry(RaceRunnerRecord::EntryField::Registered, 0, race.registered);
        s.CurrentRunner.setEntry(RaceRunnerRecord::EntryField::Track, 0, race.track);

        std::vector<std::size_t> rankOf(n + 1);
        for (std::size_t k = 0; k < n; ++k) rankOf[race.byRank[k]] = k + 1;
        std::vector<RunnerRow> rows;
        for (std::size_t h = 1; h <= n; ++h) {
            const std::string rank = rightAlign2(static_cast<long long>(rankOf[h]));
            RunnerRow row(rank, 70.0f - static_cast<float>(rankOf[h]), rank, rightAlign2(static_cast<long long>(h)));
            row.bracket = std::to_string((h + 1) / 2);
            row.horseName = "ホース" + std::to_string(h) + "アイウエオカキ";
            row.trainer = "調教師名前";
            row.jockey = "騎手名前長い";
            row.age = h == 1 ? "10" : "03";
            rows.push_back(row);
        }
        fillRunners(s, rows);
        for (std::size_t h = 1; h <= n; ++h) s.PlacingTop5[h] = rankOf[h] <= 5 ? twoDigits(rankOf[h]) : "**";
        s.RankedHorses.assign(n + 1, std::nullopt);
        for (std::size_t k = 1; k <= n; ++k) s.RankedHorses[k] = twoDigits(race.byRank[k - 1]);

        s.PairList.assign(1, std::nullopt);
        s.PairListText.assign(1, "");
        s.TrioList.assign(1, std::nullopt);
        s.TrioListText.assign(1, "");
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = a + 1; b < n; ++b) {
                const std::size_t x = race.byRank[a], y = race.byRank[b];
                s.PairList.push_back(twoDigits(x) + twoDigits(y));
                s.PairListText.push_back(twoDigits(std::min(x, y)) + twoDigits(std::max(x, y)));
            }
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = a + 1; b < n; ++b)
                for (std::size_t c = b + 1; c < n; ++c) {
                    std::vector<std::size_t> t = {race.byRank[a], race.byRank[b], race.byRank[c]};
                    s.TrioList.push_back(twoDigits(t[0]) + twoDigits(t[1]) + twoDigits(t[2]));
                    std::sort(t.begin(), t.end());
                    s.TrioListText.push_back(twoDigits(t[0]) + twoDigits(t[1]) + twoDigits(t[2]));
                }
        s.PairCount = static_cast<std::int32_t>(s.PairList.size() - 1);
        s.TrioCount = static_cast<std::int32_t>(s.TrioList.size() - 1);
    }

    std::string content(const std::string& name) const {
        const std::string* c = run.files.content(name);
        return c ? cp932::decode(*c) : "<none>";
    }
};

// Ranked lists of `n` positions: the given positions hold the given entries (score
// order), every other position a pair or trio of horses 97 to 99, which nothing pays.
inline void setRankedLists(PredictionFormState& s, const std::map<std::size_t, std::string>& pairs,
                           const std::map<std::size_t, std::string>& trios, std::size_t n = 30) {
    s.PairCount = s.TrioCount = static_cast<std::int32_t>(n);
    s.PairList.assign(n + 1, std::nullopt);
    s.PairListText.assign(n + 1, "");
    s.TrioList.assign(n + 1, std::nullopt);
    s.TrioListText.assign(n + 1, "");
    for (std::size_t i = 1; i <= n; ++i) {
        std::string pair = pairs.count(i) ? pairs.at(i) : "9899";
        std::string trio = trios.count(i) ? trios.at(i) : "979899";
        s.PairList[i] = pair;
        std::vector<std::string> p = {pair.substr(0, 2), pair.substr(2, 2)},
                                 t = {trio.substr(0, 2), trio.substr(2, 2), trio.substr(4, 2)};
        std::sort(p.begin(), p.end());
        std::sort(t.begin(), t.end());
        s.PairListText[i] = p[0] + p[1];
        s.TrioList[i] = trio;
        s.TrioListText[i] = t[0] + t[1] + t[2];
    }
}

// A payout record of `raceId` with the given entries: group, entry from 1,
// combination, payout, popularity.
struct Paid {
    const char* group;
    std::size_t entry;
    std::string combination;
    std::string payout;
    std::string popularity;
};
inline std::string payoutWith(std::string_view raceId, const std::vector<Paid>& paid) {
    std::string record = payoutRecord(raceId);
    const RecordLayout& hr = storedLayout(JvKind::HR);
    auto put = [&](const Field& f, const std::string& v) { record.replace(f.pos - 1, f.width, cp932::fitField(v, f.width)); };
    for (const Paid& p : paid) {
        const bool single = std::string_view(p.group) == "win" || std::string_view(p.group) == "place";
        put(hr.element(p.group, p.entry - 1, single ? "horse" : "combination"), p.combination);
        put(hr.element(p.group, p.entry - 1, "payout"), p.payout);
        put(hr.element(p.group, p.entry - 1, "popularity"), p.popularity);
    }
    return record;
}

// Every kind paid on the first pairs and trios of a race ranked {3, 1, 5, 2, 4}: win
// and place 3, bracket quinella 1-2, quinella and exacta 1-3, wide 1-3, 3-5 and 1-5,
// trio and trifecta 1-3-5.
inline std::string everyKindPaid(std::string_view raceId) {
    return payoutWith(raceId, {{"win", 1, "03", "000000250", "01"}, {"place", 1, "03", "000000120", "01"},
                               {"bracket_quinella", 1, "12", "000000300", "01"}, {"quinella", 1, "0103", "000000450", "001"},
                               {"wide", 1, "0103", "000000200", "001"}, {"wide", 2, "0305", "000000300", "002"},
                               {"wide", 3, "0105", "000000500", "004"}, {"exacta", 1, "0103", "000000900", "002"},
                               {"trio", 1, "010305", "000000800", "001"}, {"trifecta", 1, "010305", "000003500", "0006"}});
}

// The golden text (UTF-8, LF) as the file holds it (CP932, CR LF), decoded back.
inline std::string golden(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A golden text kept in tests/fixtures/exports/ (UTF-8, LF), as golden() turns it.
inline std::string goldenFile(const char* name) {
    return golden(readBytes(fs::path(TORQAVE_FIXTURES_DIR).parent_path() / "exports" / name));
}

// The lines of a file's content, without their CR LF.
inline std::vector<std::string> linesOf(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = content.find("\r\n", from)) != std::string::npos; from = end + 2)
        lines.push_back(content.substr(from, end - from));
    return lines;
}

} // namespace tq::test
