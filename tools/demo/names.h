#pragma once
// Made-up names for the demo week: horses, people, owners, breeders, races. All
// texts are UTF-8; the record writers encode them to CP932.
#include <set>
#include <string>

#include "demo/rng.h"

namespace tq::demo {

// A horse name in full-width katakana (2 to 9 characters), its half-width kana
// reading and a romanised English name.
struct KanaName {
    std::string full, half, english;
};

class NameMaker {
public:
    explicit NameMaker(Rng rng) : rng_(rng) {}

    // A horse (or breeding horse) name never given before by this maker.
    KanaName horseName(int minChars = 3, int maxChars = 8);

    // A person: family and given name with a full-width space between them, the
    // reading in half-width kana, the English name and the short name of four
    // characters that race cards print.
    struct PersonName {
        std::string full, half, english, shortName;
    };
    PersonName person(bool female = false);

    std::string ownerName();
    std::string breederName();
    std::string birthplace();
    std::string racingColours();
    // A race title such as "錦秋特別" or "白秋ステークス".
    std::string raceTitle(bool stakes);

private:
    Rng rng_;
    std::set<std::string> usedHorseNames_;
    std::set<std::string> usedTitles_;
};

} // namespace tq::demo
