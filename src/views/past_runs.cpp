/*
 * Builds the grid of a horse's past-runs window from its expanded run file. loadKakoso turns the
 * selected text into a file name only through horseFileName, reads the file, wraps each
 * fixed-length record in a StoredRun and asks cellText for every row of that record's column. Rows
 * up to 154 come from textRows or special cases, rows 142 to 161 from the result values, and rows
 * 162 to 311 from five blocks of 30 factor fields or values. writeCaptions fills column 0 last,
 * and pastRunNumberText decides how every stored single is written.
 */
#include "views/past_runs.h"

#include <array>
#include <cmath>

#include "common/app_files.h"
#include "common/binary_fields.h"
#include "common/cp932.h"
#include "common/keys.h"
#include "common/record_file.h"
#include "common/text_files.h"
#include "predict/code_table.h"
#include "structure/expanded_run_record.h"

namespace tq {

namespace {

using R = ExpandedRunRecord;


// This is a 10-character horse id plus the 6-character file suffix, as horseFileName checks.
constexpr std::size_t kNameLength = 16;  // <horse id>EX.dat

// Rows 1 to 154. A text row shows the bytes from the start of field `first` to the end
// of field `last` (`first` alone when `last` is null). Rows whose `first` is null are
// joined, looked up or numeric: cellText handles them by row number.
struct TextRow {
    // The caption goes to column 0 of the row with the same index.
    const char* caption;
    const char* first;
    const char* last = nullptr;
};

// Rows 142 to 161 hold 20 results; cellText checks them before textRows, so rows 142 to 154 take
// their captions from textRows but their values from the results.
constexpr int kResultRowFirst = 142;  // rows 142..161: results 0..19
constexpr int kResultRowLast = 161;
// Rows 155 to 161 have values but no caption.
constexpr int kCaptionedRows = 154;
constexpr int kFactorRowFirst = 162;

// Entry 0 is padding so that the row number indexes the table directly. Every row whose first
// field is null (5, 32, 47, 111, 140 and 142 onward) is answered by cellText before its default
// case.
const std::array<TextRow, kCaptionedRows + 1>& textRows() {
    static const std::array<TextRow, kCaptionedRows + 1> rows = {{
        {"", nullptr},
        {"レコードスペック", "record_kind"},
        {"データ区分", "data_kind"},
        {"作成年月日", "created_year", "created_day"},
        {"レース年月日", "year", "monthday"},
        {"レース開催場所回日R", nullptr},
        {"枠馬番血統番号", "bracket", "horse_id"},
        {"馬名", "horse_name"},
        {"生年月日", "birth_year", "birth_day"},
        {"馬招待地区", "invited_region"},
        {"生産者コード", "breeder_code"},  // 10
        {"生産地", "birthplace"},
        {"父馬繁殖番号", "pedigree[1].id"},
        {"父馬生年", "pedigree[1].birth_year"},
        {"父馬生産地", "pedigree[1].birthplace"},
        {"母馬繁殖番号", "pedigree[2].id"},
        {"母馬生年", "pedigree[2].birth_year"},
        {"母馬生産地", "pedigree[2].birthplace"},
        {"母父馬繁殖番号", "pedigree[4].id"},
        {"母父馬生年", "pedigree[4].birth_year"},
        {"母父馬生産地", "pedigree[4].birthplace"},  // 20
        {"馬記号", "horse_symbol"},
        {"馬性別", "sex"},
        {"馬品種", "breed"},
        {"馬毛色", "coat"},
        {"東西所属", "east_west"},
        {"調教師コード", "trainer_code"},
        {"馬主コード", "owner_code"},
        {"服色表示", "colours"},
        {"負担重量", "weight_carried"},
        {"変更前負担重量", "weight_carried_before"},  // 30
        {"ブリンカー使用区分", "blinkers"},
        {"曜日", nullptr},
        {"騎手コード", "jockey_code"},
        {"騎手略称", "jockey_name"},
        {"騎手生年月日", "jockey_birth_year", "jockey_birth_day"},
        {"騎手性別", "jockey_sex"},
        {"騎乗資格区分", "jockey_qualification"},
        {"騎手招待地区", "jockey_invited_region"},
        {"変更前騎手コード", "jockey_code_before"},
        {"変更前騎手略称", "jockey_name_before"},  // 40
        {"見習い区分", "apprentice"},
        {"変更前見習い区分", "apprentice_before"},
        {"馬体重", "body_weight"},
        {"前走増減符号", "body_weight_sign"},
        {"前走増減差", "body_weight_change"},
        {"異常区分", "abnormality"},
        {"入線順位　1着との秒差", nullptr},
        {"確定順位", "placing"},
        {"同着区分", "dead_heat"},
        {"同着頭数", "dead_heat_count"},  // 50
        {"走破タイム", "time"},
        {"着差コード", "margin"},
        {"着差コード+", "margin2"},
        {"着差コード++", "margin3"},
        {"第1コーナー順位", "corner1"},
        {"第2コーナー順位", "corner2"},
        {"第3コーナー順位", "corner3"},
        {"第4コーナー順位", "corner4"},
        {"単勝オッズ", "win_odds"},
        {"単勝人気", "win_popularity"},  // 60
        {"本賞金", "prize"},
        {"付加賞金", "added_prize"},
        {"予備", "reserved3"},
        {"予備", "reserved4"},
        {"後半4Fタイム", "last4f"},
        {"後半3Fタイム", "last3f"},
        {"レースグレイド", "grade"},
        {"変更前レースグレイド", "grade_before"},
        {"競走条件種別", "race_kind"},
        {"競走条件記号", "race_symbol"},  // 70
        {"競走重量種別", "weight_rule"},
        {"競走2歳条件", "race_condition[0]"},
        {"競走3歳条件", "race_condition[1]"},
        {"競走4歳条件", "race_condition[2]"},
        {"競走5歳以上条件", "race_condition[3]"},
        {"競走最若年条件", "race_condition[4]"},
        {"距離(m)", "distance"},
        {"変更前距離(m)", "distance_before"},
        {"トラックコード", "track"},
        {"変更前トラックコード", "track_before"},  // 80
        {"コース区分", "course_class"},
        {"変更前コース区分", "course_class_before"},
        {"本賞金1着", "race_prize[0]"},
        {"本賞金2着", "race_prize[1]"},
        {"本賞金3着", "race_prize[2]"},
        {"本賞金4着", "race_prize[3]"},
        {"本賞金5着", "race_prize[4]"},
        {"同着本賞金5着", "race_prize[5]"},
        {"同着本賞金5着", "race_prize[6]"},
        {"同着変更前1着本賞金", "race_prize_before[0]"},  // 90
        {"同着変更前2着本賞金", "race_prize_before[1]"},
        {"同着変更前3着本賞金", "race_prize_before[2]"},
        {"同着変更前4着本賞金", "race_prize_before[3]"},
        {"同着変更前5着本賞金", "race_prize_before[4]"},
        {"付加賞金1着", "race_added_prize[0]"},
        {"付加賞金2着", "race_added_prize[1]"},
        {"付加賞金3着", "race_added_prize[2]"},
        {"同着付加賞金3着", "race_added_prize[3]"},
        {"同着付加賞金3着", "race_added_prize[4]"},
        {"同着変更前1着付加賞金", "race_added_prize_before[0]"},  // 100
        {"同着変更前2着付加賞金", "race_added_prize_before[1]"},
        {"同着変更前3着付加賞金", "race_added_prize_before[2]"},
        {"発走時刻", "start_time"},
        {"変更前発走時刻", "start_time_before"},
        {"登録頭数", "registered"},
        {"出走頭数", "starters"},
        {"入線頭数", "finishers"},
        {"天候コード", "weather"},
        {"芝馬場状態", "turf_going"},
        {"ダート馬場状態", "dirt_going"},  // 110
        {"ハロン毎先頭馬タイム", nullptr},
        {"障害マイルタイム", "hurdle_mile_time"},
        {"前半4Fラップタイム計", "first4f"},
        {"前半3Fラップタイム計", "first3f"},
        {"後半4Fラップタイム計", "race_last4f"},
        {"後半3Fラップタイム計", "race_last3f"},
        {"コ周回各馬通過順位0", "corner[0].number", "corner[0].order"},
        {"コ周回各馬通過順位1", "corner[1].number", "corner[1].order"},
        {"コ周回各馬通過順位2", "corner[2].number", "corner[2].order"},
        {"コ周回各馬通過順位3", "corner[3].number", "corner[3].order"},  // 120
        {"累計本賞金対数", "foal_order"},
        {"上がり時速", "speed[1]"},
        {"ペース時速", "speed[2]"},
        {"走破時速", "speed[3]"},
        {"予想上がり時速", "speed[4]"},
        {"予想ペース時速", "speed[5]"},
        {"予想走破時速", "speed[6]"},
        {"騎手サンプル数", "speed[7]"},
        {"生産者サンプル数", "speed[8]"},
        {"調教師サンプル数", "speed[9]"},  // 130
        {"父父馬サンプル数", "speed[10]"},
        {"母父馬サンプル数", "speed[11]"},
        {"生産者名", "breeder_name"},
        {"調教師名", "trainer_name"},
        {"父馬名", "pedigree[1].name"},
        {"母父馬名", "pedigree[4].name"},
        {"市場コード", "sale_market_code"},
        {"市場主催者", "sale_organiser"},
        {"市場名", "sale_market_name"},
        {"取引馬齢開終", nullptr},  // 140
        {"市場取引価格", "sale_price"},
        {"上がり時速（単）", nullptr},
        {"ペース時速（単）", nullptr},
        {"走破時速（単）", nullptr},
        {"予想上がり時速（単）", nullptr},
        {"予想ペース時速（単）", nullptr},
        {"予想走破時速（単）", nullptr},
        {"合成予想走破時速（単）", nullptr},
        {"実測走破時速-合成走破（単）", nullptr},
        {"予想走破時速-合成走破（単）", nullptr},  // 150
        {"実測上がり-予想上がり（単）", nullptr},
        {"実測ペース-予想ペース（単）", nullptr},
        {"実測走破-予想走破（単）", nullptr},
        {"100*(sps-spa)/(spp-spa)", nullptr},
    }};
    return rows;
}

// Factors 1 to 30, as the factor rows name them.
constexpr std::array<const char*, R::kFactorSlots> kFactorCaptions = {
    " 年度",           " 開催場所距離",       " 前走走行情報",   " 負担重量",         " 本賞金",
    " 馬競走記号",     " 騎手の複勝率",       " 競走馬の複勝率", " 経験レース数",     " 性別馬体重斤量％",
    " 馬体重",         " 月齢",               " 騎手アーニング", " 競走間隔",         " 推定支持率（前前走）",
    " 天候馬場状態",   " 調教師アーニング",   " 騎手年齢見習い", " 調教師の複勝率",   " 種牡馬アーニング",
    " 第何R",          " タイム着差（前前走）", " 種牡馬距離複勝率", " 馬番",           " 生れ月",
    " 前走タイム差",   " 日次",               " 登録数",         " 前後ラップ比",     " 馬主アーニング",
};

// The factor row blocks: row block + i for factor i (1..30).
constexpr int kCodeRows = 161;
// Each block starts 30 rows after the previous one, so factor 30 of the last block lands on row
// 311, the grid's last row.
constexpr int kCategoryRows = 191;
constexpr int kClosingWeightRows = 221;
constexpr int kPaceWeightRows = 251;
constexpr int kOverallWeightRows = 281;
// Row 111 shows laps 0 to 3.
constexpr int kLapsShown = 4;

// One record as the file holds it: the bytes it has (a partly stored last record has
// fewer), read with blanks where bytes are missing.
class StoredRun {
public:
    // stored_ keeps the length before fitRecord brings the record to R::kLength; value uses it to
    // blank numbers whose bytes were never stored.
    explicit StoredRun(std::string_view stored) : stored_(stored.size()), record_(fitRecord(stored, R::kLength)) {
        // A zero byte in a text field shows as a blank.
        for (std::size_t i = 0; i < R::kTextEnd; ++i)
            if (record_[i] == '\0') record_[i] = ' ';
    }

