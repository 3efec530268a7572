#include "common/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/interrupted_work.h"
#include "common/process_wide.h"

namespace tq {

fs::path GetAppPath() {
    static const fs::path cached = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec) return fs::current_path();
        return exe.parent_path();
    }();
    return cached;
}

std::string appPathText(const fs::path& appDir) {
    std::string s = appDir.string();
    if (s.empty() || s.back() != fs::path::preferred_separator) s += fs::path::preferred_separator;
    return s;
}

fs::path appFile(const fs::path& appDir, std::string_view relativeName) {
    fs::path p = appDir;
    std::size_t start = 0;
    while (start <= relativeName.size()) {
        std::size_t end = relativeName.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = relativeName.size();
        if (end > start) p /= std::string(relativeName.substr(start, end - start));
        start = end + 1;
    }
    return p;
}

std::string appFileText(const fs::path& appDir, const fs::path& file) {
    fs::path folder = appDir.lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();  // its last separator
    const fs::path relative = file.lexically_normal().lexically_relative(folder);
    if (relative.empty() || relative == "." || *relative.begin() == "..") return file.string();
    std::string name;
    for (const fs::path& part : relative) {
        if (part.empty()) continue;  // a last separator
        if (!name.empty()) name += '\\';
        name += part.string();
    }
    return name;
}

namespace {
std::atomic<std::uint64_t> fileChanges{0};
void noteFileChange() { ++fileChanges; }

// The temporary files that could not be removed, until the holder of the lock takes them.
struct Unremoved {
    std::mutex mutex;
    std::vector<fs::path> files;
};
Unremoved& unremoved() {
    static Unremoved u;
    return u;
}
// A temporary file that could not be removed: the holder of the folder's lock has it
// removed later (takeUnremovedTemporaries).
void keepUnremoved(const fs::path& file) {
    Unremoved& u = unremoved();
    std::lock_guard lock(u.mutex);
    u.files.push_back(file);
}
} // namespace

std::uint64_t fileChangeCount() { return fileChanges.load(); }

bool deleteIfExists(const fs::path& file) {
    std::error_code ec;
    if (fs::remove(file, ec)) noteFileChange();
    return !ec;
}

bool deleteRecordOfWork(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    return !ec;
}

std::vector<fs::path> takeUnremovedTemporaries(const fs::path& folder) {
    const fs::path base = folder.lexically_normal();
    auto inFolder = [&](const fs::path& file) {
        const fs::path relative = file.lexically_normal().lexically_relative(base);
        return !relative.empty() && *relative.begin() != "..";
    };
    Unremoved& u = unremoved();
    std::lock_guard lock(u.mutex);
    std::vector<fs::path> taken;
    std::erase_if(u.files, [&](const fs::path& file) {
        if (!inFolder(file)) return false;
        taken.push_back(file);
        return true;
    });
    return taken;
}

bool ensureFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

bool fileExists(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

std::optional<fs::file_time_type> modificationTime(const fs::path& file) {
    std::error_code ec;
    auto t = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    return t;
}

FileReadError::FileReadError(const fs::path& file) : std::runtime_error(fileReadFailedText(file)), file_(file) {}

std::string fileReadFailedText(const fs::path& file) { return file.string() + " を読み込めませんでした。"; }

std::string fileReadFailedText(const fs::path& appDir, const fs::path& file) {
    return appFileText(appDir, file) + " を読み込めませんでした。";
}

std::string failureText(const fs::path& appDir, const std::exception& e) {
    if (const auto* unread = dynamic_cast<const FileReadError*>(&e)) return fileReadFailedText(appDir, unread->file());
    return e.what();
}

namespace {
// An open that failed because nothing is there: the file, or a folder on its path.
bool missingError(int error) { return error == ENOENT || error == ENOTDIR; }
} // namespace

namespace {
// Reads from `fd` into `out` from its start until the end of the file. When `out`
// is full it grows at once to the file's size where the system gives one (a file that
// grew meanwhile), else to twice its size. Returns how many bytes `out` then holds (its
// size is left as it is), or nullopt on a read error (a folder in the file's place
// fails here).
std::optional<std::size_t> readToEnd(int fd, std::string& out) {
    std::size_t got = 0;
    for (;;) {
        if (got == out.size()) {
            std::size_t want = out.size() < (1u << 16) ? (1u << 16) : out.size() * 2;
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) >= got)
                want = std::max(want, static_cast<std::size_t>(st.st_size) + 1);
            out.resize(want);
        }
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}
} // namespace

