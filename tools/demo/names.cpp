/*
 * Makes up Japanese names by random picks from fixed tables: katakana syllables for horse names,
 * kanji and kana readings for people, and word lists for owners, breeders, birthplaces, silks and
 * race titles. Every choice is drawn from the maker's rng_, so the same Rng and the same order of
 * calls give the same names. horseName and raceTitle record each result in usedHorseNames_ or
 * usedTitles_ and redraw on a repeat, but give up after a bounded number of attempts. ownerName
 * and breederName call horseName, so the names they use are also recorded as taken horse names.
 */
#include "demo/names.h"

#include <vector>

namespace tq::demo {

namespace {

// One syllable in three forms that horseName appends together, so the three renderings stay
// aligned; voiced syllables take two half-width characters (base plus mark).
struct Syllable {
    const char* full;
    const char* half;
    const char* roman;
};

// Built once on first use and returned by reference; the final long-vowel entry has an empty
// romaji, so it adds nothing to the English name.
const std::vector<Syllable>& syllables() {
    static const std::vector<Syllable> s = {
        {"ア", "ｱ", "a"},    {"イ", "ｲ", "i"},    {"ウ", "ｳ", "u"},    {"エ", "ｴ", "e"},    {"オ", "ｵ", "o"},
        {"カ", "ｶ", "ka"},   {"キ", "ｷ", "ki"},   {"ク", "ｸ", "ku"},   {"ケ", "ｹ", "ke"},   {"コ", "ｺ", "ko"},
        {"サ", "ｻ", "sa"},   {"シ", "ｼ", "shi"},  {"ス", "ｽ", "su"},   {"セ", "ｾ", "se"},   {"ソ", "ｿ", "so"},
        {"タ", "ﾀ", "ta"},   {"チ", "ﾁ", "chi"},  {"ツ", "ﾂ", "tsu"},  {"テ", "ﾃ", "te"},   {"ト", "ﾄ", "to"},
        {"ナ", "ﾅ", "na"},   {"ニ", "ﾆ", "ni"},   {"ネ", "ﾈ", "ne"},   {"ノ", "ﾉ", "no"},   {"ハ", "ﾊ", "ha"},
        {"ヒ", "ﾋ", "hi"},   {"フ", "ﾌ", "fu"},   {"ホ", "ﾎ", "ho"},   {"マ", "ﾏ", "ma"},   {"ミ", "ﾐ", "mi"},
        {"ム", "ﾑ", "mu"},   {"メ", "ﾒ", "me"},   {"モ", "ﾓ", "mo"},   {"ヤ", "ﾔ", "ya"},   {"ユ", "ﾕ", "yu"},
        {"ヨ", "ﾖ", "yo"},   {"ラ", "ﾗ", "ra"},   {"リ", "ﾘ", "ri"},   {"ル", "ﾙ", "ru"},   {"レ", "ﾚ", "re"},
        {"ロ", "ﾛ", "ro"},   {"ワ", "ﾜ", "wa"},   {"ン", "ﾝ", "n"},    {"ガ", "ｶﾞ", "ga"},  {"ギ", "ｷﾞ", "gi"},
        {"グ", "ｸﾞ", "gu"},  {"ゴ", "ｺﾞ", "go"},  {"ザ", "ｻﾞ", "za"},  {"ジ", "ｼﾞ", "ji"},  {"ズ", "ｽﾞ", "zu"},
        {"ダ", "ﾀﾞ", "da"},  {"デ", "ﾃﾞ", "de"},  {"ド", "ﾄﾞ", "do"},  {"バ", "ﾊﾞ", "ba"},  {"ビ", "ﾋﾞ", "bi"},
        {"ブ", "ﾌﾞ", "bu"},  {"ベ", "ﾍﾞ", "be"},  {"ボ", "ﾎﾞ", "bo"},  {"パ", "ﾊﾟ", "pa"},  {"ピ", "ﾋﾟ", "pi"},
        {"プ", "ﾌﾟ", "pu"},  {"ペ", "ﾍﾟ", "pe"},  {"ポ", "ﾎﾟ", "po"},  {"ー", "ｰ", ""},
    };
    return s;
}

// A name's kanji spelling, half-width kana reading and romanised form, all describing the same
// name.
struct Reading {
    const char* kanji;
    const char* kana;
    const char* roman;
};

// Drawn by person() and by half of breederName()'s calls; each entry supplies all three renderings
// of a person's family name.
const std::vector<Reading>& familyNames() {
    static const std::vector<Reading> r = {
        {"佐藤", "ｻﾄｳ", "Sato"},         {"鈴木", "ｽｽﾞｷ", "Suzuki"},      {"高橋", "ﾀｶﾊｼ", "Takahashi"},
        {"田中", "ﾀﾅｶ", "Tanaka"},       {"伊藤", "ｲﾄｳ", "Ito"},          {"渡辺", "ﾜﾀﾅﾍﾞ", "Watanabe"},
        {"山本", "ﾔﾏﾓﾄ", "Yamamoto"},    {"中村", "ﾅｶﾑﾗ", "Nakamura"},    {"小林", "ｺﾊﾞﾔｼ", "Kobayashi"},
        {"加藤", "ｶﾄｳ", "Kato"},         {"吉田", "ﾖｼﾀﾞ", "Yoshida"},     {"山田", "ﾔﾏﾀﾞ", "Yamada"},
        {"佐々木", "ｻｻｷ", "Sasaki"},     {"山口", "ﾔﾏｸﾞﾁ", "Yamaguchi"},  {"松本", "ﾏﾂﾓﾄ", "Matsumoto"},
        {"井上", "ｲﾉｳｴ", "Inoue"},       {"木村", "ｷﾑﾗ", "Kimura"},       {"林", "ﾊﾔｼ", "Hayashi"},
        {"清水", "ｼﾐｽﾞ", "Shimizu"},     {"山崎", "ﾔﾏｻﾞｷ", "Yamazaki"},   {"森", "ﾓﾘ", "Mori"},
        {"池田", "ｲｹﾀﾞ", "Ikeda"},       {"橋本", "ﾊｼﾓﾄ", "Hashimoto"},   {"石川", "ｲｼｶﾜ", "Ishikawa"},
        {"前田", "ﾏｴﾀﾞ", "Maeda"},       {"岡田", "ｵｶﾀﾞ", "Okada"},       {"長谷川", "ﾊｾｶﾞﾜ", "Hasegawa"},
        {"藤田", "ﾌｼﾞﾀ", "Fujita"},      {"近藤", "ｺﾝﾄﾞｳ", "Kondo"},      {"村上", "ﾑﾗｶﾐ", "Murakami"},
        {"坂本", "ｻｶﾓﾄ", "Sakamoto"},    {"西村", "ﾆｼﾑﾗ", "Nishimura"},   {"藤原", "ﾌｼﾞﾜﾗ", "Fujiwara"},
        {"三浦", "ﾐｳﾗ", "Miura"},        {"原田", "ﾊﾗﾀﾞ", "Harada"},      {"北村", "ｷﾀﾑﾗ", "Kitamura"},
    };
    return r;
}

// Given names used by person() when female is false.
const std::vector<Reading>& givenNames() {
    static const std::vector<Reading> r = {
        {"一郎", "ｲﾁﾛｳ", "Ichiro"}, {"健太", "ｹﾝﾀ", "Kenta"},     {"翔", "ｼｮｳ", "Sho"},
        {"大輔", "ﾀﾞｲｽｹ", "Daisuke"}, {"拓也", "ﾀｸﾔ", "Takuya"}, {"亮", "ﾘｮｳ", "Ryo"},
        {"誠", "ﾏｺﾄ", "Makoto"},    {"隆", "ﾀｶｼ", "Takashi"},    {"勇気", "ﾕｳｷ", "Yuki"},
        {"直人", "ﾅｵﾄ", "Naoto"},   {"和也", "ｶｽﾞﾔ", "Kazuya"},  {"剛", "ﾂﾖｼ", "Tsuyoshi"},
        {"浩二", "ｺｳｼﾞ", "Koji"},   {"達也", "ﾀﾂﾔ", "Tatsuya"},  {"優", "ﾕｳ", "Yu"},
        {"大地", "ﾀﾞｲﾁ", "Daichi"}, {"悠人", "ﾕｳﾄ", "Yuto"},     {"蓮", "ﾚﾝ", "Ren"},
        {"陸", "ﾘｸ", "Riku"},       {"颯太", "ｿｳﾀ", "Sota"},     {"慎太郎", "ｼﾝﾀﾛｳ", "Shintaro"},
    };
    return r;
}

// Given names for person(true); with four entries, repeats are frequent.
const std::vector<Reading>& femaleNames() {
    static const std::vector<Reading> r = {
        {"美咲", "ﾐｻｷ", "Misaki"}, {"彩", "ｱﾔ", "Aya"}, {"奈々", "ﾅﾅ", "Nana"}, {"由美", "ﾕﾐ", "Yumi"},
    };
    return r;
}

// The first n characters of a UTF-8 text (every character here is 1 to 3 bytes).
std::string firstUtf8Chars(const std::string& s, std::size_t n) {
    std::size_t i = 0, chars = 0;
    while (i < s.size() && chars < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length (below 0x80 one, below 0xE0 two, below 0xF0
        // three, else four), and i jumps over continuation bytes so they are never read as leads.
        // For "佐々木慎太郎" and n = 4, i stops at 12 bytes, giving "佐々木慎".
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++chars;
    }
    // Fewer than n characters returns the whole text and n = 0 returns an empty one; substr caps
    // the length at the text's end.
    return s.substr(0, i);
}

std::string capitalised(std::string s) {
    // Only an ASCII lowercase first letter changes; anything else, or an empty text, comes back as
    // given.
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

} // namespace

KanaName NameMaker::horseName(int minChars, int maxChars) {
    const auto& syl = syllables();
    for (int attempt = 0;; ++attempt) {
        KanaName n;
        // This counts syllables, not characters of the half-width form or bytes.
        int chars = rng_.between(minChars, maxChars);
        std::string roman;
        for (int i = 0; i < chars; ++i) {
            // No long-vowel mark first, none twice in a row, and no "ン" to start.
            const Syllable* s;
            // Draws again until the syllable passes both rules below.
            do {
                s = &syl[static_cast<std::size_t>(rng_.between(0, static_cast<int>(syl.size()) - 1))];
            } while ((i == 0 && (std::string(s->full) == "ー" || std::string(s->full) == "ン")) ||
                     (std::string(s->full) == "ー" && !n.full.empty() && n.full.size() >= 3 &&
                      n.full.substr(n.full.size() - 3) == "ー"));
            n.full += s->full;
            n.half += s->half;
            roman += s->roman;
        }
        // The English form is the romaji in upper case, e.g. カ, ツ, ラ give "KATSURA".
        n.english = roman;
        for (char& c : n.english)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Uniqueness is keyed on the full-width form alone; from attempt 51 on the name is
        // returned even if it repeats, so the loop always ends.
        if (usedHorseNames_.insert(n.full).second || attempt > 50) return n;
    }
}

// Family and given names are drawn independently and not recorded, so a person name can repeat.
// The kanji form joins with a full-width space, the kana with an ASCII space, and the English form
// puts the given name first.
NameMaker::PersonName NameMaker::person(bool female) {
    const Reading& f = rng_.pick(familyNames());
    const Reading& g = female ? rng_.pick(femaleNames()) : rng_.pick(givenNames());
    PersonName p;
    p.full = std::string(f.kanji) + "　" + g.kanji;
    p.half = std::string(f.kana) + " " + g.kana;
    p.english = capitalised(g.roman) + " " + capitalised(f.roman);
    // Counts characters of the kanji with no space: 佐々木 + 慎太郎 gives "佐々木慎", while 林 + 翔 gives just
    // "林翔".
    p.shortName = firstUtf8Chars(std::string(f.kanji) + g.kanji, 4);
    return p;
}

std::string NameMaker::ownerName() {
    static const std::vector<std::string> companies = {"（株）", "（有）", "（株）ＴＲ", "合同会社"};
    // 45 % of owners are a person's kanji name; the rest are a company form, a 2 to 4 syllable
    // horse name and, half the time, a holdings suffix.
    if (rng_.chance(0.45)) return person().full;
    return rng_.pick(companies) + horseName(2, 4).full + (rng_.chance(0.5) ? "ホールディングス" : "");
}

std::string NameMaker::breederName() {
    static const std::vector<std::string> suffixes = {"牧場", "ファーム", "スタッド", "ステーブル"};
    // Half the breeders are a family name plus 牧場; the other half pair a horse name with any of
    // the four suffixes.
    if (rng_.chance(0.5)) {
        const Reading& f = rng_.pick(familyNames());
        return std::string(f.kanji) + "牧場";
    }
    return horseName(2, 4).full + rng_.pick(suffixes);
}

std::string NameMaker::birthplace() {
    static const std::vector<std::string> places = {"日高町",  "新冠町",   "浦河町", "新ひだか町", "安平町",
                                                    "様似町",  "えりも町", "平取町", "むかわ町",   "千歳市",
                                                    "洞爺湖町", "青森県",  "千葉県", "米",         "愛"};
    // package_writer.cpp treats a breeding horse whose birthplace is one of the last two entries
    // as imported.
    return rng_.pick(places);
}

std::string NameMaker::racingColours() {
    static const std::vector<std::string> colours = {"赤", "白", "黒", "青", "緑", "黄", "桃", "紫", "水色", "茶"};
    static const std::vector<std::string> patterns = {"襷", "縦縞", "山形一本輪", "元禄", "星散", "一本輪", "鋸歯形"};
    // The three colours are drawn independently and may coincide; the result reads
    // "A，B<pattern>，C袖" with full-width commas.
    const std::string& a = rng_.pick(colours);
    const std::string& b = rng_.pick(colours);
    const std::string& c = rng_.pick(colours);
    return a + "，" + b + rng_.pick(patterns) + "，" + c + "袖";
}

std::string NameMaker::raceTitle(bool stakes) {
    static const std::vector<std::string> words = {
        "錦秋", "白秋", "秋嶺", "初霜", "霜月", "晩秋", "木枯らし", "渡月", "比叡", "衣笠", "赤富士", "奥多摩",
        "三鷹", "府中", "国立", "磐梯", "吾妻", "飯坂", "信夫山", "鷹ケ峰", "紅梅", "若潮", "春雷", "卯月",
        "青葉", "新緑", "薫風", "夏至", "潮騒", "銀河", "朱雀", "玄武", "白虎", "青龍", "北斗", "昴"};
    static const std::vector<std::string> plainSuffixes = {"特別", "賞", "ステークス"};
    for (int attempt = 0;; ++attempt) {
        // Stakes titles end in ステークス 70 % of the time, else カップ; others take one of three
        // suffixes. Both paths share usedTitles_, and 36 words by 4 distinct suffixes allow 144
        // titles.
        std::string t = rng_.pick(words) + (stakes ? std::string(rng_.chance(0.7) ? "ステークス" : "カップ")
                                                   : rng_.pick(plainSuffixes));
        // From attempt 31 on a repeat is returned, which bounds the loop.
        if (usedTitles_.insert(t).second || attempt > 30) return t;
    }
}

} // namespace tq::demo
