/*
 * Holds, as constant tables, the three viewers' parameter sets, each surface's thirty tabs and the
 * note texts, and turns one surface's loaded factor weight tables into the models both the window
 * and `show factors` display. loadFactorViewer picks the variant, reads the tables once, then
 * builds the legend, one item grid per tab with FillItemGrid and, on tab 12, the two age charts
 * with FillAgeChart. Weights in item grids go through WeightText, while chart values keep full
 * precision. The remaining builders turn tab controls, charts, axes and note boxes into grids for
 * printing.
 */
#include "factors/factor_weights.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/cp932.h"
#include "common/text_files.h"

namespace tq {

namespace {

// Fields in declaration order: client area 14340 x 12510 twips, a legend of 1 row x 4 columns
// without fixed cells, 33 chart rows labelled from month 27, and the window opening on tab 12 with
// inner tab 0.
constexpr FactorWeightViewerVariant kTurf{
    Surface::Turf, "FactorTURFVQ", "Command5", "芝予想因子 Ver.2020.7.21  201901-202503", 14340, 12510, {120, 360, 14055, 11535},
    "TurfBonreiFG", {360, 12000, 13335, 375}, 1, 4, false, {2500, 3000, 3000, 2500},
    {"上がり(ゴール前3F）影響速度", "ペース(スタートから3F地点）影響速度", "走破(スタートからゴール）影響速度", "縦軸の単位はKm/hr(時速)"}, "SSTab3", {"牡馬", "牝馬", "馬齢（月齢）数値"}, "MaleAgeChart", "FemaleAgeChart", 33, 27, 12, 0};
// Dirt differs from turf in names and sizes, and it opens on tab 2 with inner tab 2.
constexpr FactorWeightViewerVariant kDirt{
    Surface::Dirt, "FactorDIRTVQ", "Command9", "ダート予想因子　Ver.2020.7.21 201901-202503", 14115, 12330, {240, 240, 13695, 11535},
    "DirtBonreiFG", {240, 11880, 13815, 375}, 1, 4, false, {2500, 3000, 3000, 2500},
    {"上がり(ゴール前3F）影響速度", "ペース(スタートから3F地点）影響速度", "走破(スタートからゴール）影響速度", "縦軸の単位はKm/hr(時速)"}, "SSTab3", {"牡馬", "牝馬", "馬齢（月齢）数値"}, "MaleAgeChart", "FemaleAgeChart", 33, 27, 2, 2};
// Hurdle's legend has 2 rows with a fixed first row and column, its charts have 20 rows labelled
// from month 40, and it opens on tab 2, inner tab 2.
constexpr FactorWeightViewerVariant kHurdle{
    Surface::Hurdle, "FactorHURDVQ", "Command10", "障害予想因子　Ver.2020.7.21 201901-202503", 14115, 12330, {120, 120, 13815, 11175},
    "shogBonreiFG", {120, 11760, 13575, 375}, 2, 4, true, {2000, 2000, 2000, 6000},
    {"走破（１F平均）影響速度", "走破（１F平均）影響速度", "走破（１F平均）影響速度", "単位はKm/hr(時速)、3つにしているのは計算精度チェックの為"}, "SSTab5", {"牡馬", "牝馬", "F12　馬齢（月齢）数値"}, "MaleAgeShogChart", "FemaleAgeShogChart", 20, 40, 2, 2};

// Tab k at index k - 1: caption, grid, columns, fixed column 0, width of column 0,
// note box, note, single-line box.
constexpr std::array<FactorItemTab, kFactorItems> kTurfTabs{{
    {1, "F1 開催年", "YearTurfFG", 6, true, 0, "Text11", 1, true},
    {2, "F2 場所TC距離仮柵回次", "KijunSpeedFG", 6, true, 1200, "Text5", 2, false},
    {3, "F3 前走距離長短・格", "ZensoKyoriCornerTurfFG", 6, true, 0, "Text28", 3, false},
    {4, "F4 負担重量", "FutanjuryouTurfFG", 6, true, 0, "Text13", 4, true},
    {5, "F5 累計本賞金", "RuikeiHonshokinTurfFG", 6, true, 0, "Text12", 5, false},
    {6, "F6 馬競走記号", "KyosokigoTurfFG", 6, false, 0, "Text1", 6, true},
    {7, "F7 騎手複勝率", "KishuFukushoTurfFG", 6, true, 0, "Text24", 7, false},
    {8, "F8 競走馬複勝率", "KyosobaFukushorituTurfFG", 6, true, 0, "Text2", 8, false},
    {9, "F9 経験レース数", "RaceSuuTurfFG", 6, true, 0, "Text15", 9, false},
    {10, "F10 負担重量％", "FutanJuuryorituTurfFG", 6, true, 0, "Text14", 10, true},
    {11, "F11 馬体重", "BataijuuTurfFG", 6, true, 0, "Text29", 11, false},
    {12, "F12 馬齢（月齢）", "BareiTurfFG", 6, true, 0, "Text6", 12, false},
    {13, "F13 騎手アーニング", "KishuArningTurfFG", 6, true, 0, "Text30", 13, false},
    {14, "F14 移動競走間隔", "RaceKankakuTurfFG", 6, true, 0, "Text3", 14, false},
    {15, "F15 前前走オッズ", "ZenzenOzzTurfFG", 6, true, 0, "Text18", 6, false},
    {16, "F16 天候馬場状態", "TenkoBabaTurfFG", 6, true, 0, "Text19", 15, true},
    {17, "F17 調教師アーニング", "ChoArningTurfFG", 6, true, 0, "Text21", 6, false},
    {18, "F18 騎手年齢", "KishuNenreiTurfFG", 6, true, 0, "Text7", 6, false},
    {19, "F19 調教師複勝率", "TrainerTurfFG", 6, true, 0, "Text8", 6, true},
    {20, "F20 種牡馬アーニング", "FatherTurfFG", 6, true, 0, "Text9", 6, true},
    {21, "F21 レース番号", "RaceNoTurfFG", 6, true, 0, "Text10", 6, true},
    {22, "F22 前前走着差", "ZenzensoChakusaTurfFG", 6, true, 0, "Text23", 0, false},
    {23, "F23 父馬(種牡馬・距離）", "FFatherTurfFG", 6, true, 0, "Text22", 6, false},
    {24, "F24　馬番土日", "UmabanTurfFG", 6, true, 0, "Text31", 16, false},
    {25, "F25 馬記号誕生月", "UmakigoTukiTurfFG", 6, true, 0, "Text32", 11, false},
    {26, "F26 前走タイム差", "ZensoTimediffTurfFG", 6, true, 0, "Text33", 11, false},
    {27, "F27 日次", "NichijiTurfFG", 6, true, 0, "Text4", 6, true},
    {28, "F28 出走頭数", "ShussoTosuTurfFG", 6, true, 0, "Text25", 17, false},
    {29, "F29 前走3Fラップ比", "LapTurfFG", 6, true, 0, "Text26", 18, false},
    {30, "F30 馬主アーニング", "BanusiArningTurfFG", 6, true, 0, "Text27", 19, false},
}};
// Same layout as the turf table; its item-6 grid has 7 columns, of which FillItemGrid fills only
// the first 6.
constexpr std::array<FactorItemTab, kFactorItems> kDirtTabs{{
    {1, "F1 開催年", "YearDirtFG", 6, true, 0, "Text11", 1, true},
    {2, "F2 場所TC距離回次", "KijunSpeedDFG", 6, true, 1200, "Text5", 20, false},
    {3, "F3 前走距離長短・格", "ZensoKyoriCornerDirtFG", 6, true, 0, "Text28", 3, false},
    {4, "F4 負担重量", "FutanjuryouDirtFG", 6, true, 0, "Text13", 4, true},
    {5, "F5 累計本賞金", "RuikeiHonshokinDirtFG", 6, true, 0, "Text12", 5, false},
    {6, "F6 馬競走記号", "KyosokigoDirtFG", 7, false, 0, "Text1", 6, false},
    {7, "F7 騎手複勝率", "KishuFukushoDirtFG", 6, true, 0, "Text24", 7, false},
    {8, "F8 競走馬複勝率", "KyosobaFukushorituDirtFG", 6, true, 0, "Text2", 8, false},
    {9, "F9 経験レース数", "RaceSuuDirtFG", 6, true, 0, "Text15", 9, false},
    {10, "F10 負担重量%", "FutanjuuryorituDirtFG", 6, true, 0, "Text14", 10, true},
    {11, "F11 馬体重", "BataijuuDirtFG", 6, true, 0, "Text29", 11, false},
    {12, "F12 馬齢(月齢）", "BareiDirtFG", 6, true, 0, "Text6", 12, false},
    {13, "F13 騎手アーニング", "KishuArningDirtFG", 6, true, 0, "Text30", 13, false},
    {14, "F14 移動競走間隔", "RaceKankakuDirtFG", 6, true, 0, "Text3", 14, false},
    {15, "F15 前前走オッズ", "ZenzenOzzDirtFG", 6, true, 0, "Text18", 6, false},
    {16, "F16 天候馬場状態", "TenkoBabaDirtFG", 6, true, 0, "Text19", 15, true},
    {17, "F17　調教師アーニング", "ChoArningDirtFG", 6, true, 0, "Text21", 6, true},
    {18, "F18 騎手年齢", "KishuNenreiDirtFG", 6, true, 0, "Text7", 6, true},
    {19, "F19 調教師複勝率", "TrainerDirtFG", 6, true, 0, "Text8", 6, true},
    {20, "F20 種牡馬アーニング", "FatherArningDirtFG", 6, true, 0, "Text9", 6, true},
    {21, "F21 レース番号", "RaceNoDirtFG", 6, true, 0, "Text10", 6, true},
    {22, "F22 前前走着差", "ZenzensoChakusaDirtFG", 6, true, 0, "Text23", 0, false},
    {23, "F23 種牡馬複勝率", "FatherFukushorituDirtFG", 6, true, 0, "Text22", 6, false},
    {24, "F24　馬番土日", "UmabanDirtFG", 6, true, 0, "Text31", 16, false},
    {25, "F25 馬記号誕生月", "UmakigoTukiDirtFG", 6, true, 0, "Text32", 11, false},
    {26, "F26 前走タイム差", "ZensoTimediffDirtFG", 6, true, 0, "Text33", 11, false},
    {27, "F27 日次", "NichijiDirtFG", 6, true, 0, "Text4", 6, true},
    {28, "F28 出走頭数", "ShussoTosuDirtFG", 6, true, 0, "Text27", 19, false},
    {29, "F29 前走3Fタイム比", "LapDirtFG", 6, true, 0, "Text26", 18, false},
    {30, "F30 馬主アーニング", "BanusiArningDirtFG", 6, true, 0, "Text25", 17, false},
}};
// Tabs 15, 21 and 27 have an empty note-box name, so neither the window nor the printout gives
// them a note box; note 0 leaves a box empty, as on tabs 11, 12, 16 and 19.
constexpr std::array<FactorItemTab, kFactorItems> kHurdleTabs{{
    {1, "F1 開催年度", "YearHurdFG", 6, true, 0, "Text1", 6, true},
    {2, "F2 場所距離TC", "KijunSpeedHFG", 6, true, 1200, "Text6", 12, false},
    {3, "F3 前走距離乖離・格", "ZensoKyoriCornerHurdFG", 6, true, 0, "Text7", 6, true},
    {4, "F4　負担重量", "FutanjuryouHurdFG", 6, true, 0, "Text11", 1, true},
    {5, "F5 本賞金", "RuikeiHonshokinHurdFG", 6, true, 0, "Text3", 14, true},
    {6, "F6　馬競走記号", "KyosokigoHurdFG", 7, true, 0, "Text12", 5, false},
    {7, "F7　騎手複勝率", "KishuFukushoHurdFG", 6, true, 0, "Text13", 4, false},
    {8, "F8 競走馬複勝率", "KyosobaFukushorituHurdFG", 6, true, 0, "Text2", 8, false},
    {9, "F9 経験レース数", "RaceSuuHurdFG", 6, true, 0, "Text14", 10, true},
    {10, "F10 負担重量％", "FutanjuuryorituHurdFG", 6, true, 0, "Text15", 9, true},
    {11, "F11 馬体重", "BataijuuHurdFG", 6, true, 0, "Text17", 0, true},
    {12, "F12 馬齢（月齢）", "BareiHurdFG", 6, true, 0, "Text16", 0, true},
    {13, "F13 騎手アーニング", "KishuArningHurdFG", 6, true, 0, "Text18", 6, false},
    {14, "F14 移動競走間隔", "RaceKankakuHurdFG", 6, true, 0, "Text19", 15, false},
    {15, "F15 前前走オッズ", "ZenzenOzzHurdFG", 6, true, 0, "", 0, false},
    {16, "F16 天候馬場状態", "TenkoBabaHurdFG", 6, true, 0, "Text20", 0, true},
    {17, "F17 調教師アーニング", "ChoArningHurdFG", 6, true, 0, "Text21", 6, true},
    {18, "F18 騎手年齢", "KishuNenreiHurdFG", 6, true, 0, "Text22", 6, true},
    {19, "F19 調教師複勝率", "TrainerHurdFG", 6, true, 0, "Text23", 0, true},
    {20, "F20　種牡馬アーニング", "FatherArningHurdFG", 6, false, 0, "Text10", 6, true},
    {21, "F21 レース番号", "RaceNoHurdFG", 6, true, 0, "", 0, false},
    {22, "F22 前前走着差", "ZenzensoChakusaHurdFG", 6, true, 0, "Text24", 7, true},
    {23, "F23　種牡馬複勝率", "FatherFukushorituHurdFG", 6, true, 0, "Text9", 6, true},
    {24, "F24 馬番", "UmabanHurdFG", 6, true, 0, "Text5", 20, false},
    {25, "F25 馬記号誕生月", "UmakigoTukiHurdFG", 6, true, 0, "Text4", 6, false},
    {26, "F26 前走タイム差", "ZensoTimediffHurdFG", 6, true, 0, "Text25", 17, true},
    {27, "F27 回次日次", "NichijiHurdFG", 6, true, 0, "", 0, false},
    {28, "F28　登録頭数", "ShussoTosuHurdFG", 6, true, 0, "Text26", 18, true},
    {29, "F29 前走Fタイム比", "LapHurdFG", 6, true, 0, "Text27", 19, true},
    {30, "F30 馬主アーニング", "BanusiArningHurdFG", 6, true, 0, "Text8", 6, false},
}};
// Indexed by FactorItemTab::note, 1..20, hence 21 entries; slot 0 is never read by Form_Load or
// noteBoxGrid, which both skip note 0.
constexpr std::array<std::string_view, 21> kNotes{{
    "",
    "数値の単位は時速(Km/hr)です。所謂定数です。時速55Kmから58Km辺りの数字を示します。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。なお、X軸は馬番です。新潟直線1000ｍについてはトラックコードの代わりに馬番を使用しています。",
    "数値の単位は時速(Km/hr)です。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。なお、X軸はハンデキャップ(kg)です。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。X軸は平均本賞金の対数(常用対数）です。なお、00は初出走から連続2回勝てなかった馬、03は3回、04は4回、05は5回連続で本賞金が無かった馬となります。",
    "数値の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど、能力、技量が高いと考えて下さい。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。全体としては前走のコーナー順位を表します。一桁目は3コーナー先行したか後方に控えたかを表し、2桁目は4コーナー（最終）を先行したか後方にいたかを表します。3桁目は入線順位が上位か中位か下位かを表します。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。なお、雨が重複していますが、右端の雨は小雨を意味します。また雪なども有りますが例数が少ないため省略しました。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。X軸はレース経験数（累積レース数）です。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。なお、X軸は馬体重と負担重量の合計に対して負担重量の占める割合(%)です。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。なお、単位は月齢です。27は満2歳3ヶ月を意味します。43以上は3ヶ月を単位としています。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。上位2桁が実日数、下位二桁は季節です",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。なお、連は連闘を意味します。02は中2週を、03は中3週を以下同様、27は中27週以上も含みます。スケールは天候馬場状態に合わせて有ります。また長期休養明けなども有りますが、例数が少ないため省略しました。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。なお、ポイントは前走からの経過日数（レース間隔）で馬体重増減（Kg)を除したもので１日辺り333ｇが相当します。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。なお、98はサンプルが一頭の為値の振れが大きくなっています。なお意味は９歳で第8子となります。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。なお、X軸は出走頭数xブリンカーです。頭数が多くなれば全体としては速度が速くなりますが、ペース速度と上がり速度は逆になります。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。X軸は前走1着馬とのタイム差ですが、-（マイナス）の場合は2着馬とのタイム差となります。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。X軸は生まれた月です。",
    "縦軸の単位は時速(Km/hr)です。基本的な理解としては数値が大きいほど影響度が強いと考えて下さい。なお、中山ダート1200ｍが非常に特異なコースである事が分かると思います。",
}};

} // namespace

