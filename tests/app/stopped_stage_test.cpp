// A stage stopped at any moment of its run, counted in its changes of files (a name
// changed, or a file patched in place): killed (as kill -9 ends it) right after its first,
// a middle or its last change; failing, as on a full disk, from its first, a middle or its
// last change on; or killed after its middle change and then, run again, failing at its
// first. Whatever runs next on the folder either refuses, naming the stage to run again,
// with no file changed but the stopped run's temporary files gone (and a set it cut in two
// put back), or leaves what it leaves on the folder as the stopped run found it or on the
// folder a clean run leaves. The stopped stage run again ends as whole runs of it end: as
// one clean run, or, where the stopped run had done all a clean run does, as a clean run
// run again (the flash stages and the cancellation append their flash records once per
// run; the structure build run again after a new download drops the cancellation's marks
// it kept in the first run).
//
// A row per stage and way of stopping it: its clean run counts its changes, and the week
// is stopped at three of them (at one, killed then failing); then every next step runs
// once on each stopped folder (several at once), and, where it was not refused, once on
// the folder before the stage and once after a clean run of it, to compare with.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/stages.h"
#include "common/folder_lock.h"
#include "common/interrupted_work.h"
#include "demo/demo_week.h"
#include "support/run_program.h"
#include "support/test_support.h"

namespace tq {
namespace {

// The whole road of the week, each step as torqave-stage takes it.
const std::vector<std::string> kRoad = {
    "prepare",       "download", "structure", "cancel",     "day-before",    "expand",         "odds",
    "odds-trifecta", "odds-set", "predict",   "flash-odds", "flash-results", "flash-odds-set", "show pastresults",
    "show hitlist"};

// The steps that read nothing a stage writes: nothing stops them.
const std::set<std::string> kNeverRefused = {"prepare", "download", "odds"};

// What may run after a stage stopped halfway: every stage and every show that takes the
// folder's lock.
std::vector<std::string> nextSteps() {
    std::vector<std::string> steps;
    for (const StageEntry& stage : allStages()) steps.push_back(stage.name);
    for (const char* show : {"show race 1", "show race --flash 1", "show pastresults", "show hitlist"})
        steps.push_back(show);
    return steps;
}

// How a stage is stopped halfway.
enum class Stop { Killed, Failed, KilledThenFailed, CloseFailed };
constexpr const char* kStopNames[] = {"killed", "failed", "killedthenfailed", "closefailed"};

// A step that writes more than one file, the mark it leaves while it runs, and how it is
// stopped.
struct Stopped {
    std::string step;
    Mark mark;
    Stop how;
};
void PrintTo(const Stopped& s, std::ostream* os) { *os << kStopNames[static_cast<int>(s.how)] << " " << s.step; }

// The steps that write more than one file; in the order of the road, so that one walk
// along it serves every row of a process. Each is killed; all but the start-up, the
// downloads and the past results' load fail too, alone, when run again after a kill, and
// where a file's close reports an error after the file took its name.
std::vector<Stopped> stoppedStages() {
    const std::pair<const char*, Mark> stages[] = {
        {"prepare", Mark::Prepare},       {"download", Mark::Download},           {"structure", Mark::Structure},
        {"cancel", Mark::Cancel},         {"day-before", Mark::DayBefore},        {"expand", Mark::Expand},
        {"odds", Mark::Odds},             {"odds-set", Mark::OddsSet},            {"predict", Mark::Predict},
        {"flash-odds", Mark::FlashOdds},  {"flash-results", Mark::FlashResults}, {"flash-odds-set", Mark::FlashOddsSet},
        {"show pastresults", Mark::PastResults},
    };
    const std::set<std::string> killedOnly = {"prepare", "download", "odds", "show pastresults"};
    std::vector<Stopped> rows;
    for (const auto& [step, mark] : stages) {
        rows.push_back({step, mark, Stop::Killed});
        if (killedOnly.count(step)) continue;
        rows.push_back({step, mark, Stop::Failed});
        rows.push_back({step, mark, Stop::KilledThenFailed});
        rows.push_back({step, mark, Stop::CloseFailed});
    }
    return rows;
}

// A file's bytes as the comparisons take them, and its time.
struct Bytes {
    std::uintmax_t size;
    std::size_t hash;
    fs::file_time_type time;
    bool operator==(const Bytes& o) const { return size == o.size && hash == o.hash; }
};
using Files = std::map<std::string, Bytes>;  // by name in the application folder

// The files of a folder; those that keep their size and time from `start`, a folder it
// is a copy of, are not read again: a write gives a file the time of the write.
Files filesOf(const fs::path& app, const Files& start = {}) {
    Files files;
    for (const auto& e : fs::recursive_directory_iterator(app)) {
        if (!e.is_regular_file()) continue;
        std::string name = fs::relative(e.path(), app).string();
        const std::uintmax_t size = e.file_size();
        const fs::file_time_type time = e.last_write_time();
        if (const auto it = start.find(name); it != start.end() && it->second.size == size && it->second.time == time) {
            files[name] = it->second;
            continue;
        }
        const std::string bytes = readFile(e.path()).value_or("");
        files[name] = {bytes.size(), std::hash<std::string>{}(bytes), time};
    }
    return files;
}

std::optional<Bytes> fileIn(const Files& files, const std::string& name) {
    const auto it = files.find(name);
    return it == files.end() ? std::nullopt : std::optional<Bytes>(it->second);
}

// The files that two folders hold apart: in one alone, or with other bytes.
std::set<std::string> apart(const Files& a, const Files& b) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : a)
        if (fileIn(b, name) != bytes) names.insert(name);
    for (const auto& [name, bytes] : b)
        if (!a.count(name)) names.insert(name);
    return names;
}

