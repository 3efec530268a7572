/*
 * Turns a list of rows into a layout and looks fields up in it. A Builder appends single, repeated
 * and group rows and tracks the next 1-based position. build() checks that the widths cover the
 * record length exactly. It then makes every field at once, with all names held in one shared
 * text. Lookups find the row by binary search over the sorted row names. The element number and
 * sub-field are then parsed from the rest of the name and turned into a field index
 * arithmetically.
 */
#include "jvlink/record_layout.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace tq {

// next_ starts at 1, so after add("a", 4) and add("b", 2) it is 7, the position of the next field.
RecordLayout::Builder& RecordLayout::Builder::add(std::string name, std::size_t width) {
    rows_.push_back({std::move(name), Shape::Single, 1, width, {}});
    next_ += width;
    return *this;
}

RecordLayout::Builder& RecordLayout::Builder::repeat(const std::string& name, std::size_t count, std::size_t width) {
    rows_.push_back({name, Shape::Repeated, count, width, {}});
    next_ += count * width;
    return *this;
}

RecordLayout::Builder& RecordLayout::Builder::group(const std::string& name, std::size_t count,
                                                    std::initializer_list<Sub> subs) {
    // Stride is the bytes of one element: subs {x, 2} and {y, 3, count 4} give 2 + 12 = 14, so a
    // group of count 3 advances next_ by 42.
    std::size_t stride = 0;
    for (const auto& s : subs) stride += s.width * s.count;
    rows_.push_back({name, Shape::Group, count, 0, subs});
    next_ += count * stride;
    return *this;
}

namespace {
std::size_t digitCount(std::size_t v) {
    std::size_t n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}
} // namespace

RecordLayout RecordLayout::Builder::build() const {
    // next_ - 1 is the bytes covered: widths 4 and 2 give next_ 7, so a layout declared 7 long
    // throws here because it covers only 6.
    if (next_ - 1 != length_)
        throw std::logic_error("layout " + kind_ + " covers " + std::to_string(next_ - 1) + " bytes, not " +
                               std::to_string(length_));
    RecordLayout l;
    l.kind_ = kind_;
    l.length_ = length_;
    // Every name goes into one text, sized first so that it never moves: the fields'
    // and rows' names are views into it.
    std::size_t fieldCount = 0, nameBytes = 0;
    for (const Row& r : rows_) {
        nameBytes += r.name.size();
        switch (r.shape) {
        case Shape::Single: ++fieldCount; break;
        case Shape::Repeated:
            // Each element name is "name[i]", the name plus its digits plus two brackets. The bare
            // row name was already counted above, because the row itself is named once.
            for (std::size_t i = 0; i < r.count; ++i) nameBytes += r.name.size() + digitCount(i) + 2;
            fieldCount += r.count;
            break;
        case Shape::Group:
            for (const Sub& s : r.subs) {
                nameBytes += s.name.size();
                for (std::size_t i = 0; i < r.count; ++i)
                    for (std::size_t j = 0; j < s.count; ++j)
                        nameBytes += r.name.size() + digitCount(i) + 3 + s.name.size() +
                                     (s.count > 1 ? digitCount(j) + 2 : 0);
                fieldCount += r.count * s.count;
            }
            break;
        }
    }
    // The text is reserved to the exact size counted above, so appends never reallocate; a
    // reallocation would leave the earlier views dangling. Copies of the layout share this one
    // text through the pointer, so their views stay valid.
    auto names = std::make_shared<std::string>();
    names->reserve(nameBytes);
    l.fields_.reserve(fieldCount);
    l.rows_.reserve(rows_.size());
    auto append = [&](std::string_view text) { names->append(text); };
    // Decimal without leading zeros, the same spelling that digitCount counts and takeIndex
    // accepts.
    auto number = [&](std::size_t v) {
        char digits[24];
        names->append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
    };
    auto since = [&](std::size_t at) { return std::string_view(names->data() + at, names->size() - at); };
    auto element = [&](std::string_view name, std::size_t i) {  // "name[i]"
        append(name);
        append("[");
        number(i);
        append("]");
    };
    // Positions are recomputed from 1 in the same order the builder summed the widths, so they end
    // where build's length check said.
    std::size_t pos = 1;
    auto addField = [&](std::string_view name, std::size_t width) {
        l.fields_.push_back({name, pos, width});
        pos += width;
    };
    for (const Row& r : rows_) {
        const std::size_t rowAt = names->size();
        append(r.name);
        const std::string_view rowName = since(rowAt);
        l.rowIndex_.push_back({rowName, l.rows_.size()});
        // fieldsPerElement is 1 for single and repeated rows, so element i of a repeated row is
        // firstField + i.
        RecordLayout::Row out{r.shape, l.fields_.size(), r.count, 1, {}};
        switch (r.shape) {
        case Shape::Single:
            addField(rowName, r.width);
            break;
        case Shape::Repeated:
            for (std::size_t i = 0; i < r.count; ++i) {
                const std::size_t at = names->size();
                element(r.name, i);
                addField(since(at), r.width);
            }
            break;
        case Shape::Group:
            out.fieldsPerElement = 0;
            for (const Sub& s : r.subs) {
                const std::size_t at = names->size();
                append(s.name);
                // Sub offsets count fields within one element: subs x (count 1) and y (count 3)
                // get offsets 0 and 1, and fieldsPerElement becomes 4.
                out.subs.push_back({since(at), out.fieldsPerElement, s.count});
                out.fieldsPerElement += s.count;
            }
            // Fields are laid out element by element, with every sub-field of element 0 before
            // element 1. This is the order the formula in subIndex assumes.
            for (std::size_t i = 0; i < r.count; ++i)
                for (const Sub& s : r.subs)
                    for (std::size_t j = 0; j < s.count; ++j) {
                        const std::size_t at = names->size();
                        element(r.name, i);
                        append(".");
                        if (s.count > 1)
                            element(s.name, j);
                        else
                            append(s.name);
                        addField(since(at), s.width);
                    }
            break;
        }
        l.rows_.push_back(std::move(out));
    }
    if (names->size() != nameBytes) throw std::logic_error("layout " + kind_ + ": names not sized right");
    // By name, and of rows of the same name the first.
    std::sort(l.rowIndex_.begin(), l.rowIndex_.end());
    l.names_ = std::move(names);
    return l;
}

