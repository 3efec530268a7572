#pragma once
// A race as the web writers find it in the state: the race id, its RaceInfo row, the
// race card, the predicted ranks, the pair list and the trio group, in an
// application folder with the two web folders and a small code table.
#include <array>
#include <string>
#include <vector>

#include "common/cp932.h"
#include "common/files.h"
#include "common/stage_host.h"
#include "common/text_files.h"
#include "predict/prediction_state.h"
#include "support/test_support.h"
#include "week/weekly_run.h"

namespace tq::test {

// One runner; texts UTF-8, stored as CP932 as the scoring leaves them.
struct WebRunner {
    std::string bracket;
    std::string rank;  // right-aligned in two characters
    std::string name;
    std::string sex;
    std::string age;
    std::string weight;
    std::string jockey;
    std::string trainer;
};

// The eight runners of the golden page.
inline std::vector<WebRunner> goldenRunners() {
    return {
        {"1", " 3", "サクラノハナ", "牡", "04", "57.0", "山田太郎", "田中一"},
        {"2", " 1", "ミドリノカゼ", "牝", "03", "55.0", "佐藤", "高橋"},
        {"3", " 5", "アカイホノオ", "牡", "05", "58.0", "鈴木一郎次", "伊藤"},
        {"4", " 2", "アオイウミ", "セ", "10", "57.5", "渡辺", "山本"},
        {"5", " 8", "キイロイツキ", "牡", "04", "57.0", "中村", "小林"},
        {"6", " 4", "ミドリノモリ", "牝", "06", "56.0", "加藤", "吉田"},
        {"7", " 6", "ダイダイイロ", "牡", "03", "57.0", "山口", "松本"},
        {"8", " 7", "モモイロノユメミルショウジョ", "牝", "07", "55.0", "井上", "木村"},
    };
}

inline std::vector<std::string> goldenPairs() { return {"0204", "0201", "0401", "0206", "0406", "0106"}; }
inline std::array<std::string, 7> goldenTrios() {
    return {"020403", "020107", "040107", "020608", "040305", "010603", "060708"};
}

struct WebRaceFixture {
    // Saturday 6 January 2024, Nakayama (06), meeting 1, day 2, race 11.
    static constexpr const char* kRaceId = "2024010606010211";

    WebRaceFixture() : run(dir.path(), host, state, Settings{}, kStageThreads) {
        EXPECT_TRUE(ensureFolder(dir / "plover_notes_yosou"));
        EXPECT_TRUE(ensureFolder(dir / "plover_notes_wp"));
        // 06 has a roman name, 08 one that is no slug, 99 no row.
        writeBytes(dir / "JRACODE\\CodeTable.csv",
                   sj("\"2001\",\"06\",\"中山競馬場\",\"中\",\"中山\",\"中山\",\"NAKAYAMA\",\"\"\r\n"
                      "\"2001\",\"08\",\"京都競馬場\",\"京\",\"京都\",\"京都\",\"kyo/to\",\"\"\r\n"));
        state.CodeTable.LoadCodeTable(dir.path());
        run.settings.SideAdSnippet = "<!-- side ad 160x600 -->";
        run.settings.BannerAdSnippet = "<!-- banner ad 728x90 -->";
        run.settings.AnalyticsSnippet = "<script>var tracked = 1;</script>";
        setRace(kRaceId);
    }

    // Makes `raceId` the current race: start 15:40, turf, 2000 m.
    void setRace(const std::string& raceId, const std::vector<WebRunner>& runners = goldenRunners(),
                 const std::vector<std::string>& pairs = goldenPairs(),
                 const std::array<std::string, 7>& trios = goldenTrios()) {
        state.CurrentRaceId = raceId;
        state.RaceKeys = {"", raceId.substr(0, 10) + raceId.substr(14, 2)};
        state.RaceCount = 1;
        state.CurrentRace = 1;
        state.RaceInfo.assign(2, {});
        auto& row = state.RaceInfo[1];
        row[2] = "1540";
        row[3] = raceId.substr(14, 2);
        row[8] = sj("芝");
        row[9] = "2000";
        const std::size_t n = runners.size();
        state.RunnerCount = static_cast<std::int32_t>(n);
        for (auto* table : {&state.BracketNo, &state.HorseName, &state.SexMark, &state.Age, &state.WeightCarried,
                            &state.JockeyName, &state.TrainerName})
            table->assign(n + 1, std::string());
        for (std::size_t h = 1; h <= n; ++h) {
            const WebRunner& r = runners[h - 1];
            state.BracketNo[h] = r.bracket;
            state.PredRank[h] = r.rank;
            state.HorseName[h] = sj(r.name);
            state.SexMark[h] = sj(r.sex);
            state.Age[h] = r.age;
            state.WeightCarried[h] = r.weight;
            state.JockeyName[h] = sj(r.jockey);
            state.TrainerName[h] = sj(r.trainer);
        }
        state.PairList.assign(pairs.size() + 1, std::nullopt);
        for (std::size_t k = 1; k <= pairs.size(); ++k) state.PairList[k] = pairs[k - 1];
        for (std::size_t k = 1; k <= 7; ++k) state.TrioGroup[k] = trios[k - 1];
    }

    // What the run has given a file so far ("" when nothing).
    std::string content(const std::string& name) const {
        const std::string* bytes = run.files.content(name);
        return bytes ? *bytes : std::string();
    }
    std::vector<std::string> lines(const std::string& name) const {
        const std::string text = content(name);
        std::vector<std::string> out;
        for (auto line : splitLines(text)) out.emplace_back(line);
        return out;
    }

    TempDir dir;
    RecordingStageHost host;
    PredictionFormState state;
    WeeklyRun run;
};

} // namespace tq::test
