#pragma once
// One race of the weekly run on disk, for the steps of pass 2: an application
// folder with the working folders, a small code table, the race's runner file and a
// WeeklyRun whose state has the race as its current race.
#include <optional>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/stage_host.h"
#include "common/text_files.h"
#include "predict/prediction_state.h"
#include "predict/race_runner_record.h"
#include "support/test_support.h"
#include "week/weekly_run.h"

namespace tq::test {

// What the runner's entry in this race holds; the defaults are a flat race.
struct RunnerValues {
    float score = 60.0f;         // composite overall speed (the base score)
    float adjustment = 0.0f;
    float closingSpeed = 58.3f;  // predicted closing speed
    float actualSpeed = 59.0f;
    std::string track = "10";
    std::string distance = "1600";
    std::string time = "1345";
    std::string last3f = "345";
    std::string order = "01";
    std::string placing = "01";
    std::string popularity = "02";
    std::string name = "Horse";  // CP932
    std::string jockey = "Jockey";
    std::string trainer = "Trainer";
    std::string weight = "570";
    std::string sex = "1";
    std::string age = "04";
    std::string samples = "0000030";  // every count
};

inline RunnerValues withScore(float score) {
    RunnerValues r;
    r.score = score;
    return r;
}

inline std::string twoDigitsOf(std::size_t h) { return std::to_string(h + 100).substr(1); }

// A record as the runner records step leaves it; nullopt: only seeded (the entry in
// this race never filled), as for a horse without expanded past runs.
inline RaceRunnerRecord runnerRecord(const std::string& raceKey, std::size_t h, const std::optional<RunnerValues>& values) {
    using EF = RaceRunnerRecord::EntryField;
    using RF = RaceRunnerRecord::RunnerField;
    RaceRunnerRecord r;
    r.setEntry(EF::Bracket, 0, std::to_string((h + 1) / 2));
    r.setEntry(EF::HorseNumber, 0, twoDigitsOf(h));
    r.setEntry(EF::HorseId, 0, "20210000" + twoDigitsOf(h));
    r.set(RF::HorseName, values ? values->name : std::string("Seeded"));
    if (!values) return r;
    const RunnerValues& s = *values;
    r.setEntry(EF::Year, 0, raceKey.substr(0, 4));
    r.setEntry(EF::MonthDay, 0, raceKey.substr(4, 4));
    r.setEntry(EF::Course, 0, raceKey.substr(8, 2));
    r.setEntry(EF::Meeting, 0, "01");
    r.setEntry(EF::Day, 0, "02");
    r.setEntry(EF::RaceNumber, 0, raceKey.substr(10, 2));
    r.setEntry(EF::Track, 0, s.track);
    r.setEntry(EF::Distance, 0, s.distance);
    r.setEntry(EF::Time, 0, s.time);
    r.setEntry(EF::Last3F, 0, s.last3f);
    r.setEntry(EF::Order, 0, s.order);
    r.setEntry(EF::Placing, 0, s.placing);
    r.setEntry(EF::WinPopularity, 0, s.popularity);
    r.setEntry(EF::JockeyName, 0, s.jockey);
    r.setEntry(EF::TrainerName, 0, s.trainer);
    r.set(RF::WeightCarried, s.weight);
    r.set(RF::Sex, s.sex);
    r.set(RF::Age, s.age);
    for (auto f : {RF::JockeySamples, RF::TrainerSamples, RF::SireSamples, RF::DamSireSamples, RF::BreederSamples})
        r.set(f, s.samples);
    r.setSpeedResult(0, speed_item::kCompositeOverall, s.score);
    r.setSpeedResult(0, speed_item::kPredictedClosing, s.closingSpeed);
    r.setSpeedResult(0, speed_item::kMeasuredOverall, s.actualSpeed);
    r.setAdjustment(s.adjustment);
    return r;
}

class RaceFixture {
public:
    static constexpr const char* kKey = "202501050511";  // 2025-01-05, Tokyo (05), race 11

    RaceFixture() : run(dir.path(), host, state, Settings{}, kStageThreads) {
        for (const char* folder : {"KAIME", "RACE", "TANSHO", "UMAREN", "WIDE", "UMATAN", "SANRENPUKU", "SANRENTAN"})
            EXPECT_TRUE(ensureFolder(dir / folder));
        const std::string codes = "\"2001\",\"05\",\"\",\"\",\"東京\",\"\",\"東京\",\"\"\r\n"
                                  "\"2202\",\"1\",\"牡馬\",\"\",\"\",\"\",\"\",\"\"\r\n"
                                  "\"2202\",\"2\",\"牝馬\",\"\",\"\",\"\",\"\",\"\"\r\n";
        writeBytes(dir / "JRACODE\\CodeTable.csv", sj(codes));
        state.CodeTable.LoadCodeTable(dir.path());
        setRace(kKey);
    }

    // Makes `key` race 1 of the list and the race being handled.
    void setRace(const std::string& key) {
        raceKey = key;
        state.RaceKeys = {"", key};
        state.RaceCount = 1;
        state.CurrentRace = 1;
        state.RaceInfo.assign(2, {});
    }

    // Writes the race's runner file: record h from runners[h - 1].
    void writeRunners(const std::vector<std::optional<RunnerValues>>& runners) {
        std::string bytes;
        for (std::size_t h = 1; h <= runners.size(); ++h) bytes += runnerRecord(raceKey, h, runners[h - 1]).bytes();
        writeBytes(dir / ("RACE\\" + raceKey + ".dat"), bytes);
    }
    void writeScores(const std::vector<float>& scores) {
        std::vector<std::optional<RunnerValues>> runners;
        for (float s : scores) runners.emplace_back(withScore(s));
        writeRunners(runners);
    }

    fs::path kaime(const std::string& suffix) const { return dir / ("KAIME\\" + raceKey + suffix); }
    std::vector<std::string> lines(const fs::path& file) const { return readRawLines(file); }
    // A bet file of the race: "<folder>\<yymmdd>東京<rr>R.csv".
    fs::path betFile(const std::string& folder) const {
        return dir / (folder + "\\" + raceKey.substr(2, 6) + "東京" + raceKey.substr(10, 2) + "R.csv");
    }
    // The combination item (third) of every line of a ComboSortFile.
    std::vector<std::string> combinations(const std::string& suffix) const {
        std::vector<std::string> out;
        ItemReader reader = ItemReader::load(kaime(suffix));
        while (!reader.atEnd()) {
            reader.next();
            reader.next();
            out.push_back(reader.next().value_or(""));
            reader.next();
        }
        return out;
    }
    // The combination (fifth item) of every line of a bet file.
    std::vector<std::string> tickets(const std::string& folder) const {
        std::vector<std::string> out;
        for (const std::string& line : lines(betFile(folder))) {
            std::size_t pos = 0;
            for (int k = 0; k < 4; ++k) pos = line.find(',', pos) + 1;
            out.push_back(line.substr(pos, line.find(',', pos) - pos));
        }
        return out;
    }

    TempDir dir;
    RecordingStageHost host;
    PredictionFormState state;
    WeeklyRun run;
    std::string raceKey;
};

} // namespace tq::test
