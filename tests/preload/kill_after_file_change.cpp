// Preloaded into a program (LD_PRELOAD) by the tests that kill a stage at any moment of
// its run, counted in changes of its files. A change is a call that went through and that
// changes a name: rename, renameat, renameat2, link, linkat (the program names its files
// made without a name so), unlink, unlinkat and remove (std::filesystem's rename and
// remove come here too); or one that patches a file in place: pwrite (the day-before fix
// patches the histories so). Those of the folder's bookkeeping (the lock file
// torqave.lock, the marks "*.running~" and the sets' journals "*.set~") are not counted.
//
// TORQAVE_KILL_AFTER_FILE_CHANGE=N: the program ends with SIGKILL, as `kill -9` would
// end it, right after its Nth change; a run with fewer runs as it would.
// TORQAVE_COUNT_FILE_CHANGES=FILE: at its exit the program writes into FILE how many
// changes it made.
//
// The stages change files on several threads: the count is one atomic counter.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace {

std::atomic<long> changes{0};
long killAfter = 0;               // 0: never
const char* countFile = nullptr;  // nullptr: not written

__attribute__((constructor)) void readEnvironment() {
    if (const char* n = std::getenv("TORQAVE_KILL_AFTER_FILE_CHANGE")) killAfter = std::atol(n);
    countFile = std::getenv("TORQAVE_COUNT_FILE_CHANGES");
}

__attribute__((destructor)) void writeCount() {
    if (!countFile) return;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%ld\n", changes.load());
    const int fd = ::open(countFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::write(fd, text, static_cast<std::size_t>(n)) != n) std::fprintf(stderr, "cannot write %s\n", countFile);
    ::close(fd);
}

bool isBookkeeping(const char* path) {
    if (!path) return false;
    std::string_view name(path);
    if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return name == "torqave.lock" || name.ends_with(".running~") || name.ends_with(".set~");
}

// One change made; the kill when it is the Nth.
void changed() {
    const int saved = errno;
    if (++changes == killAfter) ::raise(SIGKILL);
    errno = saved;
}

// After a name change: counts it when it went through and names no bookkeeping file.
int named(int result, const char* one, const char* other = nullptr) {
    if (result == 0 && !isBookkeeping(one) && !isBookkeeping(other)) changed();
    return result;
}

// After a write in place: counts it when it wrote.
ssize_t patched(ssize_t result) {
    if (result > 0) changed();
    return result;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int rename(const char* from, const char* to) noexcept {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return named(real(from, to), from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return named(real(fromDir, from, toDir, to), from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept {
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return named(real(fromDir, from, toDir, to, flags), from, to);
}

int link(const char* from, const char* to) noexcept {
    static const auto real = next<int (*)(const char*, const char*)>("link");
    return named(real(from, to), from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return named(real(fromDir, from, toDir, to, flags), from, to);
}

int unlink(const char* path) noexcept {
    static const auto real = next<int (*)(const char*)>("unlink");
    return named(real(path), path);
}

int unlinkat(int dir, const char* path, int flags) noexcept {
    static const auto real = next<int (*)(int, const char*, int)>("unlinkat");
    return named(real(dir, path, flags), path);
}

int remove(const char* path) noexcept {
    static const auto real = next<int (*)(const char*)>("remove");
    return named(real(path), path);
}

ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return patched(real(fd, bytes, size, offset));
}

ssize_t pwrite64(int fd, const void* bytes, size_t size, off64_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return patched(real(fd, bytes, size, offset));
}

} // extern "C"
