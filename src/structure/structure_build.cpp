#include "structure/structure_build.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "structure/cancellation.h"
#include "structure/day_before_fix.h"
#include "structure/factor_fields.h"
#include "structure/week_files.h"
#include "common/keys.h"
#include "common/work_pool.h"
#include "common/quicksort.h"
#include "common/text_files.h"
#include "jvlink/jv_records.h"

namespace tq {

using factors::appendField;

namespace {

// Fields of the keys. Race and runner records share the head and the race id parts.
struct KeyFields {
    const Field *created, *year, *monthday, *course, *kai, *nichi, *race, *horseNumber, *horseId;
};

const KeyFields& keyFields() {
    static const KeyFields f = [] {
        const RecordLayout& se = storedLayout(JvKind::SE);
        static const Field created{"created", se.field("created_year").pos, 8};  // yyyymmdd
        return KeyFields{&created,           &se.field("year"),  &se.field("monthday"),
                         &se.field("course"), &se.field("kai"),   &se.field("nichi"),
                         &se.field("race_number"), &se.field("horse_number"), &se.field("horse_id")};
    }();
    return f;
}

std::string joinFailures(const std::vector<std::string>& files) {
    std::string out;
    for (const auto& f : files) {
        if (!out.empty()) out += "、";
        out += f;
    }
    return out;
}

// The system's general date-time text: 2024/08/12 13:05:09.
std::string generalDateTime(fs::file_time_type t) {
    const auto sys = std::chrono::file_clock::to_sys(t);
    const std::time_t tt = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
    return buf;
}

// Step 1: the factor weights are unpacked, or the archive that unpacks them is started.
void checkWeights(const fs::path& appDir, StageHost& host, ProgramLauncher& launcher) {
    const fs::path master = appFile(appDir, kWeightsMasterFile);
    if (fileExists(master)) {
        auto when = modificationTime(master);
        host.colour("Label1", 0x80FF80);
        host.status("Label1", "予想因子ウエイトは展開されています。作成日は " + (when ? generalDateTime(*when) : std::string()) +
                                  " です。これより新しい日付の予想因子ウエイトがあれば展開して上書きして下さい。"
                                  "無ければそのまま続行して下さい。");
        return;
    }
    host.message(appPathText(appDir) +
                 "に参照場所(展開フォルダ）に合わせてOKをクリックして初回予想因子パラメータをセットして下さい。");
    startWeightsArchive(appDir, host, launcher);
}

RecordSet recordSetOf(const RecordSet& from, const std::vector<std::size_t>& numbers) {
    std::string data;
    data.reserve(numbers.size() * from.length());
    for (std::size_t n : numbers) data.append(from.record(n));
    return RecordSet(std::move(data), from.length());
}

// recordSetOf for a set that is not needed afterwards: the records are put in their new
// order within its own buffer, so no second buffer of its size is made (its fresh pages
// cost more than the moves). Each record not asked for is placed after those asked for,
// which makes the new order a permutation of the slots; it is carried out cycle by
// cycle, through one spare record.
RecordSet recordSetInPlace(RecordSet from, const std::vector<std::size_t>& numbers) {
    const std::size_t length = from.length();
    const std::size_t count = from.count();
    std::string data = from.takeBytes();
    std::vector<std::size_t> source;  // the slot whose record slot i gets
    source.reserve(count);
    std::vector<char> moved(count, 0);
    for (std::size_t n : numbers) {
        source.push_back(n - 1);
        moved[n - 1] = 1;
    }
    for (std::size_t i = 0; i < count; ++i)
        if (!moved[i]) source.push_back(i);
    std::fill(moved.begin(), moved.end(), 0);
    std::string spare(length, ' ');
    auto slot = [&](std::size_t i) { return data.data() + i * length; };
    for (std::size_t start = 0; start < numbers.size(); ++start) {
        if (moved[start] || source[start] == start) continue;
        std::memcpy(spare.data(), slot(start), length);
        std::size_t i = start;
        while (source[i] != start) {
            std::memcpy(slot(i), slot(source[i]), length);
            moved[i] = 1;
            i = source[i];
        }
        std::memcpy(slot(i), spare.data(), length);
        moved[i] = 1;
    }
    data.resize(numbers.size() * length);
    return RecordSet(std::move(data), length);
}

} // namespace

std::string RaceSortKey(std::string_view r) {
    const KeyFields& f = keyFields();
    std::string k;
    k.reserve(13);
    appendField(k, r, *f.year);
    appendField(k, r, *f.monthday);
    k += DataKind(r);
    appendField(k, r, *f.course);
    appendField(k, r, *f.race);
    return k;
}

std::string RunnerSortKey(std::string_view r) {
    const KeyFields& f = keyFields();
    std::string k;
    k.reserve(25);
    appendField(k, r, *f.year);
    appendField(k, r, *f.monthday);
    k += DataKind(r);
    appendField(k, r, *f.course);
    appendField(k, r, *f.race);
    appendField(k, r, *f.horseNumber);
    appendField(k, r, *f.horseId);
    return k;
}

std::string HistoryKey(std::string_view r) {
    const KeyFields& f = keyFields();
    std::string k;
    k.reserve(30);
    appendField(k, r, *f.created);
    appendField(k, r, *f.year);
    appendField(k, r, *f.monthday);
    appendField(k, r, *f.race);
    appendField(k, r, *f.horseNumber);
    appendField(k, r, *f.horseId);
    return k;
}

std::string HorseIdOfMaster(std::string_view r) {
    static const Field& f = storedLayout(JvKind::UM).field("horse_id");
    return factors::fieldText(r, f);
}

std::string DamIdOfMaster(std::string_view r) {
    // The dam is the second pedigree entry.
    static const Field& f = storedLayout(JvKind::UM).element("pedigree", 1, "id");
    return factors::fieldText(r, f);
}

std::string HorseIdOfRunner(std::string_view r) {
    return factors::fieldText(r, *keyFields().horseId);
}

namespace {
// A sort key held in the one buffer of all the keys: it compares as its text would
// (byte by byte as unsigned values, a shorter key before a longer one that begins with
// it), and the sort moves it without copying its bytes.
struct KeyBytes {
    const char* at = nullptr;
    std::size_t size = 0;