// Returns a reference to one of the static tables, valid for the program's life; a Surface outside
// the three cases falls back to turf.
const FactorWeightViewerVariant& factorWeightViewerVariant(Surface surface) {
    switch (surface) {
    case Surface::Turf: return kTurf;
    case Surface::Dirt: return kDirt;
    case Surface::Hurdle: return kHurdle;
    }
    return kTurf;
}

// Same fallback to turf as factorWeightViewerVariant.
const std::array<FactorItemTab, kFactorItems>& factorItemTabs(Surface surface) {
    switch (surface) {
    case Surface::Turf: return kTurfTabs;
    case Surface::Dirt: return kDirtTabs;
    case Surface::Hurdle: return kHurdleTabs;
    }
    return kTurfTabs;
}

// k is 1-based; outside 1..kFactorItems, at() throws std::out_of_range.
const FactorItemTab& factorItemTab(Surface surface, int k) {
    return factorItemTabs(surface).at(static_cast<std::size_t>(k - 1));
}

// n outside the table's 0..20 throws std::out_of_range.
std::string_view factorNote(int n) { return kNotes.at(static_cast<std::size_t>(n)); }

// Worked example: 57.1239f becomes floor(57123.9...) / 1000 = 57.123; printing it as
// "5.712300e+01" gives digits 5712300 and exponent 1, trimmed to 57123 and split after 2 whole
// digits: "57.123". Flooring goes downward, so -0.0005 becomes -0.001.
std::string WeightText(float weight) {
    // The product of a single and 1000 is exact in double precision.
    const double t = std::floor(static_cast<double>(weight) * 1000.0);
    // Back to single precision, so the digits below are those of the float nearest the truncated
    // value.
    const float v = static_cast<float>(t / 1000.0);
    if (v == 0) return "0";  // also -0
    if (!std::isfinite(v)) return formatSingle(v);
    // Seven significant digits, then written out without an exponent.
    char buf[32];
    // Only the magnitude is printed, as the sign is prefixed separately. The layout is one digit,
    // a point, six digits, 'e', then a signed exponent from index 9, which atoi reads.
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(std::fabs(v)));
    std::string digits{buf[0]};
    digits.append(buf + 2, 6);
    const int exponent = std::atoi(buf + 9);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string text = v < 0 ? "-" : "";
    // Negative exponent: -3 with digits 1 gives "0." + "00" + "1" = "0.001".
    if (exponent < 0) {
        text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        // All digits are whole: 58 with exponent 1 stays "58", and 12 with exponent 3 is padded to
        // "1200".
        if (digits.size() <= whole) {
            text += digits + std::string(whole - digits.size(), '0');
        } else {
            text += digits.substr(0, whole) + "." + digits.substr(whole);
        }
    }
    return text;
}