std::optional<std::string> readFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (missingError(errno)) return std::nullopt;
        throw FileReadError(file);
    }
    // One buffer of the file's size, filled by one read; a file that is not a regular
    // one (no size to go by) or that grew meanwhile is read on until its end.
    struct stat st {};
    std::string out;
    bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    if (ok) {
        // One byte more than its size: the end shows as a short read.
        if (S_ISREG(st.st_mode) && st.st_size > 0) out.resize(static_cast<std::size_t>(st.st_size) + 1);
        const std::optional<std::size_t> got = readToEnd(fd, out);
        ok = got.has_value();
        if (ok) out.resize(*got);
    }
    ::close(fd);
    if (!ok) throw FileReadError(file);
    ioCounters().bytesRead += out.size();
    return out;
}

std::optional<std::string_view> readFileInto(const fs::path& file, std::string& buffer) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (missingError(errno)) return std::nullopt;
        throw FileReadError(file);
    }
    // Read on into the kept buffer until the end shows; only a file that fills it is
    // looked at for its size. The buffer keeps its size, so the next file is read into
    // it without filling it first.
    if (buffer.size() < (1u << 16)) buffer.resize(1u << 16);
    const std::optional<std::size_t> all = readToEnd(fd, buffer);
    const bool ok = all.has_value();
    const std::size_t got = all.value_or(0);
    ::close(fd);
    if (!ok) throw FileReadError(file);
    ioCounters().bytesRead += got;
    return std::string_view(buffer.data(), got);
}

std::optional<std::unordered_set<std::string>> fileNamesIn(const fs::path& folder) {
    std::unordered_set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().string());
    if (ec) return std::nullopt;
    return names;
}

bool checkReadable(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (missingError(errno)) return false;
        throw FileReadError(file);
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) throw FileReadError(file);
    return true;
}

std::optional<std::uintmax_t> readableFileSize(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (missingError(errno)) return std::nullopt;
        throw FileReadError(file);
    }
    if (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, file.c_str(), R_OK, AT_EACCESS) != 0) throw FileReadError(file);
    return static_cast<std::uintmax_t>(st.st_size);
}

namespace {
// `counted`: as a change of the folder's files (fileChangeCount), once the file is open:
// created, or some of the bytes may be in even when the write fails.
[[nodiscard]] bool writeWhole(const fs::path& file, std::string_view bytes, const char* mode, bool counted = false) {
    std::FILE* f = std::fopen(file.c_str(), mode);
    if (!f) return false;
    if (counted) noteFileChange();
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ioCounters().bytesWritten += bytes.size();
    return ok;
}
} // namespace

bool fileMatches(const fs::path& file, std::size_t size, std::size_t unit,
                 const std::function<bool(std::size_t at, std::string_view onDisk)>& same) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) == size;
    // Read a piece at a time, so that the file's bytes need no buffer of their size; its
    // size is known, so no read looks for its end.
    char piece[1 << 16];
    const std::size_t pieceSize = unit == 0 || unit > sizeof piece ? sizeof piece : sizeof piece / unit * unit;
    std::size_t at = 0;
    while (ok && at < size) {
        const std::size_t want = std::min(pieceSize, size - at);
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::read(fd, piece + got, want - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;  // an error, or shorter than it was a moment ago
            got += static_cast<std::size_t>(n);
        }
        ok = got == want && same(at, std::string_view(piece, want));
        at += want;
    }
    ::close(fd);
    if (ok) ioCounters().bytesRead += size;
    return ok;
}

bool fileHolds(const fs::path& file, std::string_view bytes) {
    return fileMatches(file, bytes.size(), 1, [&](std::size_t at, std::string_view onDisk) {
        return std::memcmp(onDisk.data(), bytes.data() + at, onDisk.size()) == 0;
    });
}

namespace {
[[nodiscard]] bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Old contents let go off the caller's thread. When a file loses its last name (a
// rename over it) while nothing holds it open, the call that drops the name frees its
// blocks, and on a file system that tells the disk of freed blocks at once that call
// waits for the disk: some 20 ms for a 15 MB file. A file that is being replaced is
// held open across the rename instead, and closed here, on a thread of its own, which
// then frees its blocks. Only a few files are held at a time (kMostWaiting), so the
// process's table of open files does not grow.
class Releaser {
public:
    static Releaser& get() { return processWide<Releaser>(); }

