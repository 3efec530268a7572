// torqave-demo --out DIR [--size tiny|week|large|double] [--seed N] [--results]
// Lays out a demo week in an application folder: the JV-Data store, the
// factor-weights package, the code table and settings.ini.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "demo/arguments.h"
#include "demo/demo_week.h"

namespace {
void usage() {
    std::fprintf(stderr,
                 "usage: torqave-demo --out DIR [--size tiny|week|large|double] [--seed N] [--results]\n"
                 "  --size     tiny: a handful of races (tests); week: 2 days x 3 racecourses x 12 races (default);\n"
                 "             large: 3 days x 4 racecourses x 12 races, fuller fields, ten years of past runs;\n"
                 "             double: the large week twice over, 3 days x 8 racecourses x 12 races\n"
                 "  --seed     the same seed gives the same files (default 1)\n"
                 "  --results  the week after its races were run: final results and payouts\n");
}

// Says what is wrong with the arguments, then the usage; the exit code for it.
int badArguments(const std::string& what) {
    // Exit code 2 is shared with the other argument errors; 1 is kept for a failure to write the
    // folder, and 0 for success or --help.
    std::fprintf(stderr, "torqave-demo: %s\n", what.c_str());
    usage();
    return 2;
}
} // namespace

// Options are read left to right, so a repeated --out, --size or --seed keeps its last value; an
// option that needs a value but comes last, or any unknown word, prints the usage and exits with
// 2.
int main(int argc, char** argv) {
    tq::demo::DemoOptions options;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (a == "--size" && i + 1 < argc) {
            const std::string size = argv[++i];
            if (!tq::demo::demoSizeNamed(size, &options.size)) return badArguments("no size named \"" + size + "\"");
        } else if (a == "--seed" && i + 1 < argc) {
            // The bound is the largest value a std::uint64_t holds, so any seed the type can store
            // is accepted; an empty result means the text is not such a whole number.
            const std::optional<std::uint64_t> seed =
                tq::demo::wholeNumberArgument(argv[++i], std::numeric_limits<std::uint64_t>::max());
            if (!seed) return badArguments("--seed takes a whole number from 0 to 18446744073709551615");
            options.seed = *seed;
        } else if (a == "--results") {
            options.results = true;
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            usage();
            return 2;
        }
    }
    // Without --out nothing is generated, since the folder is the only place the week goes.
    if (out.empty()) {
        usage();
        return 2;
    }
    // The clock starts before generation, so the printed seconds cover both making the week and
    // writing every file.
    const auto start = std::chrono::steady_clock::now();
    tq::demo::DemoWeek week = tq::demo::generateWeek(options);
    tq::demo::LayoutSummary summary;
    std::string error;
    if (!tq::demo::writeAppFolder(week, out, &summary, &error)) {
        std::fprintf(stderr, "torqave-demo: %s\n", error.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Sizes print in decimal megabytes, so 2,500,000 bytes show as 2.5 MB; the file count includes
    // settings.ini.
    std::printf("demo week (%s, seed %llu%s) in %s: %d races with %d runners, %d horses, %d past races with %d past runs; "
                "%zu files, %.1f MB, %.2f s\n",
                tq::demo::demoSizeName(options.size), static_cast<unsigned long long>(options.seed),
                options.results ? ", results" : "", out.c_str(), summary.weekRaces, summary.weekRunners, summary.horses,
                summary.pastRaces, summary.pastRuns, summary.files, summary.bytes / 1e6, seconds);
    return 0;
}
