/*
 * Builds the demo's code tables as rows of strings and writes them out as CSV text. Racecourses
 * and countries go under table 2001, then weekdays, grades, race kinds, race conditions, tracks,
 * goings, weather and sex under 2002 to 2202. makeRows adds the rows in one fixed order through a
 * lambda that leaves missing columns as empty strings. codeTableRows keeps that list in a
 * function-local static, and codeTableCsv turns the same list into CP932-encoded, quoted CSV with
 * one line per row in that order. Each row holds the table number, the code within that table and
 * then up to six text columns.
 */
#include "demo/code_table.h"

#include "common/cp932.h"

namespace tq::demo {

namespace {

// Full-width digits of a whole number ("500" -> "５００").
std::string fullWidthDigits(int n) {
    // Indexed by the digit's value, so c - '0' maps '7' to "７"; the callers here pass 100 to 9900
    // only, whose text is digits alone.
    static const char* const digits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    std::string s;
    // Goes through the decimal text digit by digit: 500 becomes "500" and then "５" + "０" + "０".
    for (char c : std::to_string(n)) s += digits[c - '0'];
    return s;
}

// Left-pads with zeros to three characters: 5 gives "005", 16 gives "016" and 100 gives "100"; the
// 2007 loop calls it with 1 to 100 only.
std::string three(int n) {
    std::string s = std::to_string(n);
    return std::string(3 - s.size(), '0') + s;
}

// The order of the add calls below is the order of the rows, and so the order of the lines
// codeTableCsv writes.
std::vector<CodeTableRow> makeRows() {
    std::vector<CodeTableRow> rows;
    // Columns not passed default to empty strings, so a weather row such as "2011","1","晴","Fine"
    // still carries its later columns, each empty.
    auto add = [&](const char* table, const std::string& code, std::string c2 = "", std::string c3 = "", std::string c4 = "",
                   std::string c5 = "", std::string c6 = "", std::string c7 = "") {
        rows.push_back({table, code, c2, c3, c4, c5, c6, c7});
    };

    // 2001 racecourse: full name, 1, 2 and 3 characters, English, country abbreviation.
    struct Course {
        // Six columns only, so the last column of every racecourse row stays empty, where the
        // country rows put their abbreviation.
        const char *code, *full, *c1, *c2, *c3, *en;
    };
    static const Course jra[] = {
        {"01", "札幌競馬場", "札", "札幌", "札幌", "SAPPORO"},     {"02", "函館競馬場", "函", "函館", "函館", "HAKODATE"},
        {"03", "福島競馬場", "福", "福島", "福島", "FUKUSHIMA"},   {"04", "新潟競馬場", "新", "新潟", "新潟", "NIIGATA"},
        {"05", "東京競馬場", "東", "東京", "東京", "TOKYO"},       {"06", "中山競馬場", "中", "中山", "中山", "NAKAYAMA"},
        {"07", "中京競馬場", "名", "中京", "中京", "CHUKYO"},      {"08", "京都競馬場", "京", "京都", "京都", "KYOTO"},
        {"09", "阪神競馬場", "阪", "阪神", "阪神", "HANSHIN"},     {"10", "小倉競馬場", "小", "小倉", "小倉", "KOKURA"},
        {"30", "門別競馬場", "門", "門別", "門別", "MONBETSU"},    {"31", "北見競馬場", "北", "北見", "北見", "KITAMI"},
        {"32", "岩見沢競馬場", "岩", "岩見", "岩見沢", "IWAMIZAWA"}, {"33", "帯広競馬場", "帯", "帯広", "帯広", "OBIHIRO"},
        {"34", "旭川競馬場", "旭", "旭川", "旭川", "ASAHIKAWA"},   {"35", "盛岡競馬場", "盛", "盛岡", "盛岡", "MORIOKA"},
        {"36", "水沢競馬場", "水", "水沢", "水沢", "MIZUSAWA"},    {"37", "上山競馬場", "上", "上山", "上山", "KAMINOYAMA"},
        {"38", "三条競馬場", "三", "三条", "三条", "SANJYO"},      {"39", "足利競馬場", "足", "足利", "足利", "ASHIKAGA"},
        {"40", "宇都宮競馬場", "宇", "宇都", "宇都宮", "UTSUNOMIYA"}, {"41", "高崎競馬場", "高", "高崎", "高崎", "TAKASAKI"},
        {"42", "浦和競馬場", "浦", "浦和", "浦和", "URAWA"},       {"43", "船橋競馬場", "船", "船橋", "船橋", "FUNABASHI"},
        {"44", "大井競馬場", "大", "大井", "大井", "OHI"},         {"45", "川崎競馬場", "川", "川崎", "川崎", "KAWASAKI"},
        {"46", "金沢競馬場", "金", "金沢", "金沢", "KANAZAWA"},    {"47", "笠松競馬場", "笠", "笠松", "笠松", "KASAMATSU"},
        {"48", "名古屋競馬場", "古", "名古", "名古屋", "NAGOYA"},   {"49", "紀三井寺競馬場", "紀", "紀三", "紀三寺", "KIMIIDERA"},
        {"50", "園田競馬場", "園", "園田", "園田", "SONODA"},      {"51", "姫路競馬場", "姫", "姫路", "姫路", "HIMEJI"},
        {"52", "益田競馬場", "益", "益田", "益田", "MASUDA"},      {"53", "福山競馬場", "福", "福山", "福山", "FUKUYAMA"},
        {"54", "高知競馬場", "高", "高知", "高知", "KOCHI"},       {"55", "佐賀競馬場", "佐", "佐賀", "佐賀", "SAGA"},
        {"56", "荒尾競馬場", "荒", "荒尾", "荒尾", "ARAO"},        {"57", "中津競馬場", "中", "中津", "中津", "NAKATSU"},
        {"58", "札幌競馬場（地方競馬）", "札", "札幌", "札幌", "SAPPORO_NAR"},
        {"59", "函館競馬場（地方競馬）", "函", "函館", "函館", "HAKODATE_NAR"},
        {"60", "新潟競馬場（地方競馬）", "新", "新潟", "新潟", "NIIGATA_NAR"},
        {"61", "中京競馬場（地方競馬）", "名", "中京", "中京", "CHUKYO_NAR"},
    };
    // Racecourses and countries share table 2001: racecourse codes are two digits and country
    // codes a letter and a digit, so no code appears in both lists.
    for (const auto& c : jra) add("2001", c.code, c.full, c.c1, c.c2, c.c3, c.en);
    struct Country {
        const char *code, *name, *c1, *c2, *c3, *en, *abbr;
    };
    // Short forms repeat across rows (for example "独" for C2, H0 and N0, and "CZE" for I4 and I6);
    // the rows form a plain list, so repeats are kept as written.
    static const Country countries[] = {
        {"A0", "その他の外国", "外", "他外", "他外国", "", ""},
        {"A2", "日本", "日", "日本", "日本", "Japan", "JPN"},
        {"A4", "アメリカ", "米", "アメ", "アメリ", "United States of America", "USA"},
        {"A6", "イギリス", "英", "イギ", "イギリ", "Great Britain", "GB"},
        {"A8", "フランス", "仏", "フラ", "フラン", "France", "FR"},
        {"B0", "インド", "印", "イン", "インド", "India", "IND"},
        {"B2", "アイルランド", "愛", "アイ", "アイル", "Ireland", "IRE"},
        {"B4", "ニュージーランド", "新", "ニュ", "ニュー", "New Zealand", "NZ"},
        {"B6", "オーストラリア", "豪", "オー", "オース", "Australia", "AUS"},
        {"B8", "カナダ", "加", "カナ", "カナダ", "Canada", "CAN"},
        {"C0", "イタリア", "伊", "イタ", "イタリ", "Italy", "ITY"},
        {"C2", "ドイツ", "独", "ドイ", "ドイツ", "Germany", "GER"},
        {"C5", "オマーン", "オ", "オマ", "オマー", "Oman", "OMN"},
        {"C6", "イラク", "イ", "イラ", "イラク", "Iraq", "IRQ"},
        {"C7", "アラブ首長国連邦", "首", "ア首", "アラブ", "United Arab Emirates", "UAE"},
        {"C8", "シリア", "叙", "シリ", "シリア", "Syrian", "SYR"},
        {"D0", "スウェーデン", "瑞", "スウ", "スウェ", "Sweden", "SWE"},
        {"D2", "ハンガリー", "洪", "ハン", "ハンガ", "Hungary", "HUN"},
        {"D4", "ポルトガル", "葡", "ポル", "ポルト", "Portugal", "POR"},
        {"D6", "ロシア", "露", "ロシ", "ロシア", "Russia", "RUS"},
        {"D8", "ウルグアイ", "宇", "ウル", "ウルグ", "Uruguay", "URU"},
        {"E0", "ペルー", "秘", "ペル", "ペルー", "Peru", "PER"},
        {"E2", "アルゼンチン", "亜", "アル", "アルゼ", "Argentina", "ARG"},
        {"E4", "ブラジル", "伯", "ブラ", "ブラジ", "Brazil", "BRZ"},
        {"E6", "ベルギー", "白", "ベル", "ベルギ", "Belgium", "BEL"},
        {"E8", "トルコ", "土", "トル", "トルコ", "Turkey", "TUR"},
        {"F0", "韓国", "韓", "韓国", "韓国", "Korea", "KOR"},
        {"F1", "中国", "中", "中国", "中国", "China", "CHN"},
        {"F2", "チリ", "智", "チリ", "チリ", "Chile", "CHI"},
        {"F8", "パナマ", "巴", "パナ", "パナマ", "Panama", "PAN"},
        {"G0", "香港", "香", "香港", "香港", "Hong Kong", "HK"},
        {"G2", "スペイン", "西", "スペ", "スペイ", "Spain", "SPA"},
        {"H0", "西ドイツ", "独", "西独", "西独", "West Germany", "GER"},
        {"H2", "南アフリカ", "南", "南ア", "南アフ", "South Africa", "SAF"},
        {"H4", "スイス", "ス", "スイ", "スイス", "Switzerland", "SWI"},
        {"H6", "モナコ", "モ", "モナ", "モナコ", "Monaco", "MCO"},
        {"H8", "フィリピン", "比", "フィ", "フィリ", "Philippines", "PHI"},
        {"I0", "プエルトリコ", "プ", "プエ", "プエル", "Puerto Rico", "PUE"},
        {"I2", "コロンビア", "コ", "コロ", "コロン", "Colombia", "COL"},
        {"I4", "チェコスロバキア", "チ", "チェ", "チェコ", "Czechoslovakia", "CZE"},
        {"I6", "チェコ", "チ", "チェ", "チェコ", "Czech Republic", "CZE"},
        {"I8", "スロバキア", "ス", "スロ", "スロバ", "Slovakia", "SLO"},
        {"J0", "エクアドル", "エ", "エク", "エクア", "Ecuador", "ECU"},
        {"J2", "ギリシャ", "ギ", "ギリ", "ギリシ", "Greece", "GR"},
        {"J4", "マレーシア", "馬", "マレ", "マレー", "Malaysia", "MAL"},
        {"J6", "メキシコ", "墨", "メキ", "メキシ", "Mexico", "MEX"},
        {"J8", "モロッコ", "摩", "モロ", "モロッ", "Morocco", "MOR"},
        {"K0", "パキスタン", "基", "パキ", "パキス", "Pakistan", "PAK"},
        {"K2", "ポーランド", "波", "ポー", "ポーラ", "Poland", "POL"},
        {"K4", "パラグアイ", "拉", "パラ", "パラグ", "Paraguay", "PRY"},
        {"K6", "サウジアラビア", "サ", "サウ", "サウジ", "Saudi Arabia", "SDA"},
        {"K8", "キプロス", "キ", "キプ", "キプロ", "Cyprus", "CYP"},
        {"L0", "タイ", "泰", "タイ", "タイ", "Thailand", "THA"},
        {"L2", "ウクライナ", "烏", "ウク", "ウクラ", "Ukraine", "UKR"},
        {"L4", "ベネズエラ", "ベ", "ベネ", "ベネゼ", "Venezuela", "VEN"},
        {"L6", "ユーゴスラビア", "ユ", "ユー", "ユーゴ", "Yugoslavia", "YUG"},
        {"L8", "デンマーク", "丁", "デン", "デンマ", "Denmark", "DEN"},
        {"M0", "シンガポール", "嘉", "シン", "シンガ", "Singapore", "SIN"},
        {"M2", "マカオ", "澳", "マカ", "マカオ", "Macau", "MAC"},
        {"M4", "オーストリア", "墺", "墺", "墺国", "Austria", "AUT"},
        {"M6", "ヨルダン", "約", "約", "ヨルダ", "Jordan", "JOR"},
        {"M8", "カタール", "華", "華", "カタル", "Qatar", "QAT"},
        {"N0", "東ドイツ", "独", "東独", "東独", "East Germany", "GER"},
        {"N2", "バーレーン", "巴", "巴林", "バーレ", "Bahrain", "BHR"},
        {"N4", "カザフスタン", "カ", "カザ", "カザフ", "Kazakhstan", "KAZ"},
        {"N6", "モーリシャス", "毛", "毛里", "モーリ", "Mauritius", "MUS"},
    };
    // Seven columns, so the country rows fill the abbreviation column as well.
    for (const auto& c : countries) add("2001", c.code, c.name, c.c1, c.c2, c.c3, c.en, c.abbr);

    // 2002 weekday.
    static const char* const weekdays[][7] = {
        {"1", "土曜日", "土", "土曜", "土曜日", "SATURDAY", "SAT"},    {"2", "日曜日", "日", "日曜", "日曜日", "SUNDAY", "SUN"},
        {"3", "祝日", "祝", "祝日", "祝日", "NATIONAL HOLIDAY", "HOL"}, {"4", "月曜日", "月", "月曜", "月曜日", "MONDAY", "MON"},
        {"5", "火曜日", "火", "火曜", "火曜日", "TUESDAY", "TUE"},     {"6", "水曜日", "水", "水曜", "水曜日", "WEDNESDAY", "WED"},
        {"7", "木曜日", "木", "木曜", "木曜日", "THURSDAY", "THU"},    {"8", "金曜日", "金", "金曜", "金曜日", "FRIDAY", "FRI"},
    };
    // These codes number Saturday 1, Sunday 2 and a holiday 3 before Monday 4, which differs from
    // Date::weekday, where 0 is Sunday; one cannot be used as the other.
    for (const auto& d : weekdays) add("2002", d[0], d[1], d[2], d[3], d[4], d[5], d[6]);

    // 2003 grade: full name, short name. The general race's code is one blank.
    static const char* const grades[][3] = {
        {"A", "G1（平地競走）", "G1"},          {"B", "G2（平地競走）", "G2"},        {"C", "G3（平地競走）", "G3"},
        {"D", "グレードのない重賞", "重賞"},    {"E", "重賞以外の特別競走", "特別競走"}, {"F", "J･G1（障害競走）", "J･G1"},
        {"G", "J･G2（障害競走）", "J･G2"},      {"H", "J･G3（障害競走）", "J･G3"},    {"L", "リステッド", "リステッド"},
        {" ", "一般競走", "一般競走"},
    };
    // The general race's code is written out as a quoted single blank, and every column past the
    // short name stays empty.
    for (const auto& g : grades) add("2003", g[0], g[1], g[2]);

    // 2005 race kind: full name, 4, 6 and 8 characters, English.
    static const char* const kinds[][6] = {
        {"11", "サラブレッド系2歳", "サラ２才", "サラ系２歳", "サラ系２歳", "TWO-YEAR-OLDS"},
        {"12", "サラブレッド系3歳", "サラ３才", "サラ系３歳", "サラ系３歳", "THREE-YEAR-OLDS"},
        {"13", "サラブレッド系3歳以上", "サラ３上", "サラ系３歳上", "サラ系３歳以上", "THREE-YEAR-OLDS & UP"},
        {"14", "サラブレッド系4歳以上", "サラ４上", "サラ系４歳上", "サラ系４歳以上", "FOUR-YEAR-OLDS & UP"},
        {"18", "サラブレッド系障害3歳以上", "障害３上", "障害３歳上", "サラ障害３歳以上", "THREE-YEAR-OLDS & UP STEEPLE-CHASE"},
        {"19", "サラブレッド系障害4歳以上", "障害４上", "障害４歳上", "サラ障害４歳以上", "FOUR-YEAR-OLDS & UP STEEPLE-CHASE"},
        {"21", "アラブ系2歳", "アラ２才", "アラ系２歳", "アラブ系２歳", "TWO-YEAR-OLDS ANGLO-ARABS"},
        {"22", "アラブ系3歳", "アラ３才", "アラ系３歳", "アラブ系３歳", "THREE-YEAR-OLDS ANGLO-ARABS"},
        {"23", "アラブ系3歳以上", "アラ３上", "アラ系３歳上", "アラブ系３歳以上", "THREE-YEAR-OLDS & UP ANGLO-ARABS"},
        {"24", "アラブ系4歳以上", "アラ４上", "アラ系４歳上", "アラブ系４歳以上", "FOUR-YEAR-OLDS & UP ANGLO-ARABS"},
    };
    // The race kind codes are 11 to 14, 18, 19 and 21 to 24; the table has no rows for the numbers
    // in between.
    for (const auto& k : kinds) add("2005", k[0], k[1], k[2], k[3], k[4], k[5]);

    // 2007 race condition: name, English; the three win classes carry their
    // class names first and the earnings names after.
    for (int n = 1; n <= 100; ++n) {
        // n runs from 1 to 100 and gives codes 001 to 100 in steps of one million yen; n = 5 gives
        // "５００万円以下", and n = 100 takes the literal "１億円以下" instead of calling fullWidthDigits.
        std::string yen = n == 100 ? "１億円以下" : fullWidthDigits(n * 100) + "万円以下";
        // n = 5 gives "5000000 & LESS" and n = 100 gives "100000000 & LESS", which still fits in
        // an int.
        std::string en = std::to_string(n * 1000000) + " & LESS";
        // Only codes 005, 010 and 016 put a class name and its English ahead of the earnings
        // texts, so their rows have four texts where the others have two; n = 10 gives
        // "010","２勝クラス","2 WINS CLASS","１０００万円以下","10000000 & LESS".
        if (n == 5) add("2007", three(n), "１勝クラス", "1 WIN CLASS", yen, en);
        else if (n == 10) add("2007", three(n), "２勝クラス", "2 WINS CLASS", yen, en);
        else if (n == 16) add("2007", three(n), "３勝クラス", "3 WINS CLASS", yen, en);
        else add("2007", three(n), yen, en);
    }
    // These special conditions follow the 001 to 100 earnings rows, with codes outside that range
    // so that no code repeats within table 2007.
    add("2007", "701", "新馬", "NEWCOMER");
    add("2007", "702", "未出走", "UNRACED");
    add("2007", "703", "未勝利", "MAIDEN");
    add("2007", "999", "オープン", "OPEN");

    // 2009 track: full name, short name, English.
    static const char* const tracks[][4] = {
        {"10", "平地　芝　直線", "芝・直", "Turf Str."},
        {"11", "平地　芝　左回り", "芝・左", "Turf"},
        {"12", "平地　芝　左回り　外回り", "芝・左外", "Turf"},
        {"13", "平地　芝　左回り　内－外回り", "芝・左内→外", "Turf"},
        {"14", "平地　芝　左回り　外－内回り", "芝・左外→内", "Turf"},
        {"15", "平地　芝　左回り　内２周", "芝・左内２周", "Turf"},
        {"16", "平地　芝　左回り　外２周", "芝・左外２周", "Turf"},
        {"17", "平地　芝　右回り", "芝・右", "Turf"},
        {"18", "平地　芝　右回り　外回り", "芝・右外", "Turf"},
        {"19", "平地　芝　右回り　内－外回り", "芝・右内→外", "Turf"},
        {"20", "平地　芝　右回り　外－内回り", "芝・右外→内", "Turf"},
        {"21", "平地　芝　右回り　内２周", "芝・右内２周", "Turf"},
        {"22", "平地　芝　右回り　外２周", "芝・右外２周", "Turf"},
        {"23", "平地　ダート　左回り", "ダート・左", "Dirt"},
        {"24", "平地　ダート　右回り", "ダート・右", "Dirt"},
        {"25", "平地　ダート　左回り　内回り", "ダート・左内", "Dirt"},
        {"26", "平地　ダート　右回り　外回り", "ダート・右外", "Dirt"},
        {"27", "平地　サンド　左回り", "サンド・左", "Sand"},
        {"28", "平地　サンド　右回り", "サンド・右", "Sand"},
        {"29", "平地　ダート　直線", "ダート・直", "Dirt Str."},
        {"51", "障害　芝　襷", "芝・襷", "Turf"},
        {"52", "障害　芝　ダート", "芝→ダート", "Turf→Dirt"},
        {"53", "障害　芝・左", "芝・左", "Turf"},
        {"54", "障害　芝", "芝", "Turf"},
        {"55", "障害　芝　外回り", "芝・外", "Turf"},
        {"56", "障害　芝　外－内回り", "芝・外→内", "Turf"},
        {"57", "障害　芝　内－外回り", "芝・内→外", "Turf"},
        {"58", "障害　芝　内２周", "芝・内２周", "Turf"},
        {"59", "障害　芝　外２周", "芝・外２周", "Turf"},
    };
    // Flat track codes run 10 to 29 and jump track codes 51 to 59; rows that differ only in the
    // long name may share the same short name or English text.
    for (const auto& t : tracks) add("2009", t[0], t[1], t[2], t[3]);

    // 2010 going: name, English for turf, English for dirt.
    add("2010", "1", "良", "Firm", "Standard");
    // The turf and dirt English go in separate columns, and they match only for this going.
    add("2010", "2", "稍重", "Good", "Good");
    add("2010", "3", "重", "Yielding", "Muddy");
    add("2010", "4", "不良", "Soft", "Sloppy");

    // 2011 weather: name, English.
    add("2011", "1", "晴", "Fine");
    add("2011", "2", "曇", "Cloudy");
    add("2011", "3", "雨", "Rainy");
    add("2011", "4", "小雨", "Drizzle");
    add("2011", "5", "雪", "Snow");
    add("2011", "6", "小雪", "Light Snow");

    // 2202 sex: name, English up to 4 years old, English from 5.
    add("2202", "1", "牡馬", "C", "H");
    // The fourth and fifth columns hold the English for horses up to four years old and from five
    // on; the gelding's letter is the same in both.
    add("2202", "2", "牝馬", "F", "M");
    add("2202", "3", "セン馬", "G", "G");
    return rows;
}

} // namespace

// The first call builds the list, and later calls return a reference to that same object; the
// language runs the initialization of a function-local static once, even when several threads make
// the first call together.
const std::vector<CodeTableRow>& codeTableRows() {
    static const std::vector<CodeTableRow> rows = makeRows();
    return rows;
}

// Builds a new string on each call from the shared rows, so each call repeats the CP932 encoding
// of every field.
std::string codeTableCsv() {
    std::string out;
    for (const auto& row : codeTableRows()) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            // A comma goes before every field except the first, and each field, empty ones
            // included, is wrapped in double quotes, so an unused column comes out as "" rather
            // than nothing.
            if (i) out += ',';
            out += '"';
            out += cp932::encode(row[i]);
            out += '"';
        }
        out += "\r\n";
    }
    return out;
}

} // namespace tq::demo
