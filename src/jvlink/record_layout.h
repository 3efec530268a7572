#pragma once
// Byte layouts of record kinds: tables of (name, 1-based position, width) fields.
// The parsers, the copies to stored records, the test builders and the demo-week
// generator all read the same tables.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <memory>
#include <vector>

namespace tq {

struct Field {
    std::string_view name;  // "horse_name", "lap[3]", "win[0].payout", "periods[2].flat_placing[5]"
    std::size_t pos;        // 1-based byte position
    std::size_t width;      // bytes
};

// A layout is described by its rows (a field, a repeated field or a group of repeated
// sub-fields) and built once; its fields and their names are made in one go, and a
// field is found by name through its row (a row is looked up by name, the element and
// sub-field follow from the name), so no table of every field name is kept.
class RecordLayout {
public:
    struct Sub {
        std::string name;
        std::size_t width;
        std::size_t count = 1;  // > 1: the sub-field repeats ("name[j]")
    };

    // Builds a layout field by field, left to right; positions follow from the widths.
    class Builder {
    public:
        Builder(std::string kind, std::size_t length) : kind_(std::move(kind)), length_(length) {}
        Builder& add(std::string name, std::size_t width);
        // name[0] .. name[count-1], each `width` bytes.
        Builder& repeat(const std::string& name, std::size_t count, std::size_t width);
        // count repetitions of the sub-fields: name[i].sub (or name[i].sub[j]).
        Builder& group(const std::string& name, std::size_t count, std::initializer_list<Sub> subs);
        RecordLayout build() const;

    private:
        friend class RecordLayout;
        enum class Shape { Single, Repeated, Group };
        struct Row {
            std::string name;
            Shape shape;
            std::size_t count;      // elements (1 for a single field)
            std::size_t width;      // bytes of a single or repeated field
            std::vector<Sub> subs;  // a group's sub-fields
        };
        std::string kind_;
        std::size_t length_;
        std::size_t next_ = 1;
        std::vector<Row> rows_;
    };

    const std::string& kind() const { return kind_; }
    std::size_t length() const { return length_; }
    const std::vector<Field>& fields() const { return fields_; }

    // Index of a field by name; npos when the layout has none.
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t indexOf(std::string_view name) const;
    // A field by name; throws std::out_of_range for an unknown name (a programming error).
    const Field& field(std::string_view name) const;
    // Field `sub` of element i of group `group` (or element i of a repeated field
    // when `sub` is empty), computed without building its name.
    const Field& element(std::string_view group, std::size_t i, std::string_view sub = {}) const;
    std::size_t groupCount(std::string_view group) const;

    // The bytes of a field in a record. A field that lies wholly or partly beyond the
    // end of a short record yields the bytes that remain, or nothing.
    static std::string_view cut(std::string_view record, const Field& f);
    std::string_view cut(std::string_view record, std::string_view name) const { return cut(record, field(name)); }

private:
    struct Row {
        Builder::Shape shape;
        std::size_t firstField;
        std::size_t count;
        std::size_t fieldsPerElement;
        // A group's sub-fields: name, index of its first field within an element, repetitions.
        struct Sub {
            std::string_view name;
            std::size_t offset;
            std::size_t count;
        };
        std::vector<Sub> subs;
    };
    const Row* row(std::string_view name) const;
    // Index of sub-field `sub` ("name" or "name[j]") of element i of a group row; npos when none.
    std::size_t subIndex(const Row& r, std::size_t i, std::string_view sub) const;

    std::string kind_;
    std::size_t length_ = 0;
    std::shared_ptr<const std::string> names_;  // every field's and row's name, one after another
    std::vector<Field> fields_;
    std::vector<Row> rows_;
    std::vector<std::pair<std::string_view, std::size_t>> rowIndex_;  // row names, sorted, with their row
};

// Cuts `width` bytes at 1-based position `pos` from `bytes`, as far as they reach,
// and advances pos by the width.
std::string_view TakeField(std::string_view bytes, std::size_t& pos, std::size_t width);

// The RaceKey of a record whose layout names its race (a race, runner, payout or odds
// record): year, month-day, racecourse code and race number, as far as they reach.
std::string recordRaceKey(const RecordLayout& layout, std::string_view record);

} // namespace tq
