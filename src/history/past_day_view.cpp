#include "history/past_day_view.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include "common/app_files.h"
#include "common/cp932.h"
#include "common/keys.h"
#include "common/text_files.h"
#include "predict/runner_texts.h"

namespace tq {

const char* const kDayViewRatesExplanation =
    "回収率・的中率は一場の全レース（通常12レース）を計算対象としています。馬連・ 馬単表（正順）・馬単裏（逆順）・ワイドは本線・準本線・伏兵ともに6点均等買い、3連複は7点均等買い、3連単は42点(7点ｘ6順）均等買いを想定して回収率を求めています。的中率は通常一日一場の全12レースを分母として計算しています。例えば4レース的中していれば4/12で的中率は "
    "33.3％となります。なお、ワイドの的中率は一レースにつき最大3点を計数しますので、的中率が100％を超える事が有りますのでご注意下さい。なお、2008年2月9日と11日の京都2回3日は続行競馬となりましたので計算が不成立となり正確な値ではありません。また、1日12レースでない日は計算が少し正しくない場合があります。";

namespace {

constexpr const char* kYellow = "yellow";
constexpr const char* kLightCyan = "lightcyan";
constexpr const char* kLightRed = "lightred";
constexpr const char* kWhite = "white";
constexpr const char* kBlack = "black";
constexpr const char* kBlue = "blue";

// Byte offset of character `n` of a UTF-8 text (its size when the text is shorter).
std::size_t utf8Offset(std::string_view text, std::size_t n) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n && pos < text.size(); ++i)
        pos = std::min(text.size(), pos + utf8Length(static_cast<unsigned char>(text[pos])));
    return pos;
}

std::size_t utf8Count(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += utf8Length(static_cast<unsigned char>(text[pos]))) ++n;
    return n;
}

// The bytes of the day's file with this suffix; nothing when it is missing, or when it
// is there but cannot be read, which the view names and shows as missing.
std::optional<std::string> readDayFile(PastDayView& v, const fs::path& appDir, const std::string& key,
                                       std::string_view suffix) {
    if (!isDayCourseKey(key)) return std::nullopt;
    const std::string name = keyedFileName(kHitFolder, key, suffix);
    try {
        return readFile(appFile(appDir, name));
    } catch (const FileReadError&) {
        v.unreadableFiles.push_back(name);
        return std::nullopt;
    }
}

// A file of the day as a stream of items, decoded for showing; empty when missing.
class DayFile {
public:
    DayFile(PastDayView& v, const fs::path& appDir, const std::string& key, std::string_view suffix)
        : items_(readDayFile(v, appDir, key, suffix).value_or(std::string())) {}
    bool atEnd() const { return items_.atEnd(); }
    // The next item as UTF-8; nullopt at the end of the file.
    std::optional<std::string> next() {
        auto item = items_.next();
        if (!item) return std::nullopt;
        return cp932::decode(*item);
    }
    // Reads `count` items into columns first..first+count-1 of a row (items past the
    // end of the file leave their cells as they are).
    void readRow(GridModel& grid, int row, int first, int count) {
        for (int c = first; c < first + count; ++c) {
            auto item = next();
            if (!item) return;
            grid.setText(row, c, *item);
        }
    }

private:
    ItemReader items_;
};

// Step 1: the hit table. Columns 1..7 are the kinds, each with its bet-group size.
void fillHitTable(PastDayView& v, const fs::path& appDir, const std::string& key) {
    GridModel& g = v.KakoSeiFG;
    g = GridModel("KakoSeiFG", 50, 8, 2, 1);
    DayFile file(v, appDir, key, kDayHitTableSuffix);
    file.readRow(g, 0, 0, 6);
    for (int row = 1; row < 50 && !file.atEnd(); ++row) file.readRow(g, row, 0, 8);
    g.colWidths[2] = 1100;
    g.colWidths[4] = 1200;
    constexpr int groupSize[8] = {0, 6, 12, 7, 42, 6, 6, 6};  // 馬連, 馬単, 3連複, 3連単, ワイド1..3
    for (int k = 1; k <= kDayViewRaces; ++k)
        for (int j = 1; j <= 7; ++j) {
            const int hitRow = 4 * k - 2;
            g.setColours(hitRow, j, kWhite);
            const double point = pointNumber(g.text(4 * k + 1, j));
            const double s = groupSize[j];
            if (point >= 1 && point <= s)
                g.setColours(hitRow, j, kYellow);
            else if (point >= s + 1 && point <= 2 * s)
                g.setColours(hitRow, j, kLightCyan);
            else if (point >= 2 * s + 1 && point <= 3 * s)
                g.setColours(hitRow, j, kLightRed);
        }
}

