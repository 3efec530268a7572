#include "history/hit_list.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "common/app_files.h"
#include "common/cp932.h"
#include "common/text_files.h"
#include "history/past_days.h"
#include "history/past_results.h"
#include "predict/code_table.h"

namespace tq {

const char* const kHitListLabel =
    "的中目はタイム合計法（指数和）で求めています。馬連・馬単は6点区切り、3連複は7点区切り、3連単は42点区切りの3区分（本・準・伏）です。";

namespace {

constexpr long long kBigPayout = 10000;  // a hit is listed in the grid when it paid more

// The hit line's items, CP932 as the file holds them.
enum HitItem : std::size_t {
    Year, Month, Day, Course, Meeting, DayNumber,                                    // the day's fields
    Race, RaceName, AgeCondition, ClassCondition, Grade, Track, Distance, Sd, Weather,  // the race's
    Kind, HitText, Combination, Payout,                                              // the hit's
    HitItems
};
using HitLine = std::array<std::string, HitItems>;

struct Column {
    const char* header;
    int width;         // twips; 0: the grid's default
    std::size_t item;  // the hit line's item the grid shows; HitItems: the row number
};
constexpr std::array<Column, kHitListColumns> kColumns = {{
    {"年  本数", 1700, Year},          {"月", 600, Month},
    {"日", 600, Day},                  {"場所", 600, Course},
    {"回次", 600, Meeting},            {"日次", 600, DayNumber},
    {"R", 600, Race},                  {"レース名", 2200, RaceName},
    {"券種", 0, Kind},                 {"配当(円)", 0, Payout},
    {"的中状況", 1700, HitText},       {"当たり目", 1700, Combination},
    {"馬齢条件", 1700, AgeCondition},  {"収得条件", 1700, ClassCondition},
    {"G", 600, Grade},                 {"芝ダ", 600, Track},
    {"距離(m)", 0, Distance},          {"SD", 600, Sd},
    {"天場", 600, Weather},            {"本数", 0, HitItems},
}};

// The name of an AT kind code; empty for a code outside "1".."7".
std::string kindName(std::string_view code) {
    static const std::array<const char*, 7> names = {"馬連", "ワイド1", "ワイド2", "ワイド3", "馬単", "３連複", "３連単"};
    if (code.size() != 1 || code[0] < '1' || code[0] > '7') return {};
    return E(names[static_cast<std::size_t>(code[0] - '1')]);
}

// The name of an attached KK kind ("1" to "3"); empty for any other kind.
std::string betName(std::string_view kind) {
    if (kind == "1") return E("単勝");
    if (kind == "2") return E("複勝");
    if (kind == "3") return E("枠連");
    return {};
}

// The whole number a payout text starts with (after blanks); 0 when it starts with none.
long long leadingWholeNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > 100'000'000'000'000LL) break;  // far above any payout: no overflow
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// The first item of a line, as ItemReader reads it: leading blanks skipped, a quoted
// item up to its closing quote, a bare one up to the comma without trailing blanks.
std::string_view lineTag(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < line.size() && line[i] == '"') return line.substr(i + 1, line.find('"', i + 1) - i - 1);
    std::size_t end = std::min(line.find(',', i), line.size());
    while (end > i && line[end - 1] == ' ') --end;
    return line.substr(i, end - i);
}

void appendLine(std::string& out, const std::string* items, std::size_t count) {
    ItemLine line;
    for (std::size_t i = 0; i < count; ++i) line.text(items[i]);
    out += line.str();
}

// The reading of all results files of one load.
class HitListReader {
public:
    HitListReader(const fs::path& appDir, HitList& list) : appDir_(appDir), list_(list) {
        try {
            codes_.LoadCodeTable(appDir);
        } catch (const FileReadError&) {
            // The racecourse names stay empty, as with a code table that is not there.
            codes_ = CodeTable();
            list_.unreadableFiles.emplace_back(CodeTable::kFileName);
        }
    }

    void readDay(const std::string& key) {
        const std::string name = keyedFileName(kHitFolder, key, kHitCheckResultsSuffix);
        std::optional<std::string> bytes;
        try {
            bytes = readFile(appFile(appDir_, name));
        } catch (const FileReadError&) {
            list_.unreadableFiles.push_back(name);
            return;
        }
        if (!bytes) return;
        setDayFields(key);
        attach_ = false;
        std::vector<std::string> items;
        for (std::string_view text : splitLines(*bytes)) {
            const std::string_view tag = lineTag(text);
            if (tag != "RC" && tag != "AT" && tag != "KK") continue;  // most lines are runners and bets
            items.clear();
            ItemReader reader{std::string(text)};
            while (auto item = reader.next()) items.push_back(std::move(*item));
            if (items.empty()) continue;
            if (items[0] == "RC") readRace(items);
            else if (items[0] == "AT") readHit(items);
            else if (items[0] == "KK") readPayout(items);
        }
    }