    // Closes `fd` on the releaser's thread; at once, here, when there is no such thread
    // or it has fallen behind.
    void release(int fd) {
        {
            std::lock_guard lock(mutex_);
            if (!started_) {
                started_ = true;
                try {
                    std::thread([this] { closeAll(); }).detach();
                    running_ = true;
                } catch (const std::system_error&) {
                }
            }
            if (running_ && waiting_.size() < kMostWaiting) {
                waiting_.push_back(fd);
                fd = -1;
            }
        }
        if (fd >= 0)
            ::close(fd);
        else
            changed_.notify_all();
    }

    // Waits until every file handed over is closed.
    void settle() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_.empty() && closing_ == 0; });
    }

private:
    friend Releaser& processWide<Releaser>();
    Releaser() = default;

    void closeAll() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return !waiting_.empty(); });
            const int fd = waiting_.front();
            waiting_.pop_front();
            ++closing_;
            lock.unlock();
            ::close(fd);
            lock.lock();
            --closing_;
            changed_.notify_all();
        }
    }

    // The most files waiting to be closed: writers that replace files faster than the
    // thread lets them go close the rest themselves, as they would without it.
    static constexpr std::size_t kMostWaiting = 16;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<int> waiting_;
    std::size_t closing_ = 0;
    bool started_ = false, running_ = false;
};

// The file at `target` held open so that a rename over it does not free its blocks on
// the caller's thread; -1 when there is none (or it cannot be held: the rename then
// frees it as before).
int holdReplaced(const fs::path& target) { return ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }

// Lets a held file go (see Releaser).
void letGo(int held) {
    if (held >= 0) Releaser::get().release(held);
}

std::atomic<unsigned long> temporarySerial{0};

// A name for a temporary file of this process and this write alone: two writers of one
// target (two processes, or two threads) never rename each other's temporary file.
fs::path temporaryName(const fs::path& target) {
    fs::path temp = target;
    temp += "." + std::to_string(::getpid()) + "-" + std::to_string(++temporarySerial) + ".tmp~";
    return temp;
}

// Removes a temporary file of a write (or the kept last content of a set's target) once
// it is no longer needed: the write's failure is already known, or the file it served is
// in. One that cannot be removed is kept on the list of those left (keepUnremoved).
void dropTemporary(const fs::path& file) {
    if (!deleteRecordOfWork(file)) keepUnremoved(file);
}

enum class Unnamed { Done, Failed, NotHere };

// Writes the bytes into a file without a name in the target's folder, then gives it the
// target's name: linked straight to it when there is no file yet, otherwise linked to a
// temporary name and renamed over it. Creating a file without a name does not lock the
// folder, so threads writing into one folder do not wait for each other, and a write cut
// short leaves nothing behind. NotHere when the system cannot do it (no such files on this
// file system, no /proc): the caller then writes a named temporary file. `named` is set
// once the target holds the new bytes, whatever is reported after it (a close that fails).
[[nodiscard]] Unnamed commitUnnamed(const fs::path& target, std::string_view bytes, bool& named) {
    named = false;
#if defined(O_TMPFILE)
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return Unnamed::NotHere;
    if (!writeAll(fd, bytes)) {
        ::close(fd);
        return Unnamed::Failed;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    Unnamed result = Unnamed::Done;
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        named = true;
    } else if (errno != EEXIST) {
        result = Unnamed::NotHere;  // no /proc, or links refused: a named file may still do
    } else {
        const fs::path temp = temporaryName(target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            result = Unnamed::Failed;
        } else {
            const int old = holdReplaced(target);
            if (::rename(temp.c_str(), target.c_str()) == 0) {
                named = true;
            } else {
                dropTemporary(temp);
                result = Unnamed::Failed;
            }
            letGo(old);
        }
    }
    // A write the system could only report as it closed (a network folder, a quota) fails
    // the write, though the target holds the bytes by now.
    if (::close(fd) != 0 && result == Unnamed::Done) result = Unnamed::Failed;
    return result;
#else
    (void)target;
    (void)bytes;
    return Unnamed::NotHere;
#endif
}
} // namespace


