#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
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

FileReadError::FileReadError(const fs::path& file) : std::runtime_error(fileReadFailedText(file)), file_(file) {}

std::string fileReadFailedText(const fs::path& file) { return file.string() + " を読み込めませんでした。"; }

namespace {
// An open that failed because nothing is there: the file, or a folder on its path.
bool missingError(int error) { return error == ENOENT || error == ENOTDIR; }
} // namespace

namespace {
// Reads from `fd` into `out` from byte `from` on until the end of the file, growing
// `out` when the file is longer than it was. False on a read error (a folder in the
// file's place fails here).
bool readToEnd(int fd, std::string& out, std::size_t from) {
    std::size_t got = from;
    for (;;) {
        if (got == out.size()) out.resize(out.size() < (1u << 16) ? (1u << 16) : out.size() * 2);
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return true;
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
        std::size_t got = 0;
        if (S_ISREG(st.st_mode) && st.st_size > 0) {
            out.resize(static_cast<std::size_t>(st.st_size) + 1);  // one byte more: the end shows as a short read
            while (got < out.size()) {
                const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    ok = false;
                    break;
                }
                if (n == 0) break;
                got += static_cast<std::size_t>(n);
            }
            if (ok && got < out.size()) out.resize(got);
            else if (ok) ok = readToEnd(fd, out, got);
        } else {
            ok = readToEnd(fd, out, 0);
        }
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
    // looked at for its size, to make room for the rest at once. A folder in the file's
    // place fails the read.
    if (buffer.size() < (1u << 16)) buffer.resize(1u << 16);
    std::size_t got = 0;
    bool ok = true;
    for (;;) {
        if (got == buffer.size()) {
            struct stat st {};
            std::size_t want = buffer.size() * 2;
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) >= got)
                want = std::max(want, static_cast<std::size_t>(st.st_size) + 1);
            buffer.resize(want);
        }
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok) throw FileReadError(file);
    ioCounters().bytesRead += got;
    return std::string_view(buffer.data(), got);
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
bool writeWhole(const fs::path& file, std::string_view bytes, const char* mode) {
    std::FILE* f = std::fopen(file.c_str(), mode);
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fclose(f) == 0) && ok;
    if (ok) ioCounters().bytesWritten += bytes.size();
    return ok;
}
} // namespace

bool fileHolds(const fs::path& file, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) == bytes.size();
    // Compared a piece at a time, so that the file's bytes need no buffer of their size;
    // its size is known, so no read looks for its end.
    char piece[1 << 16];
    std::size_t at = 0;
    while (same && at < bytes.size()) {
        const ssize_t n = ::read(fd, piece, std::min(sizeof piece, bytes.size() - at));
        if (n < 0) {
            if (errno == EINTR) continue;
            same = false;
        } else if (n == 0) {
            same = false;  // shorter than it was a moment ago
        } else {
            const auto got = static_cast<std::size_t>(n);
            same = got <= bytes.size() - at && std::memcmp(piece, bytes.data() + at, got) == 0;
            at += got;
        }
    }
    ::close(fd);
    if (same) ioCounters().bytesRead += bytes.size();
    return same;
}

namespace {
bool writeAll(int fd, std::string_view bytes) {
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

std::atomic<unsigned long> temporarySerial{0};

// A name for a temporary file of this process and this write alone: two writers of one
// target (two processes, or two threads) never rename each other's temporary file.
fs::path temporaryName(const fs::path& target) {
    fs::path temp = target;
    temp += "." + std::to_string(::getpid()) + "-" + std::to_string(++temporarySerial) + ".tmp~";
    return temp;
}

enum class Unnamed { Done, Failed, NotHere };

// Writes the bytes into a file without a name in the target's folder, then gives it the
// target's name: linked straight to it when there is no file yet, otherwise linked to a
// temporary name and renamed over it. Creating a file without a name does not lock the
// folder, so threads writing into one folder do not wait for each other, and a write cut
// short leaves nothing behind. NotHere when the system cannot do it (no such files on this
// file system, no /proc): the caller then writes a named temporary file.
Unnamed commitUnnamed(const fs::path& target, std::string_view bytes) {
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
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno != EEXIST) {
            result = Unnamed::NotHere;  // no /proc, or links refused: a named file may still do
        } else {
            const fs::path temp = temporaryName(target);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                result = Unnamed::Failed;
            } else if (::rename(temp.c_str(), target.c_str()) != 0) {
                deleteIfExists(temp);
                result = Unnamed::Failed;
            }
        }
    }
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
fs::path writeNamedTemporary(const fs::path& target, std::string_view bytes) {
    fs::path temp = temporaryName(target);
    if (!writeWhole(temp, bytes, "wb")) {
        deleteIfExists(temp);
        return {};
    }
    return temp;
}