std::string listed(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text.empty() ? "none" : text;
}

bool isTemporary(const std::string& name) { return name.ends_with(".tmp~"); }

// The folder's bookkeeping: marks, journals, the sweep note and the lock file.
bool isBookkeeping(const std::string& name) {
    return name.ends_with(".running~") || name.ends_with(".set~") || name == kSweepNote || name == kFolderLockFile;
}

// A copy of a folder, its files' times kept (start-up and the structure build show the
// package's time).
fs::path copyFolder(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::create_directory(to);
    for (const auto& e : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(e.path(), from);
        if (e.is_directory()) {
            fs::create_directory(target);
        } else {
            fs::copy_file(e.path(), target);
            fs::last_write_time(target, e.last_write_time());
        }
    }
    return to;
}

// torqave-stage ARGS on `app`, its standard error through `errFile`; with the
// file-change library loaded and set by `preload` ("NAME=VALUE") when it is given.
test::ProgramRun runStage(const fs::path& app, const std::string& args, const fs::path& errFile,
                          const std::string& preload = "") {
    std::vector<std::string> words = {TORQAVE_STAGE_EXE, "--app", app.string()};
    std::istringstream in(args);
    for (std::string word; in >> word;) words.push_back(word);
    std::vector<std::string> environment;
    if (!preload.empty()) {
        // The library is loaded before the sanitizers' runtime of a sanitizer build.
        const char* asan = std::getenv("ASAN_OPTIONS");
        environment = {std::string("LD_PRELOAD=") + TORQAVE_FILE_CHANGE_PRELOAD, preload,
                       std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                           "verify_asan_link_order=0"};
    }
    return test::runProgram(words, errFile, environment);
}

// The week as each row finds it before its stage, made once in a process (the sanitizer
// build runs every row in one): the tiny demo week run through its whole road as the cards
// came out, then its store replaced by the same week's after the races were run, so that
// every stage run again changes files; then walked on along the road, a step at a time.
class Road {
public:
    static Road& get() {
        static Road road;
        return road;
    }

