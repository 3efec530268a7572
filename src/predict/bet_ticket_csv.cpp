/*
 * Builds the file name and the lines of bet-ticket files from a 12-digit race key. Both functions
 * cut the key by position: characters 2..7 give the name's six-digit date, 0..7 the line's
 * eight-digit date, 8..9 the racecourse code and 10..11 the race number.
 */
#include "predict/bet_ticket_csv.h"

#include <stdexcept>

#include "common/app_files.h"
#include "common/keys.h"

namespace tq {

std::string betTicketFileName(std::string_view folder, std::string_view raceKey, std::string_view venue) {
    // Only the name is guarded by the key check; betTicketLine cuts the key without testing it.
    if (!isRaceKey(raceKey)) throw std::invalid_argument("race key of the bet file is not 12 digits");
    std::string name(folder);
    name += '\\';
    // Key "201234560708" gives "123456", then the venue, then "08", then the suffix.
    name.append(raceKey.substr(2, 6));
    name.append(venue);
    name.append(raceKey.substr(10, 2));
    name += kBetTicketSuffix;
    return name;
}

std::string betTicketLine(std::string_view raceKey, std::string_view betTypeCode, std::string_view combination) {
    // The same key gives the line "20123456,07,08,<bet type>,<combination>,100" with CR LF.
    std::string line(raceKey.substr(0, 8));
    line += ',';
    line.append(raceKey.substr(8, 2));
    line += ',';
    line.append(raceKey.substr(10, 2));
    line += ',';
    line.append(betTypeCode);
    line += ',';
    line.append(combination);
    line += ",100\r\n";
    return line;
}

} // namespace tq
