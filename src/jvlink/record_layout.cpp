#include "jvlink/record_layout.h"

#include <stdexcept>

namespace tq {

RecordLayout::Builder& RecordLayout::Builder::add(std::string name, std::size_t width) {
    fields_.push_back({std::move(name), next_, width});
    next_ += width;
    return *this;
}

RecordLayout::Builder& RecordLayout::Builder::repeat(const std::string& name, std::size_t count, std::size_t width) {
    groups_[name] = {fields_.size(), count, 1, width};
    for (std::size_t i = 0; i < count; ++i) add(name + "[" + std::to_string(i) + "]", width);
    return *this;
}

RecordLayout::Builder& RecordLayout::Builder::group(const std::string& name, std::size_t count,
                                                    std::initializer_list<Sub> subs) {
    std::size_t perElement = 0, stride = 0;
    for (const auto& s : subs) {
        perElement += s.count;
        stride += s.width * s.count;
    }
    groups_[name] = {fields_.size(), count, perElement, stride};
    for (std::size_t i = 0; i < count; ++i) {
        std::string prefix = name + "[" + std::to_string(i) + "].";
        for (const auto& s : subs) {
            if (s.count == 1) {
                add(prefix + s.name, s.width);
            } else {
                for (std::size_t j = 0; j < s.count; ++j) add(prefix + s.name + "[" + std::to_string(j) + "]", s.width);
            }
        }
    }
    return *this;
}

RecordLayout RecordLayout::Builder::build() const {
    if (next_ - 1 != length_)
        throw std::logic_error("layout " + kind_ + " covers " + std::to_string(next_ - 1) + " bytes, not " +
                               std::to_string(length_));
    RecordLayout l;
    l.kind_ = kind_;
    l.length_ = length_;
    l.fields_ = fields_;
    l.groups_ = groups_;
    for (std::size_t i = 0; i < l.fields_.size(); ++i) l.index_.emplace(l.fields_[i].name, i);
    return l;
}

std::size_t RecordLayout::indexOf(std::string_view name) const {
    auto it = index_.find(std::string(name));
    return it == index_.end() ? npos : it->second;
}

const Field& RecordLayout::field(std::string_view name) const {
    std::size_t i = indexOf(name);
    if (i == npos) throw std::out_of_range("no field " + std::string(name) + " in " + kind_);
    return fields_[i];
}

const Field& RecordLayout::element(std::string_view group, std::size_t i, std::string_view sub) const {
    auto it = groups_.find(std::string(group));
    if (it == groups_.end() || i >= it->second.count)
        throw std::out_of_range("no element " + std::to_string(i) + " of " + std::string(group) + " in " + kind_);
    const auto& g = it->second;
    std::size_t first = g.firstField + i * g.fieldsPerElement;
    if (sub.empty()) return fields_[first];
    for (std::size_t k = 0; k < g.fieldsPerElement; ++k) {
        const std::string& n = fields_[first + k].name;
        std::size_t dot = n.find("].");
        std::string_view tail = std::string_view(n).substr(dot == std::string::npos ? 0 : dot + 2);
        if (tail == sub) return fields_[first + k];
    }
    throw std::out_of_range("no sub-field " + std::string(sub) + " of " + std::string(group) + " in " + kind_);
}

std::size_t RecordLayout::groupCount(std::string_view group) const {
    auto it = groups_.find(std::string(group));
    return it == groups_.end() ? 0 : it->second.count;
}

std::string_view RecordLayout::cut(std::string_view record, const Field& f) {
    if (f.pos - 1 >= record.size()) return {};
    return record.substr(f.pos - 1, f.width);
}

std::string recordRaceKey(const RecordLayout& layout, std::string_view record) {
    std::string key;
    for (const char* name : {"year", "monthday", "course", "race_number"}) key += RecordLayout::cut(record, layout.field(name));
    return key;
}

std::string_view TakeField(std::string_view bytes, std::size_t& pos, std::size_t width) {
    std::string_view out;
    if (pos >= 1 && pos - 1 < bytes.size()) out = bytes.substr(pos - 1, width);
    pos += width;
    return out;
}

} // namespace tq
