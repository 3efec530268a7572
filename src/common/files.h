#pragma once
// The application folder and the file-system idioms every stage uses.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tq {

namespace fs = std::filesystem;

// The folder of the running executable (the program's application folder).
fs::path GetAppPath();

// The application folder as messages show it: its path with one separator at the end.
std::string appPathText(const fs::path& appDir);

// A file name relative to the application folder, written with "\" between
// folders as the program names them ("OPTION1N\KYOSOBA.dat"), as a path.
fs::path appFile(const fs::path& appDir, std::string_view relativeName);

// A file as texts name it: one of the application folder by its name relative to the
// folder in the program's own form ("RACE\202511020511.dat"), any other by its full path.
std::string appFileText(const fs::path& appDir, const fs::path& file);

// Deletes a file that may not exist. Returns false only when a present file
// could not be deleted.
[[nodiscard]] bool deleteIfExists(const fs::path& file);

// How many changes of files this process has made through these helpers so far: a file
// replaced or created, patched, appended to or deleted (not the temporary files of a
// write, nor the folder's own records of work going on, removed by deleteRecordOfWork).
// A step compares it before and after to know whether it changed anything.
std::uint64_t fileChangeCount();

// deleteIfExists for a file that records work going on and is no file of the week's (a
// set's journal, a stage's mark): its removal is not counted as a change.
[[nodiscard]] bool deleteRecordOfWork(const fs::path& file);

// The temporary files of writes that could not be removed when they were done with (a
// folder that refused the removal), taken from the list kept of them: the holder of the
// folder's lock has them removed later (FolderLock).
// Those of them that lie in `folder` or in a folder of it.
std::vector<fs::path> takeUnremovedTemporaries(const fs::path& folder);

// Creates a folder that may already exist. Returns false when it could not.
[[nodiscard]] bool ensureFolder(const fs::path& folder);

// True when `file` is an existing regular file (not a folder).
bool fileExists(const fs::path& file);

// Modification time of a file, if it exists.
std::optional<fs::file_time_type> modificationTime(const fs::path& file);

// A file that is there but cannot be read: no permission, a folder in its place, an
// I/O error. Unlike a missing file, which reads as nothing, it fails the stage that
// reads it: the stage reports what() (the file's path and "を読み込めませんでした。")
// and changes none of its outputs.
class FileReadError : public std::runtime_error {
public:
    explicit FileReadError(const fs::path& file);
    const fs::path& file() const { return file_; }

private:
    fs::path file_;
};

// "<path> を読み込めませんでした。"
std::string fileReadFailedText(const fs::path& file);
// The same with the file named as appFileText names it.
std::string fileReadFailedText(const fs::path& appDir, const fs::path& file);
// What a failure says: its what(), or for a file that could not be read (FileReadError)
// fileReadFailedText(appDir, file).
std::string failureText(const fs::path& appDir, const std::exception& e);

// The whole content of a file; nullopt when it does not exist (nor does a folder on
// its path). Throws FileReadError when it exists but cannot be read. Never creates it.
std::optional<std::string> readFile(const fs::path& file);

// readFile for a caller that reads many small files one after another: the bytes go
// into `buffer`, which keeps its storage from call to call (it is grown for a longer
// file, never filled afresh for each), and the returned view of it holds them until the
// next call. The file is read until its end shows, with no look at its size unless it
// fills the buffer. nullopt when the file does not exist; throws FileReadError when it
// cannot be read.
std::optional<std::string_view> readFileInto(const fs::path& file, std::string& buffer);

// The names of the entries of `folder`, read in one listing: for a writer of many files
// there that opens only those already present to compare them (opening a name that is
// not there waits for the folder while other threads create files in it). Nothing when
// the folder cannot be listed.
std::optional<std::unordered_set<std::string>> fileNamesIn(const fs::path& folder);

// Whether a file can be opened for reading, without reading it: false when it does
// not exist; throws FileReadError when it is there but cannot be opened or is not a
// regular file. For a stage that must know its inputs are readable before it writes.
bool checkReadable(const fs::path& file);

// The size of a file that can be read, found without opening it (for a stage that checks
// many inputs before it writes and reads each of them later, once): nullopt when it does
// not exist; throws FileReadError when it is there but is not a regular file or may not
// be read.
std::optional<std::uintmax_t> readableFileSize(const fs::path& file);