bool writeFileIfChanged(const fs::path& file, std::string_view bytes) {
    return fileHolds(file, bytes) || writeFileAtomic(file, bytes);
}

namespace {
// The failure hook of the tests, asked one call at a time (writers run on several threads).
bool injectedFailure(const fs::path& target) {
    static std::mutex asking;
    if (!AtomicFile::failureInjector()) return false;
    std::lock_guard lock(asking);
    return AtomicFile::failureInjector()(target);
}
} // namespace

namespace {
// Writes `bytes` to a named temporary file beside `target`; its name, or empty on failure.
[[nodiscard]] fs::path writeNamedTemporary(const fs::path& target, std::string_view bytes) {
    fs::path temp = temporaryName(target);
    if (!writeWhole(temp, bytes, "wb")) {
        dropTemporary(temp);
        return {};
    }
    return temp;
}

// The target replaced by `bytes` (see writeFileAtomic); `counted`: as a change of the
// folder's files (fileChangeCount).
[[nodiscard]] bool commitBytes(const fs::path& target, std::string_view bytes, bool counted = true) {
    if (injectedFailure(target)) return false;
    bool named = false;
    const Unnamed unnamed = commitUnnamed(target, bytes, named);
    // A change from the moment the target took the bytes, even when the write then failed.
    if (named && counted) noteFileChange();
    switch (unnamed) {
    case Unnamed::Done:
        ioCounters().bytesWritten += bytes.size();
        return true;
    case Unnamed::Failed:
        return false;
    case Unnamed::NotHere:
        break;
    }
    const fs::path temp = writeNamedTemporary(target, bytes);
    if (temp.empty()) return false;
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) dropTemporary(temp);
    else if (counted) noteFileChange();
    return !ec;
}
} // namespace

bool writeFileAtomic(const fs::path& file, std::string_view bytes) { return commitBytes(file, bytes); }

bool writeRecordOfWork(const fs::path& file, std::string_view bytes) { return commitBytes(file, bytes, false); }

void settleReplacedFiles() { Releaser::get().settle(); }

namespace {
// The piece of a file read at a time to compare it.
constexpr std::size_t kComparePiece = std::size_t(1) << 16;

// Copies the first `length` bytes of `from` to `to` at its current offset, in the kernel
// where it can, through a small buffer where it cannot. False when they could not all be copied.
[[nodiscard]] bool copyFileStart(int from, int to, std::uintmax_t length) {
    loff_t at = 0;
    while (length > 0) {
        const ssize_t n = ::copy_file_range(from, &at, to, nullptr, static_cast<std::size_t>(length), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        length -= static_cast<std::uintmax_t>(n);
        ioCounters().bytesWritten += static_cast<std::uint64_t>(n);
    }
    char piece[kComparePiece];
    while (length > 0) {
        const ssize_t n = ::pread(from, piece, static_cast<std::size_t>(std::min<std::uintmax_t>(length, sizeof piece)), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || !writeAll(to, std::string_view(piece, static_cast<std::size_t>(n)))) return false;
        at += n;
        length -= static_cast<std::uintmax_t>(n);
        ioCounters().bytesWritten += static_cast<std::uint64_t>(n);
    }
    return true;
}
} // namespace

struct AtomicFile::Stream {
    std::unique_ptr<FileComparison> target;  // the target, compared while the bytes are its own
    std::uintmax_t passed = 0;               // bytes handed on: found in the target, or written
    int temp = -1;                           // the temporary file, once the bytes differ
    bool failed = false;                     // a write failed: the commit fails
    bool held = false;
    bool comparing() const { return target && target->same(); }

