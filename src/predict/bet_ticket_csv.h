#pragma once
// Bet-ticket files: one file per race and bet kind, in the kind's folder, named by
// the race's date (yymmdd), racecourse name and race number, one ticket a line:
//   yyyymmdd,<racecourse code>,<race number>,<bet type code>,<combination>,100
// The combination is the two-digit horse numbers joined by "-", in the order in
// which the ticket is bought for the ordered kinds; 100 is the stake in yen.
#include <string>
#include <string_view>

namespace tq {

// "<folder>\<yymmdd><venue><race number>R.csv", relative to the application folder.
// `raceKey` must be 12 digits (throws std::invalid_argument otherwise); `venue` is
// the racecourse name already made safe for a file name (empty when unknown).
std::string betTicketFileName(std::string_view folder, std::string_view raceKey, std::string_view venue);

// One ticket line with its CR LF.
std::string betTicketLine(std::string_view raceKey, std::string_view betTypeCode, std::string_view combination);

} // namespace tq
