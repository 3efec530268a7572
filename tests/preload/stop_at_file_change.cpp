// Preloaded into a program (LD_PRELOAD) by the tests that stop a stage at any moment of its
// run, counted in changes of its files: killed there, or failing from there on as on a
// full disk. A change is a call that goes through and that changes a name: rename,
// renameat, renameat2, link, linkat (the program names its files made without a name so),
// unlink, unlinkat and remove (std::filesystem's rename and remove come here too); or one
// that patches a file in place: pwrite (the day-before fix patches the histories so).
// Those of the folder's bookkeeping (the lock file torqave.lock, the marks "*.running~",
// the sets' journals "*.set~" and the note "temporaries.sweep~") are neither counted nor
// failed.
//
// TORQAVE_KILL_AFTER_FILE_CHANGE=N: the program ends with SIGKILL, as `kill -9` would
// end it, right after its Nth change; a run with fewer runs as it would.
// TORQAVE_FAIL_FILE_CHANGE=N: from its Nth change on the disk is full. Every change fails:
// the call is not made, and gives -1 with errno ENOSPC. So does every write of bytes into a
// regular file but standard input, output and error: write, writev, pwrite,
// copy_file_range and fallocate; fwrite and fputs (glibc's stdio writes its buffers
// through no call that can be replaced here), and fflush and fclose, which drop what such
// a stream still holds. A call that would not go through anyway (a link to a name that is there, a
// rename or a removal of a name that is not) is made as it is and not counted, so that N
// is the Nth change of a clean run.
// TORQAVE_FAIL_CLOSE_AFTER_NAMING=N: the Nth close of a file that took a name of its own
// while it was open (linked from /proc/self/fd to a name, or linked to a temporary name
// ".tmp~" that was then renamed to another) closes it and then fails with EIO, as a
// network folder or a quota reports a write it could not make: the file has its new name
// and bytes all the same.
// TORQAVE_COUNT_FILE_CHANGES=FILE: at its exit the program writes into FILE how many
// changes it made.
//
// The stages change files on several threads: the count is one atomic counter.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace {

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

std::atomic<long> changes{0};
long killAfter = 0;               // 0: never
long failFrom = 0;                // 0: never
std::atomic<bool> full{false};    // the changes fail from now on
const char* countFile = nullptr;  // nullptr: not written
long failNamedClose = 0;          // 0: never

__attribute__((constructor)) void readEnvironment() {
    if (const char* n = std::getenv("TORQAVE_KILL_AFTER_FILE_CHANGE")) killAfter = std::atol(n);
    if (const char* n = std::getenv("TORQAVE_FAIL_FILE_CHANGE")) failFrom = std::atol(n);
    if (const char* n = std::getenv("TORQAVE_FAIL_CLOSE_AFTER_NAMING")) failNamedClose = std::atol(n);
    countFile = std::getenv("TORQAVE_COUNT_FILE_CHANGES");
}

// The open files that were linked to a name from /proc/self/fd: those named for good, and
// those linked to a temporary name (by that name) until it is renamed.
struct Naming {
    std::mutex mutex;
    std::set<int> named;
    std::map<std::string, int> temporary;
    long closes = 0;
};
Naming& naming() {
    static Naming* n = new Naming;  // used until the process ends
    return *n;
}

// A link of an open file (from "/proc/self/fd/<fd>") to `to` has gone through.
void linkedOpenFile(const char* from, const char* to) {
    constexpr std::string_view self = "/proc/self/fd/";
    if (failNamedClose == 0 || !from || !to || !std::string_view(from).starts_with(self)) return;
    const int fd = std::atoi(from + self.size());
    Naming& n = naming();
    std::lock_guard lock(n.mutex);
    if (std::string_view(to).ends_with(".tmp~")) n.temporary[to] = fd;
    else n.named.insert(fd);
}