// Fore colour `over` when the cell's value is greater than `limit`, else black.
void colourRate(GridModel& g, int row, int col, double limit, const char* over) {
    g.setColours(row, col, "", leadingValue(g.text(row, col)) > limit ? over : kBlack);
}

// Step 2: the rates of the group bets and their explanation.
void fillRates(PastDayView& v, const fs::path& appDir, const std::string& key) {
    GridModel& g = v.TekiKaiFG;
    g = GridModel("TekiKaiFG", 9, 7, 2, 1);
    DayFile file(v, appDir, key, kDayRecoveryTableSuffix);
    file.readRow(g, 0, 0, 6);
    for (int row = 1; row <= 8; ++row) file.readRow(g, row, 0, 7);
    for (int row = 3; row <= 8; ++row) {
        for (int col = 4; col <= 6; ++col) colourRate(g, row, col, 30, kBlue);
        for (int col = 1; col <= 3; ++col) colourRate(g, row, col, 100, kLightRed);
    }
    v.Text1 = kDayViewRatesExplanation;
}

void setPcWidths(GridModel& g) {
    for (int c = 1; c <= 7; ++c) g.colWidths[static_cast<std::size_t>(c)] = 600;
    for (int c = 9; c <= 11; ++c) g.colWidths[static_cast<std::size_t>(c)] = 950;
}

// Step 3: the win/place and formation-bet hits, three rows a race.
void fillPcHits(PastDayView& v, const fs::path& appDir, const std::string& key) {
    GridModel& g = v.TanFukuFG;
    g = GridModel("TanFukuFG", 38, 12, 2, 1);
    setPcWidths(g);
    DayFile file(v, appDir, key, kPcDayHitTableSuffix);
    file.readRow(g, 0, 0, 6);
    for (int row = 1; row <= 37 && !file.atEnd(); ++row) file.readRow(g, row, 0, 12);
    for (int k = 1; k <= kDayViewRaces; ++k)
        for (int j = 1; j <= 11; ++j) {
            const int p = 3 * k + 1;
            const double payout = leadingValue(g.text(p, j));
            const char* back = payout > 0 ? kYellow : kBlack;
            for (int row = p - 2; row <= p; ++row) g.setColours(row, j, back);
            if (payout > 0) g.setColours(p, j, "", payout > 10000 ? kLightRed : kBlack);
        }
}

// Step 4: the formation-bet rates.
void fillPcRates(PastDayView& v, const fs::path& appDir, const std::string& key) {
    GridModel& g = v.TFTekiKaiFG;
    g = GridModel("TFTekiKaiFG", 7, 12, 1, 1);
    setPcWidths(g);
    DayFile file(v, appDir, key, kPcDayRecoveryTableSuffix);
    for (int i = 0; i < 6; ++i) file.next();
    for (int row = 0; row <= 6; ++row) file.readRow(g, row, 0, 12);
    for (int col = 1; col <= 11; ++col) {
        colourRate(g, 3, col, 30, kBlue);
        colourRate(g, 6, col, 100, kLightRed);
    }
}

// A whole number 1..limit written in an item, else 0.
int wholeIn(std::string_view item, int limit) {
    auto value = readNumber(item);
    if (!value || *value < 1 || *value > limit || *value != static_cast<int>(*value)) return 0;
    return static_cast<int>(*value);
}

GridModel raceGrid(int r) {
    GridModel g("RACEFG(" + std::to_string(r) + ")", 19, 14, 1, 1);
    const char* headings[14] = {"枠・馬番", "予想順位", "単勝人気", "入線順位", "性別",     "馬齢",     "馬名",
                                "ハンデKg", "騎手名",   "調教師名", "推定タイム", "実タイム", "推定上3F", "実上3F"};
    for (int c = 0; c < 14; ++c) g.setText(0, c, headings[c]);
    for (int row = 1; row <= 18; ++row)
        for (int c = 0; c < 14; ++c) g.setColours(row, c, kWhite);
    g.rowHeights[0] = 500;
    for (int c = 0; c < 14; ++c) g.colWidths[static_cast<std::size_t>(c)] = c == 6 ? 1700 : (c <= 7 ? 500 : 1000);
    return g;
}

GridModel hitGrid(int r) {
    GridModel g("TKFG(" + std::to_string(r) + ")", 8, 4, 1, 1);
    g.colWidths[1] = 1700;
    g.colWidths[2] = 1700;
    const char* headings[4] = {"券種", "的中順位", "当たり目", "配当（円）"};
    for (int c = 0; c < 4; ++c) g.setText(0, c, headings[c]);
    const char* kinds[7] = {"馬連", "ワイド1", "ワイド2", "ワイド3", "馬単", "３連複", "３連単"};
    for (int row = 1; row <= 7; ++row) g.setText(row, 0, kinds[row - 1]);
    return g;
}

