#pragma once
// The JV-Data record kinds the program reads: their layouts, the parse step that
// splits a delivered record into its fields, and the copies that make the stored
// fixed records of the record files.
#include <string>
#include <string_view>
#include <vector>

#include "jvlink/record_layout.h"

namespace tq {

enum class JvKind { RA, SE, UM, KS, HR, O1, O2, O4, O5, O6, Unknown };

// The kind named by a record's first two bytes.
JvKind jvKindOf(std::string_view record);
const char* jvKindName(JvKind kind);

// Layout of a kind as delivered by JV-Link.
const RecordLayout& deliveredLayout(JvKind kind);
// Layout of a kind as stored in the record files (KS: 4161 bytes; others as delivered).
const RecordLayout& storedLayout(JvKind kind);

// Record lengths.
constexpr std::size_t kLenRA = 1272, kLenSE = 555, kLenUM = 1609, kLenKSDelivered = 4173, kLenKS = 4161,
                      kLenHR = 719, kLenO1 = 962, kLenO2 = 2042, kLenO4 = 4031, kLenO5 = 12293, kLenO6 = 83285;

// The parsed form: one text (CP932 bytes) per field of the delivered layout, in order.
struct ParsedRecord {
    const RecordLayout* layout = nullptr;
    std::vector<std::string> fields;
    // True when the delivered record's length is not its kind's (an older or damaged
    // layout). It is still parsed and stored, padded or cut; callers count and report it.
    bool lengthMismatch = false;

    // The field of that name; a name the layout does not have throws std::out_of_range.
    const std::string& get(std::string_view name) const { return fields.at(layout->indexOf(name)); }
};

// Parsers. They do not look at the record kind; the caller chooses by the first
// two bytes. A short record yields short or empty fields; no input crashes them.
ParsedRecord ParseRecordRA(std::string_view record);
ParsedRecord ParseRecordSE(std::string_view record);
ParsedRecord ParseRecordUM(std::string_view record);
ParsedRecord ParseRecordKS(std::string_view record);
ParsedRecord ParseRecordHR(std::string_view record);
ParsedRecord ParseRecordO1(std::string_view record);
ParsedRecord ParseRecordO2(std::string_view record);
ParsedRecord ParseRecordO4(std::string_view record);
ParsedRecord ParseRecordO5(std::string_view record);
ParsedRecord ParseRecordO6(std::string_view record);
ParsedRecord ParseRecord(JvKind kind, std::string_view record);

// Copies to the stored fixed record: each field of the stored layout gets the parsed
// field of the same name, blank-padded or cut at its width.
std::string CopyRaceRecordToFile(const ParsedRecord& ra);
std::string CopyRunnerRecordToFile(const ParsedRecord& se);
std::string CopyHorseRecordToFile(const ParsedRecord& um);
std::string CopyJockeyRecordToFile(const ParsedRecord& ks);
std::string CopyPayoutRecordToFile(const ParsedRecord& hr);
std::string CopyToStoredRecord(JvKind kind, const ParsedRecord& parsed);
// The stored record of a delivered one appended to `out`, made from its bytes without
// parsing it: the bytes CopyToStoredRecord(kind, ParseRecord(kind, record)) gives, for a
// record of any length.
void appendStoredRecord(JvKind kind, std::string_view record, std::string& out);

// Builds records of a layout field by field: for tests and the demo-week generator.
// Unset fields are blanks; the CR LF field is set.
class RecordBuilder {
public:
    explicit RecordBuilder(const RecordLayout& layout);
    // Sets a field to CP932 bytes, blank-padded or cut to its width.
    RecordBuilder& set(std::string_view name, std::string_view bytes);
    RecordBuilder& set(const Field& f, std::string_view bytes);
    // Sets a field to a number, zero-padded to its width.
    RecordBuilder& num(std::string_view name, long long value);
    RecordBuilder& num(const Field& f, long long value);
    const std::string& bytes() const { return bytes_; }
    const RecordLayout& layout() const { return layout_; }

private:
    const RecordLayout& layout_;
    std::string bytes_;
};

// A number zero-padded to `width` digits (the last `width` digits when longer).
std::string zeroPad(long long value, std::size_t width);

} // namespace tq