FactorTablesLoad ReadFactorWeightTables(const fs::path& appDir, Surface surface) {
    return loadFactorWeightTables(appDir, surface, FactorTableDetail::WithWeights);
}

// Rows are the header plus one per category, e.g. 12 categories give 13 rows; the last two
// constructor arguments, as in FillLegend, give one fixed header row and a fixed column 0 only
// when the tab asks for it.
GridModel FillItemGrid(const FactorWeightTables& tables, const FactorItemTab& tab) {
    const std::size_t n = tables.categoryCount(tab.k);
    GridModel grid(std::string(tab.grid), static_cast<int>(n) + 1, tab.gridCols, 1, tab.fixedCol ? 1 : 0);
    grid.colWidths[0] = tab.col0Width;
    static constexpr std::array<std::string_view, 6> kHeader{"コード番号", "上がり速度", "ペース速度",
                                                             "走破速度",   "延出走数",   "参照番地"};
    // Only six columns are written; a seven-column grid keeps its last column empty.
    for (int c = 0; c < 6; ++c) grid.setText(0, c, kHeader[static_cast<std::size_t>(c)]);
    for (std::size_t j = 1; j <= n; ++j) {
        const FactorCategory& cat = tables.category(tab.k, j);
        const int r = static_cast<int>(j);
        // Category codes are decoded from CP932 for display; the three weights go through
        // WeightText and the count is written as a plain integer.
        grid.setText(r, 0, cp932::decode(cat.code));
        grid.setText(r, 1, WeightText(cat.closing));
        grid.setText(r, 2, WeightText(cat.pace));
        grid.setText(r, 3, WeightText(cat.overall));
        grid.setText(r, 4, std::to_string(cat.count));
        // The last column is the category's 1-based position within the item, the same j passed to
        // category().
        grid.setText(r, 5, std::to_string(j));
    }
    return grid;
}

