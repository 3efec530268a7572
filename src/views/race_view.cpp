/*
 * Rebuilds every model of the race view for one clicked race key, in numbered steps: heading,
 * payout captions, the list of races waiting for results (which picks race-card or results mode),
 * bet lists and payouts, predicted ranks, blank runner grids, one row per runner in each grid, and
 * the odds chart. State passed between steps lives in PredictionFormState, whose current-record
 * fields are overwritten as the loops walk the records. RaceClickCalls counts the bet-list and
 * payout calls. The order matters: fillRunnerRows reads the ranks read in step 5, fillChart reads
 * the RACEDETAILGrid1 text that showRunners wrote, and the final bet-list rebuild depends on the
 * count gathered in step 4.
 */
#include "views/race_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "common/app_files.h"
#include "common/cp932.h"
#include "common/grid_model.h"
#include "common/keys.h"
#include "common/record_file.h"
#include "common/text_files.h"
#include "jvlink/jv_records.h"
#include "jvlink/weekly_download.h"
#include "predict/race_runner_record.h"
#include "predict/runner_texts.h"
#include "predict/scoring.h"
#include "structure/cancellation.h"
#include "structure/week_files.h"
#include "views/payout_grid.h"

namespace tq {

namespace {

using EF = RaceRunnerRecord::EntryField;
using RF = RaceRunnerRecord::RunnerField;

// Rows 1 to 18 of both runner grids; runners past the 18th are still read but not shown.
constexpr int kRunnerRows = 18;

// A stored text field as shown: CP932 decoded to UTF-8; never-filled zero bytes show as nothing.
std::string shown(std::string_view bytes) {
    std::string kept;
    kept.reserve(bytes.size());
    // Zero bytes are dropped anywhere in the field, not only at its end, before decoding.
    for (char c : bytes)
        if (c != '\0') kept += c;
    return cp932::decode(kept);
}

// The same helper reads both RA and HR records, through each one's own "registered" field.
long long registeredRunners(const RecordLayout& layout, std::string_view record) {
    return runner_text::leadingDigitsValue(RecordLayout::cut(record, layout.field("registered")));
}

// "1345" as "1.34.50".
std::string actualTimeText(std::string_view t) {
    // Positions past the end of a short input give empty pieces: "13" gives "1.3.0".
    auto at = [&](std::size_t pos, std::size_t n) { return pos < t.size() ? std::string(t.substr(pos, n)) : std::string(); };
    return at(0, 1) + "." + at(1, 2) + "." + at(3, 1) + "0";
}

// Column 11: the hundredths for 600 m at the predicted closing speed, as seconds with
// two decimals; empty when the speed is 0.
std::string predictedLast3F(float closingSpeed) {
    // Zero returns empty before the division; non-finite or huge quotients from tiny speeds are
    // also shown as empty.
    if (closingSpeed == 0.0f) return std::string();
    // Floors the hundredths, then splits them by absolute value into whole and two-digit parts.
    // Example: speed 60 gives 2160/60*100 = 3600, shown as "36.00"; speed 57 gives floor(3789.47)
    // = 3789, shown as "37.89".
    const double t = std::floor(2160.0 / static_cast<double>(closingSpeed) * 100.0);
    if (!std::isfinite(t) || std::fabs(t) > 1e15) return std::string();
    const long long h = static_cast<long long>(t);
    const long long a = std::llabs(h);
    std::string frac = std::to_string(a % 100);
    if (frac.size() < 2) frac = "0" + frac;
    // The sign is prefixed by hand because both parts come from the absolute value: -3605
    // hundredths gives "-36.05".
    return (h < 0 ? "-" : "") + std::to_string(a / 100) + "." + frac;
}

// Empties a runner cell and resets its colour, so colours that paint left on the previous click do
// not carry over.
void setWhiteEmpty(GridModel& grid, int row, int col) {
    GridCell& cell = grid.at(row, col);
    cell.text.clear();
    cell.back = "white";
}

// A null colour leaves the cell's colour unchanged; the colour helpers return nullptr to mean no
// colour.
void paint(GridModel& grid, int row, int col, const char* colour) {
    if (colour) grid.at(row, col).back = colour;
}

// Steps 1 to 4 of the runner columns that both grids share: the horse cell and the
// predicted-minus-popularity value.
struct RunnerCells {
    std::string head;        // column 0
    std::string finish;      // finish field
    std::string rank;        // two-digit rank, empty without a rank
    std::string popularity;  // popularity field
    std::string rankGap;     // popularity value minus rank, empty without a rank
    std::string horseCell;   // horse name, id, "EX.dat"; empty for a record never filled
};

// Example: popularity "05" with predicted rank 2 gives a rankGap formatted from 5 - 2 = 3. When
// predRank does not read as a number, both rank and rankGap stay empty, and the gap colouring
// later skips the row.
RunnerCells runnerCells(const RaceRunnerRecord& runner, std::string_view predRank) {
    RunnerCells c;
    // Bracket and horse number are joined by four spaces; fillChart takes the last two bytes of
    // this text as the horse-number label.
    c.head = shown(runner.entry(EF::Bracket, 0)) + "    " + shown(runner.entry(EF::HorseNumber, 0));
    c.finish = shown(runner.entry(EF::Order, 0));
    c.popularity = shown(runner.entry(EF::WinPopularity, 0));
    if (const auto rank = readNumber(predRank)) {
        c.rank = twoDigitRank(*rank);
        c.rankGap = formatDouble(
            static_cast<double>(runner_text::leadingDigitsValue(runner.entry(EF::WinPopularity, 0))) - *rank);
    }
    // The first 18 characters of the name, the id and "EX.dat" (the last 16 characters
    // name the horse's expanded-record file); a record never filled shows nothing.
    const std::string name = shown(cp932::firstChars(runner.get(RF::HorseName), 18));
    const std::string id = shown(runner.entry(EF::HorseId, 0));
    if (!name.empty() || !id.empty()) c.horseCell = name + id + std::string(kExpandedFileSuffix);
    return c;
}

// headings[0] is never read; column 0 of row 0 holds the race key instead.
void writeGrid1Headings(GridModel& g, const std::string& raceKey) {
    static const char* headings[] = {
        nullptr,          "入線",           "予想順位",       "単勝人気",       "予想人気",     "単勝オッズ",
        "馬名",           "信頼度",         "実タイム",       "実上3Fタイム",   "合成タイム",   "予上3Fタイム",
        "予ペ-スタイム",  "騎手",           "騎手上がり時速", "騎手ペース時速", "父馬",         "父馬上がり時速",
        "父馬ペース時速", "調教師",         "調教師上がり時速", "調教師ペース時速", "母父馬",   "母父馬上がり時速",
        "母父馬ペース時速"};
    g.setText(0, 0, raceKey);
    for (int c = 1; c < 25; ++c) g.setText(0, c, headings[c]);
}

void writeGrid2Headings(GridModel& g, const std::string& raceKey) {
    static const char* headings[] = {nullptr,    "入線",     "予想順位", "単勝人気",       "人気-予想",          "馬名",
                                     "推定時速", "推定タイム", "合成タイム", "実-合成(時速）", "残差平均（時速）"};
    g.setText(0, 0, raceKey);
    for (int c = 1; c <= 10; ++c) g.setText(0, c, headings[c]);
    // Columns 11 to 75 are headed "前0残差" to "前64残差", one per residual column that fillRunnerRows
    // writes from column 11.
    for (int e = 0; e < 65; ++e) g.setText(0, 11 + e, "前" + std::to_string(e) + "残差");
}

// Comparisons are lexicographic on exactly two characters, so course "05" passes and track "25"
// gives yellow; any other length gives no colour.
const char* residualColour(std::string_view course, std::string_view track) {
    if (course.size() != 2 || course < "01" || course > "10") return nullptr;
    if (track.size() != 2) return nullptr;
    if (track >= "00" && track <= "22") return "lightgreen";
    if (track >= "23" && track <= "29") return "yellow";
    if (track >= "30" && track <= "59") return "lightcyan";
    return nullptr;
}

// Entry 0 of the record supplies every single-value column, and each entry feeds one residual
// column.
void fillRunnerRows(PredictionFormState& state, const RaceRunnerRecord& runner, int h, RaceViewModels& m) {
    GridModel& g1 = m.RACEDETAILGrid1;
    GridModel& g2 = m.RACEDETAILGrid2;
    // Built from the runner's own entry-0 fields. Writing it as the heading replaces the clicked
    // key that layOutRunnerGrids put in cell (0,0).
    const std::string ownKey = std::string(runner.entry(EF::Year, 0)) + std::string(runner.entry(EF::MonthDay, 0)) +
                               std::string(runner.entry(EF::Course, 0)) + std::string(runner.entry(EF::RaceNumber, 0));
    const RunnerCells c = runnerCells(runner, state.PredRank[static_cast<std::size_t>(h)]);

    // RACEDETAILGrid1, columns 0 to 6.
    writeGrid1Headings(g1, shown(ownKey));
    g1.setText(h, 0, c.head);
    g1.setText(h, 1, c.finish);
    g1.setText(h, 2, c.rank);
    g1.setText(h, 3, c.popularity);
    g1.setText(h, 4, c.rankGap);
    // The stored odds value is multiplied by 0.1, so a stored 123 shows as 12.3.
    g1.setText(h, 5, formatDouble(static_cast<double>(runner_text::leadingDigitsValue(runner.entry(EF::WinOdds, 0))) * 0.1));
    g1.setText(h, 6, c.horseCell);

    // The grade text of column 7 reads state.Reliability[h] after this call; List1_Click sized
    // Reliability to n + 1 slots, so index h is in range.
    GradeReliability(state, runner, static_cast<std::size_t>(h));

    // Columns 7 to 24.
    const auto& grade = state.Reliability[static_cast<std::size_t>(h)];
    g1.setText(h, 7, "騎" + grade[0] + "・調" + grade[1] + "・父父" + grade[2] + "・母父" + grade[3] + "・生" + grade[4]);
    g1.setText(h, 8, actualTimeText(shown(runner.entry(EF::Time, 0))));
    g1.setText(h, 9, formatDouble(static_cast<double>(runner_text::leadingDigitsValue(runner.entry(EF::Last3F, 0))) * 0.1));
    const std::string distance = shown(runner.entry(EF::Distance, 0));
    const float composite = runner.speedResult(0, speed_item::kCompositeOverall);
    g1.setText(h, 10, FormatEstimatedTime(distance, composite));
    g1.setText(h, 11, predictedLast3F(runner.speedResult(0, speed_item::kPredictedClosing)));
    // Column 12 uses the distance less 600 m; when the distance does not read as a number, the
    // cell stays empty.
    const auto metres = readNumber(distance);
    g1.setText(h, 12, metres ? FormatEstimatedTime(formatDouble(*metres - 600), runner.speedResult(0, speed_item::kPredictedPace))
                             : std::string());
    g1.setText(h, 13, shown(runner.entry(EF::JockeyName, 0)));
    g1.setText(h, 14, gridSpeedText(runner.closingWeight(0, 6)));
    g1.setText(h, 15, gridSpeedText(runner.paceWeight(0, 6)));
    g1.setText(h, 16, shown(runner.get(RF::SireName)));
    g1.setText(h, 17, gridSpeedText(runner.closingWeight(0, 23)));
    g1.setText(h, 18, gridSpeedText(runner.paceWeight(0, 23)));
    g1.setText(h, 19, shown(runner.entry(EF::TrainerName, 0)));
    g1.setText(h, 20, gridSpeedText(runner.closingWeight(0, 19)));
    g1.setText(h, 21, gridSpeedText(runner.paceWeight(0, 19)));
    g1.setText(h, 22, shown(runner.get(RF::DamSireName)));
    g1.setText(h, 23, gridSpeedText(runner.closingWeight(0, 21)));
    g1.setText(h, 24, gridSpeedText(runner.paceWeight(0, 21)));

    // Colours of row h.
    if (!c.rankGap.empty()) {
        const long x = std::strtol(c.rankGap.c_str(), nullptr, 10);
        if (x >= 4) paint(g1, h, 4, "yellow");
        else if (x <= -7) paint(g1, h, 4, "lightred");
    }
    // Finishes "01", "02" and "03" get yellow, light cyan and light green; columns 1 to 3 are
    // coloured alike in both grids.
    const char* finishColour = c.finish == "01" ? "yellow" : c.finish == "02" ? "lightcyan" : c.finish == "03" ? "lightgreen" : nullptr;
    for (GridModel* g : {&g1, &g2}) {
        paint(*g, h, 1, finishColour);
        paint(*g, h, 2, rankColour(c.rank));
        paint(*g, h, 3, rankColour(c.popularity));
    }

    // RACEDETAILGrid2.
    g2.rowHeights[0] = 500;
    for (int col = 1; col <= 3; ++col) g2.colWidths[static_cast<std::size_t>(col)] = 500;
    for (int col = 4; col <= 79; ++col) g2.colWidths[static_cast<std::size_t>(col)] = col == 5 ? 1700 : 1000;
    writeGrid2Headings(g2, shown(ownKey));
    const float adjustment = runner.adjustment();
    // The estimated speed is the composite speed plus the runner's adjustment; columns 6 and 7
    // show it, and column 8 shows the unadjusted composite beside it.
    const float estimated = composite + adjustment;
    g2.setText(h, 0, c.head);
    g2.setText(h, 1, c.finish);
    g2.setText(h, 2, c.rank);
    g2.setText(h, 3, c.popularity);
    // The popularity markers "**" and "--" are copied into the gap column in place of a number.
    g2.setText(h, 4, (c.popularity == "**" || c.popularity == "--") ? c.popularity : c.rankGap);
    g2.setText(h, 5, c.horseCell);
    g2.setText(h, 6, gridSpeedText(estimated));
    g2.setText(h, 7, FormatEstimatedTime(distance, estimated));
    g2.setText(h, 8, FormatEstimatedTime(distance, composite));
    g2.setText(h, 9, gridSpeedText(runner.speedResult(0, speed_item::kOverallResidual)));
    g2.setText(h, 10, gridSpeedText(adjustment));
    // One residual column per stored entry from column 11, each coloured by that entry's own
    // course and track.
    for (std::size_t e = 0; e < RaceRunnerRecord::kEntries; ++e) {
        const int col = 11 + static_cast<int>(e);
        g2.setText(h, col, gridSpeedText(runner.speedResult(e, speed_item::kOverallResidual)));
        paint(g2, h, col, residualColour(runner.entry(EF::Course, e), runner.entry(EF::Track, e)));
    }
}

// Rebuilds the chart with one row per category c = 1..n. It puts grid 1's odds text in the row of
// each runner's predicted rank and of its popularity, then the labels of the runner predicted
// c-th. Example: rank "03" and popularity "05" put the odds in row 2 of kChartPredicted and row 4
// of kChartPopularity.
void fillChart(const GridModel& g1, std::size_t n, GridModel& chart) {
    chart = GridModel("YNjunMSChart", static_cast<int>(n), 6);
    for (std::size_t c = 1; c <= n; ++c) chart.setText(static_cast<int>(c - 1), kChartCategory, std::to_string(c));
    const int rows = std::min<int>(static_cast<int>(n), kRunnerRows);
    auto put = [&](long long category, int column, const std::string& value) {
        // Categories outside 1..n are dropped, so a rank or popularity beyond the runner count
        // writes nothing.
        if (category >= 1 && category <= static_cast<long long>(n)) chart.setText(static_cast<int>(category - 1), column, value);
    };
    for (int h = 1; h <= rows; ++h) {
        const std::string& rank = g1.text(h, 2);
        const std::string& popularity = g1.text(h, 3);
        const std::string& odds = g1.text(h, 5);
        if (!rank.empty()) {
            const long long category = runner_text::leadingDigitsValue(rank);
            // A rank that reads as 0 is charted as category 1.
            put(category == 0 ? 1 : category, kChartPredicted, odds);
        }
        // "--" is left out of the popularity column; "**" and "00" are charted as category 1.
        if (popularity == "--") continue;
        if (popularity == "**" || popularity == "00") put(1, kChartPopularity, odds);
        else put(runner_text::leadingDigitsValue(popularity), kChartPopularity, odds);
    }
    // Every runner whose rank equals c writes the labels, so with duplicate ranks the later grid
    // row wins.
    for (std::size_t c = 1; c <= n; ++c)
        for (int h = 1; h <= rows; ++h) {
            const std::string& rank = g1.text(h, 2);
            if (rank.empty() || runner_text::leadingDigitsValue(rank) != static_cast<long long>(c)) continue;
            const std::string& head = g1.text(h, 0);
            const int row = static_cast<int>(c - 1);
            // The last two bytes of the head cell (the horse number), then the finish and the
            // category.
            chart.setText(row, kChartLabel1, head.size() >= 2 ? head.substr(head.size() - 2) : head);
            chart.setText(row, kChartLabel1 + 1, g1.text(h, 1));
            chart.setText(row, kChartLabel1 + 2, std::to_string(c));
        }
}

} // namespace

// The multiply, floor and divide run in double; only the cut value goes back to float for
// formatSingle.
std::string gridSpeedText(float speed) {
    const float cut = static_cast<float>(std::floor(static_cast<double>(speed) * 1000.0) / 1000.0);
    return formatSingle(cut);
}

std::vector<const GridModel*> RaceViewModels::inPrintOrder() const {
    return {&Text1,           &RACEDETAILGrid1,  &RACEDETAILGrid2, &bets.UMARENGrid1, &bets.UMATANGrid2,
            &bets.SANRENGrid3, &bets.SANTANGrid4, &HAITOGrid1,      &YNjunMSChart};
}

namespace {

// 1. Heading.
void showHeading(const PredictionFormState& state, std::string_view itemText, std::size_t r, RaceViewModels& m) {
    // Item text, race info columns 4 to 9, then "m SD=" with columns 10 and 11. r counts from 1
    // because List1_Click passes position + 1; a race with no info entry still gets the "m SD= "
    // tail.
    std::string heading(itemText);
    if (r < state.RaceInfo.size()) {
        const auto& info = state.RaceInfo[r];
        for (std::size_t c = 4; c <= 9; ++c) heading += cp932::decode(info[c]);
        heading += "m SD=" + cp932::decode(info[10]) + " " + cp932::decode(info[11]);
    } else {
        heading += "m SD= ";
    }
    m.Text1.setText(0, 0, heading);
    // Light green marks the heading; showBetListsAndPayouts turns it yellow when a payout is found
    // in race-card mode.
    m.Text1.at(0, 0).back = "lightgreen";
}

// 3. Race key list and mode: the keys of the races that wait for their result, written
// to the race card key list (a list that cannot be written is the click's failure);
// true (race card mode) when there is one.
bool listWaitingRaces(PredictionFormState& state, const fs::path& appDir, const RecordSet& details,
                      RaceClickCalls& calls) {
    const RecordLayout& ra = storedLayout(JvKind::RA);
    // A race waits for its result while it has a race card (data kind "1" or "2") and
    // no record that ends the wait: its result ("7"), its calling-off ("9") or its
    // deletion ("0"). The sorted file keeps every data kind of a race side by side (the
    // kind is part of its key), so a card stays beside the record that settled its race.
    std::set<std::string> settled;
    // The first pass gathers every settled key, so the second pass skips a card wherever its
    // settling record lies in the file.
    for (std::size_t i = 1; i <= details.count(); ++i) {
        const std::string_view kind = RecordLayout::cut(details.record(i), ra.field("data_kind"));
        if (kind == "7" || kind == "9" || kind == "0") settled.insert(recordRaceKey(ra, details.record(i)));
    }
    state.RaceCardCount = 0;
    std::string keyList;
    std::set<std::string> waiting;
    for (std::size_t i = 1; i <= details.count(); ++i) {
        const std::string_view record = details.record(i);
        // Set for every record visited, so after the loop it holds the file's last record.
        state.CurrentRaceDetail = std::string(record);
        const std::string_view kind = RecordLayout::cut(record, ra.field("data_kind"));
        if (kind != "1" && kind != "2") continue;
        std::string key = recordRaceKey(ra, record);
        // Each waiting race is counted and listed once. Example: kinds 1, 2 and 7 of one race list
        // nothing, while kinds 1 and 2 alone list it once.
        if (settled.contains(key) || waiting.contains(key)) continue;
        ++state.RaceCardCount;
        keyList += ItemLine().text(key).str();
        waiting.insert(std::move(key));
    }
    // A failed write only sets calls.failure; the mode is still decided from RaceCardCount.
    if (!writeFileAtomic(appFile(appDir, kRaceKeyList), keyList))
        calls.failure = fileWriteFailedText(appDir, kRaceKeyList);
    return state.RaceCardCount > 0;
}

// 4. Bet lists and payouts.
void showBetListsAndPayouts(PredictionFormState& state, const fs::path& appDir, const std::string& raceKey,
                            const RecordSet& details, bool raceCardMode, RaceViewModels& m, RaceClickCalls& calls) {
    const RecordLayout& ra = storedLayout(JvKind::RA);
    const RecordLayout& hr = storedLayout(JvKind::HR);
    // Each call rebuilds the lists from whatever CurrentPayout and BetRunnerCount hold at that
    // point and is counted, so List1_Click can tell whether any record led to them.
    auto buyLists = [&] {
        ShowBuyListsWithOdds(state, appDir, raceKey, state.CurrentPayout, m.bets);
        ++calls.buyLists;
    };
    // In race-card mode, each card record of the clicked race rebuilds the lists with that
    // record's registered count.
    if (raceCardMode) {
        for (std::size_t i = 1; i <= details.count(); ++i) {
            const std::string_view record = details.record(i);
            state.CurrentRaceDetail = std::string(record);
            if (recordRaceKey(ra, record) != raceKey) continue;
            state.BetRunnerCount = static_cast<std::int32_t>(registeredRunners(ra, record));
            buyLists();
        }
    }
    // Race-card mode reads the flash payout file and results mode the weekly payout file, both as
    // kLenHR-byte records.
    const RecordSet payouts = RecordSet::load(appFile(appDir, raceCardMode ? kFlashPayoutFile : kPayoutFile), kLenHR);
    for (std::size_t i = 1; i <= payouts.count(); ++i) {
        state.CurrentPayout = std::string(payouts.record(i));
        if (recordRaceKey(hr, state.CurrentPayout) != raceKey) continue;
        if (raceCardMode) m.Text1.at(0, 0).back = "yellow";
        ShowPayoutGrid(state.CurrentPayout, m.HAITOGrid1);
        ++calls.payoutGrid;
        // After the payout grid, the lists are rebuilt with this record in CurrentPayout and its
        // registered count.
        state.BetRunnerCount = static_cast<std::int32_t>(registeredRunners(hr, state.CurrentPayout));
        buyLists();
    }
}

// 5. Predicted ranks: cleared, then at most 18 lines of the runner sort file.
void readPredictedRanks(PredictionFormState& state, const fs::path& appDir, const std::string& raceKey,
                        bool validKey) {
    // Cleared first, so a race with no sort file, or fewer lines, shows no ranks left over from
    // the previous race.
    for (auto& rank : state.PredRank) rank.clear();
    if (!validKey) return;
    if (const auto sorted = readFile(appFile(appDir, keyedFileName(kBetFolder, raceKey, kRunnerSortSuffix)))) {
        std::size_t k = 0;
        for (std::string_view line : splitLines(*sorted)) {
            // Line k fills PredRank[k] for k = 1..kMaxHorseNumber, so PredRank needs
            // kMaxHorseNumber + 1 slots; slot 0 stays empty, and extra lines are ignored.
            if (++k > kMaxHorseNumber) break;
            ItemReader items{std::string(line)};
            // The fourth item of a line is the rank; when next() returns no value for it, the rank
            // is empty.
            for (int skip = 0; skip < 3; ++skip) items.next();
            state.PredRank[k] = items.next().value_or(std::string());
        }
    }
}

// 6. Runner grid layout: both grids emptied, the first headed by the race key.
void layOutRunnerGrids(const std::string& raceKey, RaceViewModels& m) {
    GridModel& g1 = m.RACEDETAILGrid1;
    GridModel& g2 = m.RACEDETAILGrid2;
    g1.rowHeights[0] = 500;
    // Columns 1 to 4 get 500, columns 5, 15 and 21 get 1700, the horse cell (column 6) gets 2500,
    // and the rest up to 22 get 1000.
    for (int c = 1; c <= 22; ++c) {
        int w = 1000;
        if (c <= 4) w = 500;
        else if (c == 5 || c == 15 || c == 21) w = 1700;
        else if (c == 6) w = 2500;
        g1.colWidths[static_cast<std::size_t>(c)] = w;
    }
    for (int h = 1; h <= kRunnerRows; ++h) {
        g1.setText(h, 0, "");
        g2.setText(h, 0, "");
        // Every data cell of rows 1 to 18 is emptied and made white, so rows beyond this race's
        // runners keep no text or colour from the last click.
        for (int c = 1; c <= 24; ++c) setWhiteEmpty(g1, h, c);
        for (int c = 1; c <= 79; ++c) setWhiteEmpty(g2, h, c);
    }
    // fillRunnerRows overwrites this key with each runner's own key when any runner is shown.
    g1.setText(0, 0, raceKey);
}

// 7. Runners, from the race's runner file bytes.
void showRunners(PredictionFormState& state, const std::string& runnerBytes, std::size_t n, RaceViewModels& m) {
    for (std::size_t h = 1; h <= n; ++h) {
        // The start is clamped so that a slice past the end is an empty view rather than an
        // out-of-range substr.
        const std::size_t start = (h - 1) * RaceRunnerRecord::kLength;
        // CurrentRunner ends as the file's last record, even when that lies beyond row 18.
        state.CurrentRunner = RaceRunnerRecord(std::string_view(runnerBytes).substr(std::min(start, runnerBytes.size())));
        if (h > static_cast<std::size_t>(kRunnerRows)) continue;  // beyond the grids' last row
        fillRunnerRows(state, state.CurrentRunner, static_cast<int>(h), m);
    }
}

} // namespace

RaceClickCalls List1_Click(PredictionFormState& state, const fs::path& appDir, std::string_view itemText,
                           std::size_t position, RaceViewModels& m) {
    RaceClickCalls calls;
    // The key is the last 12 bytes of the item text; a shorter text is used whole and then checked
    // by isRaceKey.
    const std::string raceKey(itemText.size() >= 12 ? itemText.substr(itemText.size() - 12) : itemText);
    // An invalid key skips the sort and runner files, giving empty ranks and zero runners, while
    // the payout and bet-list steps still run with it.
    const bool validKey = isRaceKey(raceKey);

    showHeading(state, itemText, position + 1, m);
    // 2. Payout grid captions.
    setPayoutGridCaptions(m.HAITOGrid1);
    // One load of the sorted race file serves both the waiting-race list and the race-card bet
    // lists.
    const RecordSet details = RecordSet::load(appFile(appDir, kSortedRaceFile), kLenRA);
    const bool raceCardMode = listWaitingRaces(state, appDir, details, calls);
    showBetListsAndPayouts(state, appDir, raceKey, details, raceCardMode, m, calls);
    readPredictedRanks(state, appDir, raceKey, validKey);

    std::string runnerBytes;
    if (validKey)
        if (auto bytes = readFile(appFile(appDir, *raceRunnerFileName(raceKey)))) runnerBytes = std::move(*bytes);
    const std::size_t n = recordCount(runnerBytes.size(), RaceRunnerRecord::kLength);
    state.RunnerCount = static_cast<std::int32_t>(n);
    // n + 1 empty slots, so fillRunnerRows can index rows 1..n directly.
    state.Reliability.assign(n + 1, {});
    layOutRunnerGrids(raceKey, m);
    showRunners(state, runnerBytes, n, m);

    // 8. Odds chart.
    fillChart(m.RACEDETAILGrid1, n, m.YNjunMSChart);

    // A click that never rebuilt the bet lists rebuilds them for this race, unmarked.
    if (calls.buyLists == 0) {
        // This fallback uses the runner file's count and an empty payout view.
        state.BetRunnerCount = static_cast<std::int32_t>(n);
        ShowBuyListsWithOdds(state, appDir, raceKey, std::string_view(), m.bets);
        ++calls.buyLists;
    }
    return calls;
}

} // namespace tq