    // Opens the temporary file, without a name where the system can (`named` is set where
    // it cannot), and copies the bytes handed on so far into it from the target.
    void startWriting(const fs::path& file, fs::path& named) {
        const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
#if defined(O_TMPFILE)
        temp = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
#endif
        if (temp < 0) {
            named = temporaryName(file);
            temp = ::open(named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (temp < 0) named.clear();
        }
        failed = temp < 0 || (passed > 0 && !(target && copyFileStart(target->fd(), temp, passed)));
        target.reset();
    }
    void write(std::string& bytes) {
        if (!failed) {
            failed = !writeAll(temp, bytes);
            if (!failed) ioCounters().bytesWritten += bytes.size();
        }
        passed += bytes.size();
        bytes.clear();
    }
};

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
    if (stream_ && stream_->temp >= 0) ::close(stream_->temp);
    if (!temp_.empty()) dropTemporary(temp_);
}

std::function<bool(const fs::path&)>& AtomicFile::failureInjector() {
    static std::function<bool(const fs::path&)> injector;
    return injector;
}

bool AtomicFile::writeTemporary() {
    return !injectedFailure(target_) && (stream_ ? finishStream() : writeNamedTemporary());
}

bool AtomicFile::writeNamedTemporary() {
    temp_ = tq::writeNamedTemporary(target_, buffer_);
    return !temp_.empty();
}

bool AtomicFile::renameOverTarget() {
    std::error_code ec;
    const int old = holdReplaced(target_);
    fs::rename(temp_, target_, ec);
    letGo(old);
    if (ec) {
        dropTemporary(temp_);
        temp_.clear();
        return false;
    }
    temp_.clear();
    buffer_.clear();
    return true;
}

bool AtomicFile::commit() {
    if (stream_) {
        if (targetHoldsBytes()) return true;
        if (!writeTemporary() || !renameOverTarget()) return false;
        noteFileChange();
        return true;
    }
    if (!commitBytes(target_, buffer_)) return false;
    buffer_.clear();
    return true;
}

FileComparison::FileComparison(const fs::path& file) {
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = static_cast<std::uintmax_t>(st.st_size);
    same_ = true;
}

FileComparison::~FileComparison() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileComparison::next(std::string_view bytes) {
    if (!same_) return false;
    if (bytes.size() > size_ - given_) return same_ = false;  // more bytes than the file has
    while (!bytes.empty()) {
        if (at_ == filled_) {
            // The file's next piece: its bytes up to here were all compared.
            if (window_.empty()) window_.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(kComparePiece, size_)));
            const auto want = static_cast<std::size_t>(std::min<std::uintmax_t>(window_.size(), size_ - given_));
            const ssize_t n = ::read(fd_, window_.data(), want);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return same_ = false;  // a read error, or shorter than it was a moment ago
            at_ = 0;
            filled_ = static_cast<std::size_t>(n);
            ioCounters().bytesRead += static_cast<std::uint64_t>(n);
        }
        const std::size_t n = std::min(bytes.size(), filled_ - at_);
        if (std::memcmp(window_.data() + at_, bytes.data(), n) != 0) return same_ = false;
        at_ += n;
        given_ += n;
        bytes.remove_prefix(n);
    }
    return true;
}

void AtomicFile::stream() {
    if (stream_) return;
    stream_ = std::make_unique<Stream>();
    stream_->target = std::make_unique<FileComparison>(target_);
    buffer_.clear();
}

void AtomicFile::hold(bool held) {
    if (stream_) stream_->held = held;
}

void AtomicFile::pass() {
    if (!stream_ || buffer_.empty()) return;
    Stream& s = *stream_;
    if (s.comparing() && s.target->next(buffer_)) {
        s.passed += buffer_.size();
        buffer_.clear();
        return;
    }
    if (s.held) return;
    if (s.temp < 0 && !s.failed) s.startWriting(target_, temp_);
    s.write(buffer_);
}

bool AtomicFile::targetHoldsBytes() {
    if (!stream_) return fileHolds(target_, buffer_);
    Stream& s = *stream_;
    if (!s.comparing() || !s.target->next(buffer_)) return false;
    s.passed += buffer_.size();
    buffer_.clear();
    return s.target->whole();
}

bool AtomicFile::finishStream() {
    Stream& s = *stream_;
    s.held = false;
    if (s.temp < 0 && !s.failed) s.startWriting(target_, temp_);
    s.write(buffer_);
    if (s.failed) return false;
    bool ok = true;
    if (temp_.empty()) {
        // The file without a name gets a temporary one; where links to it cannot be made
        // (no /proc), its bytes are copied into a named file.
        const fs::path name = temporaryName(target_);
        const std::string self = "/proc/self/fd/" + std::to_string(s.temp);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temp_ = name;
        } else if (const int named = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); named >= 0) {
            temp_ = name;
            ok = copyFileStart(s.temp, named, s.passed);
            ok = ::close(named) == 0 && ok;
        } else {
            ok = false;
        }
    }
    ok = ::close(s.temp) == 0 && ok;
    s.temp = -1;
    s.failed = !ok;
    return ok;
}