    friend bool operator<(const KeyBytes& a, const KeyBytes& b) {
        const int c = std::memcmp(a.at, b.at, std::min(a.size, b.size));
        return c < 0 || (c == 0 && a.size < b.size);
    }
    friend bool operator!=(const KeyBytes& a, const KeyBytes& b) {
        return a.size != b.size || std::memcmp(a.at, b.at, a.size) != 0;
    }
};
} // namespace

std::vector<std::size_t> SortedDistinctRecords(const RecordSet& records,
                                               const std::function<std::string(std::string_view)>& keyOf) {
    const std::size_t n = records.count();
    // The keys are made once, one after another in one buffer.
    std::string bytes;
    std::vector<std::size_t> end(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        const std::string k = keyOf(records.record(i));
        if (i == 1) bytes.reserve(n * k.size());
        bytes += k;
        end[i] = bytes.size();
    }
    std::vector<KeyBytes> key(n + 1);
    std::vector<std::size_t> rec(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) {
        key[i] = KeyBytes{bytes.data() + end[i - 1], end[i] - end[i - 1]};
        rec[i] = i;
    }
    QuickSortPairAscending(key, rec, 1, static_cast<long>(n));
    // The sort does not keep the order of equal keys; of each run of equal keys the
    // record received last is the one kept.
    std::vector<std::size_t> out;
    for (std::size_t p = 1; p <= n; ++p) {
        if (p == 1 || key[p] != key[p - 1])
            out.push_back(rec[p]);
        else if (rec[p] > out.back())
            out.back() = rec[p];
    }
    return out;
}

std::optional<RecordSet> LoadRecordInput(const fs::path& file, std::size_t length) {
    try {
        return RecordSet::load(file, length);
    } catch (const FileReadError&) {
        return std::nullopt;
    }
}

void HistoryBuilder::listHorse(const std::string& horseId) {
    if (histories_.try_emplace(horseId).second) order_.push_back(horseId);
}

HistoryBuilder::RunKey HistoryBuilder::runKey(std::string_view r) {
    const KeyFields& f = keyFields();
    RunKey k;
    for (const Field* field : {f.year, f.monthday, f.race, f.horseNumber, f.horseId}) {
        if (k.size + field->width > k.bytes.size()) throw std::logic_error("run key wider than its buffer");
        const std::string_view v = RecordLayout::cut(r, *field);
        char* at = k.bytes.data() + k.size;
        std::copy(v.begin(), v.end(), at);
        std::fill(at + v.size(), at + field->width, ' ');
        k.size += field->width;
    }
    return k;
}

bool HistoryBuilder::add(std::string_view runnerRecord) {
    auto it = histories_.find(HorseIdOfRunner(runnerRecord));
    if (it == histories_.end()) return false;
    History& h = it->second;
    const KeyFields& f = keyFields();
    const auto date = factors::fieldNumber(RecordLayout::cut(runnerRecord, *f.created));
    const RunKey run = runKey(runnerRecord);
    for (std::size_t pos = 0; pos < h.records.size(); ++pos) {
        if (!(h.runs[pos] == run)) continue;
        const auto stored = factors::fieldNumber(RecordLayout::cut(h.records[pos], *f.created));
        // A date that is not a number counts as a match.
        if (!date || !stored || *stored <= *date) {
            h.records[pos] = runnerRecord;
            return true;
        }
    }
    h.records.push_back(runnerRecord);
    h.runs.push_back(run);
    return true;
}

namespace {
// Whether `bytes` are `history` (whole records), or the bytes the day-before fix makes
// of it: its last record fixed.
bool isHistory(std::string_view bytes, std::string_view history) {
    if (bytes.size() != history.size()) return false;
    if (bytes == history) return true;
    const std::size_t h = history.size() / kLenSE;
    if (h == 0) return false;
    const std::size_t at = (h - 1) * kLenSE;
    if (bytes.substr(0, at) != history.substr(0, at)) return false;
    std::string last(history.substr(at, kLenSE));
    const std::string previous = h >= 2 ? std::string(history.substr(at - kLenSE, kLenSE)) : std::string();
    fixLatestEntry(last, h >= 2 ? &previous : nullptr);
    return bytes.substr(at) == last;
}

// Whether `file` holds `history` or `other` (when given), each as built or as the
// day-before fix leaves it. The file is read once, into `buffer`; a file that is
// missing or cannot be read holds neither.
bool holdsHistory(const fs::path& file, const std::string& history, const std::string* other, std::string& buffer) {
    std::optional<std::string_view> bytes;
    try {
        bytes = readFileInto(file, buffer);
    } catch (const FileReadError&) {
        return false;
    }
    return bytes && (isHistory(*bytes, history) || (other && isHistory(*bytes, *other)));
}

// A history's bytes, written over `bytes`: its records, each blank-padded or cut to the
// runner length.
void putHistoryBytes(std::string& bytes, const std::vector<std::string_view>& records) {
    bytes.clear();
    bytes.reserve(records.size() * kLenSE);
    for (std::string_view rec : records) {
        const std::size_t n = std::min(rec.size(), kLenSE);
        bytes.append(rec.substr(0, n));
        bytes.append(kLenSE - n, ' ');
    }
}
} // namespace

const std::vector<std::string_view>& HistoryBuilder::history(const std::string& horseId) const {
    static const std::vector<std::string_view> none;
    auto it = histories_.find(horseId);
    return it == histories_.end() ? none : it->second.records;
}

HistoryWriteResult RebuildHistories(const fs::path& appDir, const std::vector<std::string>& horseIds,
                                    const RecordSet& runners, StageHost& host, unsigned threads,
                                    const OtherHistories* alsoHeld) {
    HistoryWriteResult result;
    HistoryBuilder builder;
    for (const std::string& id : horseIds) {
        if (isHorseId(id))
            builder.listHorse(id);
        else
            ++result.skippedIds;
    }
    for (std::size_t r = 1; r <= runners.count(); ++r) {
        builder.add(runners.record(r));
        if (r % 256 == 0) host.yield();
    }
    HistoryBuilder others;
    if (alsoHeld) {
        for (const std::string& id : builder.horses())
            if (alsoHeld->horses.count(id)) others.listHorse(id);
        for (std::size_t r = 1; r <= alsoHeld->runners.count(); ++r) others.add(alsoHeld->runners.record(r));
    }
    const fs::path folder = appFile(appDir, kHistoryFolder);
    if (!ensureFolder(folder)) {
        result.ok = false;
        result.failedFiles.emplace_back(kHistoryFolder);
        return result;
    }
    // Each history is built in memory, in a buffer its thread keeps from horse to horse,
    // and written on the pool. A file that already holds its bytes, or the bytes the
    // day-before fix makes of them (what it holds after a first run of the week), is left
    // as it is: the fix would make the same bytes of the new history again, and a re-run
    // of the week replaces no history.
    // The folder is listed once, so that no history that is not there yet is opened to
    // compare it (on a first run of the week, none is).
    const std::optional<std::unordered_set<std::string>> present = fileNamesIn(folder);
    const std::vector<std::string>& ids = builder.horses();
    std::vector<FileWrite> outcome(ids.size(), FileWrite::Failed);
    std::size_t yielded = 0;
    runOnThreads(
        ids.size(), threads,
        [&](std::size_t i) {
            thread_local std::string bytes, otherBytes, onDisk;
            const std::string& id = ids[i];
            putHistoryBytes(bytes, builder.history(id));
            const bool hasOther = alsoHeld && alsoHeld->horses.count(id);  // the other history it may hold
            if (hasOther) putHistoryBytes(otherBytes, others.history(id));
            const fs::path file = historyFile(appDir, id);
            const bool there = !present || present->count(id + std::string(kHistoryFileSuffix)) > 0;
            if (there && holdsHistory(file, bytes, hasOther ? &otherBytes : nullptr, onDisk))
                outcome[i] = FileWrite::Unchanged;
            else
                outcome[i] = writeFileAtomic(file, bytes) ? FileWrite::Written : FileWrite::Failed;
        },
        [&](std::size_t done) {
            if (done / 256 != yielded / 256) host.yield();
            yielded = done;
        });
    for (std::size_t i = 0; i < ids.size(); ++i) {
        switch (outcome[i]) {
        case FileWrite::Unchanged:
            ++result.unchanged;
            break;
        case FileWrite::Written:
            ++result.written;
            break;
        case FileWrite::Failed:
            result.ok = false;
            result.failedFiles.push_back(historyFileName(builder.horses()[i]));
            break;
        }
    }
    return result;
}


std::string structureRefusalText() {
    return "構造体処理できません。RATHISWEEKN.datにレースがありません。先に①　　今週開催取得を行って下さい。";
}

namespace {

// What the steps of one build share: the application folder, the host, the result
// that collects counts and files that could not be read or written, and the threads
// the histories are written on.
struct StructureBuild {
    const fs::path& appDir;
    StageHost& host;
    StructureBuildResult& result;
    unsigned threads;
    // Runner keys (CancelRunnerKey) that the cancellation processing marked in the runner
    // working copy this build replaces: the calling-offs and scratchings it last found.
    std::unordered_set<std::string> markedRunners = {};
    // The record files and lists go in as one set, after the histories: each is written
    // into its temporary file behind the steps that follow it (with more than one
    // thread), and they are renamed in together at the end, so that a build that fails
    // or is killed leaves them all as they were or all new. Their failures are taken in
    // the order they were handed over, before the histories'.
    // (The files are declared before the writes, so that the writes, which use them,
    // end first.)
    std::vector<std::pair<std::unique_ptr<AtomicFile>, std::string_view>> recordFiles = {};
    std::vector<std::size_t> handedOver = {};
    BackgroundWrites writes{threads};

