#include "common/process_memory.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace tq {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = false;  // the sanitizers bring their own and ignore the setting
#else
constexpr bool kOwnAllocator = true;
#endif

// The C library's settings, read once when a program starts.
constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHeapLargePages = "glibc.malloc.hugetlb";
// Set for the restarted program: "=" and the setting it was started with, or "-"
// where it had none.
constexpr const char* kTunablesBefore = "TORQAVE_TUNABLES_BEFORE";

// Large pages are given to memory that asks for them, and only to that.
bool largePagesOnRequestOnly() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string modes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return modes.find("[madvise]") != std::string::npos;
}

} // namespace

void useLargePagesForTheHeap(char** argv) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 35)
    if (const char* before = std::getenv(kTunablesBefore)) {
        // The restarted program: the library has read its setting; hand on the original.
        if (before[0] == '=')
            ::setenv(kTunables, before + 1, 1);
        else
            ::unsetenv(kTunables);
        ::unsetenv(kTunablesBefore);
        return;
    }
    if (!kOwnAllocator || argv == nullptr || argv[0] == nullptr) return;
    const char* found = std::getenv(kTunables);
    const bool hadTunables = found != nullptr;
    const std::string tunables = hadTunables ? found : "";
    if (tunables.find(kHeapLargePages) != std::string::npos) return;  // the user's own choice
    if (!largePagesOnRequestOnly()) return;
    const std::string before = hadTunables ? "=" + tunables : "-";
    const std::string with = (tunables.empty() ? "" : tunables + ":") + kHeapLargePages + "=1";
    if (::setenv(kTunablesBefore, before.c_str(), 1) == 0 && ::setenv(kTunables, with.c_str(), 1) == 0)
        ::execv("/proc/self/exe", argv);
    // No restart: go on as started, with the environment as it was.
    if (hadTunables)
        ::setenv(kTunables, tunables.c_str(), 1);
    else
        ::unsetenv(kTunables);
    ::unsetenv(kTunablesBefore);
#else
    (void)argv;
#endif
}

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Large blocks come from the heap rather than from mappings of their own, and a
    // freed heap top is not given back: the next file's buffer reuses the pages.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

} // namespace tq