// Only row 0 is written: columns 0..2 get the age series' colours and texts in kAgeSeriesColours
// order, and column 3 gets its text alone; hurdle's second legend row stays empty. Every variant
// has four legend columns to match the four widths.
GridModel FillLegend(const FactorWeightViewerVariant& variant) {
    const int fixed = variant.legendFixed ? 1 : 0;
    GridModel grid(std::string(variant.legendGrid), variant.legendRows, variant.legendCols, fixed, fixed);
    for (std::size_t c = 0; c < 4; ++c) grid.colWidths[c] = variant.legendWidths[c];
    for (int c = 0; c < 3; ++c) {
        grid.setColours(0, c, kAgeSeriesColours[static_cast<std::size_t>(c)]);
        grid.setText(0, c, variant.legendTexts[static_cast<std::size_t>(c)]);
    }
    grid.setText(0, 3, variant.legendTexts[3]);
    return grid;
}

// Row r reads category r + offset: turf's male chart (offset 0) reads 1..33 labelled 27..59, and
// its female chart (offset 33) reads 34..66 with the same labels. If item 12 has 60 categories,
// female rows 28..33 ask for 61..66 and plot 0.
AgeChart FillAgeChart(const FactorWeightTables& tables, const FactorWeightViewerVariant& variant,
                      std::string_view name, int offset) {
    AgeChart chart;
    chart.name = name;
    const std::size_t n = tables.categoryCount(12);
    for (int r = 1; r <= variant.chartRows; ++r) {
        // Labels count on from firstMonth whatever the offset.
        chart.rowLabels.push_back(std::to_string(variant.firstMonth + r - 1));
        const std::size_t j = static_cast<std::size_t>(r + offset);
        std::array<float, 3> v{0.0f, 0.0f, 0.0f};
        // With the offsets loadFactorViewer passes (0 and 33), j is at least 1, so only the upper
        // bound needs checking.
        if (j <= n) {
            const FactorCategory& c = tables.category(12, j);
            v = {c.closing, c.pace, c.overall};
        }
        chart.values.push_back(v);
    }
    return chart;
}

