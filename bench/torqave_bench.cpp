// torqave-bench [--app DIR] [--stages LIST] [--seed N] [--size tiny|week|large] [--repeat N] [--threads N]
// runs stages of the week through the same code as torqave-stage and prints, for each
// stage and for the whole week, wall time, CPU time, peak memory and bytes read and
// written. Without --app it lays out a demo week (the realistic week by default) in a
// temporary folder first. After the week it copies the application folder's files
// plainly (each file read whole and written to a scratch folder): that copy is the
// floor the week is compared with. With --repeat N the week and the copy run in turn
// N times and the figures are medians. The last line is the week's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/stages.h"
#include "demo/demo_week.h"

namespace {

namespace fs = tq::fs;

struct Io {
    unsigned long long read = 0, written = 0;
};

// Bytes this process read and wrote through system calls (all files, not only ours).
Io processIo() {
    Io io;
    std::ifstream in("/proc/self/io");
    std::string key;
    unsigned long long value;
    while (in >> key >> value) {
        if (key == "rchar:") io.read = value;
        if (key == "wchar:") io.written = value;
    }
    return io;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double peakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// A host that keeps quiet but remembers the last status and any messages.
class QuietHost : public tq::StageHost {
public:
    void status(std::string_view, std::string_view text) override { last = text; }
    void message(std::string_view text) override { messages.emplace_back(text); }
    void progress(std::string_view, long, long) override {}
    void yield() override {}
    std::string last;
    std::vector<std::string> messages;
};

std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ','))
        if (!item.empty()) out.push_back(item);
    return out;
}

const char* kWeek = "prepare,download,structure,day-before,expand,odds,odds-trifecta,odds-set,predict";

// Wall and CPU seconds, peak memory and bytes of one measured piece of work.
struct Figures {
    double wall = 0, cpu = 0, peak = 0, read = 0, written = 0;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

Figures medianOf(const std::vector<Figures>& runs) {
    auto pick = [&](double Figures::*field) {
        std::vector<double> v;
        for (const Figures& f : runs) v.push_back(f.*field);
        return median(v);
    };
    return {pick(&Figures::wall), pick(&Figures::cpu), pick(&Figures::peak), pick(&Figures::read),
            pick(&Figures::written)};
}

// Measures `work` in this process.
template <typename Work>
Figures measure(Work&& work) {
    const Io io0 = processIo();
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    work();
    Figures f;
    f.wall = secondsSince(wall0);
    f.cpu = cpuSeconds() - cpu0;
    f.peak = peakMegabytes();
    const Io io1 = processIo();
    f.read = static_cast<double>(io1.read - io0.read) / 1e6;
    f.written = static_cast<double>(io1.written - io0.written) / 1e6;
    return f;
}

// The floor: every regular file of `from` read whole and written under `to`.
void plainCopy(const fs::path& from, const fs::path& to) {
    std::vector<char> bytes;
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory()) {
            fs::create_directories(target);
            continue;
        }
        if (!entry.is_regular_file()) continue;
        std::FILE* in = std::fopen(entry.path().c_str(), "rb");
        if (!in) continue;
        bytes.resize(static_cast<std::size_t>(entry.file_size()));
        const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
        std::fclose(in);
        std::FILE* out = std::fopen(target.c_str(), "wb");
        if (!out) continue;
        std::fwrite(bytes.data(), 1, got, out);
        std::fclose(out);
    }
}

void printFigures(const char* label, const Figures& f, const char* tail) {
    std::printf("%s wall %.3f s, cpu %.3f s, peak %.1f MB, read %.1f MB, written %.1f MB%s\n", label, f.wall, f.cpu, f.peak,
                f.read, f.written, tail);
}

// Lays out a demo week in a child process, so that the generator's memory does not
// count in this process's peak.
bool layOutInChild(const fs::path& dir, const tq::demo::DemoOptions& options) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        try {
            tq::demo::layOutDemoWeek(dir, options);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "torqave-bench: %s\n", e.what());
            std::fflush(stderr);
            ::_exit(1);
        }
        std::fflush(stdout);
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Options {
    std::string app, stages = kWeek;
    unsigned long long seed = 1;
    int repeat = 1;
    std::vector<std::string> sizes;
    std::string threads;  // the Threads setting to run with; empty: the folder's own
};

