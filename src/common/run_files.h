#pragma once
// The output files that one run writes race by race: per-day reports, tables and
// exports, per-date files. One RunFiles object lives as long as the run.
//
// - The first time the run touches a file name it starts that file anew, replacing
//   whatever an earlier run left; everything the same run adds later is added at
//   its end. So a day whose races are not handed over one after another still gets
//   all of them, and a second run replaces the first run's files.
// - Content is held in memory and written by flush(), which the run calls once, at
//   its end (also on the way out of a run that is stopped), or handed over earlier
//   (below), so each file is written once per run. A file that changed is written
//   whole through a temporary file, so on disk it always holds exactly the complete
//   chunks added up to the last flush: a step that fails later cannot lose or cut
//   them. A file that already holds exactly its new bytes is left alone.
// - Writers add whole chunks (a race's lines built completely first), so a writer
//   that fails half-way adds nothing.
// - A run that knows which files nothing later touches can hand them to its writers
//   early (handOver), while it goes on: each file touched is marked with the part of
//   the run it was touched in (setPart), and a file all of whose parts are done is
//   written once, as flush would have written it. The next flush waits for them.
// - A file that holds a piece of every race of a day (a day at a racecourse, or a
//   date) is given that day. When the run cannot handle one of the day's races
//   (dayNotWhole), the day's files miss it: they are replaced whole or not at all, so
//   none of them is written, each keeps its last content, and flush names them among
//   the files that failed.
//
// Names are relative to the application folder with "\" between folders
// ("TANFUKU\<DayCourseKey>tnfk.csv"). The callers check the keys in a name
// (isDayCourseKey, isDigits) before they build it. Folders are not created: a
// missing folder makes the file fail, and the run goes on.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/work_pool.h"

namespace tq {

class RunFiles {
public:
    explicit RunFiles(fs::path appDir) : appDir_(std::move(appDir)) {}
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;

    // True while the run has not touched this name yet: its heading lines are due.
    bool isNew(std::string_view name) const { return files_.find(std::string(name)) == files_.end(); }

    // Adds bytes at the end of the file. The first call for a name starts the file
    // anew (also with empty bytes, which leaves an empty file). `day`, for a file of a
    // day's races, names the day (empty: a file of no day).
    void append(std::string_view name, std::string_view bytes, std::string_view day = {});

    // Replaces the whole content of the file (a table rewritten after every race).
    void replace(std::string_view name, std::string bytes, std::string_view day = {});

    // The content of the file to change where it is (a page whose closing lines move
    // down as races are added), marked as changed; the first call for a name starts
    // the file anew, empty. A writer builds what may fail first and changes the
    // content last, so that it still adds whole chunks.
    std::string& edit(std::string_view name, std::string_view day = {});

    // A day one of whose races the run could not handle: the files of the day, those
    // touched so far and those touched later, are not whole. No handOver or flush
    // writes them; flush returns them among the names that failed.
    void dayNotWhole(std::string_view day);
    // Whether the file is one of a day that is not whole.
    bool notWhole(std::string_view name) const;

    // The part of the run that touches files from now on (for the weekly run, the date
    // of the race it handles). Files touched before any part is set are
    // written by flush only.
    void setPart(std::string_view part);

    // Hands every file that changed and was touched in no part but those `done` says
    // are over to `writes`, which write it while the run goes on, as flush would (left
    // alone when it already holds its bytes). Its bytes stay with the file (content);
    // should the run touch it again after all, it is written again by flush. The next
    // flush waits for these writes and returns those that failed among its own.
    void handOver(const std::function<bool(std::string_view part)>& done, BackgroundWrites& writes);

    // Writes every file that changed since the last flush, except one whose file
    // already holds exactly its bytes (fileHolds). A file that cannot be written stays
    // pending and is tried again, whole, at the next flush (one handed over is tried
    // again at the flush after the one that learns of its failure). Returns, in name
    // order, the names that failed for the first time in this run. The files are
    // written on up to `threads` threads.
    [[nodiscard]] std::vector<std::string> flush(unsigned threads = 1);
    // The same, the files handed to `writes` (next to what they are writing already),
    // waiting for every file they were handed.
    [[nodiscard]] std::vector<std::string> flush(BackgroundWrites& writes);

    // Every name that failed to be written at least once in this run.
    const std::set<std::string>& failedFiles() const { return failed_; }

    // The content the run has given a file so far; nullptr when not touched.
    const std::string* content(std::string_view name) const;

private:
    struct File {
        std::string bytes;
        std::string day;  // the day of a file of a day's races
        bool dirty = true;
        std::vector<std::size_t> parts;  // the parts it was touched in (indexes in parts_)
        // While handed over: the bytes being written (in place of `bytes`) and the
        // write's number, until a flush learns what became of it.
        std::shared_ptr<const std::string> handed;
        std::optional<std::size_t> write;
    };
    // The file of a name, taken into the run when new, marked as changed.
    File& touch(std::string_view name, std::string_view day);
    bool notWhole(const File& file) const { return !file.day.empty() && daysNotWhole_.count(file.day) > 0; }
    // The files of days that are not whole, left out of a flush (`skip`); returns those
    // not named before, in name order.
    std::vector<std::string> settleNotWhole(std::vector<const File*>& skip);
    // Learns what became of the files handed over; those that failed are pending again
    // but left out of this flush (`skip`). Returns the names that failed for the first
    // time, in name order.
    std::vector<std::string> settleHandedOver(std::vector<const File*>& skip);
    // What a flush does with the outcome of writing the files that changed.
    std::vector<std::string> settle(const std::vector<File*>& dirty, const std::vector<const std::string*>& names,
                                    const std::vector<FileWrite>& outcome);
    fs::path appDir_;
    std::map<std::string, File, std::less<>> files_;
    std::set<std::string> failed_;
    std::set<std::string, std::less<>> daysNotWhole_;
    std::vector<std::string> parts_;
    std::optional<std::size_t> part_;        // the part files are touched in now
    BackgroundWrites* handedTo_ = nullptr;   // where handOver gave the files
};

} // namespace tq