// Builds every model even after a failed read, from the tables as far as they were loaded; the
// variant pointer refers to a static table and so outlives the result.
FactorViewerModels loadFactorViewer(const fs::path& appDir, Surface surface) {
    FactorViewerModels m;
    m.variant = &factorWeightViewerVariant(surface);
    FactorTablesLoad load = ReadFactorWeightTables(appDir, surface);
    m.ok = load.ok;
    m.error = std::move(load.error);
    const FactorWeightTables& t = load.tables;
    m.legend = FillLegend(*m.variant);
    for (const FactorItemTab& tab : factorItemTabs(surface)) {
        if (tab.k == 12) {
            // Charts are filled once, when the loop reaches tab 12; the female chart always starts
            // 33 categories in.
            m.maleChart = FillAgeChart(t, *m.variant, m.variant->maleChart, 0);
            m.femaleChart = FillAgeChart(t, *m.variant, m.variant->femaleChart, 33);
        }
        m.itemGrids[static_cast<std::size_t>(tab.k - 1)] = FillItemGrid(t, tab);
    }
    return m;
}

// opening is a 0-based row; a value outside the captions marks no row. Column 1 is empty except
// for that one "*".
GridModel tabControlGrid(std::string_view name, const std::vector<std::string>& captions, int opening) {
    GridModel grid(std::string(name), static_cast<int>(captions.size()), 2);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        grid.setText(static_cast<int>(i), 0, captions[i]);
        if (static_cast<int>(i) == opening) grid.setText(static_cast<int>(i), 1, "*");
    }
    return grid;
}

