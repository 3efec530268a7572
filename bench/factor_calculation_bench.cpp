// Times the factor calculation on the realistic demo week.
//
//   build/bench/factor-calculation-bench [--app DIR] [--seed N] [--limit SECONDS] [--every-record]
//
// Lays the demo week out in DIR (a fresh temporary folder by default), runs the
// stages up to the expanded build (start-up, download from the demo store, structure
// build, this week's extracts and the expanded records), then runs the factor
// calculation alone and prints how long it took. Exits 1 when it took longer than the
// limit (2 seconds by default), 2 when the week could not be laid out or built.
// --every-record times the plain way instead, which reads the tables again for every
// record and the masters for every code (minutes, not seconds).
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/stages.h"
#include "structure/expanded_stage.h"
#include "structure/factor_calculation.h"
#include "structure/id_list.h"
#include "common/record_file.h"
#include "demo/arguments.h"
#include "demo/demo_week.h"

namespace {

class QuietHost : public tq::StageHost {
public:
    void status(std::string_view control, std::string_view text) override { last_ = std::string(control) + ": " + std::string(text); }
    void message(std::string_view text) override { std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data()); }
    void progress(std::string_view, long, long) override {}
    void yield() override {}
    const std::string& last() const { return last_; }

private:
    std::string last_;
};

const char* kUsage = "usage: factor-calculation-bench [--app DIR] [--seed N] [--limit SECONDS] [--every-record]\n";

// Says what is wrong with the arguments, then the usage; the exit code for it.
int badArguments(const std::string& what) {
    std::fprintf(stderr, "factor-calculation-bench: %s\n%s", what.c_str(), kUsage);
    return 2;
}

// Seconds: a decimal number above 0; nullopt for anything else.
std::optional<double> secondsArgument(const std::string& text) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.'))
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end || !std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

int fail(const std::string& what) {
    std::fprintf(stderr, "factor-calculation-bench: %s\n", what.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = tq::fs;
    fs::path dir;
    std::uint64_t seed = 1;
    double limit = 2.0;
    tq::FactorTableReading reading = tq::FactorTableReading::OncePerRun;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--app" && i + 1 < argc) {
            dir = argv[++i];
        } else if (a == "--seed" && i + 1 < argc) {
            const auto n = tq::demo::wholeNumberArgument(argv[++i], std::numeric_limits<std::uint64_t>::max());
            if (!n) return badArguments("--seed takes a whole number from 0 to 18446744073709551615");
            seed = *n;
        } else if (a == "--limit" && i + 1 < argc) {
            const auto seconds = secondsArgument(argv[++i]);
            if (!seconds) return badArguments("--limit takes a number of seconds above 0");
            limit = *seconds;
        } else if (a == "--every-record") {
            reading = tq::FactorTableReading::EveryRecord;
        } else if (a == "--help") {
            std::printf("%s", kUsage);
            return 0;
        } else {
            std::fprintf(stderr, "%s", kUsage);
            return 2;
        }
    }
    const bool temporary = dir.empty();
    if (temporary) dir = fs::temp_directory_path() / ("torqave-factor-bench-" + std::to_string(seed));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);

    try {
        tq::demo::layOutDemoWeek(dir, {tq::demo::DemoSize::Week, seed, false});
    } catch (const std::exception& e) {
        return fail(std::string("the demo week could not be laid out: ") + e.what());
    }

    QuietHost host;
    tq::StageContext ctx{dir, tq::Settings::load(dir), host};
    for (const char* name : {"prepare", "download", "structure"}) {
        const tq::StageEntry* stage = tq::findStage(name);
        if (!stage) return fail(std::string("the stage ") + name + " is not there");
        if (!stage->run(ctx)) return fail(std::string("the stage ") + name + " failed: " + host.last());
    }
    // Button ⑤ without the calculation: the extracts and the expanded records.
    if (!tq::RunExpandedCalculation(dir, host, ctx.threads, {}))
        return fail("the expanded build failed: " + host.last());

    const auto ids = tq::readIdList(tq::appFile(dir, "KETTONUMTHISWEEKN.dat"));
    if (!ids || ids->empty()) return fail("no horses listed");
    std::size_t records = 0;
    for (const auto& id : *ids)
        if (auto size = fs::file_size(tq::appFile(dir, "UMAGOTOEXTHISWEEKN\\" + id + "EX.dat"), ec); !ec)
            records += tq::recordCount(size, tq::ExpandedRunRecord::kLength);

    const auto start = std::chrono::steady_clock::now();
    const tq::FactorCalculationResult result = tq::CalculateExpandedFactors(dir, *ids, host, reading);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("factor calculation: %zu horses, %zu records, %.3f s (limit %.1f s)%s\n", ids->size(), records,
                seconds, limit, result.completed ? "" : " - stopped");
    if (!result.completed) std::printf("%s\n", tq::factorCalculationFailureText(result).c_str());
    else if (result.defaultedInputs > 0 || !result.skippedHorses.empty())
        std::printf("計算終了%s\n", tq::factorCalculationNotes(result).c_str());
    if (temporary) fs::remove_all(dir, ec);
    if (!result.completed) return 2;
    return seconds <= limit ? 0 : 1;
}