    fs::path path(std::string_view name) const { return appFile(appDir, name); }
    void failed(std::string_view file) { result.failedFiles.emplace_back(file); }
    void write(std::string_view name, std::shared_ptr<const std::string> bytes) {
        recordFiles.emplace_back(std::make_unique<AtomicFile>(path(name)), name);
        handedOver.push_back(writes.prepare(*recordFiles.back().first, std::move(bytes)));
    }
    // Waits for the files handed over, then renames them in together; names the file that
    // could not be written, or each that could not be readied (none then goes in).
    void commitRecordFiles() {
        const std::vector<FileWrite>& outcome = writes.finish();
        std::vector<AtomicFile*> set;
        bool ready = true;
        for (std::size_t i = 0; i < recordFiles.size(); ++i) {
            if (outcome[handedOver[i]] == FileWrite::Failed) {
                failed(recordFiles[i].second);
                ready = false;
            }
            set.push_back(recordFiles[i].first.get());
        }
        if (ready) {
            // The file named is one of the set, or the set's journal.
            if (const std::optional<fs::path> notIn = AtomicFile::commitTogether(set)) {
                std::string name = appFileText(appDir, *notIn);
                for (const auto& [file, fileName] : recordFiles)
                    if (file->target() == *notIn) name = fileName;
                failed(name);
            }
        }
        recordFiles.clear();
        handedOver.clear();
    }
};

// The bytes of a record set, shared with it, for a write behind the build.
std::shared_ptr<const std::string> bytesOf(const std::shared_ptr<const RecordSet>& records) {
    return std::shared_ptr<const std::string>(records, &records->bytes());
}

// Run before the weekly download, the build has no races to sort: it says so and
// touches nothing.
bool refuseWithoutRaces(StructureBuild& b, const std::optional<RecordSet>& races) {
    if (!races || !races->empty()) return false;
    const std::string text = structureRefusalText();
    b.host.status("Text4", text);
    b.host.status(kStructureWindowText, text);
    b.result.refused = true;
    return true;
}

// Temporary files that a run killed while it wrote left beside the histories and the record files.
void removeBuildTemporaries(const fs::path& appDir) {
    removeStrayTemporaries(appFile(appDir, kHistoryFolder));
    std::vector<std::string> written;
    for (std::string_view name : {kRunnerFile, kSortedRaceFile, kRaceWorkingCopy, kSortedRunnerFile,
                                  kRunnerWorkingCopy, kSortedHorseFile, kHorseIdList, kDamIdList})
        written.emplace_back(name);
    removeStrayTemporaries(appDir, written);
}

// Step 1: the weights, then the start text.
void startBuild(StructureBuild& b, ProgramLauncher& launcher) {
    checkWeights(b.appDir, b.host, launcher);
    b.host.status("Text4", "構造体処理を開始しました。しばらくお待ちください。。。。。。。");
    b.host.yield();
}

// The three inputs are read before anything is written: one that cannot be read
// fails the build and every output keeps its last content (the race file was read before).
void readInputs(StructureBuild& b, std::optional<RecordSet>& races, std::optional<RecordSet>& received,
                std::optional<RecordSet>& horses) {
    received = LoadRecordInput(b.path(kRunnerFile), kLenSE);
    horses = LoadRecordInput(b.path(kHorseFile), kLenUM);
    for (auto [input, name] : {std::pair{&races, kRaceFile}, {&received, kRunnerFile}, {&horses, kHorseFile}})
        if (!*input) b.failed(name);
    if (!b.result.failedFiles.empty()) {
        races.reset();
        received.reset();
        horses.reset();
    }
}

// A working copy of `sorted` records as the build leaves it. The cancellation
// processing marks the copy (and rebuilds the sorted file from it): a copy that holds
// the marked `sorted` records is left as it is, as the histories are (see
// buildHistories), so that a re-run of the build and the processing replaces neither.
struct WorkingCopy {
    std::optional<std::string> onDisk;  // its bytes when it does not hold `sorted` (nothing when missing or unreadable)
    bool unchanged = false;             // holds `sorted`, or `sorted` as the processing marked them
    bool marked = false;                // the processing's marked copy
    // The records the processing would rebuild the sorted file from: the copy as it stays.
    std::string_view markedRecords(const RecordSet& sorted) const { return marked ? *onDisk : sorted.bytes(); }
};

// A copy that holds `sorted` is compared a piece at a time; only one that does not is
// read whole.
WorkingCopy readWorkingCopy(const fs::path& file, const RecordSet& sorted, std::string (*keyOf)(std::string_view)) {
    WorkingCopy copy;
    if (fileHolds(file, sorted.bytes())) {
        copy.unchanged = true;
        return copy;
    }
    try {
        copy.onDisk = readFile(file);
    } catch (const FileReadError&) {
        return copy;  // an output: unreadable, it is simply rewritten
    }
    if (copy.onDisk) copy.unchanged = copy.marked = IsMarkedCopyOf(*copy.onDisk, sorted, keyOf);
    return copy;
}

// The size of an output file, nothing when it is not there.
std::optional<std::uintmax_t> outputSize(const fs::path& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    return size;
}

// Step 2, races: sorted and de-duplicated, with the cancellation's working copy.
void sortRaces(StructureBuild& b, RecordSet races) {
    // The sorted file and the working copy are written from one buffer, the one the races
    // were read into.
    const std::vector<std::size_t> order = SortedDistinctRecords(races, RaceSortKey);
    const auto shared = std::make_shared<const RecordSet>(recordSetInPlace(std::move(races), order));
    const RecordSet& sorted = *shared;
    b.result.races = sorted.count();
    const WorkingCopy copy = readWorkingCopy(b.path(kRaceWorkingCopy), sorted, CancelRaceKey);
    // A sorted race file that holds these races as the day-before fix leaves them (what
    // it holds after a first run of the week) is left as it is, as the histories are:
    // the fix would make the same bytes of the new file again. So is one that holds the
    // races the cancellation processing rebuilt from the working copy as it stays, when
    // the processing would find the same race dates in it as in these races: it takes
    // the dates to fetch from this file.
    const fs::path sortedFile = b.path(kSortedRaceFile);
    bool unchanged = false;
    if (const std::optional<std::uintmax_t> size = outputSize(sortedFile)) {
        if (*size == sorted.bytes().size()) {
            unchanged = sortedRaceFileHolds(b.appDir, sorted.bytes());
        } else {
            const RecordSet rebuilt(WithoutCancelledRecords(copy.markedRecords(sorted), kLenRA), kLenRA);
            unchanged = rebuilt.bytes().size() == *size &&
                        CancellationRaceDates(rebuilt) == CancellationRaceDates(sorted) &&
                        sortedRaceFileHolds(b.appDir, rebuilt.bytes());
        }
    }
    if (!unchanged) b.write(kSortedRaceFile, bytesOf(shared));
    if (!copy.unchanged) b.write(kRaceWorkingCopy, bytesOf(shared));
}

// The runners that the build sorts: when the filter dropped any, they are being written
// to SETHISWEEKN.dat behind the build and shared with that write; otherwise they are the
// build's alone.
struct KeptRunners {
    RecordSet own;
    std::shared_ptr<const RecordSet> written;
    const RecordSet& records() const { return written ? *written : own; }
};

// Step 3, the runner filter: records of data kind "1" leave SETHISWEEKN.dat. The kept
// records move up over the dropped ones in the buffer the file was read into, so the
// filter needs no second buffer of the file's size (whose fresh pages cost more than
// the copy).
KeptRunners filterRunners(StructureBuild& b, RecordSet received) {
    std::string kept = received.takeBytes();
    std::size_t to = 0;
    for (std::size_t from = 0; from < kept.size(); from += kLenSE) {
        if (DataKind(std::string_view(kept).substr(from, kLenSE)) == '1') {
            ++b.result.filteredOutRunners;
            continue;
        }
        if (to != from) std::memmove(kept.data() + to, kept.data() + from, kLenSE);
        to += kLenSE;
    }
    kept.resize(to);
    KeptRunners runners;
    runners.own = RecordSet(std::move(kept), kLenSE);
    if (b.result.filteredOutRunners > 0) {
        runners.written = std::make_shared<const RecordSet>(std::move(runners.own));
        b.write(kRunnerFile, bytesOf(runners.written));
    }
    return runners;
}

// Step 4, runners: sorted and de-duplicated, with the working copy. Runners that no
// write shares are sorted in their own buffer.
std::shared_ptr<const RecordSet> sortRunners(StructureBuild& b, KeptRunners runners) {
    const std::vector<std::size_t> order = SortedDistinctRecords(runners.records(), RunnerSortKey);
    const auto shared = std::make_shared<const RecordSet>(
        runners.written ? recordSetOf(*runners.written, order) : recordSetInPlace(std::move(runners.own), order));
    const RecordSet& sortedRunners = *shared;
    b.result.runners = sortedRunners.count();
    const WorkingCopy copy = readWorkingCopy(b.path(kRunnerWorkingCopy), sortedRunners, CancelRunnerKey);
    // The runners the cancellation processing marked in the copy it left.
    // They are looked at where they were read, with no record set copied from them: its
    // records as such a set counts them, a short last one giving the kind and key it
    // gives padded.
    if (copy.onDisk) {
        const std::string_view marked = *copy.onDisk;
        for (std::size_t i = 0, n = recordCount(marked.size(), kLenSE); i < n; ++i) {
            const std::string_view r = marked.substr(std::min(i * kLenSE, marked.size()), kLenSE);
            if (DataKind(r) == '9') b.markedRunners.insert(CancelRunnerKey(r));
        }
    }
    // A sorted file that holds the runners the processing rebuilt from the working copy
    // as it stays is left as it is.
    const fs::path sortedFile = b.path(kSortedRunnerFile);
    bool unchanged = false;
    if (const std::optional<std::uintmax_t> size = outputSize(sortedFile)) {
        unchanged = *size == sortedRunners.bytes().size()
                        ? fileHolds(sortedFile, sortedRunners.bytes())
                        : fileHolds(sortedFile, WithoutCancelledRecords(copy.markedRecords(sortedRunners), kLenSE));
    }
    if (!unchanged) b.write(kSortedRunnerFile, bytesOf(shared));
    if (!copy.unchanged) b.write(kRunnerWorkingCopy, bytesOf(shared));
    return shared;
}

// Step 5, horses and dams; gives the sorted horse ids. The dams are listed from the
// horses as received, which then become the sorted horse file where they stand.
std::vector<std::string> sortHorsesAndDams(StructureBuild& b, RecordSet horses) {
    b.result.horseMasterCount = horses.count();
    std::string dams;
    for (std::size_t n : SortedDistinctRecords(horses, DamIdOfMaster)) {
        dams += ItemLine().text(DamIdOfMaster(horses.record(n))).str();
        ++b.result.dams;
    }
    const std::vector<std::size_t> distinct = SortedDistinctRecords(horses, HorseIdOfMaster);
    const auto sorted = std::make_shared<const RecordSet>(recordSetInPlace(std::move(horses), distinct));
    std::vector<std::string> horseIds;
    std::string list;
    for (std::size_t n = 1; n <= sorted->count(); ++n) {
        std::string id = HorseIdOfMaster(sorted->record(n));
        list += ItemLine().text(id).str();
        horseIds.push_back(std::move(id));
    }
    b.result.horses = horseIds.size();
    b.write(kHorseIdList, std::make_shared<const std::string>(std::move(list)));
    b.write(kSortedHorseFile, bytesOf(sorted));
    b.write(kDamIdList, std::make_shared<const std::string>(std::move(dams)));
    return horseIds;
}

// Step 6, run histories of the listed horses.
//
// A history file may hold what the cancellation processing made of it instead (the
// runs of its called-off races and scratched runners taken out), as a first run of
// the week with the cancellation leaves it: that file is left as it is, so that a
// re-run of the build and the cancellation does not replace the history twice. The
// runs taken out are those of the runner keys the last processing marked and of this
// week's own calling-offs, which the processing marks on every run.
void buildHistories(StructureBuild& b, const std::vector<std::string>& horseIds, const RecordSet& sortedRunners) {
    std::unordered_set<std::string>& marked = b.markedRunners;
    for (std::size_t i = 1; i <= sortedRunners.count(); ++i)
        if (DataKind(sortedRunners.record(i)) == '9') marked.insert(CancelRunnerKey(sortedRunners.record(i)));
    OtherHistories cancelled;
    if (!marked.empty()) {
        std::string kept;
        kept.reserve(sortedRunners.bytes().size());
        for (std::size_t i = 1; i <= sortedRunners.count(); ++i) {
            const std::string_view r = sortedRunners.record(i);
            if (marked.count(CancelRunnerKey(r))) cancelled.horses.insert(HorseIdOfRunner(r));
            else kept.append(r);
        }
        cancelled.runners = RecordSet(std::move(kept), kLenSE);
    }
    HistoryWriteResult h = RebuildHistories(b.appDir, horseIds, sortedRunners, b.host, b.threads,
                                            cancelled.horses.empty() ? nullptr : &cancelled);
    b.result.skippedHorseIds = h.skippedIds;
    b.commitRecordFiles();
    for (auto& f : h.failedFiles) b.result.failedFiles.push_back(std::move(f));
}

// Step 7, end.
void endBuild(StructureBuild& b) {
    StructureBuildResult& result = b.result;
    result.ok = result.failedFiles.empty();
    if (result.ok) {
        b.host.status("Text4", "構造体処理終了  " + std::to_string(result.horseMasterCount));
        std::string text = "中止処理を選択した場合、中止処理終了が出ますので暫くお待ち下さい。";
        if (result.skippedHorseIds > 0)
            text += "\r\n血統登録番号が10桁の数字でない馬 " + std::to_string(result.skippedHorseIds) +
                    " 頭は走歴を作りませんでした。";
        b.host.status(kStructureWindowText, text);
    } else {
        const std::string text = "構造体処理に失敗しました。読み書きできなかったファイル: " + joinFailures(result.failedFiles);
        b.host.status("Text4", text);
        b.host.status(kStructureWindowText, text);
    }
}

} // namespace

StructureBuildResult RunStructureBuild(const fs::path& appDir, StageHost& host, ProgramLauncher& launcher,
                                       unsigned threads) {
    StructureBuildResult result;
    StructureBuild b{appDir, host, result, threads};

    std::optional<RecordSet> races = LoadRecordInput(b.path(kRaceFile), kLenRA);
    if (refuseWithoutRaces(b, races)) return result;
    removeBuildTemporaries(appDir);
    startBuild(b, launcher);

    std::optional<RecordSet> received, horses;
    readInputs(b, races, received, horses);
    // Each input goes as soon as its step is done with it: the next step's buffers are
    // then made in its pages rather than in fresh ones.
    if (races) sortRaces(b, std::move(*races));
    races.reset();
    std::shared_ptr<const RecordSet> sortedRunners;
    if (received) sortedRunners = sortRunners(b, filterRunners(b, std::move(*received)));
    received.reset();
    std::optional<std::vector<std::string>> horseIds;
    if (horses) horseIds = sortHorsesAndDams(b, std::move(*horses));
    horses.reset();
    if (horseIds && sortedRunners) buildHistories(b, *horseIds, *sortedRunners);
    b.commitRecordFiles();
    endBuild(b);
    return result;
}

} // namespace tq
