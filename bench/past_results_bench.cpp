// past-results-bench [--keep DIR]: lays out five years of generated past days (every
// Saturday and Sunday of 2024 to 2028, racecourses 01 to 07: about 3,600 days, each
// with its hit table and a results file of 12 races of 16 runners) and times the
// past-results window's load: the walk, the list, the index and the speed-index rebuild;
// then the big-payout hit list's load: the walk, every results file read, the grid and
// ATARILIST.txt.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/cp932.h"
#include "common/files.h"
#include "common/text_files.h"
#include "history/hit_list.h"
#include "history/past_results.h"

namespace {

using namespace tq;

// Counts the status texts the loads send and drops everything else, so the bench prints no
// progress and the count shows how often the loads reported status.
class CountingHost : public StageHost {
public:
    void status(std::string_view, std::string_view) override { ++texts; }
    void message(std::string_view) override {}
    void progress(std::string_view, long, long) override {}
    void yield() override {}
    long texts = 0;
};

// Gives the last two digits of n, zero-padded: 7 gives "07", 123 gives "23".
std::string two(int n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); }

// Builds one day's hit table: a header line with the date and C plus the course number, a heading
// line, then 48 lines (12 races times the four labels) that each carry "3 5" and six empty fields.
std::string dayHitTable(int year, int month, int day, int course) {
    std::string out = ItemLine().text(std::to_string(year) + cp932::encode("年")).text(two(month) + cp932::encode("月"))
                          .text(two(day) + cp932::encode("日")).text("1" + cp932::encode("回"))
                          .text("C" + two(course)).text("1" + cp932::encode("日目")).str();
    out += ItemLine().text("R").text("a").text("b").text("c").text("d").text("e").text("f").text("g").str();
    for (int r = 1; r <= 12; ++r)
        for (const char* label : {"hit", "comb", "pay", "pts"})
            out += ItemLine().text(two(r) + label).text("3 5").text("").text("").text("").text("").text("").text("").str();
    return out;
}

// Builds one day's results file: a DY line with the day's key, then for each of 12 races a race
// line, 16 runner lines, four Q lines, five KK lines and one AT line, or two when the race number
// divides by 3 (races 3, 6, 9 and 12).
std::string resultsFile(const std::string& key) {
    std::string out = ItemLine().text("DY").text(key).str() + ItemLine().text("PL").text("x").str();
    for (int r = 1; r <= 12; ++r) {
        out += ItemLine().text("RC").integer(r).text("10:00").text(two(r)).text("").text("race").text("cond").text("")
                   .text("T").integer(1600).text("SD").text("fine").str();
        out += ItemLine().text("RR").text("n").text("w").str();
        for (int h = 1; h <= 16; ++h)
            out += ItemLine().text("HS").integer(h).integer((h + 1) / 2).text(h < 10 ? " " + std::to_string(h) : std::to_string(h))
                       .text(h < 10 ? " " + std::to_string(h) : std::to_string(h)).text(" 3").text(" 4").text("x").text("4")
                       .text("name").text("57.0").text("jockey").text("trainer").text("1.35." + two(h)).text("1.36.00")
                       .text("34.5").text("34.9").str();
        for (const char* q : {"Q1", "Q2", "Q3", "Q4"}) out += ItemLine().text(q).text("1").text("2").str();
        out += ItemLine().text("AT").text("1").text("1").text("hit").text(" 1- 2").text("560").str();
        if (r % 3 == 0) out += ItemLine().text("AT").text("2").text("7").text("hit").text("1-2-3").text("12340").str();
        for (int k = 1; k <= 5; ++k) out += ItemLine().text("KK").text(std::to_string(k)).text("1").text("150").str();
    }
    return out;
}

// Adds user and system CPU time of this process; the microsecond sum may pass one million, which
// the division into seconds absorbs.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    fs::path app;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
            app = argv[++i];
            keep = true;
        } else {
            std::fprintf(stderr, "usage: past-results-bench [--keep DIR]\n");
            return 2;
        }
    }
    // The process id keeps the temporary folders of two concurrent runs apart.
    if (app.empty()) app = fs::temp_directory_path() / ("past-results-bench-" + std::to_string(::getpid()));
    fs::create_directories(app / "TEKICHU");
    fs::create_directories(app / "SOKUDO");

    long days = 0;
    for (int year = 2024; year <= 2028; ++year)
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= 31; ++day) {
                std::tm tm{};
                tm.tm_year = year - 1900;
                tm.tm_mon = month - 1;
                tm.tm_mday = day;
                // Noon keeps a daylight-saving shift of an hour from moving the date.
                tm.tm_hour = 12;
                // mktime fills in the weekday and rolls an impossible date into the next month, so
                // February 30 comes out as a March day.
                std::mktime(&tm);
                // Keeps only Sundays (0) and Saturdays (6) of the month asked for.
                if (tm.tm_mon != month - 1 || (tm.tm_wday != 0 && tm.tm_wday != 6)) continue;
                for (int course = 1; course <= 7; ++course) {
                    // Year, month, day and course, then 0101: Saturday 6 January 2024 at course 3
                    // gives 20240106030101.
                    const std::string key = std::to_string(year) + two(month) + two(day) + two(course) + "0101";
                    if (!writeFileAtomic(app / "TEKICHU" / (key + "tekichu.txt"), dayHitTable(year, month, day, course)) ||
                        !writeFileAtomic(app / "TEKICHU" / (key + "lupRCM.txt"), resultsFile(key))) {
                        std::fprintf(stderr, "past-results-bench: cannot lay out the day %s in %s\n", key.c_str(), app.c_str());
                        return 1;
                    }
                    ++days;
                }
            }

    CountingHost host;
    // Resetting the counters before each load makes the read and written figures that load's
    // alone.
    ioCounters().reset();
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const PastResultsList list = LoadPastResults(app, host);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpuSeconds() - cpu0;
    std::printf("past-results load: %ld days laid out, %zu listed, %ld status texts, %zu files not written\n", days,
                list.entries.size(), host.texts, list.failedFiles.size());
    std::printf("load: wall %.3f s, cpu %.3f s, read %.1f MB, written %.1f MB\n", wall, cpu,
                static_cast<double>(ioCounters().bytesRead) / 1e6, static_cast<double>(ioCounters().bytesWritten) / 1e6);

    ioCounters().reset();
    const double hitCpu0 = cpuSeconds();
    const auto h0 = std::chrono::steady_clock::now();
    const HitList hits = LoadHitList(app, host);
    const double hitWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - h0).count();
    const double hitCpu = cpuSeconds() - hitCpu0;
    // Whether cell (4999, 19) of the hit grid holds any text.
    std::printf("hit-list load: %zu files not written, grid row 4999 %s\n", hits.failedFiles.size(),
                hits.tekichuFG.text(4999, 19).empty() ? "empty" : "filled");
    std::printf("load: wall %.3f s, cpu %.3f s, read %.1f MB, written %.1f MB\n", hitWall, hitCpu,
                static_cast<double>(ioCounters().bytesRead) / 1e6, static_cast<double>(ioCounters().bytesWritten) / 1e6);
    // The folder stays in place only when --keep named it.
    if (!keep) fs::remove_all(app);
    // Exits 0 only when the list holds one entry per laid-out day and the hit list had no
    // unwritten files; the past-results load's unwritten files are printed but do not change the
    // exit code.
    return list.entries.size() == static_cast<std::size_t>(days) && hits.failedFiles.empty() ? 0 : 1;
}