GridModel ageChartGrid(const AgeChart& chart) {
    const int rows = static_cast<int>(chart.values.size());
    // One fixed header row and one label column; e.g. 33 chart rows give a 34 x 4 grid.
    GridModel grid(chart.name, rows + 1, 4, 1, 1);
    for (std::size_t s = 0; s < 3; ++s) grid.setText(0, static_cast<int>(s) + 1, kAgeSeriesNames[s]);
    for (int r = 1; r <= rows; ++r) {
        const std::size_t i = static_cast<std::size_t>(r - 1);
        grid.setText(r, 0, chart.rowLabels[i]);
        for (std::size_t s = 0; s < 3; ++s) grid.setText(r, static_cast<int>(s) + 1, formatSingle(chart.values[i][s]));
    }
    // Colours start at row 0 so the series names carry them too; the label column stays
    // uncoloured.
    for (int r = 0; r <= rows; ++r)
        for (std::size_t s = 0; s < 3; ++s) grid.setColours(r, static_cast<int>(s) + 1, kAgeSeriesColours[s]);
    return grid;
}

GridModel ageChartAxisGrid(const AgeChart& chart) {
    // FillAgeChart never changes the axis fields, so these print the AgeChart defaults unless a
    // caller sets them.
    GridModel grid(chart.name + ".axis", 1, 3);
    grid.setText(0, 0, formatDouble(chart.axisMin));
    grid.setText(0, 1, formatDouble(chart.axisMax));
    grid.setText(0, 2, std::to_string(chart.axisDivisions));
    return grid;
}

GridModel noteBoxGrid(const FactorItemTab& tab) {
    GridModel grid(std::string(tab.noteBox), 1, 1);
    if (tab.note > 0) grid.setText(0, 0, factorNote(tab.note));
    return grid;
}

} // namespace tq