namespace {
// An element number as the names write it: decimal digits, no leading zero. Takes the
// number and the closing bracket from the front of `text`; false when they are not there.
bool takeIndex(std::string_view& text, std::size_t& value) {
    const std::size_t close = text.find(']');
    // At most nine digits, and a leading zero only for "0" itself, so "01]" is rejected and each
    // number has one spelling.
    if (close == std::string_view::npos || close == 0 || close > 9 || (close > 1 && text[0] == '0')) return false;
    value = 0;
    for (std::size_t k = 0; k < close; ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
        value = value * 10 + static_cast<std::size_t>(text[k] - '0');
    }
    text.remove_prefix(close + 1);
    return true;
}
} // namespace

const RecordLayout::Row* RecordLayout::row(std::string_view name) const {
    auto it = std::lower_bound(rowIndex_.begin(), rowIndex_.end(), name,
                               [](const auto& entry, std::string_view n) { return entry.first < n; });
    return it != rowIndex_.end() && it->first == name ? &rows_[it->second] : nullptr;
}

std::size_t RecordLayout::subIndex(const Row& r, std::size_t i, std::string_view sub) const {
    if (r.shape != Builder::Shape::Group || i >= r.count) return npos;
    std::size_t j = 0;
    bool numbered = false;
    if (const std::size_t open = sub.find('['); open != std::string_view::npos) {
        std::string_view rest = sub.substr(open + 1);
        if (!takeIndex(rest, j) || !rest.empty()) return npos;
        sub = sub.substr(0, open);
        numbered = true;
    }
    for (const auto& s : r.subs) {
        if (s.name != sub) continue;
        // A repeated sub-field must be named with "[j]" and a single one without it; a mismatch or
        // j out of range gives npos.
        if (numbered != (s.count > 1) || j >= s.count) return npos;
        // For example, firstField 10, fieldsPerElement 4, element 2, sub offset 1 and j 2 give 10
        // + 8 + 1 + 2 = 21.
        return r.firstField + i * r.fieldsPerElement + s.offset + j;
    }
    return npos;
}

std::size_t RecordLayout::indexOf(std::string_view name) const {
    // A bare row name finds only a single field; "lap" for a repeated row is npos, since an
    // element number is required.
    if (const Row* r = row(name)) return r->shape == Builder::Shape::Single ? r->firstField : npos;
    const std::size_t open = name.find('[');
    if (open == std::string_view::npos) return npos;
    const Row* r = row(name.substr(0, open));
    std::string_view rest = name.substr(open + 1);
    std::size_t i = 0;
    if (!r || !takeIndex(rest, i) || i >= r->count) return npos;
    switch (r->shape) {
    case Builder::Shape::Single: return npos;
    case Builder::Shape::Repeated: return rest.empty() ? r->firstField + i : npos;
    // After the element, a group needs "." and at least one character of sub-field name.
    case Builder::Shape::Group: return rest.size() > 1 && rest[0] == '.' ? subIndex(*r, i, rest.substr(1)) : npos;
    }
    return npos;
}

const Field& RecordLayout::field(std::string_view name) const {
    std::size_t i = indexOf(name);
    if (i == npos) throw std::out_of_range("no field " + std::string(name) + " in " + kind_);
    return fields_[i];
}

const Field& RecordLayout::element(std::string_view group, std::size_t i, std::string_view sub) const {
    const Row* r = row(group);
    if (!r || r->shape == Builder::Shape::Single || i >= r->count)
        throw std::out_of_range("no element " + std::to_string(i) + " of " + std::string(group) + " in " + kind_);
    // With no sub-field this is the first field of element i: for a repeated row that is
    // firstField + i, and for a group it is its first sub-field.
    if (sub.empty()) return fields_[r->firstField + i * r->fieldsPerElement];
    const std::size_t k = subIndex(*r, i, sub);
    if (k == npos)
        throw std::out_of_range("no sub-field " + std::string(sub) + " of " + std::string(group) + " in " + kind_);
    return fields_[k];
}

std::size_t RecordLayout::groupCount(std::string_view group) const {
    const Row* r = row(group);
    return r && r->shape != Builder::Shape::Single ? r->count : 0;
}

std::string_view RecordLayout::cut(std::string_view record, const Field& f) {
    // A position past the end gives an empty view; substr clamps the width, so a field cut short
    // yields only the bytes that remain.
    if (f.pos - 1 >= record.size()) return {};
    return record.substr(f.pos - 1, f.width);
}

std::string recordRaceKey(const RecordLayout& layout, std::string_view record) {
    std::string key;
    // The four fields are joined as they are cut, so a short record gives a shorter key. A layout
    // lacking one of these names throws from field().
    for (const char* name : {"year", "monthday", "course", "race_number"}) key += RecordLayout::cut(record, layout.field(name));
    return key;
}

std::string_view TakeField(std::string_view bytes, std::size_t& pos, std::size_t width) {
    std::string_view out;
    // Position 0 or one past the end yields nothing, yet pos still advances, so later fields keep
    // their positions.
    if (pos >= 1 && pos - 1 < bytes.size()) out = bytes.substr(pos - 1, width);
    pos += width;
    return out;
}

} // namespace tq