// The target replaced by `bytes` (see writeFileAtomic).
bool commitBytes(const fs::path& target, std::string_view bytes) {
    if (injectedFailure(target)) return false;
    switch (commitUnnamed(target, bytes)) {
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
    if (ec) deleteIfExists(temp);
    return !ec;
}
} // namespace

bool writeFileAtomic(const fs::path& file, std::string_view bytes) { return commitBytes(file, bytes); }

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
    if (!temp_.empty()) deleteIfExists(temp_);
}

std::function<bool(const fs::path&)>& AtomicFile::failureInjector() {
    static std::function<bool(const fs::path&)> injector;
    return injector;
}

bool AtomicFile::writeTemporary() { return !injectedFailure(target_) && writeNamedTemporary(); }

bool AtomicFile::writeNamedTemporary() {
    temp_ = tq::writeNamedTemporary(target_, buffer_);
    return !temp_.empty();
}

bool AtomicFile::renameOverTarget() {
    std::error_code ec;
    fs::rename(temp_, target_, ec);
    if (ec) {
        deleteIfExists(temp_);
        temp_.clear();
        return false;
    }
    temp_.clear();
    buffer_.clear();
    return true;
}

bool AtomicFile::commit() {
    if (!commitBytes(target_, buffer_)) return false;
    buffer_.clear();
    return true;
}

namespace {
// A second name for the file a set's commit replaces, under which its last content stays
// until the whole set is in. Empty when there is no file to keep; nullopt when there is
// one that cannot be kept (a folder in its place), which fails the set before any rename.
std::optional<fs::path> keepReplaced(const fs::path& target) {
    const fs::path kept = temporaryName(target);
    if (::link(target.c_str(), kept.c_str()) == 0) return kept;
    if (missingError(errno)) return fs::path();
    std::error_code ec;
    if (fs::is_regular_file(target, ec) && fs::copy_file(target, kept, ec)) return kept;  // no hard links here
    deleteIfExists(kept);
    return std::nullopt;
}
} // namespace

