#include "common/keys.h"

namespace tq {

bool isDigits(std::string_view text, std::size_t width) {
    if (text.size() != width) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string raceKeyOfRaceId(std::string_view raceId) {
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
