// torqave-bench [--app DIR] [--stages LIST] [--seed N]: runs stages of the week through
// the same code as torqave-stage and prints, for each stage and for the whole week,
// wall time, CPU time, peak memory and bytes read and written. Without --app it lays
// out the week-size demo in a temporary folder first. The last line is the week's.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/stages.h"
#include "demo/demo_week.h"

namespace {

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

} // namespace

int main(int argc, char** argv) {
    std::string app, stages = kWeek;
    unsigned long long seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--app") == 0 && i + 1 < argc) {
            app = argv[++i];
        } else if (std::strcmp(argv[i], "--stages") == 0 && i + 1 < argc) {
            stages = argv[++i];
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            seed = std::stoull(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: torqave-bench [--app DIR] [--stages LIST] [--seed N]\n  default stages: %s\n",
                         kWeek);
            return 2;
        }
    }
    tq::fs::path appDir;
    bool temporary = false;
    if (app.empty()) {
        appDir = tq::fs::temp_directory_path() / ("torqave-bench-" + std::to_string(::getpid()));
        tq::fs::remove_all(appDir);
        tq::fs::create_directories(appDir);
        temporary = true;
        auto t0 = std::chrono::steady_clock::now();
        tq::demo::layOutDemoWeek(appDir, {tq::demo::DemoSize::Week, seed, false});
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("demo week laid out in %s (%.2f s, not counted)\n", appDir.c_str(), s);
    } else {
        appDir = tq::fs::absolute(app);
    }

    QuietHost host;
    tq::Settings settings = tq::Settings::load(appDir);
    settings.jvFetchMilliseconds = "0";  // measure the program, not the simulated fetching
    const Io io0 = processIo();
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    bool allOk = true;
    for (const std::string& name : split(stages)) {
        const tq::StageEntry* stage = tq::findStage(name);
        if (!stage) {
            std::fprintf(stderr, "torqave-bench: no stage named %s\n", name.c_str());
            return 2;
        }
        tq::StageContext ctx{appDir, settings, host};
        const Io io = processIo();
        const double cpu = cpuSeconds();
        const auto wall = std::chrono::steady_clock::now();
        bool ok = false;
        try {
            ok = stage->run(ctx);
        } catch (const std::exception& e) {
            host.messages.push_back(e.what());
        }
        const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        const Io after = processIo();
        std::printf("%-14s wall %.3f s, cpu %.3f s, peak %.1f MB, read %.1f MB, written %.1f MB%s\n", name.c_str(), w,
                    cpuSeconds() - cpu, peakMegabytes(), static_cast<double>(after.read - io.read) / 1e6,
                    static_cast<double>(after.written - io.written) / 1e6, ok ? "" : "  (FAILED)");
        if (!ok) {
            allOk = false;
            std::printf("  last status: %s\n", host.last.c_str());
            for (const auto& m : host.messages) std::printf("  message: %s\n", m.c_str());
        }
        host.messages.clear();
    }
    const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const Io io1 = processIo();
    std::printf("week: wall %.3f s, cpu %.3f s, peak %.1f MB, read %.1f MB, written %.1f MB\n", w, cpuSeconds() - cpu0,
                peakMegabytes(), static_cast<double>(io1.read - io0.read) / 1e6,
                static_cast<double>(io1.written - io0.written) / 1e6);
    if (temporary) tq::fs::remove_all(appDir);
    return allOk ? 0 : 1;
}
