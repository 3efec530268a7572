#include "demo/factor_domain.h"

#include <algorithm>
#include <set>

#include "jvlink/jv_records.h"

namespace tq::demo {

namespace {

class Codes {
public:
    void add(const std::string& code) {
        if (code.find_first_not_of(' ') == std::string::npos) return;
        if (seen_.insert(code).second) list_.push_back(code);
    }
    std::vector<std::string> take() { return std::move(list_); }

private:
    std::vector<std::string> list_;
    std::set<std::string> seen_;
};

std::vector<int> tracksOf(Surface s) {
    std::vector<int> t;
    int lo = s == Surface::Turf ? 10 : s == Surface::Dirt ? 23 : 50;
    int hi = s == Surface::Turf ? 22 : s == Surface::Dirt ? 29 : 59;
    for (int n = lo; n <= hi; ++n) t.push_back(n);
    return t;
}

std::string num(long long v) { return std::to_string(v); }
std::string two(int v) { return zeroPad(v, 2); }

const std::vector<std::string> kCourseLetters = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "A"};
const std::vector<std::string> kGrades = {" ", "A", "B", "C", "D", "E", "F", "G", "H", "L"};

} // namespace

const std::vector<std::string>& closeMarginCodes() {
    static const std::vector<std::string> m = {"H  ", "A  ", "K  "};
    return m;
}

