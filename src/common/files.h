#pragma once
// The application folder and the file-system idioms every stage uses.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tq {

namespace fs = std::filesystem;

// The folder of the running executable (the program's application folder).
fs::path GetAppPath();

// The application folder as messages show it: its path with one separator at the end.
std::string appPathText(const fs::path& appDir);

// A file name relative to the application folder, written with "\" between
// folders as the program names them ("OPTION1N\KYOSOBA.dat"), as a path.
fs::path appFile(const fs::path& appDir, std::string_view relativeName);

// Deletes a file that may not exist. Returns false only when a present file
// could not be deleted.
bool deleteIfExists(const fs::path& file);

// Creates a folder that may already exist. Returns false when it could not.
bool ensureFolder(const fs::path& folder);

// True when `file` is an existing regular file (not a folder).
bool fileExists(const fs::path& file);

// Modification time of a file, if it exists.
std::optional<fs::file_time_type> modificationTime(const fs::path& file);

// The whole content of a file; nullopt when it does not exist or cannot be read.
// Never creates the file.
std::optional<std::string> readFile(const fs::path& file);

// Writes a whole file through a temporary file beside it (named after the target,
// the process and the write, ending ".tmp~"), renamed over the target when complete. Returns false (target unchanged) on any failure.
bool writeFileAtomic(const fs::path& file, std::string_view bytes);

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
    bool commit();

    // Tests only: when set and returning true for a target, its commit fails.
    static std::function<bool(const fs::path&)>& failureInjector();

private:
    fs::path target_;
    std::string buffer_;
};

// Appends bytes to a file, creating it when missing. Returns false on failure.
bool appendToFile(const fs::path& file, std::string_view bytes);

// Byte counters of every file read and written through these helpers (for the benchmark).
struct IoCounters {
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
};
IoCounters& ioCounters();

} // namespace tq
