/*
 * Checks that RankPairsAndTrios, run after ScoreAndRankRunners on a fixture race, ranks every pair
 * and trio of runners by summed score and writes the sorted lists, the bet files and the score
 * file. Each list comes in two forms: text with the horse numbers ascending, and a list that puts
 * the higher-scoring horse first. The tests cover ties, a single runner, small and full fields,
 * the point at which progress is reported, files kept from earlier, failed writes, and a venue
 * missing from the code table.
 */
#include "predict/pair_trio_ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "predict/combination_text.h"
#include "predict/race_fixture.h"
#include "predict/scoring.h"

namespace tq {
namespace {

using test::RaceFixture;
using Strings = std::vector<std::string>;

// Scores the race and ranks its pairs and trios, as the weekly run does, and writes
// what the run holds for its files (the race writers' flush).
void rankRace(RaceFixture& f, const std::vector<float>& scores) {
    // The calls follow the weekly run's order: runners are scored and ranked before their pairs
    // and trios.
    f.writeScores(scores);
    ScoreAndRankRunners(f.run);
    RankPairsAndTrios(f.run);
    // An empty flush result means every held file was written.
    EXPECT_TRUE(f.run.files.flush().empty());
}

// Both lists are 1-based, so entries 1 to count are taken; "?" marks an entry that has no value.
Strings listed(const std::vector<std::optional<std::string>>& list, std::int32_t count) {
    Strings out;
    for (std::int32_t i = 1; i <= count; ++i) out.push_back(list[static_cast<std::size_t>(i)].value_or("?"));
    return out;
}
Strings listed(const std::vector<std::string>& list, std::int32_t count) {
    return Strings(list.begin() + 1, list.begin() + 1 + count);
}

TEST(RankPairsAndTrios, FiveRunnersWithTies) {
    RaceFixture f;
    // Horses 1 to 5 score 60, 62.5, 61, 59.5 and 62.5, so pair 02-05 sums to 125 and leads.
    rankRace(f, {60.0f, 62.5f, 61.0f, 59.5f, 62.5f});
    const PredictionFormState& s = f.state;
    EXPECT_TRUE(f.run.counters.failures.empty());

    ASSERT_EQ(s.PairCount, 10);
    const Strings pairText{"0205", "0203", "0305", "0102", "0105", "0204", "0405", "0103", "0304", "0104"};
    // PairList puts the higher-scoring horse first: 0503 because 62.5 beats 61. Horses 02 and 05
    // score the same, so the lower number comes first.
    const Strings pairList{"0205", "0203", "0503", "0201", "0501", "0204", "0504", "0301", "0304", "0104"};
    EXPECT_EQ(listed(s.PairListText, s.PairCount), pairText);
    EXPECT_EQ(listed(s.PairList, s.PairCount), pairList);
    // Equal sums, such as 0203 and 0305 at 123.5, keep the order the sort leaves them in.
    const std::vector<float> pairSums{125, 123.5, 123.5, 122.5, 122.5, 122, 122, 121, 120.5, 119.5};
    for (std::size_t i = 1; i <= 10; ++i) EXPECT_EQ(s.PairScore[i], pairSums[i - 1]) << i;
    EXPECT_EQ(f.combinations("UMARENSORT.dat"), pairText);
    EXPECT_EQ(f.combinations("UMATANSORT.dat"), pairList);

    ASSERT_EQ(s.TrioCount, 10);
    const Strings trioText{"020305", "010205", "020405", "010305", "010203",
                           "030405", "020304", "010405", "010204", "010304"};
    const Strings trioList{"020503", "020501", "020504", "050301", "020301",
                           "050304", "020304", "050104", "020104", "030104"};
    EXPECT_EQ(listed(s.TrioListText, s.TrioCount), trioText);
    EXPECT_EQ(listed(s.TrioList, s.TrioCount), trioList);
    EXPECT_EQ(f.combinations("SANRENSORT.dat"), trioText);
    EXPECT_EQ(f.combinations("SANRENTANSORT.dat"), trioList);
    // TrioA to TrioC hold the last trio, 010304, ordered by score: 3 (61), 1 (60), 4 (59.5).
    EXPECT_EQ(s.TrioA + s.TrioB + s.TrioC, "030104");  // the last trio ordered

    const std::string key = f.raceKey;
    const auto umaren = f.lines(f.kaime("UMARENSORT.dat"));
    EXPECT_EQ(umaren[0], "\"" + key + "\",\"Umaren\",\"0205\",125");
    EXPECT_EQ(f.lines(f.kaime("UMATANSORT.dat"))[2], "\"" + key + "\",\"Umatan\",\"0503\",123.5");
    EXPECT_EQ(f.lines(f.kaime("SANRENSORT.dat"))[0], "\"" + key + "\",\"Sanrenpuke\",\"020305\",186");
    EXPECT_EQ(f.lines(f.kaime("SANRENTANSORT.dat"))[0], "\"" + key + "\",\"sanrentan\",\"020503\",186");

    // Bet files, named by yymmdd, venue and race number.
    EXPECT_EQ(f.lines(f.betFile("UMAREN"))[0], "20250105,05,11,04,02-05,100");
    // Bet files take only the top of each list: 7 pairs, 3 wide pairs, the same 7 pairs both ways,
    // 10 trios and all 6 orders of each of those trios.
    EXPECT_EQ(f.tickets("UMAREN"), (Strings{"02-05", "02-03", "03-05", "01-02", "01-05", "02-04", "04-05"}));
    EXPECT_EQ(f.lines(f.betFile("WIDE"))[0], "20250105,05,11,05,02-05,100");
    EXPECT_EQ(f.tickets("WIDE"), (Strings{"02-05", "02-03", "03-05"}));
    EXPECT_EQ(f.lines(f.betFile("UMATAN"))[0], "20250105,05,11,06,02-05,100");
    EXPECT_EQ(f.tickets("UMATAN"), (Strings{"02-05", "05-02", "02-03", "03-02", "05-03", "03-05", "02-01", "01-02",
                                            "05-01", "01-05", "02-04", "04-02", "05-04", "04-05"}));
    EXPECT_EQ(f.lines(f.betFile("SANRENPUKU"))[0], "20250105,05,11,07,02-03-05,100");
    EXPECT_EQ(f.tickets("SANRENPUKU"), (Strings{"02-03-05", "01-02-05", "02-04-05", "01-03-05", "01-02-03",
                                                "03-04-05", "02-03-04", "01-04-05", "01-02-04", "01-03-04"}));
    EXPECT_EQ(f.lines(f.betFile("SANRENTAN"))[0], "20250105,05,11,08,02-05-03,100");
    const Strings trifecta = f.tickets("SANRENTAN");
    ASSERT_EQ(trifecta.size(), 60u);
    EXPECT_EQ(Strings(trifecta.begin(), trifecta.begin() + 6),
              (Strings{"02-05-03", "02-03-05", "05-02-03", "05-03-02", "03-02-05", "03-05-02"}));

    // The score file: runner lines, then pairs and trios in generation order.
    const auto score = f.lines(f.kaime(".dat"));
    ASSERT_EQ(score.size(), 5u + 10u + 10u);
    // Pair 0102 sums 60 + 62.5 = 122.5, trio 010203 sums 183.5 and trio 030405 sums 183.
    EXPECT_EQ(score[0], "\"" + key + "\",1,60,60,0");
    EXPECT_EQ(score[5], "\"" + key + "\",\"Umaren\",\"0102\",122.5,122.5,0");
    EXPECT_EQ(score[15], "\"" + key + "\",\"Sanrenpuku\",\"010203\",183.5,183.5,0");
    EXPECT_EQ(score[24], "\"" + key + "\",\"Sanrenpuku\",\"030405\",183,183,0");
}

TEST(RankPairsAndTrios, EqualScoresKeepTheQuicksortOrderAndLowerNumberFirst) {
    struct Case { std::vector<float> scores; Strings pairs; };
    // Ties come out in the sort's order, here the reverse of generation order (0203 before 0103).
    // With equal scores, both forms of each pair read the same.
    for (const Case& c : {Case{{60.0f, 60.0f, 60.0f}, {"0203", "0103", "0102"}},
                          Case{{60.0f, 60.0f, 59.0f}, {"0102", "0203", "0103"}}}) {
        RaceFixture f;
        rankRace(f, c.scores);
        EXPECT_EQ(listed(f.state.PairListText, f.state.PairCount), c.pairs);
        EXPECT_EQ(listed(f.state.PairList, f.state.PairCount), c.pairs);
        ASSERT_EQ(f.state.TrioCount, 1);
        EXPECT_EQ(f.state.TrioList[1], "010203");
    }
}

TEST(RankPairsAndTrios, OneRunnerCreatesEmptyListsAndFiles) {
    RaceFixture f;
    // One runner gives no pairs or trios, yet every sorted file and bet file is still created,
    // empty.
    rankRace(f, {60.0f});
    EXPECT_EQ(f.state.PairCount, 0);
    EXPECT_EQ(f.state.TrioCount, 0);
    for (const char* suffix : {"UMARENSORT.dat", "UMATANSORT.dat", "SANRENSORT.dat", "SANRENTANSORT.dat"})
        EXPECT_EQ(test::readBytes(f.kaime(suffix)), "") << suffix;
    for (const char* folder : {"UMAREN", "WIDE", "UMATAN", "SANRENPUKU", "SANRENTAN"})
        EXPECT_EQ(test::readBytes(f.betFile(folder)), "") << folder;
    EXPECT_EQ(f.lines(f.kaime(".dat")), (Strings{"\"" + f.raceKey + "\",1,60,60,0"}));
}

TEST(RankPairsAndTrios, OnlySlotsThatExistAreWritten) {
    RaceFixture f;
    // Four runners fall below the bet-file caps, so every pair and trio is written and no ticket
    // has an empty horse number.
    rankRace(f, {60.0f, 61.0f, 62.0f, 63.0f});  // 6 pairs, 4 trios
    EXPECT_EQ(f.tickets("UMAREN").size(), 6u);
    EXPECT_EQ(f.tickets("WIDE").size(), 3u);
    EXPECT_EQ(f.tickets("UMATAN").size(), 12u);
    EXPECT_EQ(f.tickets("SANRENPUKU").size(), 4u);
    EXPECT_EQ(f.tickets("SANRENTAN").size(), 24u);
    for (const char* folder : {"UMAREN", "WIDE", "UMATAN", "SANRENPUKU", "SANRENTAN"})
        for (const std::string& ticket : f.tickets(folder)) EXPECT_EQ(ticket.find("--"), std::string::npos) << folder;
}

TEST(RankPairsAndTrios, EighteenRunners) {
    RaceFixture f;
    std::vector<float> scores;
    // h × 7 mod 18 visits each of 0 to 17 once, so the 18 scores are distinct, from 55 to 63.5.
    for (int h = 1; h <= 18; ++h) scores.push_back(55.0f + static_cast<float>((h * 7) % 18) * 0.5f);
    rankRace(f, scores);
    const PredictionFormState& s = f.state;
    EXPECT_EQ(s.PairCount, 153);
    EXPECT_EQ(s.TrioCount, 816);
    // The lists are sized for ordered pairs and trios plus the unused index 0, though only 153 and
    // 816 of their entries are counted.
    EXPECT_EQ(s.PairList.size(), 18u * 17u + 1u);
    EXPECT_EQ(s.TrioList.size(), 18u * 17u * 16u + 1u);
    EXPECT_EQ(f.lines(f.kaime("UMARENSORT.dat")).size(), 153u);
    EXPECT_EQ(f.lines(f.kaime("UMATANSORT.dat")).size(), 153u);
    EXPECT_EQ(f.lines(f.kaime("SANRENSORT.dat")).size(), 816u);
    EXPECT_EQ(f.lines(f.kaime("SANRENTANSORT.dat")).size(), 816u);
    EXPECT_EQ(f.lines(f.kaime(".dat")).size(), 18u + 153u + 816u);
    // The bet files keep the same caps as with five runners.
    EXPECT_EQ(f.tickets("UMAREN").size(), 7u);
    EXPECT_EQ(f.tickets("WIDE").size(), 3u);
    EXPECT_EQ(f.tickets("UMATAN").size(), 14u);
    EXPECT_EQ(f.tickets("SANRENPUKU").size(), 10u);
    EXPECT_EQ(f.tickets("SANRENTAN").size(), 60u);
    // Every horse has a rank, and the ranked lists run from the highest sum down.
    Strings ranks(s.PredRank.begin() + 1, s.PredRank.end());
    std::sort(ranks.begin(), ranks.end());
    Strings expected;
    // The expected ranks use the same two-place text that PredRank holds.
    for (int k = 1; k <= 18; ++k) expected.push_back(rightAlign2(k));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ranks, expected);
    for (std::size_t i = 2; i <= 816; ++i) ASSERT_GE(*s.TrioScore[i - 1], *s.TrioScore[i]) << i;
    // Horse numbers keep two digits; the list proper puts the higher score first.
    for (std::size_t i = 1; i <= 153; ++i) {
        const std::string& p = *s.PairList[i];
        ASSERT_EQ(p.size(), 4u);
        ASSERT_GE(*s.Score[std::stoul(p.substr(0, 2))], *s.Score[std::stoul(p.substr(2, 2))]) << p;
    }
}

TEST(RankPairsAndTrios, ProgressTextComesAfterThePairListAndBeforeTheBetFiles) {
    // A host that looks at the files when the progress text arrives.
    struct WatchingHost : RecordingStageHost {
        std::function<void()> onStatus;
        void status(std::string_view control, std::string_view text) override {
            RecordingStageHost::status(control, text);
            if (onStatus) onStatus();
        }
    };
    WatchingHost host;
    RaceFixture f;
    // A run of its own, so the status calls reach the watching host.
    WeeklyRun run(f.dir.path(), host, f.state, Settings{}, test::kStageThreads);
    bool pairListThere = false;
    // Both flags start opposite to their expected values, so the checks pass only if the callback
    // ran.
    bool betFileThere = true;
    host.onStatus = [&] {
        pairListThere = fileExists(f.kaime("UMARENSORT.dat"));
        betFileThere = fileExists(f.betFile("UMAREN"));
    };
    f.writeScores({60.0f, 61.0f, 62.0f});
    ScoreAndRankRunners(run);
    RankPairsAndTrios(run);
    // Exactly one progress text is sent on control Text5, built from the date, the venue name and
    // the race number.
    EXPECT_EQ(host.statuses("Text5"), (Strings{"20250105東京11R予想中"}));
    EXPECT_TRUE(pairListThere);
    EXPECT_FALSE(betFileThere);
}

TEST(RankPairsAndTrios, ScoreFileKeepsWhatItHeldAndFailedWritesAreReported) {
    RaceFixture f;
    // An earlier run's file stays until the race is ranked, and is then replaced.
    test::writeBytes(f.kaime(".dat"), "\"last run\"\r\n");
    f.writeScores({60.0f, 61.0f, 62.0f});
    ScoreAndRankRunners(f.run);
    // Scoring alone leaves the disk file as it was.
    EXPECT_EQ(f.lines(f.kaime(".dat")), Strings{"\"last run\""});

    // The ranking appends after the content the run already holds for the score file.
    f.run.files.append("KAIME\\" + f.raceKey + ".dat", "\"earlier\"\r\n");  // the race was handled before in this run
    fs::remove_all(f.dir / "WIDE");
    rankRace(f, {60.0f, 61.0f, 62.0f});
    const auto score = f.lines(f.kaime(".dat"));
    // One earlier line, 3 runner lines, 3 pair lines and 1 trio line.
    ASSERT_EQ(score.size(), 1u + 3u + 3u + 1u);
    EXPECT_EQ(score[0], "\"earlier\"");
    // With the WIDE folder removed, that bet file fails to write; the failure names the step 組み合わせ
    // and the file.
    EXPECT_EQ(f.run.counters.failures,
              (Strings{"組み合わせ: WIDE\\250105" + std::string("東京") + "11R.csv を書き込めませんでした"}));
    EXPECT_EQ(f.tickets("SANRENTAN").size(), 6u);  // the files after it are written
}

TEST(RankPairsAndTrios, VenueMissingFromTheCodeTableIsLeftOutOfTheFileName) {
    RaceFixture f;
    f.setRace("202501050911");  // racecourse 09 is not in the fixture's code table
    rankRace(f, {60.0f, 61.0f});
    // The file name leaves out the missing venue name, but the line still carries venue code 09.
    EXPECT_EQ(f.lines(f.dir / "UMAREN\\25010511R.csv"), (Strings{"20250105,09,11,04,01-02,100"}));
}

TEST(OrderTrioByScore, ExchangesOnlyOnAStrictlyLowerScore) {
    PredictionFormState s;
    s.Score = {std::nullopt, 60.0f, 62.0f, 62.0f, 59.0f};
    s.TrioList = {std::nullopt, "010203", "040102", "030201"};
    struct Case { std::size_t position; const char* ordered; };
    // In trio 1, horses 2 and 3 both score 62 and keep their order. In trio 3, 03 stays before 02
    // at equal scores, because only a strictly lower score moves a horse back.
    for (const Case& c : {Case{1, "020301"}, Case{2, "020104"}, Case{3, "030201"}}) {
        OrderTrioByScore(s, c.position);
        EXPECT_EQ(s.TrioA + s.TrioB + s.TrioC, c.ordered) << c.position;
    }
    // Position 4 lies beyond the list and position 0 holds no trio; both throw.
    EXPECT_THROW(OrderTrioByScore(s, 4), std::out_of_range);
    EXPECT_THROW(OrderTrioByScore(s, 0), std::out_of_range);
}

} // namespace
} // namespace tq