std::vector<std::string> factorCodeDomain(int item, Surface surface) {
    Codes c;
    const std::vector<int> tracks = tracksOf(surface);
    switch (item) {
    case 1:  // meeting year
        for (int y = 2016; y <= 2026; ++y) c.add(num(y));
        break;
    case 2:  // racecourse and track, with bracket or horse number
        for (int n : tracks)
            for (const auto& l : kCourseLetters) {
                const std::string t = two(n);
                if (n == 10)
                    for (int h = 1; h <= 18; ++h) c.add(l + two(h) + t);
                else if (n == 11 || n == 12 || n == 17 || n == 18)
                    for (int b = 1; b <= 8; ++b) c.add(l + num(b) + t);
                else if (n == 21 || n == 22)
                    for (int b = 1; b <= 8; ++b) c.add(l + num(b) + (n == 21 ? "17" : "18"));
                else if (n >= 23 && n <= 29)
                    for (int b = 1; b <= 8; ++b) c.add(l + num(b));
                else
                    c.add(t);
            }
        break;
    case 3: {  // last run's grade, surface and distance, or the first run's class
        std::vector<std::string> conditions;
        for (int k = 0; k <= 100; ++k) conditions.push_back(zeroPad(k, 3));
        for (const char* k : {"701", "702", "703", "999"}) conditions.push_back(k);
        for (const auto& cond : conditions) {
            c.add(cond + "01");
            c.add(cond + "02");
        }
        for (const auto& g : kGrades)
            for (const char* k : {"1", "2", "3", "A", "B"})
                for (const char* x : {"D", "2", "1"}) c.add(g + k + x);
        break;
    }
    case 4:  // weight carried, whole kilograms
        for (int k = 0; k <= 99; ++k)
            if (k != 55) c.add(two(k));
        break;
    case 5:  // prize money so far
        c.add("00");
        for (int b = 1; b <= 66; ++b) c.add(num(b));
        break;
    case 6:  // race symbol
        for (const char* s : {"00", "02", "03", "04", "A0", "A1", "A2", "A3", "A4", "B0", "C0", "D0", "E0",
                              "F0", "G0", "H0", "I0", "J0", "K0", "L0", "M0", "N0", "N2", "N3", "N4"})
            c.add(s);
        break;
    case 7:  // jockey's place rate band
        for (int b = 11; b <= 19; ++b) c.add(num(b));
        break;
    case 8:  // horse's place rate band
        for (int b = 0; b <= 249; ++b) c.add(num(b));
        break;
    case 9:  // races run
        for (int k = 1; k <= 50; ++k) c.add(zeroPad(k, 3));
        break;
    case 10:  // weight carried against body weight
        for (int d = 96; d <= 114; d += 2) c.add(zeroPad(d, 3));
        for (int d = 296; d <= 314; d += 2)
            if (d != 300) c.add(zeroPad(d, 3));
        break;
    case 11:  // body weight
        c.add("50");
        for (int b = 52; b <= 70; ++b) c.add(num(b));
        break;
    case 12: {  // sex and age in months, laid out for the viewers' age charts
        // The charts read by position: males from category 1 (27 months, hurdle 40) and
        // females from category 34, one month a category. So the females' months are
        // all listed, "240" too, which no run gets (it is merged into "241"); the hurdle
        // tables put thirteen of the geldings' codes between the sexes.
        const int low = surface != Surface::Hurdle ? 27 : 40;
        std::vector<std::string> geldings;
        for (int m = low; m <= 59; ++m) {
            std::string code = "3" + two(m);
            int v = std::stoi(code);
            if (v >= 327 && v <= 333) code = "334";
            if (code == "340") code = "341";
            if (std::find(geldings.begin(), geldings.end(), code) == geldings.end()) geldings.push_back(code);
        }
        for (int m = low; m <= 59; ++m) c.add("1" + two(m));
        std::size_t g = 0;
        if (surface == Surface::Hurdle)
            for (; g < 13; ++g) c.add(geldings[g]);
        for (int m = low; m <= 59; ++m) c.add("2" + two(m));
        for (; g < geldings.size(); ++g) c.add(geldings[g]);
        break;
    }
    case 13:  // sire's total earnings
        c.add("00");
        for (int b = 0; b <= 89; ++b) c.add(num(b));
        break;
    case 14:  // weeks since the last run
        for (const char* mark : {"1", "2"}) {
            for (int e = 1; e <= 39; ++e) {
                std::string code = std::string(mark) + "1" + two(e) + "0";
                if (code == "21340") code = "21040";
                c.add(code);
            }
            c.add(std::string(mark) + "1520");
            c.add(std::string(mark) + "1780");  // 79 weeks or more
        }
        break;
    case 15:  // last run's odds
        for (int b = 0; b <= 39; ++b) c.add(num(b));
        break;
    case 16:  // sire by going
    case 17:  // dam by going
        for (int b = 0; b <= 249; ++b) c.add("1" + num(b));
        break;
    case 18: {  // jockey's age band and apprentice code
        const bool flat = surface != Surface::Hurdle;
        for (const char* band : {"20", "23", "28", "33", "38", "43"}) {
            if (flat)
                for (const char* a : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", " "}) c.add(std::string("0") + band + a);
            else
                c.add(std::string("0") + band + "0");
        }
        break;
    }
    case 19:  // trainer's place rate band
        for (int b = 10; b <= 19; ++b) c.add(num(b));
        c.add("110");
        break;
    case 20:  // sire's earnings per run
        c.add("0");
        for (int b = -60; b <= -1; ++b) c.add(num(b));
        for (int b = 25; b <= 46; ++b) c.add(num(b));
        break;
    case 21:  // race number and grade
        for (int n : tracks) {
            if (n <= 24)
                for (int rn = 1; rn <= 12; ++rn)
                    for (const auto& g : kGrades) c.add(two(rn) + g);
            else
                for (const auto& g : kGrades) c.add(g);
        }
        break;
    case 22:  // distance and course division
        if (surface == Surface::Hurdle) {
            for (const char* d : {"2800", "2900", "3500", "4000"}) c.add(d);
        } else {
            for (int d = 1000; d <= 3600; d += 50)
                for (const char* k : {"A", "B", "C", "D", "E", " "}) c.add(zeroPad(d, 4) + k);
        }
        break;
    case 23: {  // sire by distance band
        std::vector<int> digits = surface == Surface::Hurdle ? std::vector<int>{1} : std::vector<int>{1, 2, 3};
        c.add("10");
        for (int d : digits)
            for (int b = 0; b <= 249; ++b) {
                int v = std::stoi(num(d) + num(b));
                std::string code = num(v);
                if (v == 0 || v == 10 || v == 20 || v == 30) code = "10";
                else if (v >= 110 && v <= 130) code = "19";
                else if (v >= 210 && v <= 230) code = "29";
                else if (v >= 310 && v <= 330) code = "39";
                c.add(code);
            }
        break;
    }
    case 24:  // horse number
        for (int n : tracks) {
            if (n <= 24)
                for (int h = 1; h <= 18; ++h) c.add(two(h) + "1");
            else
                for (int h = 1; h <= 14; ++h) c.add(two(h));
        }
        break;
    case 25:  // horse mark, or birth month
        for (int m = 1; m <= 49; ++m) c.add(two(m));
        for (int m = 1; m <= 12; ++m) c.add(two(m) + "1");
        c.add("  1");
        break;
    case 26:  // last run's time behind the winner
        c.add("0099");
        for (int k = 1; k <= 57; ++k) c.add("00" + two(k));
        for (const auto& m : closeMarginCodes()) c.add("+" + m);
        for (const char* m : {" 12", " 34", "1  ", "D  ", "Z  ", "   "}) c.add(std::string("+") + m);
        break;
    case 27:  // meeting and day
        for (int n : tracks)
            for (int kai = 1; kai <= 9; ++kai)
                for (int nichi = 1; nichi <= 12; ++nichi) {
                    std::string code = two(kai) + two(nichi);
                    if (n > 24 && (code == "0310" || code == "0311")) code = "0101";
                    c.add(code);
                }
        break;
    case 28:  // field size
        c.add("08");
        for (int n = 9; n <= (surface == Surface::Hurdle ? 14 : 18); ++n) c.add(two(n));
        break;
    case 29:  // weather and going
        for (const char* w : {"1", "2", "3", "4"})
            for (const char* g : {"1", "2", "3", "4", "0", " "}) c.add(std::string(w) + g + "00");
        break;
    case 30:  // the horse's earnings per run
        c.add("5");
        for (int r = 6; r <= 19; ++r) c.add(num(r));
        for (int b = 6; b <= 53; ++b) c.add(two(b));
        break;
    default: break;
    }
    return c.take();
}

} // namespace tq::demo
