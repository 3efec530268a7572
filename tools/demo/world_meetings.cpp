// Meetings: the meeting (kai) and day (nichi) of a racecourse's races on a date.
#include "demo/world_generator.h"

#include <stdexcept>

namespace tq::demo::world {

namespace {

constexpr int kWeekendsPerMeeting = 6;  // twelve days at most, as the factor codes know them

// The Saturday of a date's weekend (a Sunday or Monday belongs to the Saturday before).
Date saturdayOf(const Date& d) { return d.plus(-((d.weekday() + 1) % 7)); }

// The weekend of a date counted from the year's first one (0..52): the first weekend
// with its Sunday in the year (a Sunday 1 January's begins on the Saturday before).
// A holiday Monday 1 January comes before it (-1).
int weekendOfYear(const Date& d) {
    Date first = saturdayOf(Date{d.y, 1, 1});
    if (first.plus(1).y < d.y) first = first.plus(7);
    return (saturdayOf(d).serial() - first.serial()) / 7;
}

MeetingDay meetingFrom(int firstWeekend, const Date& d) {
    const int w = weekendOfYear(d) - firstWeekend;
    if (w < 0) return {};
    const int day = d.serial() - saturdayOf(d).serial();  // 0 Saturday, 1 Sunday, 2 a holiday Monday
    return {w / kWeekendsPerMeeting + 1, 2 * (w % kWeekendsPerMeeting) + day + 1};
}

} // namespace

void Meetings::fix(const std::string& course, const Date& saturday, int kai, int nichi) {
    if (saturday.weekday() != 6 || nichi % 2 == 0 || nichi > 2 * kWeekendsPerMeeting || kai < 1)
        throw std::logic_error("no meeting " + std::to_string(kai) + "/" + std::to_string(nichi) + " of " + course +
                               " on " + saturday.text());
    const int first = weekendOfYear(saturday) - (nichi - 1) / 2 - (kai - 1) * kWeekendsPerMeeting;
    if (first < 0) throw std::logic_error("meeting " + std::to_string(kai) + " of " + course + " begins before its year");
    fixed_[course] = {saturday.y, first, kai};
}

MeetingDay Meetings::of(const std::string& course, const Date& d) const {
    auto it = fixed_.find(course);
    if (it == fixed_.end() || it->second.year != d.y) return meetingFrom(0, d);
    MeetingDay m = meetingFrom(it->second.firstWeekend, d);
    return m.kai > it->second.lastKai ? MeetingDay{} : m;
}

} // namespace tq::demo::world