    std::string& file() { return file_; }

private:
    // Item i after the tag; empty when the line is shorter.
    static const std::string& at(const std::vector<std::string>& items, std::size_t i) {
        static const std::string none;
        return i < items.size() ? items[i] : none;
    }

    void setDayFields(const std::string& key) {
        hit_[Year] = key.substr(0, 4) + E("年");
        hit_[Month] = key.substr(4, 2) + E("月");
        hit_[Day] = key.substr(6, 2) + E("日");
        hit_[Course] = codes_.LookupCodeTable("2001", key.substr(8, 2), 4);
        hit_[Meeting] = key.substr(10, 2) + E("回");
        hit_[DayNumber] = key.substr(12, 2) + E("日");
    }

    void readRace(const std::vector<std::string>& rc) {
        // A race's KK lines cannot reach the next race's hits, even when they are missing.
        attach_ = false;
        if (at(rc, 1).empty()) return;  // the race fields stay as they were
        hit_[Race] = at(rc, 3) + "R";
        hit_[RaceName] = at(rc, 4).empty() ? at(rc, 5) : at(rc, 4);
        hit_[AgeCondition] = at(rc, 5);
        hit_[ClassCondition] = at(rc, 6);
        hit_[Grade] = at(rc, 7);
        hit_[Track] = at(rc, 8);
        hit_[Distance] = at(rc, 9);
        hit_[Sd] = at(rc, 10);
        hit_[Weather] = at(rc, 11);
    }

    void readHit(const std::vector<std::string>& hit) {
        hit_[Kind] = kindName(at(hit, 2));
        hit_[HitText] = at(hit, 3);
        hit_[Combination] = at(hit, 4);
        hit_[Payout] = at(hit, 5);
        if (at(hit, 2) == "1") attach_ = true;
        appendLine(file_, hit_.data(), hit_.size());
        if (leadingWholeNumber(hit_[Payout]) > kBigPayout && rowCount_ < kHitListRows - 1) fillRow(++rowCount_);
    }

    void readPayout(const std::vector<std::string>& kk) {
        if (!attach_) return;
        const std::string& kind = at(kk, 1);
        const std::string name = betName(kind);
        if (name.empty()) return;  // only win, place and bracket quinella are attached
        if (kind == "3") attach_ = false;
        std::array<std::string, HitItems + 3> line;
        std::copy(hit_.begin(), hit_.end(), line.begin());
        line[HitItems] = name;
        line[HitItems + 1] = at(kk, 2);
        line[HitItems + 2] = at(kk, 3);
        appendLine(file_, line.data(), line.size());
    }

    void fillRow(int row) {
        const std::string number = std::to_string(row);
        for (std::size_t c = 0; c < kColumns.size(); ++c) {
            const std::size_t item = kColumns[c].item;
            std::string text = item == HitItems ? number : hit_[item];
            if (item == Year) text = " " + text + " " + number;
            if (item == Combination) text = " " + text;
            list_.tekichuFG.setText(row, static_cast<int>(c), cp932::decode(text));
        }
    }

    const fs::path& appDir_;
    HitList& list_;
    CodeTable codes_;
    HitLine hit_;           // the day, race and hit fields of the latest hit line
    bool attach_ = false;   // set by a 馬連 hit: the race's win, place and bracket payouts follow it
    int rowCount_ = 0;
    std::string file_;
};

} // namespace

GridModel emptyHitListGrid() {
    GridModel g("tekichuFG", kHitListRows, kHitListColumns, 1, 1);
    for (std::size_t c = 0; c < kColumns.size(); ++c) {
        g.setText(0, static_cast<int>(c), kColumns[c].header);
        g.colWidths[c] = kColumns[c].width;
    }
    return g;
}

HitList LoadHitList(const fs::path& appDir, StageHost& host, int currentYear) {
    HitList list;
    list.tekichuFG = emptyHitListGrid();
    HitListReader reader(appDir, list);
    const PastDayProbe probe{appDir, std::string(kHitCheckResultsSuffix),
                             [&](const std::string& key) { reader.readDay(key); }, currentYear};
    ScanPastDayCourseKeys(probe, host, true);
    const std::string name = folderFileName(kHitFolder, kHitList);
    if (!writeFileIfChanged(appFile(appDir, name), reader.file())) list.failedFiles.push_back(name);
    return list;
}

std::string hitListReport(const HitList& list) { return fileFailuresReport(list.failedFiles, list.unreadableFiles); }

} // namespace tq
