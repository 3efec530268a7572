#pragma once
// The paid entries of a stored payout record (HR) by bet kind, as the exports read
// them: combination, payout (nine digits, yen per 100-yen ticket) and popularity.
#include <cstddef>
#include <string_view>

namespace tq {

enum class PayoutKind { Win, Place, BracketQuinella, Quinella, Wide, Exacta, Trio, Trifecta };

struct PayoutEntry {
    std::string_view combination;  // horse numbers of two digits each (a bracket pair: two digits)
    std::string_view payout;
    std::string_view popularity;
};

// Entry `entry` (1-based) of a kind; the fields of a record too short to hold it are
// empty. Throws std::out_of_range for an entry the record does not have.
PayoutEntry payoutEntry(std::string_view record, PayoutKind kind, std::size_t entry);

// True when the first trifecta combination reads as a number other than 0: the
// trifecta was sold. "000000" and blanks read as not sold.
bool trifectaSold(std::string_view record);

} // namespace tq