// The items of each line of the results file, decoded.
std::vector<std::vector<std::string>> resultLines(PastDayView& v, const fs::path& appDir, const std::string& key) {
    std::vector<std::vector<std::string>> lines;
    auto bytes = readDayFile(v, appDir, key, kHitCheckResultsSuffix);
    if (!bytes) return lines;
    for (std::string_view line : splitLines(*bytes)) {
        ItemReader items{std::string(line)};
        std::vector<std::string> fields;
        while (auto item = items.next()) fields.push_back(cp932::decode(*item));
        lines.push_back(std::move(fields));
    }
    return lines;
}

// Item i (1-based, after the tag) of a line; empty when the line is shorter.
const std::string& item(const std::vector<std::string>& line, std::size_t i) {
    static const std::string none;
    return i < line.size() ? line[i] : none;
}

// Step 5: per race its heading, runners and hits.
void fillRaces(PastDayView& v, const fs::path& appDir, const std::string& key, std::string_view entryText) {
    const std::string dayHeading(entryText.substr(0, utf8Offset(entryText, 20)));
    for (int r = 0; r < kDayViewRaces; ++r) {
        v.Text2[static_cast<std::size_t>(r)].clear();
        v.RACEFG[static_cast<std::size_t>(r)] = raceGrid(r);
        v.TKFG[static_cast<std::size_t>(r)] = hitGrid(r);
    }
    const auto lines = resultLines(v, appDir, key);
    // Headings: the k-th RC line of the file is race k.
    std::size_t next = 0;
    for (int k = 1; k <= kDayViewRaces; ++k) {
        std::string& heading = v.Text2[static_cast<std::size_t>(k - 1)];
        heading = dayHeading;
        while (next < lines.size() && item(lines[next], 0) != "RC") ++next;
        if (next >= lines.size()) continue;
        const auto& rc = lines[next++];
        if (item(rc, 3).empty()) continue;
        heading += item(rc, 3) + "R " + item(rc, 4) + item(rc, 5) + item(rc, 6) + item(rc, 7) + item(rc, 8) +
                   item(rc, 9) + "m " + " SD=" + item(rc, 10) + " " + item(rc, 11);
    }
    // Runners and hits: a line belongs to the race of the RR lines before it.
    int race = 0;
    for (const auto& line : lines) {
        const std::string& tag = item(line, 0);
        if (tag == "RR") ++race;
        if (race < 1 || race > kDayViewRaces) continue;
        if (tag == "HS") {
            GridModel& g = v.RACEFG[static_cast<std::size_t>(race - 1)];
            const int row = wholeIn(item(line, 1), 18);
            if (row == 0) continue;
            g.setText(row, 0, item(line, 2) + "  " + twoDigitRank(leadingValue(item(line, 3))));
            for (int c = 1; c <= 3; ++c) {
                auto value = readNumber(item(line, static_cast<std::size_t>(c + 3)));
                if (!value) continue;  // not a number: the cell stays empty and white
                const std::string digits = twoDigitRank(*value);
                g.setText(row, c, digits);
                g.setColours(row, c, rankColour(digits, kWhite));
            }
            for (int c = 4; c <= 13; ++c) g.setText(row, c, item(line, static_cast<std::size_t>(c + 3)));
        } else if (tag == "AT") {
            GridModel& g = v.TKFG[static_cast<std::size_t>(race - 1)];
            const int row = wholeIn(item(line, 2), 7);
            if (row == 0) continue;
            for (int c = 1; c <= 3; ++c) g.setText(row, c, item(line, static_cast<std::size_t>(c + 2)));
        }
    }
}

} // namespace

double pointNumber(std::string_view text) {
    const std::size_t limit = utf8Offset(text, 10);
    const std::size_t blank = text.substr(0, limit).find(' ');
    return leadingValue(blank == std::string_view::npos ? text : text.substr(0, blank));
}

PastDayView BuildDayView(const fs::path& appDir, std::string_view entryText) {
    const std::size_t chars = utf8Count(entryText);
    const std::string key(chars >= 14 ? entryText.substr(utf8Offset(entryText, chars - 14)) : std::string_view());
    PastDayView v;
    fillHitTable(v, appDir, key);
    fillRates(v, appDir, key);
    fillPcHits(v, appDir, key);
    fillPcRates(v, appDir, key);
    fillRaces(v, appDir, key, entryText);
    return v;
}

} // namespace tq