namespace {
// A second name for the file a set's commit replaces, under which its last content stays
// until the whole set is in. Empty when there is no file to keep; nullopt when there is
// one that cannot be kept (a folder in its place), which fails the set before any rename.
[[nodiscard]] std::optional<fs::path> keepReplaced(const fs::path& target) {
    const fs::path kept = temporaryName(target);
    if (::link(target.c_str(), kept.c_str()) == 0) return kept;
    if (missingError(errno)) return fs::path();
    std::error_code ec;
    if (fs::is_regular_file(target, ec) && fs::copy_file(target, kept, ec)) return kept;  // no hard links here
    dropTemporary(kept);
    return std::nullopt;
}
} // namespace

bool AtomicFile::prepare(std::string_view bytes) {
    if (fileHolds(target_, bytes)) {
        prepared_ = Prepared::Unchanged;
    } else if (injectedFailure(target_)) {
        prepared_ = Prepared::Failed;
    } else {
        temp_ = tq::writeNamedTemporary(target_, bytes);
        prepared_ = temp_.empty() ? Prepared::Failed : Prepared::Written;
    }
    return prepared_ != Prepared::Failed;
}

std::optional<fs::path> AtomicFile::commitTogether(const std::vector<AtomicFile*>& files) {
    std::vector<AtomicFile*> changed;
    for (AtomicFile* f : files) {
        if (f->prepared_ == Prepared::Unchanged) continue;
        if (f->prepared_ != Prepared::No || !f->targetHoldsBytes()) changed.push_back(f);
    }
    for (AtomicFile* f : changed) {
        const bool written = f->prepared_ == Prepared::Written || (f->prepared_ == Prepared::No && f->writeTemporary());
        if (!written) return f->target_;  // the temporary files written so far go with their objects
    }
    std::vector<fs::path> kept;  // the last content of each changed target, empty: none
    // A kept last content is the old file's last name once its target is replaced: it is
    // held open while the name goes, so that its blocks are let go off this thread.
    auto dropKept = [&] {
        for (const fs::path& k : kept) {
            if (k.empty()) continue;
            const int held = holdReplaced(k);
            dropTemporary(k);
            letGo(held);
        }
    };
    for (AtomicFile* f : changed) {
        std::optional<fs::path> k = keepReplaced(f->target_);
        if (!k) {
            dropKept();
            return f->target_;
        }
        kept.push_back(std::move(*k));
    }
    // One file alone is replaced by one rename: there is nothing to undo after a kill.
    std::vector<fs::path> journals;
    if (changed.size() > 1) {
        std::vector<SetJournalEntry> set;
        for (std::size_t i = 0; i < changed.size(); ++i) set.push_back({changed[i]->target_, kept[i], changed[i]->temp_});
        SetJournals written = writeSetJournals(set);
        if (!written.failed.empty()) {
            dropKept();
            return written.failed;
        }
        journals = std::move(written.paths);
    }
    // Puts back the first `count` files of the set: each its kept content, or no file
    // where there was none. False when one could not be put back: its kept content and
    // the journals then stay, and the next holder of the folder's lock puts it back.
    auto putBack = [&](std::size_t count) {
        bool all = true;
        for (std::size_t j = 0; j < count; ++j) {
            std::error_code ec;
            if (kept[j].empty()) fs::remove(changed[j]->target_, ec);
            else fs::rename(kept[j], changed[j]->target_, ec);
            if (ec) all = false;
        }
        return all;
    };
    // The first journal that cannot be removed; nothing when every one is gone: the set
    // is in from then on, whatever happens next.
    auto dropJournals = [&]() -> std::optional<fs::path> {
        std::optional<fs::path> stays;
        for (const fs::path& j : journals)
            if (!removeSetJournal(j) && !stays) stays = j;
        return stays;
    };
    for (std::size_t i = 0; i < changed.size(); ++i) {
        if (changed[i]->renameOverTarget()) {
            if (setRenameHook()) setRenameHook()(i + 1);
            continue;
        }
        // A journal that cannot be removed here is met by the next holder of the lock,
        // which finds every file put back already and is refused while it stays.
        if (putBack(i)) {
            static_cast<void>(dropJournals());
            dropKept();
        } else {
            noteFileChange();
        }
        return changed[i]->target_;
    }
    // Every file is in. A journal that stays would have the next run put back the files
    // whose last content is kept and delete the ones the set created, once the kept
    // copies are gone: half the set. So the set is put back whole now, and the commit
    // fails on the journal; one that still cannot be removed then finds the set put back.
    if (std::optional<fs::path> stays = dropJournals()) {
        if (putBack(changed.size())) static_cast<void>(dropJournals());
        else noteFileChange();
        return stays;
    }
    dropKept();
    if (!changed.empty()) noteFileChange();
    return std::nullopt;
}

