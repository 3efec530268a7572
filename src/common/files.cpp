#include "common/files.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <system_error>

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

bool deleteIfExists(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    return !ec;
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

std::optional<std::string> readFile(const fs::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string out;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) return std::nullopt;
    ioCounters().bytesRead += out.size();
    return out;
}

namespace {
bool writeWhole(const fs::path& file, std::string_view bytes, const char* mode) {
    std::FILE* f = std::fopen(file.c_str(), mode);
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ioCounters().bytesWritten += bytes.size();
    return ok;
}
} // namespace

bool writeFileAtomic(const fs::path& file, std::string_view bytes) {
    AtomicFile out(file);
    out.write(bytes);
    return out.commit();
}

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() = default;

std::function<bool(const fs::path&)>& AtomicFile::failureInjector() {
    static std::function<bool(const fs::path&)> injector;
    return injector;
}

bool AtomicFile::commit() {
    if (failureInjector() && failureInjector()(target_)) return false;
    // A name of this process and this write alone: two writers of one target (two
    // processes, or two threads) never rename each other's temporary file.
    static std::atomic<unsigned long> serial{0};
    fs::path temp = target_;
    temp += "." + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".tmp~";
    if (!writeWhole(temp, buffer_, "wb")) {
        deleteIfExists(temp);
        return false;
    }
    std::error_code ec;
    fs::rename(temp, target_, ec);
    if (ec) {
        deleteIfExists(temp);
        return false;
    }
    buffer_.clear();
    return true;
}

bool appendToFile(const fs::path& file, std::string_view bytes) { return writeWhole(file, bytes, "ab"); }

IoCounters& ioCounters() {
    static IoCounters counters;
    return counters;
}

} // namespace tq