    // The week run on up to `step`; empty, and `failure` says why, when a step failed.
    fs::path before(const std::string& step, std::string& failure) {
        if (!laidOut_ && !layOut(failure)) return {};
        const std::size_t to = static_cast<std::size_t>(std::find(kRoad.begin(), kRoad.end(), step) - kRoad.begin());
        if (walked_ > to) {
            copyFolder(week_, walk_);
            walked_ = 0;
        }
        for (; walked_ < to; ++walked_)
            if (!runs(walk_, kRoad[walked_], failure)) return {};
        return walk_;
    }

private:
    bool layOut(std::string& failure) {
        demo::layOutDemoWeek(week_, {demo::DemoSize::Tiny, 7, false});
        Settings settings = Settings::load(week_);
        settings.jvFetchMilliseconds = "0";
        if (!settings.save(week_)) {
            failure = "settings.ini cannot be written";
            return false;
        }
        for (const std::string& step : kRoad)
            if (!runs(week_, step, failure)) return false;
        // The store stays outside the copies of the week.
        const fs::path results = dir_ / "results";
        demo::layOutDemoWeek(results, {demo::DemoSize::Tiny, 7, true});
        fs::remove_all(settings.storeFolder(week_));
        settings.jvStoreFolder = Settings::load(results).storeFolder(results).string();
        if (!settings.save(week_)) {
            failure = "settings.ini cannot be written";
            return false;
        }
        copyFolder(week_, walk_);
        return laidOut_ = true;
    }
    bool runs(const fs::path& app, const std::string& step, std::string& failure) const {
        const test::ProgramRun r = runStage(app, step, dir_ / "stderr.txt");
        if (r.exitCode != 0) failure = step + " exits " + std::to_string(r.exitCode) + ": " + r.err;
        return r.exitCode == 0;
    }

    test::TempDir dir_;
    const fs::path week_ = dir_ / "week", walk_ = dir_ / "walk";
    bool laidOut_ = false;
    std::size_t walked_ = 0;  // the steps of the road run on walk_
};

// A run of a step on a copy of a folder: what it printed and exited with, and the files
// the copy held after it.
struct StepRun {
    int exitCode = -1;
    std::string out, err;
    Files end;
};

// What a run left: its exit code, its standard output and the files of `written`
// (nothing for one that is not there).
struct Left {
    int exitCode;
    std::string out;
    std::map<std::string, std::optional<Bytes>> files;
    bool operator==(const Left&) const = default;
};

Left leftBy(const StepRun& r, const std::set<std::string>& written) {
    Left left{r.exitCode, r.out, {}};
    for (const std::string& name : written) left.files[name] = fileIn(r.end, name);
    return left;
}

// Where two runs' leavings part.
std::string differences(const Left& a, const Left& b) {
    std::string text;
    if (a.exitCode != b.exitCode) text += "exit codes " + std::to_string(a.exitCode) + " and " + std::to_string(b.exitCode) + "; ";
    if (a.out != b.out) {
        std::istringstream la(a.out), lb(b.out);
        std::string lineA, lineB;
        while (std::getline(la, lineA) && std::getline(lb, lineB) && lineA == lineB) {}
        text += "standard output (\"" + lineA + "\" and \"" + lineB + "\"); ";
    }
    std::set<std::string> files;
    for (const auto& [name, bytes] : a.files)
        if (b.files.at(name) != bytes) files.insert(name);
    return text + listed(files);
}

class StoppedStage : public ::testing::TestWithParam<Stopped> {
protected:
    test::TempDir root;
    fs::path before;  // the week as the stopped run finds it

    void SetUp() override {
        std::string failure;
        const fs::path week = Road::get().before(GetParam().step, failure);
        ASSERT_FALSE(week.empty()) << failure;
        before = copyFolder(week, root / "before");
    }

    // Each step on a copy of its folder, several at once.
    struct Job {
        const fs::path* folder;
        const Files* files;  // the folder's
        std::string step;
    };
    std::vector<StepRun> runAll(const std::vector<Job>& jobs) const {
        std::vector<StepRun> runs(jobs.size());
        std::atomic<std::size_t> next{0};
        auto worker = [&](std::size_t slot) {
            const fs::path app = root / ("next" + std::to_string(slot));
            for (std::size_t j; (j = next++) < jobs.size();) {
                try {
                    copyFolder(*jobs[j].folder, app);
                    const test::ProgramRun r = runStage(app, jobs[j].step, root / ("next" + std::to_string(slot) + ".err"));
                    runs[j] = {r.exitCode, r.out, r.err, filesOf(app, *jobs[j].files)};
                    fs::remove_all(app);
                } catch (const std::exception& e) {
                    runs[j].err = e.what();
                }
            }
        };
        std::vector<std::thread> workers;
        const std::size_t slots = std::min<std::size_t>(jobs.size(), std::max(1u, std::thread::hardware_concurrency()));
        for (std::size_t slot = 0; slot < slots; ++slot) workers.emplace_back(worker, slot);
        for (std::thread& w : workers) w.join();
        return runs;
    }
};