// Writes a whole file so that the target always holds either its last content or all
// of the new bytes: the bytes go into a file without a name in the target's folder,
// which is then linked to the target's name (a new file) or linked to a temporary name
// and renamed over the target. Where the system has no files without a name, a named
// temporary file beside the target (named after the target, the process and the write,
// ending ".tmp~") is written and renamed. Returns false (target unchanged) on any failure.
// Safe to call from several threads, also for one folder or one target.
// A file that is replaced keeps its old blocks until a thread of its own lets them go,
// so that the write does not wait while the system frees them.
[[nodiscard]] bool writeFileAtomic(const fs::path& file, std::string_view bytes);

// writeFileAtomic for a file that records work going on (a set's journal): not counted
// as a change of the folder's files (fileChangeCount).
[[nodiscard]] bool writeRecordOfWork(const fs::path& file, std::string_view bytes);

// Waits until the old content of every file replaced so far is let go (for a caller
// that must see the disk space back, such as a test).
void settleReplacedFiles();

// Whether `file` already holds exactly `bytes` (its size is compared first), so that
// it need not be rewritten. A file that is missing or cannot be read counts as different.
bool fileHolds(const fs::path& file, std::string_view bytes);

// Whether `file` is a regular file of `size` bytes that `same` accepts: it is given the
// file's bytes in order, a piece at a time, each piece a whole number of `unit` bytes
// (but the last) and `at` its offset; the first piece it refuses ends the read. A file
// that is missing or cannot be read wholly does not match.
bool fileMatches(const fs::path& file, std::size_t size, std::size_t unit,
                 const std::function<bool(std::size_t at, std::string_view onDisk)>& same);

// writeFileAtomic, except that a file that already holds exactly `bytes` is left as it
// is (and counts as written).
[[nodiscard]] bool writeFileIfChanged(const fs::path& file, std::string_view bytes);

// Compares bytes, given piece by piece, with a file's bytes from its start, reading the
// file a piece at a time alongside: for a writer that makes a file's new bytes bit by bit
// and leaves the file alone when they are what it holds, without keeping them all.
class FileComparison {
public:
    // A file that is missing, cannot be read or is no regular file differs at once.
    explicit FileComparison(const fs::path& file);
    ~FileComparison();
    FileComparison(const FileComparison&) = delete;
    FileComparison& operator=(const FileComparison&) = delete;

    // Whether the bytes given so far, followed by `bytes`, are the file's first bytes.
    // Once false (also after a read error), it stays false.
    bool next(std::string_view bytes);
    bool same() const { return same_; }
    // Whether the bytes given so far are the whole file.
    bool whole() const { return same_ && given_ == size_; }
    // The bytes given and found the same: the file's first given() bytes are theirs.
    std::uintmax_t given() const { return given_; }
    // The file's size (0 when it differed at once).
    std::uintmax_t size() const { return size_; }
    // The file, open for reading while it is compared (-1 when it differed at once).
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::uintmax_t size_ = 0;
    std::uintmax_t given_ = 0;
    bool same_ = false;
    std::string window_;         // the file's bytes read and not yet compared: [at_, filled_)
    std::size_t at_ = 0;
    std::size_t filled_ = 0;
};

// A file being rebuilt: bytes go to a temporary file beside the target; commit()
// renames it over the target. Destroyed without commit(), the temporary file is
// removed and the target keeps its last good content.
class AtomicFile {
public:
    explicit AtomicFile(fs::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes) { buffer_.append(bytes); }
    std::string& buffer() { return buffer_; }
    const fs::path& target() const { return target_; }
    // Writes and renames. Returns false when any step failed; the target is then unchanged.
    [[nodiscard]] bool commit();

    // Streams the file, for one too large to keep whole in memory until its commit: from
    // now on pass() hands on the bytes buffer() holds and empties it. As long as they are
    // the target's own bytes at their place they are only compared with it; from the first
    // difference on they go into a temporary file without a name (the bytes before it
    // copied over from the target by the system), which commit() or commitTogether() then
    // names and renames in. A target that holds exactly the bytes handed on is left as it
    // is, by commit() too. A write that fails meanwhile fails the commit.
    void stream();
    void pass();
    // While held, a streamed file keeps the bytes from the first difference on in buffer()
    // rather than writing them: for a writer that may yet find the target to stay as it is.
    // Released, the next pass() writes them.
    void hold(bool held);

    // Readies the file to be committed together with others, with `bytes`, which it does
    // not keep: a target that already holds them is left as it is by the commit; otherwise
    // they go into the temporary file now, and the commit only renames it in. For a writer
    // that has its files written on other threads while it goes on, and commits them as
    // one set at its end. False when the temporary file could not be written: the commit
    // then fails on this file.
    [[nodiscard]] bool prepare(std::string_view bytes);

