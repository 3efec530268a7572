/*
 * Validates the digit keys that name per-race and per-day files, derives a RaceKey from a RaceId,
 * and turns free text into a piece of a file name; keys are checked before any path is built from
 * them.
 */
#include "common/keys.h"

namespace tq {

bool isDigits(std::string_view text, std::size_t width) {
    if (text.size() != width) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isCalendarDate(std::string_view d) {
    if (!isDigits(d, 8)) return false;
    // isDigits has already made all eight characters digits, so each stoi sees only digits and
    // cannot throw.
    const int year = std::stoi(std::string(d.substr(0, 4)));
    const int month = std::stoi(std::string(d.substr(4, 2)));
    const int day = std::stoi(std::string(d.substr(6, 2)));
    if (month < 1 || month > 12 || day < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Example: 20240229 passes (2024 divides by 4 but not by 100, so February gets 29 days), while
    // 20230229 fails at 28.
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::string raceKeyOfRaceId(std::string_view raceId) {
    // Input shorter than 16 gives an empty key, and digits are not checked here; 2024060105030811
    // keeps 2024060105 and 11, giving 202406010511.
    if (raceId.size() < 16) return std::string();
    std::string k(raceId.substr(0, 10));
    k.append(raceId.substr(14, 2));
    return k;
}

std::string safeFileNamePart(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {  // multi-byte text (UTF-8 or CP932 trail bytes) passes whole
            out += static_cast<char>(c);
            continue;
        }
        bool unsafe = c < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
                      c == '<' || c == '>' || c == '|' || c == 0x7F;
        out += unsafe ? '_' : static_cast<char>(c);
    }
    if (out == "." || out == "..") out = "_";
    return out;
}

} // namespace tq
