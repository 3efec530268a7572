#pragma once
// Shared pieces of the tests: temporary application folders and the real JV-Data records.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/files.h"

namespace tq::test {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(std::string_view relative) const { return appFile(path_, relative); }

private:
    fs::path path_;
};

// A file or folder made immutable (as `chattr +i` makes it) for the life of the object:
// it cannot be written, replaced, removed or, for a folder, have names added or removed,
// even by root. made() is false where the system does not let the flag be set (not root,
// or a file system without it); the test then has nothing to try.
class Immutable {
public:
    explicit Immutable(fs::path path);
    ~Immutable() { lift(); }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool made() const { return made_; }
    void lift();

private:
    fs::path path_;
    bool made_ = false;
};

// The bytes of a real JV-Data record from the fixtures folder ("RA.jvd", ...).
std::string fixtureRecord(const std::string& name);

// Writes bytes to a file, creating its folder.
void writeBytes(const fs::path& file, std::string_view bytes);
// The bytes of a file; fails the test when it is missing.
std::string readBytes(const fs::path& file);

// Every file under an application folder but the JV-Data store, by relative name.
std::map<std::string, std::string> filesBesidesStore(const fs::path& appDir);

// UTF-8 literal to CP932 bytes.
std::string sj(std::string_view utf8);

// The threads the tests give a stage whose files and texts do not depend on them:
// several, as the default Threads setting (every core) gives on a machine of more
// than one core.
constexpr unsigned kStageThreads = 4;

} // namespace tq::test
