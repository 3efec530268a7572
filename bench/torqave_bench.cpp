// torqave-bench [--app DIR] [--stages LIST] [--seed N] [--size tiny|week|large|double] [--repeat N] [--threads N]
// runs stages of the week through the same code as torqave-stage and prints, for each
// stage and for the whole week, wall time, CPU time, peak memory and bytes read and
// written. Without --app it lays out a demo week (the realistic week by default) in a
// temporary folder first; with --app it takes DIR as the laid-out week and leaves it
// as it is. Each round copies the laid-out week into a fresh folder, runs the week on
// it (the first run), then again on the folder it left (the re-run), each run in a
// process of its own as a user starts the program. After each run the folder it left
// is copied as `cp -a` copies it (after a sync; folders opened once and read relative
// to their descriptors, file bytes copied in the kernel, modes and times kept): that
// copy is the floor the run is compared with. With --repeat N the rounds run N times
// and the figures are medians. The last line gives both runs' ratios.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/stages.h"
#include "common/process_memory.h"
#include "demo/arguments.h"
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

// Copies the entries of folder `from` into folder `to` as `cp -a` does: folders opened
// once and read through their descriptors, every file opened relative to its folder
// and its bytes copied in the kernel, modes and modification times kept. False when
// anything could not be copied.
bool copyFolder(int from, int to) {
    const int listFd = ::dup(from);
    if (listFd < 0) return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    bool ok = true;
    while (const dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat st {};
        if (::fstatat(from, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        const timespec times[2] = {st.st_atim, st.st_mtim};
        if (S_ISDIR(st.st_mode)) {
            if (::mkdirat(to, name, 0700) != 0) {
                ok = false;
                continue;
            }
            const int sub = ::openat(from, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int subTo = ::openat(to, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ok = sub >= 0 && subTo >= 0 && copyFolder(sub, subTo) && ok;
            if (subTo >= 0) {
                ok = ::fchmod(subTo, st.st_mode & 07777) == 0 && ok;
                ok = ::futimens(subTo, times) == 0 && ok;
                ::close(subTo);
            }
            if (sub >= 0) ::close(sub);
        } else if (S_ISREG(st.st_mode)) {
            const int in = ::openat(from, name, O_RDONLY | O_CLOEXEC);
            const int out = ::openat(to, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
            if (in < 0 || out < 0) {
                ok = false;
            } else {
                off_t left = st.st_size;
                while (left > 0) {
                    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
                    if (n <= 0) break;
                    left -= n;
                }
                ok = left == 0 && ::futimens(out, times) == 0 && ok;
            }
            if (in >= 0) ::close(in);
            if (out >= 0) ok = ::close(out) == 0 && ok;
        } else if (S_ISLNK(st.st_mode)) {
            char link[4096];
            const ssize_t n = ::readlinkat(from, name, link, sizeof link - 1);
            if (n < 0) {
                ok = false;
                continue;
            }
            link[n] = 0;
            ok = ::symlinkat(link, to, name) == 0 && ok;
        }
    }
    ::closedir(dir);
    return ok;
}

// `cp -a from to`: `to` must not exist.
bool copyTree(const fs::path& from, const fs::path& to) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0 || ::mkdir(to.c_str(), 0700) != 0) return false;
    const int in = ::open(from.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = in >= 0 && out >= 0 && copyFolder(in, out);
    if (out >= 0) {
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ok = ::fchmod(out, st.st_mode & 07777) == 0 && ::futimens(out, times) == 0 && ok;
        ::close(out);
    }
    if (in >= 0) ::close(in);
    return ok;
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

// One run of the stages: each stage's figures and the whole run's.
struct Run {
    std::map<std::string, Figures> stages;
    std::map<std::string, std::string> failures;  // stage: its last status and messages
    Figures week;
    bool ok = false;  // every stage ran to its end
};

std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Runs the stages on `appDir` in a child process (a fresh process, as a user starts the
// program; its peak memory is the run's alone) and reads its figures back.
Run runInChild(const Options& o, const std::vector<std::string>& names, const fs::path& appDir) {
    Run run;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return run;
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return run;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        std::FILE* out = ::fdopen(pipeFds[1], "w");
        QuietHost host;
        tq::Settings settings = tq::Settings::load(appDir);
        settings.jvFetchMilliseconds = "0";  // measure the program, not the simulated fetching
        if (!o.threads.empty()) settings.threads = o.threads;  // each stage's context carries it
        bool allOk = true;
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
                std::fprintf(out, "S %s %d %.6f %.6f %.3f %.3f %.3f\n", name.c_str(), ok ? 1 : 0, stage.wall, stage.cpu,
                             stage.peak, stage.read, stage.written);
                if (!ok) {
                    allOk = false;
                    std::fprintf(out, "M %s last status: %s\n", name.c_str(), oneLine(host.last).c_str());
                    for (const auto& m : host.messages) std::fprintf(out, "M %s message: %s\n", name.c_str(), oneLine(m).c_str());
                }
                host.messages.clear();
            }
        });
        std::fprintf(out, "W %d %.6f %.6f %.3f %.3f %.3f\n", allOk ? 1 : 0, week.wall, week.cpu, week.peak, week.read,
                     week.written);
        std::fclose(out);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::FILE* in = ::fdopen(pipeFds[0], "r");
    char line[8192];
    while (in && std::fgets(line, sizeof line, in)) {
        char name[64];
        int ok = 0;
        Figures f;
        if (std::sscanf(line, "S %63s %d %lf %lf %lf %lf %lf", name, &ok, &f.wall, &f.cpu, &f.peak, &f.read, &f.written) == 7) {
            run.stages[name] = f;
        } else if (std::sscanf(line, "M %63s", name) == 1) {
            run.failures[name] += std::string("  ") + (line + 3 + std::strlen(name));
        } else if (std::sscanf(line, "W %d %lf %lf %lf %lf %lf", &ok, &f.wall, &f.cpu, &f.peak, &f.read, &f.written) == 6) {
            run.week = f;
            run.ok = ok == 1;
        }
    }
    if (in) std::fclose(in);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) run.ok = false;
    return run;
}

// The floor of a run: the folder it left copied as `cp -a` copies it, after a sync.
Figures copyFloor(const fs::path& appDir, const fs::path& scratch) {
    fs::remove_all(scratch);
    ::sync();
    Figures floor = measure([&] {
        if (!copyTree(appDir, scratch)) std::fprintf(stderr, "torqave-bench: %s could not be copied whole\n", appDir.c_str());
    });
    fs::remove_all(scratch);
    return floor;
}

const char* kRunNames[2] = {"first run", "re-run"};

// Runs rounds of the week (a first run from a fresh copy of the laid-out week, then a
// re-run on the folder it left, each followed by its floor) and prints the figures.
// False when a stage failed.
bool benchOne(const Options& o, const std::string& sizeName) {
    const fs::path base = fs::temp_directory_path() / ("torqave-bench-" + std::to_string(::getpid()));
    const fs::path scratch = base / "copy", appDir = base / "app";
    fs::path pristine = base / "demo";
    fs::remove_all(base);
    fs::create_directories(base);
    if (o.app.empty()) {
        tq::demo::DemoOptions demo{tq::demo::DemoSize::Week, o.seed, false};
        tq::demo::demoSizeNamed(sizeName, &demo.size);
        fs::create_directories(pristine);
        const auto t0 = std::chrono::steady_clock::now();
        if (!layOutInChild(pristine, demo)) {
            std::fprintf(stderr, "torqave-bench: the demo week could not be laid out in %s\n", pristine.c_str());
            fs::remove_all(base);
            return false;
        }
        std::printf("demo %s laid out in %s (%.2f s, not counted)\n", sizeName.c_str(), pristine.c_str(), secondsSince(t0));
    } else {
        pristine = fs::absolute(o.app);
    }

    const std::vector<std::string> names = split(o.stages);
    std::vector<Figures> weeks[2], floors[2];
    std::map<std::string, std::vector<Figures>> stageRuns[2];
    std::vector<double> ratios[2];
    std::map<std::string, bool> reported;
    bool allOk = true;
    for (int round = 0; round < o.repeat; ++round) {
        fs::remove_all(appDir);
        if (!copyTree(pristine, appDir)) {
            std::fprintf(stderr, "torqave-bench: %s could not be copied to %s\n", pristine.c_str(), appDir.c_str());
            fs::remove_all(base);
            return false;
        }
        // The week starts from a folder that is settled on disk, as the floor's copy does.
        ::sync();
        for (int which = 0; which < 2; ++which) {
            const Run run = runInChild(o, names, appDir);
            if (!run.ok) allOk = false;
            for (const auto& [name, text] : run.failures)
                if (!reported[name]) {
                    reported[name] = true;
                    std::printf("%s FAILED (%s)\n%s", name.c_str(), kRunNames[which], text.c_str());
                }
            for (const auto& [name, f] : run.stages) stageRuns[which][name].push_back(f);
            const Figures floor = copyFloor(appDir, scratch);
            weeks[which].push_back(run.week);
            floors[which].push_back(floor);
            ratios[which].push_back(floor.wall > 0 ? run.week.wall / floor.wall : 0);
        }
    }
    const std::string rounds = o.repeat > 1 ? " (medians of " + std::to_string(o.repeat) + " rounds)" : "";
    Figures week[2], floor[2];
    double ratio[2];
    for (int which = 0; which < 2; ++which) {
        std::printf("-- %s%s\n", kRunNames[which], rounds.c_str());
        for (const std::string& name : names) {
            char label[32];
            std::snprintf(label, sizeof label, "%-14s", name.c_str());
            printFigures(label, medianOf(stageRuns[which][name]), reported[name] ? "  (FAILED)" : "");
        }
        week[which] = medianOf(weeks[which]);
        floor[which] = medianOf(floors[which]);
        ratio[which] = median(ratios[which]);
        char tail[48];
        std::snprintf(tail, sizeof tail, ", ratio %.2f", ratio[which]);
        printFigures("run:          ", week[which], tail);
        std::printf("floor: cp -a   wall %.3f s, cpu %.3f s\n", floor[which].wall, floor[which].cpu);
    }
    std::printf("week: first run %.3f s, floor %.3f s, ratio %.2f, peak %.1f MB; re-run %.3f s, floor %.3f s, ratio %.2f, "
                "peak %.1f MB\n",
                week[0].wall, floor[0].wall, ratio[0], week[0].peak, week[1].wall, floor[1].wall, ratio[1], week[1].peak);
    fs::remove_all(base);
    return allOk;
}

void usage() {
    std::fprintf(stderr,
                 "usage: torqave-bench [--app DIR] [--stages LIST] [--seed N] [--size tiny|week|large|double]\n"
                 "                     [--repeat N] [--threads N]\n"
                 "  default stages: %s\n"
                 "  --app    a laid-out week (left as it is: each round runs on a fresh copy of it)\n"
                 "  --size   the demo week to lay out (without --app); a list (tiny,week,large,double) runs each in turn\n"
                 "  --repeat run N rounds (a first run and its copy, a re-run and its copy) and print medians\n"
                 "  --threads the Threads setting to run with (0: all cores, 1: one thread)\n",
                 kWeek);
}

// The options of the command line, every stage and size known and every number in
// range; nullopt when they are not, having said what is wrong and printed the usage.
std::optional<Options> parseOptions(int argc, char** argv) {
    Options o;
    auto bad = [](const std::string& what) -> std::optional<Options> {
        std::fprintf(stderr, "torqave-bench: %s\n", what.c_str());
        usage();
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool known = a == "--app" || a == "--stages" || a == "--seed" || a == "--threads" || a == "--repeat" ||
                           a == "--size";
        if (!known) return bad("unknown argument: " + a);
        if (i + 1 >= argc) return bad(a + " needs a value");
        const std::string value = argv[++i];
        if (a == "--app") {
            o.app = value;
        } else if (a == "--stages") {
            o.stages = value;
            if (split(value).empty()) return bad("--stages needs at least one stage");
            for (const std::string& name : split(value))
                if (!tq::findStage(name)) return bad("no stage named \"" + name + "\"");
        } else if (a == "--seed") {
            const auto seed = tq::demo::wholeNumberArgument(value, std::numeric_limits<std::uint64_t>::max());
            if (!seed) return bad("--seed takes a whole number from 0 to 18446744073709551615");
            o.seed = *seed;
        } else if (a == "--threads") {
            if (!tq::demo::wholeNumberArgument(value, UINT_MAX))
                return bad("--threads takes a whole number from 0 to " + std::to_string(UINT_MAX));
            o.threads = value;
        } else if (a == "--repeat") {
            const auto repeat = tq::demo::wholeNumberArgument(value, INT_MAX);
            if (!repeat || *repeat < 1) return bad("--repeat takes a whole number from 1 to " + std::to_string(INT_MAX));
            o.repeat = static_cast<int>(*repeat);
        } else if (a == "--size") {
            o.sizes = split(value);
            if (o.sizes.empty()) return bad("--size needs at least one size");
            tq::demo::DemoSize size;
            for (const std::string& s : o.sizes)
                if (!tq::demo::demoSizeNamed(s, &size)) return bad("no size named \"" + s + "\"");
        }
    }
    if (!o.app.empty() && !o.sizes.empty()) return bad("--size lays out a demo week; it does not go with --app");
    return o;
}

} // namespace

int main(int argc, char** argv) {
    tq::keepFreedMemoryForReuse();
    std::optional<Options> parsed = parseOptions(argc, argv);
    if (!parsed) return 2;
    Options& o = *parsed;
    if (o.sizes.empty()) o.sizes = {"week"};
    bool allOk = true;
    for (std::size_t i = 0; i < o.sizes.size(); ++i) {
        if (o.sizes.size() > 1) std::printf("%s-- %s\n", i ? "\n" : "", o.sizes[i].c_str());
        std::fflush(stdout);
        allOk = benchOne(o, o.app.empty() ? o.sizes[i] : "") && allOk;
    }
    return allOk ? 0 : 1;
}