std::function<void(std::size_t)>& AtomicFile::setRenameHook() {
    static std::function<void(std::size_t)> hook;
    return hook;
}

std::function<bool(const fs::path&)>& AtomicFile::removalFailureInjector() {
    static std::function<bool(const fs::path&)> injector;
    return injector;
}

std::optional<std::string_view> writeNumberProcess(std::string_view text) {
    auto digits = [](std::string_view s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos || !digits(text.substr(0, dash)) || !digits(text.substr(dash + 1)))
        return std::nullopt;
    return text.substr(0, dash);
}

std::optional<TemporaryFileName> readTemporaryFileName(std::string_view fileName) {
    if (!fileName.ends_with(".tmp~")) return std::nullopt;
    fileName.remove_suffix(5);
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::optional<std::string_view> process = writeNumberProcess(fileName.substr(dot + 1));
    if (!process) return std::nullopt;
    return TemporaryFileName{fileName.substr(0, dot), *process};
}

std::optional<std::string_view> temporaryFileTarget(std::string_view fileName) {
    const std::optional<TemporaryFileName> name = readTemporaryFileName(fileName);
    if (!name) return std::nullopt;
    return name->target;
}

bool removeStrayTemporaries(const fs::path& folder, const std::vector<std::string>& names) {
    return removeStrayTemporaries(folder, [&](std::string_view of) {
        return names.empty() || std::find(names.begin(), names.end(), of) != names.end();
    });
}

bool removeStrayTemporaries(const fs::path& folder, const std::function<bool(std::string_view)>& isOwn) {
    // A set of files that a killed run left half replaced keeps its last content in
    // temporary files: while its journal stands, nothing is removed. (The holder of the
    // folder's lock has put every such set back, or been refused.)
    // One listing of the folder, as the system gives it: the stages' folders hold thousands
    // of files, and only the names of a few are wanted.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return true;  // no folder: nothing left in it
    std::vector<fs::path> strays;
    bool journal = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view file(entry->d_name);
        if ((journal = file.ends_with(kSetJournalSuffix))) break;
        if (const std::optional<std::string_view> of = temporaryFileTarget(file); of && isOwn(*of))
            strays.push_back(folder / file);
    }
    ::closedir(dir);
    if (journal) return false;
    bool all = true;
    for (const fs::path& stray : strays) {
        if (deleteRecordOfWork(stray)) continue;
        all = false;
        keepUnremoved(stray);
    }
    return all;
}

bool appendToFile(const fs::path& file, std::string_view bytes) { return writeWhole(file, bytes, "ab", true); }

namespace {
[[nodiscard]] bool writeAllAt(int fd, std::string_view bytes, std::uintmax_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uintmax_t>(n);
    }
    return true;
}
} // namespace

namespace {
// The patch on an open file of a known size: written, or put back as far as it can be.
[[nodiscard]] bool patchAt(int fd, std::uintmax_t offset, std::string_view bytes, std::string_view before) {
    if (writeAllAt(fd, bytes, offset)) {
        ioCounters().bytesWritten += bytes.size();
        noteFileChange();
        return true;
    }
    // Puts the record back as far as the system lets it; the patch failed either way, and
    // the caller then replaces the whole file.
    if (!writeAllAt(fd, before, offset)) noteFileChange();
    return false;
}
} // namespace

bool patchFileInPlace(const fs::path& file, std::uintmax_t offset, std::string_view bytes, std::string_view before) {
    if (bytes.size() != before.size() || injectedFailure(file)) return false;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              offset + bytes.size() <= static_cast<std::uintmax_t>(st.st_size) &&
              patchAt(fd, offset, bytes, before);
    if (::close(fd) != 0) ok = false;
    return ok;
}

IoCounters& ioCounters() {
    static IoCounters counters;
    return counters;
}

} // namespace tq