namespace {
// While a set's files are renamed in, a journal in each folder of the set names every
// replaced target with the name its last content is kept under ("" where there was no
// file) and the temporary file of its new content, so that a run killed part-way can be
// undone by the next one (see undoInterruptedSets). Fields end with a NUL: the mark, the
// journals, then target, kept and temporary name by threes, then "end"; a journal
// without its end was cut short before any rename.
constexpr std::string_view kSetJournalMark = "torqave set journal";
constexpr std::string_view kSetJournalSuffix = ".set~";

std::vector<fs::path> writeSetJournals(const std::vector<AtomicFile*>& changed, const std::vector<fs::path>& kept,
                                       const std::vector<fs::path>& temporaries, bool& ok) {
    std::vector<fs::path> folders;
    for (const AtomicFile* f : changed) {
        fs::path folder = f->target().has_parent_path() ? f->target().parent_path() : fs::path(".");
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
    std::vector<fs::path> journals;
    for (const fs::path& folder : folders)
        journals.push_back(folder / ("set." + std::to_string(::getpid()) + "-" + std::to_string(++temporarySerial) +
                                     std::string(kSetJournalSuffix)));
    // Names are kept relative to the journal's folder, so a folder moved as a whole
    // keeps its journals true.
    ok = true;
    for (std::size_t j = 0; j < journals.size() && ok; ++j) {
        const fs::path base = fs::absolute(folders[j]);
        auto relative = [&](const fs::path& p) { return fs::absolute(p).lexically_relative(base).string(); };
        std::string text;
        auto field = [&](std::string_view f) {
            text.append(f);
            text += '\0';
        };
        field(kSetJournalMark);
        field(std::to_string(journals.size()));
        for (const fs::path& other : journals) field(relative(other));
        for (std::size_t i = 0; i < changed.size(); ++i) {
            field(relative(changed[i]->target()));
            field(kept[i].empty() ? std::string() : relative(kept[i]));
            field(relative(temporaries[i]));
        }
        field("end");
        if (!writeWhole(journals[j], text, "wb")) ok = false;
    }
    if (!ok)
        for (const fs::path& j : journals) deleteIfExists(j);
    return journals;
}

// The fields of a journal; empty when it is no whole journal.
std::vector<std::string> setJournalFields(const fs::path& journal) {
    std::optional<std::string> text;
    try {
        text = readFile(journal);
    } catch (const FileReadError&) {
        return {};
    }
    if (!text) return {};
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t end; (end = text->find('\0', from)) != std::string::npos; from = end + 1)
        fields.emplace_back(text->substr(from, end - from));
    if (from != text->size() || fields.size() < 3 || fields.front() != kSetJournalMark || fields.back() != "end")
        return {};
    return fields;
}
} // namespace

AtomicFile* AtomicFile::commitTogether(const std::vector<AtomicFile*>& files) {
    std::vector<AtomicFile*> changed;
    for (AtomicFile* f : files)
        if (!fileHolds(f->target_, f->buffer_)) changed.push_back(f);
    for (AtomicFile* f : changed)
        if (!f->writeTemporary()) return f;  // the temporary files written so far go with their objects
    std::vector<fs::path> kept;  // the last content of each changed target, empty: none
    auto dropKept = [&] {
        for (const fs::path& k : kept)
            if (!k.empty()) deleteIfExists(k);
    };
    for (AtomicFile* f : changed) {
        std::optional<fs::path> k = keepReplaced(f->target_);
        if (!k) {
            dropKept();
            return f;
        }
        kept.push_back(std::move(*k));
    }
    // One file alone is replaced by one rename: there is nothing to undo after a kill.
    std::vector<fs::path> journals;
    if (changed.size() > 1) {
        bool written = false;
        std::vector<fs::path> temporaries;
        for (const AtomicFile* f : changed) temporaries.push_back(f->temp_);
        journals = writeSetJournals(changed, kept, temporaries, written);
        if (!written) {
            dropKept();
            return changed.front();
        }
    }
    auto dropJournals = [&] {
        for (const fs::path& j : journals) deleteIfExists(j);
    };
    for (std::size_t i = 0; i < changed.size(); ++i) {
        if (changed[i]->renameOverTarget()) {
            if (setRenameHook()) setRenameHook()(i + 1);
            continue;
        }
        // Puts back every file replaced so far: its kept content, or no file where there was none.
        for (std::size_t j = 0; j < i; ++j) {
            std::error_code ec;
            if (kept[j].empty()) fs::remove(changed[j]->target_, ec);
            else fs::rename(kept[j], changed[j]->target_, ec);
        }
        dropJournals();
        dropKept();
        return changed[i];
    }
    dropJournals();
    dropKept();
    return nullptr;
}

std::function<void(std::size_t)>& AtomicFile::setRenameHook() {
    static std::function<void(std::size_t)> hook;
    return hook;
}

