/*
 * Implements the shared test helpers: temporary folders with unique names that are removed on
 * destruction, and an immutable flag that is set and lifted through the Linux file-flag ioctls. It
 * also provides readers and writers of files that report trouble as Google Test failures instead
 * of throwing. A read that fails adds a failure and yields empty bytes, so the test goes on and
 * its later checks show what differed.
 */
#include "support/test_support.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "common/cp932.h"

namespace tq::test {

TempDir::TempDir() {
    // The process id keeps concurrent test processes apart and the counter keeps the folders of
    // one process apart; a leftover of the same name is cleared first.
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("torqave-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

namespace {
// Sets or clears the immutable flag of `path`; false when the system refuses.
bool setImmutable(const fs::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // The current flags are read and only the immutable bit is changed, so the file's other flags
    // survive.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
} // namespace

Immutable::Immutable(fs::path path) : path_(std::move(path)), made_(setImmutable(path_, true)) {}

void Immutable::lift() {
    if (made_ && !setImmutable(path_, false)) ADD_FAILURE() << path_ << " stays immutable";
    // Cleared even when lifting fails, so the destructor neither retries nor reports a second
    // time.
    made_ = false;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string fixtureRecord(const std::string& name) {
    auto bytes = readFile(fs::path(TORQAVE_FIXTURES_DIR) / name);
    if (!bytes) {
        ADD_FAILURE() << "missing fixture " << name << " in " << TORQAVE_FIXTURES_DIR;
        return {};
    }
    return *bytes;
}

void writeBytes(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    // ASSERT_TRUE in a void helper returns only from writeBytes; the calling test carries on.
    ASSERT_TRUE(writeFileAtomic(file, bytes)) << file;
}

std::map<std::string, std::string> filesBesidesStore(const fs::path& appDir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(appDir)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), appDir).string();
        // A prefix test on the relative path, so everything under JVSTORE is left out.
        if (rel.rfind("JVSTORE", 0) == 0) continue;
        out[rel] = readBytes(e.path());
    }
    return out;
}

std::string readBytes(const fs::path& file) {
    auto bytes = readFile(file);
    if (!bytes) {
        ADD_FAILURE() << "missing file " << file;
        return {};
    }
    return *bytes;
}

std::string sj(std::string_view utf8) { return cp932::encode(utf8); }

} // namespace tq::test