// A rename from `from` has gone through: a temporary name of an open file names it for good.
void renamed(const char* from) {
    if (failNamedClose == 0 || !from) return;
    Naming& n = naming();
    std::lock_guard lock(n.mutex);
    if (const auto it = n.temporary.find(from); it != n.temporary.end()) {
        n.named.insert(it->second);
        n.temporary.erase(it);
    }
}

// Whether the close of `fd` is the one that fails.
bool closeFails(int fd) {
    if (failNamedClose == 0) return false;
    Naming& n = naming();
    std::lock_guard lock(n.mutex);
    std::erase_if(n.temporary, [&](const auto& t) { return t.second == fd; });
    return n.named.erase(fd) > 0 && ++n.closes == failNamedClose;
}

__attribute__((destructor)) void writeCount() {
    if (!countFile) return;
    static const auto write = next<ssize_t (*)(int, const void*, size_t)>("write");
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%ld\n", changes.load());
    const int fd = ::open(countFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (write(fd, text, static_cast<std::size_t>(n)) != n) std::fprintf(stderr, "cannot write %s\n", countFile);
    ::close(fd);
}

bool isBookkeeping(const char* path) {
    if (!path) return false;
    std::string_view name(path);
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return name == "torqave.lock" || name.ends_with(".running~") || name.ends_with(".set~") ||
           name == "temporaries.sweep~";
}

// Whether a name is there (a link itself, unless `follow`).
bool there(int dir, const char* path, bool follow = false) {
    struct stat st {};
    return ::fstatat(dir, path, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

// Whether bytes written to `fd` go to the disk: a regular file but standard input,
// output and error.
bool onDisk(int fd) {
    struct stat st {};
    return fd > 2 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// A call failed as on a full disk: `failed`, what it then gives.
template <typename Result>
Result noRoom(Result failed = Result(-1)) {
    errno = ENOSPC;
    return failed;
}

// Takes the next number for a change that would go through; false when the disk is
// full by then.
bool roomFor() {
    if (!full && ++changes < failFrom) return true;
    full = true;
    return false;
}

// A change: `call` makes it, `went` tells from its result that it went through, and
// `goes`, asked before it is made, whether it would. Counted, and the program killed
// after the Nth; or, while failing, failed from the Nth on.
template <typename Goes, typename Call, typename Went>
auto change(Goes goes, Call call, Went went) {
    using Result = decltype(call());
    if (failFrom > 0) {
        if (!goes()) return call();  // fails as it would: no change
        if (!roomFor()) return noRoom<Result>();
        const Result result = call();
        if (!went(result)) --changes;
        return result;
    }
    const Result result = call();
    if (went(result)) {
        const int saved = errno;
        if (++changes == killAfter) ::raise(SIGKILL);
        errno = saved;
    }
    return result;
}

// A change of a name, one or two names of the folder: the bookkeeping's go as they would.
template <typename Goes, typename Call>
int named(const char* one, const char* other, Goes goes, Call call) {
    if (isBookkeeping(one) || isBookkeeping(other)) return call();
    return change(goes, call, [](int result) { return result == 0; });
}

// A write in place; counted when it wrote.
template <typename Call>
ssize_t patched(std::size_t size, Call call) {
    return change([&] { return size > 0; }, call, [](ssize_t result) { return result > 0; });
}

// A write of bytes to `fd`: fails on a full disk.
template <typename Call>
auto written(int fd, Call call) {
    using Result = decltype(call());
    return full && onDisk(fd) ? noRoom<Result>() : call();
}

// A stream's bytes held and not yet written, dropped on a full disk: true when there were.
bool droppedOnFullDisk(FILE* stream) {
    if (!full || !stream || ::__fpending(stream) == 0 || !onDisk(::fileno(stream))) return false;
    ::__fpurge(stream);
    return true;
}

} // namespace

extern "C" {

int rename(const char* from, const char* to) noexcept {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    const int result = named(from, to, [&] { return there(AT_FDCWD, from); }, [&] { return real(from, to); });
    if (result == 0) renamed(from);
    return result;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    const int result =
        named(from, to, [&] { return there(fromDir, from); }, [&] { return real(fromDir, from, toDir, to); });
    if (result == 0) renamed(from);
    return result;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept {
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const int result = named(
        from, to,
        [&] { return there(fromDir, from) && (!(flags & RENAME_NOREPLACE) || !there(toDir, to)); },
        [&] { return real(fromDir, from, toDir, to, flags); });
    if (result == 0) renamed(from);
    return result;
}

int link(const char* from, const char* to) noexcept {
    static const auto real = next<int (*)(const char*, const char*)>("link");
    return named(from, to, [&] { return there(AT_FDCWD, from) && !there(AT_FDCWD, to); },
                 [&] { return real(from, to); });
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    auto goes = [&] {
        struct stat st {};
        const bool source = (flags & AT_EMPTY_PATH) && from && !*from ? ::fstat(fromDir, &st) == 0
                                                                      : there(fromDir, from, flags & AT_SYMLINK_FOLLOW);
        return source && !there(toDir, to);
    };
    const int result = named(from, to, goes, [&] { return real(fromDir, from, toDir, to, flags); });
    if (result == 0) linkedOpenFile(from, to);
    return result;
}

int unlink(const char* path) noexcept {
    static const auto real = next<int (*)(const char*)>("unlink");
    return named(path, nullptr, [&] { return there(AT_FDCWD, path); }, [&] { return real(path); });
}

int unlinkat(int dir, const char* path, int flags) noexcept {
    static const auto real = next<int (*)(int, const char*, int)>("unlinkat");
    return named(path, nullptr, [&] { return there(dir, path); }, [&] { return real(dir, path, flags); });
}

int remove(const char* path) noexcept {
    static const auto real = next<int (*)(const char*)>("remove");
    return named(path, nullptr, [&] { return there(AT_FDCWD, path); }, [&] { return real(path); });
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return patched(size, [&] { return real(fd, bytes, size, offset); });
}

ssize_t pwrite64(int fd, const void* bytes, size_t size, off64_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return patched(size, [&] { return real(fd, bytes, size, offset); });
}

ssize_t write(int fd, const void* bytes, size_t size) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return written(fd, [&] { return real(fd, bytes, size); });
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
    static const auto real = next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    return written(fd, [&] { return real(fd, pieces, count); });
}

ssize_t copy_file_range(int from, loff_t* fromAt, int to, loff_t* toAt, size_t size, unsigned int flags) {
    static const auto real = next<ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned int)>("copy_file_range");
    return written(to, [&] { return real(from, fromAt, to, toAt, size, flags); });
}

int fallocate(int fd, int mode, off_t offset, off_t size) {
    static const auto real = next<int (*)(int, int, off_t, off_t)>("fallocate");
    return written(fd, [&] { return real(fd, mode, offset, size); });
}

size_t fwrite(const void* bytes, size_t size, size_t count, FILE* stream) {
    static const auto real = next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    if (full && size > 0 && count > 0 && onDisk(::fileno(stream))) return noRoom<size_t>(0);
    return real(bytes, size, count, stream);
}

int fputs(const char* text, FILE* stream) {
    static const auto real = next<int (*)(const char*, FILE*)>("fputs");
    if (full && *text && onDisk(::fileno(stream))) return noRoom(EOF);
    return real(text, stream);
}

int fflush(FILE* stream) {
    static const auto real = next<int (*)(FILE*)>("fflush");
    if (droppedOnFullDisk(stream)) return noRoom(EOF);
    return real(stream);
}

int close(int fd) {
    static const auto real = next<int (*)(int)>("close");
    const bool fails = closeFails(fd);
    const int result = real(fd);
    if (!fails || result != 0) return result;
    errno = EIO;
    return -1;
}

int fclose(FILE* stream) {
    static const auto real = next<int (*)(FILE*)>("fclose");
    const bool dropped = droppedOnFullDisk(stream);
    const int result = real(stream);
    return dropped ? noRoom(EOF) : result;
}

} // extern "C"