TEST_P(StoppedStage, WhatRunsNextSeesItsFilesWholeOrRefuses) {
    const Stopped& x = GetParam();
    const Files atBefore = filesOf(before);

    // A clean run, its changes counted.
    const fs::path clean = copyFolder(before, root / "clean");
    const fs::path count = root / "count.txt";
    ASSERT_EQ(runStage(clean, x.step, root / "clean.err", "TORQAVE_COUNT_FILE_CHANGES=" + count.string()).exitCode, 0);
    const Files atClean = filesOf(clean, atBefore);
    ASSERT_NE(atClean, atBefore) << "the clean run changes no file: a stop of it proves nothing";
    const long changes = std::stol(test::readBytes(count));
    ASSERT_GE(changes, 2) << "a stop falls between two changes";

    // Where it is stopped, each point by the runs of it that stop it there and the exit code
    // each ends with: killed right after its first, a middle and its last change; failing
    // from one of them on; killed after the middle one and run again, failing at once; or
    // failing at its first close of a file that took its name (the file is in all the same).
    struct Run {
        std::string preload;
        int exitCode;
    };
    struct Point {
        std::string trace;
        std::vector<Run> runs;
        fs::path folder = {};  // the week as they leave it
        Files files = {};
    };
    auto killed = [](long n) { return Run{"TORQAVE_KILL_AFTER_FILE_CHANGE=" + std::to_string(n), 128 + 9}; };
    auto failing = [](long n) { return Run{"TORQAVE_FAIL_FILE_CHANGE=" + std::to_string(n), 1}; };
    const std::string of = " of " + std::to_string(changes);
    const long middle = (changes + 1) / 2;
    std::vector<Point> points;
    for (const long n : std::set<long>{1, middle, changes}) {
        if (x.how == Stop::Killed) points.push_back({"killed after change " + std::to_string(n) + of, {killed(n)}});
        if (x.how == Stop::Failed) points.push_back({"failing from change " + std::to_string(n) + of, {failing(n)}});
    }
    if (x.how == Stop::KilledThenFailed)
        points.push_back({"killed after change " + std::to_string(middle) + of + ", run again failing at once",
                          {killed(middle), failing(1)}});
    if (x.how == Stop::CloseFailed)
        points.push_back(
            {"its first close after a file took its name failing", {{"TORQAVE_FAIL_CLOSE_AFTER_NAMING=1", 1}}});
    for (Point& point : points) {
        const std::string& trace = point.trace;
        const fs::path stopped = copyFolder(before, root / ("stopped" + std::to_string(&point - points.data())));
        int lastExit = -1;
        for (const Run& run : point.runs) {
            const test::ProgramRun r = runStage(stopped, x.step, root / "stopped.err", run.preload);
            lastExit = r.exitCode;
            // Failing only where it removes a temporary file of its own (the last content
            // of a file a set replaced), a stage has done its work: it ends well and leaves
            // that file to the next holder of the lock; all else is as a clean run leaves it.
            if (run.exitCode == 1 && r.exitCode == 0) {
                for (const std::string& name : apart(filesOf(stopped, atBefore), atClean))
                    EXPECT_TRUE(isTemporary(name) || name == kSweepNote)
                        << x.step << " " << trace << " ends well, yet leaves " << name << " apart from a clean run";
                continue;
            }
            ASSERT_EQ(r.exitCode, run.exitCode) << x.step << " " << trace << "\nstandard error: " << r.err;
        }
        point.folder = stopped;
        point.files = filesOf(stopped, atBefore);
        // A failed run that changed a file of the folder (and did not put it back) keeps its mark.
        std::set<std::string> changed = apart(point.files, atBefore);
        std::erase_if(changed, [](const std::string& name) { return isTemporary(name) || isBookkeeping(name); });
        if (lastExit == 1 && !changed.empty()) {
            EXPECT_TRUE(fs::exists(stopped / markFileName(x.mark)))
                << x.step << " " << trace << " changed " << *changed.begin() << ", yet its mark went";
        }
    }

    // Every next step on every stopped folder, and the stopped stage run again; then, for
    // the steps that some stopped folder did not refuse, their runs before the stage and
    // after a clean run.
    std::vector<std::string> nexts = nextSteps();
    std::erase(nexts, x.step);
    std::vector<Job> jobs;
    for (const std::string& next : nexts)
        for (const Point& point : points) jobs.push_back({&point.folder, &point.files, next});
    for (const Point& point : points) jobs.push_back({&point.folder, &point.files, x.step});
    jobs.push_back({&clean, &atClean, x.step});  // a clean run run again
    std::vector<StepRun> runs = runAll(jobs);
    const Files atCleanTwice = runs.back().end;
    auto refused = [&](const StepRun& r) { return r.exitCode == 1 && r.err.find(markText(x.mark)) != std::string::npos; };
    std::vector<Job> references;
    std::map<std::string, std::size_t> referenceOf;
    for (std::size_t n = 0; n < nexts.size(); ++n)
        for (std::size_t p = 0; p < points.size(); ++p)
            if (!refused(runs[n * points.size() + p]) && !referenceOf.count(nexts[n])) {
                referenceOf[nexts[n]] = references.size();
                references.push_back({&before, &atBefore, nexts[n]});
                references.push_back({&clean, &atClean, nexts[n]});
            }
    const std::vector<StepRun> referenceRuns = runAll(references);

    for (std::size_t n = 0; n < nexts.size(); ++n) {
        const std::string& next = nexts[n];
        for (std::size_t p = 0; p < points.size(); ++p) {
            const Point& point = points[p];
            SCOPED_TRACE(x.step + " " + point.trace + ", then " + next);
            StepRun& got = runs[n * points.size() + p];
            for (const auto& [name, bytes] : got.end) EXPECT_FALSE(isTemporary(name)) << name << " is left";
            if (refused(got)) {
                EXPECT_FALSE(kNeverRefused.count(next)) << next << " reads nothing of " << x.step << ", yet refuses";
                // Refused: the stopped run's temporary files and journals are gone and a set
                // it cut in two is put back as the stage found it; nothing else changed.
                for (const std::string& name : apart(point.files, got.end)) {
                    const bool gone = (isTemporary(name) || name.ends_with(".set~")) && !got.end.count(name);
                    EXPECT_TRUE(gone || fileIn(got.end, name) == fileIn(atBefore, name)) << "refused, it changed " << name;
                }
                continue;
            }
            // Start-up tells the stage stopped halfway.
            const std::string told = "message: " + markText(x.mark) + "\n";
            if (const std::size_t at = got.out.find(told); at != std::string::npos) got.out.erase(at, told.size());
            const StepRun& onBefore = referenceRuns[referenceOf.at(next)];
            const StepRun& onClean = referenceRuns[referenceOf.at(next) + 1];
            std::set<std::string> written = apart(atBefore, onBefore.end);
            written.merge(apart(atClean, onClean.end));
            written.merge(apart(point.files, got.end));
            const Left left = leftBy(got, written);
            const Left leftOnBefore = leftBy(onBefore, written), leftOnClean = leftBy(onClean, written);
            EXPECT_TRUE(left == leftOnBefore || left == leftOnClean)
                << next << " runs on and sees the stopped stage's files cut: apart from its run before the stage: "
                << differences(left, leftOnBefore) << " | after a clean run: " << differences(left, leftOnClean)
                << "\nstandard error: " << got.err;
        }
    }

    // Run again, the stopped stage ends as whole runs of it end.
    for (std::size_t p = 0; p < points.size(); ++p) {
        SCOPED_TRACE(x.step + " " + points[p].trace + ", then run again");
        const StepRun& again = runs[nexts.size() * points.size() + p];
        for (const auto& [name, bytes] : again.end) EXPECT_FALSE(isTemporary(name)) << name << " is left";
        EXPECT_EQ(again.exitCode, 0) << again.err;
        const std::set<std::string> notClean = apart(again.end, atClean);
        EXPECT_TRUE(notClean.empty() || apart(again.end, atCleanTwice).empty())
            << "it ends neither as one clean run nor as a clean run run again: " << listed(notClean);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStageThatWritesFiles, StoppedStage, ::testing::ValuesIn(stoppedStages()),
                         [](const ::testing::TestParamInfo<Stopped>& info) {
                             std::string n = info.param.step;
                             if (n.starts_with("show ")) n.erase(0, 5);
                             std::erase(n, '-');
                             return kStopNames[static_cast<int>(info.param.how)] + ("_" + n);
                         });

} // namespace
} // namespace tq