namespace {
// Puts back the last content of every set of files whose run was killed while it renamed
// the set in, as the journals found in `folder` name them: a set is replaced whole or
// not at all, also across a kill.
void undoInterruptedSets(const fs::path& folder, const std::vector<fs::path>& found) {
    std::error_code ec;
    for (const fs::path& journal : found) {
        if (!fs::exists(journal, ec)) continue;  // undone with a journal of another folder
        const std::vector<std::string> fields = setJournalFields(journal);
        if (fields.empty()) {  // cut short while it was written: no file of its set was renamed
            deleteIfExists(journal);
            continue;
        }
        const std::size_t journals = static_cast<std::size_t>(std::strtoul(fields[1].c_str(), nullptr, 10));
        const std::size_t filesFrom = 2 + journals;
        if (filesFrom > fields.size() - 1 || (fields.size() - 1 - filesFrom) % 3 != 0) {
            deleteIfExists(journal);
            continue;
        }
        bool undone = true;
        for (std::size_t f = filesFrom; f + 2 < fields.size(); f += 3) {
            const fs::path target = folder / fields[f];
            std::error_code step;
            if (!fields[f + 2].empty()) fs::remove(folder / fields[f + 2], step);  // new content not renamed in
            if (fields[f + 1].empty()) {
                fs::remove(target, step);  // there was no file before the set
            } else if (const fs::path kept = folder / fields[f + 1]; fs::exists(kept, step)) {
                fs::rename(kept, target, step);
                // A target not yet replaced is the kept file itself: the rename leaves both names.
                if (!step && fs::exists(kept)) fs::remove(kept, step);
            }
            if (step) undone = false;
        }
        // A journal stays while a file could not be put back, so the next run tries again.
        if (!undone) continue;
        for (std::size_t j = 2; j < filesFrom; ++j) deleteIfExists(folder / fields[j]);
        deleteIfExists(journal);
    }
}
} // namespace

void removeStrayTemporaries(const fs::path& folder, const std::vector<std::string>& names) {
    removeStrayTemporaries(folder, [&](std::string_view of) {
        return names.empty() || std::find(names.begin(), names.end(), of) != names.end();
    });
}

void removeStrayTemporaries(const fs::path& folder, const std::function<bool(std::string_view)>& isOwn) {
    std::vector<fs::path> journals, strays;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        std::string_view name = file;
        if (name.ends_with(kSetJournalSuffix)) {
            journals.push_back(it->path());
            continue;
        }
        // "<name>.<process>-<write>.tmp~", as temporaryName makes them.
        if (!name.ends_with(".tmp~")) continue;
        name.remove_suffix(5);
        const std::size_t dot = name.rfind('.');
        if (dot == std::string_view::npos) continue;
        const std::string_view serial = name.substr(dot + 1);
        const std::size_t dash = serial.find('-');
        auto digits = [](std::string_view s) {
            return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
        };
        if (dash == std::string_view::npos || !digits(serial.substr(0, dash)) || !digits(serial.substr(dash + 1)))
            continue;
        if (isOwn(name.substr(0, dot))) strays.push_back(it->path());
    }
    // A set of files that a killed run left half replaced gets its last content back
    // first: its kept files are temporary files too.
    if (!journals.empty()) undoInterruptedSets(folder, journals);
    for (const fs::path& stray : strays) {
        std::error_code removed;
        fs::remove(stray, removed);
    }
}

bool appendToFile(const fs::path& file, std::string_view bytes) { return writeWhole(file, bytes, "ab"); }

namespace {
bool writeAllAt(int fd, std::string_view bytes, std::uintmax_t offset) {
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
bool patchAt(int fd, std::uintmax_t offset, std::string_view bytes, std::string_view before) {
    if (writeAllAt(fd, bytes, offset)) {
        ioCounters().bytesWritten += bytes.size();
        return true;
    }
    writeAllAt(fd, before, offset);  // puts the record back as far as the system lets it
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

bool patchOpenFileInPlace(int fd, const fs::path& file, std::uintmax_t offset, std::string_view bytes,
                          std::string_view before) {
    if (bytes.size() != before.size() || injectedFailure(file)) return false;
    return patchAt(fd, offset, bytes, before);
}

IoCounters& ioCounters() {
    static IoCounters counters;
    return counters;
}

} // namespace tq
