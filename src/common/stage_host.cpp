/*
 * Keeps each call made on the host as an Event in one vector, in the order the calls came. The
 * query methods read that vector back: lastStatus and lastColour scan it from the newest end for
 * the latest match, while the list methods walk it from the oldest end. endTextWithReport is a
 * free helper that joins a stage's end text and its report.
 */
#include "common/stage_host.h"

namespace tq {

// With an empty report the end text comes back unchanged, with no trailing line break; "Done" and
// "2 skipped" give "Done\n2 skipped".
std::string endTextWithReport(std::string_view endText, std::string_view report) {
    std::string text(endText);
    if (!report.empty()) {
        text += '\n';
        text += report;
    }
    return text;
}

void RecordingStageHost::status(std::string_view control, std::string_view text) {
    events_.push_back({Event::Status, std::string(control), std::string(text)});
}

void RecordingStageHost::colour(std::string_view control, std::uint32_t rgb) {
    // The colour is kept in the long value field, and lastColour casts it back, so a 0xRRGGBB
    // value reads back as it was given.
    events_.push_back({Event::Colour, std::string(control), std::string(), static_cast<long>(rgb), 0});
}

void RecordingStageHost::message(std::string_view text) {
    events_.push_back({Event::Message, std::string(), std::string(text)});
}

void RecordingStageHost::warning(std::string_view text) {
    // Recorded as its own kind rather than passed on to message(), so warnings() can pick it out
    // while messages() still lists it.
    events_.push_back({Event::Warning, std::string(), std::string(text)});
}

void RecordingStageHost::progress(std::string_view bar, long value, long maximum) {
    events_.push_back({Event::Progress, std::string(bar), std::string(), value, maximum});
}

void RecordingStageHost::detail(std::string_view text) {
    events_.push_back({Event::Detail, std::string(), std::string(text)});
}

std::string RecordingStageHost::lastStatus(std::string_view control) const {
    // Walking from the newest event back makes the first match the latest text.
    for (auto it = events_.rbegin(); it != events_.rend(); ++it)
        if (it->kind == Event::Status && it->control == control) return it->text;
    return {};
}

std::vector<std::string> RecordingStageHost::statuses(std::string_view control) const {
    std::vector<std::string> out;
    for (const auto& e : events_)
        if (e.kind == Event::Status && e.control == control) out.push_back(e.text);
    return out;
}

std::vector<std::string> RecordingStageHost::messages() const {
    std::vector<std::string> out;
    for (const auto& e : events_)
        if (e.kind == Event::Message || e.kind == Event::Warning) out.push_back(e.text);
    return out;
}

std::vector<std::string> RecordingStageHost::warnings() const {
    std::vector<std::string> out;
    for (const auto& e : events_)
        if (e.kind == Event::Warning) out.push_back(e.text);
    return out;
}

std::uint32_t RecordingStageHost::lastColour(std::string_view control) const {
    for (auto it = events_.rbegin(); it != events_.rend(); ++it)
        if (it->kind == Event::Colour && it->control == control) return static_cast<std::uint32_t>(it->value);
    // 0 when no colour was ever set for the control.
    return 0;
}

} // namespace tq
