#pragma once
// ExpandedRunRecord: one past run of a horse, expanded. The run's own result fields
// joined with the race's conditions, the horse's pedigree and breeder fields and the
// jockey's master fields (filled by the expanded-structure build), then the measured
// speeds, factor codes and category indices, the factor weights and the predicted
// speeds (filled by the factor calculation). One file per horse,
// UMAGOTOEXTHISWEEKN\<horse id>EX.dat, one 2603-byte record per run, oldest first.
//
// Bytes 1-2149 are CP932 text fields, 2150-2601 hold 113 little-endian IEEE singles,
// 2602-2603 are CR LF. The layout table covers every byte, the values and the CR LF
// included ("value[i]", "crlf").
//
// Numbered fields keep the numbers the program uses for them: pedigree entries 1-7
// ("pedigree[1].id" .. "pedigree[7].name"), speed texts 1-20 ("speed[1]"), factor slots
// 1-30 ("factor_code[1]"), category elements 0-30 ("category[0]", element 0 unused) and
// values 0-112 ("value[0]"). Other repeated fields count from 0 as in the JV-Data
// layouts ("lap[0]" .. "lap[24]", "corner[0].order").
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "jvlink/record_layout.h"

namespace tq {

class ExpandedRunView;

class ExpandedRunRecord {
public:
    static constexpr std::size_t kLength = 2603;
    // Text fields filled by the expanded-structure build: bytes 1 to 1709.
    static constexpr std::size_t kBuildTextEnd = 1709;
    // All text fields: bytes 1 to 2149.
    static constexpr std::size_t kTextEnd = 2149;
    // The numeric block: value i at bytes kValuesPos + 4i (1-based).
    static constexpr std::size_t kValuesPos = 2150;
    static constexpr std::size_t kValueCount = 113;
    static constexpr std::size_t kSpeedTexts = 20;
    static constexpr std::size_t kFactorSlots = 30;

    // Value indexes. Slot k (1..30) of a weight block is value block + k; values 0, 31
    // and 62 are not used.
    static constexpr std::size_t kClosingWeights = 0;
    static constexpr std::size_t kPaceWeights = 31;
    static constexpr std::size_t kOverallWeights = 62;
    static constexpr std::size_t kMeasuredClosing = 93;
    static constexpr std::size_t kMeasuredPace = 94;
    static constexpr std::size_t kMeasuredOverall = 95;
    static constexpr std::size_t kPredictedClosing = 96;
    static constexpr std::size_t kPredictedPace = 97;
    static constexpr std::size_t kPredictedOverall = 98;
    static constexpr std::size_t kCompositeOverall = 99;  // the runner's score
    static constexpr std::size_t kMeasuredMinusComposite = 100;
    static constexpr std::size_t kPredictedMinusComposite = 101;
    static constexpr std::size_t kClosingDifference = 102;
    static constexpr std::size_t kPaceDifference = 103;
    static constexpr std::size_t kOverallDifference = 104;
    static constexpr std::size_t kClosingPaceRatio = 105;

    // The layout of the whole record.
    static const RecordLayout& layout();
    // Speed text k (1..20), factor code of slot k (1..30), category element k (0..30).
    static const Field& speedField(std::size_t k);
    static const Field& factorCodeField(std::size_t slot);
    static const Field& categoryField(std::size_t k);
    // 0-based byte offset of value i (0..112) within the record.
    static constexpr std::size_t valueOffset(std::size_t i) { return kValuesPos - 1 + 4 * i; }

    // A record as the build starts it: every text field blank, every value 0, CR LF.
    ExpandedRunRecord();
    // A record from its bytes, blank-padded or cut to the record length.
    explicit ExpandedRunRecord(std::string_view bytes);
    // Takes these bytes as the constructor does, keeping the record's buffer.
    void assign(std::string_view bytes);

    const std::string& bytes() const { return bytes_; }

    std::string_view get(const Field& f) const { return RecordLayout::cut(bytes_, f); }
    std::string_view get(std::string_view name) const { return get(layout().field(name)); }
    // Sets a text field to CP932 bytes, blank-padded or cut to its width (a double-byte
    // character is never split).
    void set(const Field& f, std::string_view bytes);
    void set(std::string_view name, std::string_view bytes) { set(layout().field(name), bytes); }
    // Copies bytes into a field as they stand, blank-padded or cut at the width: the way
    // fields of other records of the same width are carried over.
    void copy(const Field& f, std::string_view bytes);

    float value(std::size_t i) const;
    void setValue(std::size_t i, float v);

    std::string_view speedText(std::size_t k) const { return get(speedField(k)); }
    std::string_view factorCode(std::size_t slot) const { return get(factorCodeField(slot)); }
    std::string_view categoryIndex(std::size_t k) const { return get(categoryField(k)); }
    void setSpeedText(std::size_t k, std::string_view text) { set(speedField(k), text); }
    void setFactorCode(std::size_t slot, std::string_view code) { set(factorCodeField(slot), code); }
    void setCategoryIndex(std::size_t k, std::string_view text) { set(categoryField(k), text); }

    // The record's bytes read and changed in place through a view.
    ExpandedRunView view();

private:
    std::string bytes_;
};

// One expanded record where it lies in a buffer of whole records (kLength bytes from
// `at`), read and changed in place as ExpandedRunRecord reads and changes its own: a
// horse's records are completed where they lie, with no copy of each.
class ExpandedRunView {
public:
    explicit ExpandedRunView(char* at) : at_(at) {}

    std::string_view bytes() const { return {at_, ExpandedRunRecord::kLength}; }
    std::string_view get(const Field& f) const { return RecordLayout::cut(bytes(), f); }
    // As ExpandedRunRecord::set: blank-padded or cut to the width, a double-byte
    // character never split.
    void set(const Field& f, std::string_view bytes) {
        const std::size_t n = bytes.size() <= f.width ? bytes.size() : cutLength(bytes, f.width);
        char* field = at_ + f.pos - 1;
        if (n > 0) std::memmove(field, bytes.data(), n);  // the bytes may come from this record
        std::memset(field + n, ' ', f.width - n);
    }
    float value(std::size_t i) const;
    void setValue(std::size_t i, float v) {
        if (i >= ExpandedRunRecord::kValueCount) throw std::out_of_range("no value " + std::to_string(i));
        const auto bits = std::bit_cast<std::uint32_t>(v);
        char* at = at_ + ExpandedRunRecord::valueOffset(i);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at, &bits, 4);
        } else {
            for (std::size_t k = 0; k < 4; ++k) at[k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
        }
    }

    std::string_view speedText(std::size_t k) const { return get(ExpandedRunRecord::speedField(k)); }
    std::string_view factorCode(std::size_t slot) const { return get(ExpandedRunRecord::factorCodeField(slot)); }
    std::string_view categoryIndex(std::size_t k) const { return get(ExpandedRunRecord::categoryField(k)); }
    void setSpeedText(std::size_t k, std::string_view text) { set(ExpandedRunRecord::speedField(k), text); }
    void setFactorCode(std::size_t slot, std::string_view code) { set(ExpandedRunRecord::factorCodeField(slot), code); }
    void setCategoryIndex(std::size_t k, std::string_view text) { set(ExpandedRunRecord::categoryField(k), text); }

private:
    // How many of `bytes` (longer than `width`) fit in `width` without splitting a character.
    static std::size_t cutLength(std::string_view bytes, std::size_t width);
    char* at_;
};

inline ExpandedRunView ExpandedRunRecord::view() { return ExpandedRunView(bytes_.data()); }

} // namespace tq