// Runs the week (and the floor) `repeat` times on one folder and prints the figures.
// False when a stage failed.
bool benchOne(const Options& o, const std::string& sizeName) {
    const bool temporary = o.app.empty();
    const fs::path base = fs::temp_directory_path() / ("torqave-bench-" + std::to_string(::getpid()));
    const fs::path pristine = base / "demo", scratch = base / "copy";
    fs::path appDir = temporary ? base / "app" : fs::absolute(o.app);
    if (temporary) {
        fs::remove_all(base);
        fs::create_directories(pristine);
        tq::demo::DemoOptions demo{tq::demo::DemoSize::Week, o.seed, false};
        if (sizeName == "tiny") demo.size = tq::demo::DemoSize::Tiny;
        if (sizeName == "large") demo.size = tq::demo::DemoSize::Large;
        const auto t0 = std::chrono::steady_clock::now();
        if (!layOutInChild(pristine, demo)) {
            std::fprintf(stderr, "torqave-bench: the demo week could not be laid out in %s\n", pristine.c_str());
            fs::remove_all(base);
            return false;
        }
        std::printf("demo %s laid out in %s (%.2f s, not counted)\n", sizeName.c_str(), pristine.c_str(), secondsSince(t0));
    }

    const std::vector<std::string> names = split(o.stages);
    for (const std::string& name : names)
        if (!tq::findStage(name)) {
            std::fprintf(stderr, "torqave-bench: no stage named %s\n", name.c_str());
            return false;
        }
    std::map<std::string, std::vector<Figures>> stageRuns;
    std::vector<Figures> weeks, floors;
    std::vector<double> ratios;
    std::map<std::string, bool> failed;
    bool allOk = true;
    for (int round = 0; round < o.repeat; ++round) {
        if (temporary) {  // each round starts from the same laid-out week
            fs::remove_all(appDir);
            fs::copy(pristine, appDir, fs::copy_options::recursive);
        }
        QuietHost host;
        tq::Settings settings = tq::Settings::load(appDir);
        settings.jvFetchMilliseconds = "0";  // measure the program, not the simulated fetching
        if (!o.threads.empty()) {  // the stages read it from the folder's settings.ini
            settings.threads = o.threads;
            settings.save(appDir);
        }
        Figures week = measure([&] {
            for (const std::string& name : names) {
                tq::StageContext ctx{appDir, settings, host};
                bool ok = false;
                Figures stage = measure([&] {
                    try {
                        ok = tq::findStage(name)->run(ctx);
                    } catch (const std::exception& e) {
                        host.messages.push_back(e.what());
                    }
                });
                stageRuns[name].push_back(stage);
                if (!ok) {
                    allOk = false;
                    if (!failed[name]) {
                        std::printf("%s FAILED\n  last status: %s\n", name.c_str(), host.last.c_str());
                        for (const auto& m : host.messages) std::printf("  message: %s\n", m.c_str());
                    }
                    failed[name] = true;
                }
                host.messages.clear();
            }
        });
        fs::remove_all(scratch);
        Figures floor = measure([&] {
            plainCopy(appDir, scratch);
        });
        fs::remove_all(scratch);
        weeks.push_back(week);
        floors.push_back(floor);
        ratios.push_back(floor.wall > 0 ? week.wall / floor.wall : 0);
    }
    for (const std::string& name : names) {
        char label[32];
        std::snprintf(label, sizeof label, "%-14s", name.c_str());
        printFigures(label, medianOf(stageRuns[name]), failed[name] ? "  (FAILED)" : "");
    }
    const Figures floor = medianOf(floors), week = medianOf(weeks);
    const double ratio = median(ratios);
    std::printf("floor: copy %.3f s, cpu %.3f s, read %.1f MB, written %.1f MB; week/copy ratio %.2f%s\n", floor.wall,
                floor.cpu, floor.read, floor.written, ratio,
                o.repeat > 1 ? (" (medians of " + std::to_string(o.repeat) + " rounds)").c_str() : "");
    char tail[48];
    std::snprintf(tail, sizeof tail, ", ratio %.2f", ratio);
    printFigures("week:", week, tail);
    if (temporary) fs::remove_all(base);
    return allOk;
}

void usage() {
    std::fprintf(stderr,
                 "usage: torqave-bench [--app DIR] [--stages LIST] [--seed N] [--size tiny|week|large] [--repeat N]\n"
                 "                     [--threads N]\n"
                 "  default stages: %s\n"
                 "  --size   the demo week to lay out (without --app); a list (tiny,week,large) runs each in turn\n"
                 "  --repeat run the week and the plain copy in turn N times and print medians\n"
                 "  --threads the Threads setting to run with (0: all cores, 1: one thread)\n",
                 kWeek);
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        try {
            if (a == "--app" && hasValue) {
                o.app = argv[++i];
            } else if (a == "--stages" && hasValue) {
                o.stages = argv[++i];
            } else if (a == "--seed" && hasValue) {
                o.seed = std::stoull(argv[++i]);
            } else if (a == "--threads" && hasValue) {
                o.threads = argv[++i];
            } else if (a == "--repeat" && hasValue) {
                o.repeat = std::stoi(argv[++i]);
                if (o.repeat < 1) throw std::invalid_argument("repeat");
            } else if (a == "--size" && hasValue) {
                o.sizes = split(argv[++i]);
                for (const std::string& s : o.sizes)
                    if (s != "tiny" && s != "week" && s != "large") throw std::invalid_argument("size");
            } else {
                usage();
                return 2;
            }
        } catch (const std::exception&) {
            usage();
            return 2;
        }
    }
    if (!o.app.empty() && !o.sizes.empty()) {
        std::fprintf(stderr, "torqave-bench: --size lays out a demo week; it does not go with --app\n");
        return 2;
    }
    if (o.sizes.empty()) o.sizes = {"week"};
    bool allOk = true;
    for (std::size_t i = 0; i < o.sizes.size(); ++i) {
        if (o.sizes.size() > 1) std::printf("%s-- %s\n", i ? "\n" : "", o.sizes[i].c_str());
        std::fflush(stdout);
        allOk = benchOne(o, o.app.empty() ? o.sizes[i] : "") && allOk;
    }
    return allOk ? 0 : 1;
}