    // The bytes from the start of `first` to the end of `last`, decoded.
    std::string span(const Field& first, const Field& last) const {
        // Field positions are 1-based. A first field at position 5 and a last field at position 9
        // with width 4 give substr(4, 8).
        return cp932::decode(std::string_view(record_).substr(first.pos - 1, last.pos + last.width - first.pos));
    }
    std::string field(const Field& f) const { return span(f, f); }
    std::string field(std::string_view name) const { return field(R::layout().field(name)); }
    std::string_view raw(std::string_view name) const { return RecordLayout::cut(record_, R::layout().field(name)); }

    // Value i (0..112) in the number display; empty when its bytes are not all stored.
    std::string value(std::size_t i) const {
        const std::size_t at = R::valueOffset(i);
        // Each value needs four stored bytes from its offset, read as a little-endian single.
        if (at + 4 > stored_) return {};
        return pastRunNumberText(readFloat32LE(record_, at));
    }

private:
    std::size_t stored_;
    std::string record_;
};

// The order of checks matters: factor rows, then result rows, then the fixed rows of textRows.
std::string cellText(const StoredRun& run, const CodeTable& codes, int row) {
    if (row >= kFactorRowFirst) {
        // A row from first + 1 to first + 30 gives factor 1 to 30, and any other row gives 0,
        // which skips that block. For example, row 195 gives category field 4.
        const auto block = [row](int first) { return row > first && row <= first + 30 ? row - first : 0; };
        if (int i = block(kCodeRows)) return run.field(R::factorCodeField(static_cast<std::size_t>(i)));
        if (int i = block(kCategoryRows)) return run.field(R::categoryField(static_cast<std::size_t>(i)));
        if (int i = block(kClosingWeightRows)) return run.value(R::kClosingWeights + static_cast<std::size_t>(i));
        if (int i = block(kPaceWeightRows)) return run.value(R::kPaceWeights + static_cast<std::size_t>(i));
        if (int i = block(kOverallWeightRows)) return run.value(R::kOverallWeights + static_cast<std::size_t>(i));
        // Rows past 311 are blank.
        return {};
    }
    // Row 142 reads kMeasuredClosing + 0 and row 161 reads kMeasuredClosing + 19.
    if (row >= kResultRowFirst)
        return run.value(R::kMeasuredClosing + static_cast<std::size_t>(row - kResultRowFirst));
    switch (row) {
    case 5:
        // The course's raw bytes are looked up in code table 2001, and the meeting and race fields
        // follow with no separator.
        return cp932::decode(codes.LookupCodeTable("2001", run.raw("course"), 4)) + run.field("kai") +
               run.field("nichi") + run.field("race_number");
    case 32:
        return cp932::decode(codes.LookupCodeTable("2002", run.raw("weekday"), 4));
    case 47:
        return run.field("order") + " " + run.field("time_diff");
    case 111: {
        std::string laps;
        // Each lap is followed by "-", the last one included.
        for (int k = 0; k < kLapsShown; ++k) laps += run.field("lap[" + std::to_string(k) + "]") + "-";
        return laps;
    }
    case 140:
        return run.field("sale_age") + " " + run.field("sale_start") + run.field("sale_end");
    default: {
        const TextRow& fields = textRows()[static_cast<std::size_t>(row)];
        const RecordLayout& layout = R::layout();
        // A row with no last field shows its first field alone.
        return run.span(layout.field(fields.first), layout.field(fields.last ? fields.last : fields.first));
    }
    }
}

void writeCaptions(GridModel& grid) {
    // Captions for rows 1 to 154 come from textRows; each factor row gets its block's prefix, its
    // number and the factor caption.
    for (int row = 1; row <= kCaptionedRows; ++row) grid.setText(row, 0, textRows()[static_cast<std::size_t>(row)].caption);
    for (int i = 1; i <= static_cast<int>(R::kFactorSlots); ++i) {
        const std::string n = std::to_string(i);
        const char* caption = kFactorCaptions[static_cast<std::size_t>(i - 1)];
        grid.setText(kCodeRows + i, 0, "F" + n + caption);
        grid.setText(kCategoryRows + i, 0, "FC" + n + caption);
        grid.setText(kClosingWeightRows + i, 0, "AgariFW" + n + caption);
        grid.setText(kPaceWeightRows + i, 0, "PaceFW" + n + caption);
        grid.setText(kOverallWeightRows + i, 0, "SohaFW" + n + caption);
    }
}

// The horse's file name when the text ends in one; empty otherwise. Only such a name
// ever becomes part of a path.
std::string horseFileName(std::string_view text) {
    // Only the text's last 16 characters are checked: they must be an id accepted by isHorseId
    // followed by kExpandedFileSuffix.
    if (text.size() < kNameLength) return {};
    const std::string_view name = text.substr(text.size() - kNameLength);
    if (!isHorseId(name.substr(0, 10)) || name.substr(10) != kExpandedFileSuffix) return {};
    return std::string(name);
}

} // namespace

std::string pastRunNumberText(float value) {
    // NaN and infinities show as an empty cell.
    if (!std::isfinite(value)) return {};
    if (std::fabs(value) >= 10000000.0f) return formatSingle(value);
    // The cut works on the stored value, in double precision: a stored 60.1
    // (60.09999847...) shows as 60.0999.
    const double cut = std::floor(static_cast<double>(value) * 10000.0) / 10000.0;
    return formatSingle(static_cast<float>(cut));
}

GridModel loadKakoso(const fs::path& appDir, std::string_view selectedHorseText) {
    CodeTable codes;
    // The code table is loaded on every call, before the empty-text check.
    codes.LoadCodeTable(appDir);
    GridModel grid("EXFG1", KakosoLayout::kRows, KakosoLayout::kEmptyCols, 1, 1);
    if (selectedHorseText.empty()) return grid;

    std::string bytes;
    // Any text that does not end in a horse file name leaves bytes empty, so no run column is
    // added.
    if (const std::string name = horseFileName(selectedHorseText); !name.empty()) {
        if (auto file = readFile(appFile(appDir, std::string(kExpandedFolder) + "\\" + name))) bytes = std::move(*file);
    }
    const std::size_t n = recordCount(bytes.size(), R::kLength);
    // The grid gets one column per record plus the caption column.
    grid.resize(KakosoLayout::kRows, static_cast<int>(n) + 1);
    for (std::size_t k = 1; k <= n; ++k) {
        // k = 1 starts at the last record in the file and k = n at offset 0, so the newest run
        // comes first.
        const std::size_t start = (n - k) * R::kLength;
        // The last record may be shorter than R::kLength; StoredRun blanks what is missing.
        const StoredRun run(start < bytes.size() ? std::string_view(bytes).substr(start, R::kLength)
                                                 : std::string_view());
        const int col = static_cast<int>(k);
        grid.setText(0, col, "前 " + std::to_string(k - 1) + "走");
        for (int row = 1; row < KakosoLayout::kRows; ++row) grid.setText(row, col, cellText(run, codes, row));
        grid.colWidths[k] = KakosoLayout::kRunWidth;
        grid.colAlign[k] = CellAlign::Left;
    }
    // Column 0 is sized and captioned after the run columns are filled.
    grid.colWidths[0] = KakosoLayout::kCaptionWidth;
    writeCaptions(grid);
    return grid;
}

} // namespace tq
