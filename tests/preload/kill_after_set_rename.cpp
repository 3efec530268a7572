// Preloaded into a program (LD_PRELOAD) by the tests that cut a set of files in two: the
// program ends with SIGKILL, as `kill -9` would end it, right after the Nth rename
// (TORQAVE_KILL_AFTER_SET_RENAME=N) into a folder that holds a set journal ("*.set~"),
// that is, a rename of a set's files going in together. Without the variable, or once a
// run has fewer such renames, the program runs as it would.
#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Whether the folder of `path` holds a set journal.
bool folderHoldsJournal(const char* path) {
    std::string folder(path);
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash == 0 ? 1 : slash);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* e = ::readdir(dir)) {
        const std::size_t n = std::strlen(e->d_name);
        if (n >= 5 && std::strcmp(e->d_name + n - 5, ".set~") == 0) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    const int result = real(from, to);
    static const char* const after = std::getenv("TORQAVE_KILL_AFTER_SET_RENAME");
    static int renamed = 0;
    if (result == 0 && after && folderHoldsJournal(to) && ++renamed == std::atoi(after)) ::raise(SIGKILL);
    return result;
}
