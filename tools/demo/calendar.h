/*
 * Converts civil dates to and from day counts since 1970-01-01, so the demo can step through its
 * week and past by adding days, compare dates and print them as yyyymmdd; plus, weekday and
 * operator< all go through serial.
 */
#pragma once
// Dates of the demo week and its past: civil dates as day numbers.
#include <cstdio>
#include <string>

namespace tq::demo {

struct Date {
    int y = 1970, m = 1, d = 1;

    // Days since 1970-01-01.
    int serial() const {
        // Counts the year from March so that a leap day falls at its end; 1970-01-01 gives yy
        // 1969, mp 10, doy 306 and era*146097 + doe = 719468, which the last line subtracts to
        // give 0.
        int yy = m <= 2 ? y - 1 : y;
        int era = (yy >= 0 ? yy : yy - 399) / 400;
        int yoe = yy - era * 400;
        int mp = (m + 9) % 12;
        int doy = (153 * mp + 2) / 5 + d - 1;
        int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    }
    static Date fromSerial(int z) {
        z += 719468;
        int era = (z >= 0 ? z : z - 146096) / 146097;
        int doe = z - era * 146097;
        int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        int mp = (5 * doy + 2) / 153;
        Date r;
        r.d = doy - (153 * mp + 2) / 5 + 1;
        r.m = mp < 10 ? mp + 3 : mp - 9;
        r.y = yoe + era * 400 + (r.m <= 2 ? 1 : 0);
        return r;
    }
    Date plus(int days) const { return fromSerial(serial() + days); }
    // 0 = Sunday ... 6 = Saturday.
    int weekday() const { return ((serial() % 7) + 11) % 7; }
    // "yyyymmdd"
    std::string text() const {
        char b[16];
        std::snprintf(b, sizeof b, "%04d%02d%02d", y, m, d);
        return b;
    }
    std::string year() const { return text().substr(0, 4); }
    std::string monthDay() const { return text().substr(4, 4); }
    bool operator<(const Date& o) const { return serial() < o.serial(); }
    bool operator==(const Date& o) const { return y == o.y && m == o.m && d == o.d; }
};

} // namespace tq::demo