    // Commits files that belong together (a download's record files) all together or not
    // at all: a file that already holds its bytes is left as it is; every other one's
    // temporary file is written first, and only when all are complete are they renamed
    // over their targets, each replaced file kept under a temporary name until the whole
    // set is in. When a write or a rename fails (a full disk, a folder in a file's place),
    // the files replaced so far are put back: every target holds its last content again.
    // Returns the file that failed (a target, or the set's journal, below), or nothing
    // when all were replaced.
    // While the files are renamed in, a journal of the set stands in each folder of the
    // set (common/interrupted_work.h): a run killed meanwhile leaves the set cut in two,
    // and the next holder of the application folder's lock puts every file of it back.
    // When every file is in but a journal cannot be removed, the set is put back at once
    // and the commit fails on the journal: the next run sees the set all old, never half
    // of it.
    [[nodiscard]] static std::optional<fs::path> commitTogether(const std::vector<AtomicFile*>& files);
    // Tests only: when set, called after each rename of a set's commit with the number
    // of files renamed in so far (a test can end its process there, as a kill would).
    static std::function<void(std::size_t)>& setRenameHook();

    // Tests only: when set and returning true for a target, its commit fails.
    static std::function<bool(const fs::path&)>& failureInjector();
    // Tests only: when set and returning true for a set's journal, its removal fails.
    static std::function<bool(const fs::path&)>& removalFailureInjector();

private:
    // The two halves of commit(): the temporary file written whole, then renamed.
    [[nodiscard]] bool writeTemporary();
    [[nodiscard]] bool writeNamedTemporary();  // writeTemporary without the tests' failure hook
    [[nodiscard]] bool renameOverTarget();
    // Whether the target already holds the file's bytes.
    bool targetHoldsBytes();
    struct Stream;
    // A streamed file's temporary file: the rest of the bytes written and the file named.
    [[nodiscard]] bool finishStream();
    fs::path target_;
    fs::path temp_;  // written and not yet renamed; removed by the destructor
    std::string buffer_;
    std::unique_ptr<Stream> stream_;  // set by stream()
    enum class Prepared : char { No, Unchanged, Written, Failed };
    Prepared prepared_ = Prepared::No;  // set by prepare()
};

// "<process>-<write>", as the program numbers the temporary files of its writes and its
// sets' journals: the process part, or nothing for text of another form.
std::optional<std::string_view> writeNumberProcess(std::string_view text);

// A temporary file of the program's, "<name>.<process>-<write>.tmp~", as writes name it:
// the name of the file it was written for and the process that wrote it.
struct TemporaryFileName {
    std::string_view target;
    std::string_view process;
};
std::optional<TemporaryFileName> readTemporaryFileName(std::string_view fileName);
// Its target's name alone; nothing for a name of another form.
std::optional<std::string_view> temporaryFileTarget(std::string_view fileName);

// Removes from `folder` the temporary files that writes cut short (a run killed while
// it wrote) left there, "<name>.<process>-<write>.tmp~": those of the files named in
// `names`, or of every file when `names` is empty. A stage calls it at its start, while
// it holds the folder's lock, for the files it writes, so that no later run keeps them.
// While a set's journal stands in the folder it removes nothing: the set's kept files
// are temporary files too.
// Returns false when one was left (it could not be removed, or a journal stands).
bool removeStrayTemporaries(const fs::path& folder, const std::vector<std::string>& names = {});
// The same for the files of `folder` whose names `isOwn` holds true, where a stage shares
// the folder with another one (each of them with files of its own names).
bool removeStrayTemporaries(const fs::path& folder, const std::function<bool(std::string_view)>& isOwn);

// Overwrites the bytes at `offset` of an existing file in place with `bytes`, which
// replace `before` there (bytes of the same length, lying within the file): for a
// change of one fixed record, where replacing the whole file would rewrite it all.
// Never creates the file. When the write fails part-way, `before` is written back, so
// that the file holds its last content, not a torn record. Returns false (the caller
// may then replace the whole file) when the file could not be opened for writing or
// the bytes could not be written.
[[nodiscard]]
bool patchFileInPlace(const fs::path& file, std::uintmax_t offset, std::string_view bytes, std::string_view before);

// Appends bytes to a file, creating it when missing. Returns false on failure.
[[nodiscard]] bool appendToFile(const fs::path& file, std::string_view bytes);

// Byte counters of every file read and written through these helpers (for the benchmark).
struct IoCounters {
    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<std::uint64_t> bytesWritten{0};
    void reset() { bytesRead = 0, bytesWritten = 0; }
};
IoCounters& ioCounters();

} // namespace tq
