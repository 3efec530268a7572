#pragma once
// Fixed-record files: records of one length L, record n at bytes (n-1)*L, no header,
// every record ending in CR LF.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/files.h"

namespace tq {

// The record count of a file of `fileSize` bytes: size / L rounded to the nearest
// whole number, halves to even (1.5 records count 2, 2.5 records count 2).
std::size_t recordCount(std::uintmax_t fileSize, std::size_t length);

// A whole record file held in memory: the way stages read their inputs once.
class RecordSet {
public:
    RecordSet() = default;
    RecordSet(std::string data, std::size_t length);

    // Loads a record file. A missing file is an empty set and is not created; one that
    // is there but cannot be read throws FileReadError.
    static RecordSet load(const fs::path& file, std::size_t length);

    std::size_t length() const { return length_; }
    std::size_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Record n, n = 1..count().
    std::string_view record(std::size_t n) const { return std::string_view(data_).substr((n - 1) * length_, length_); }
    // The records one after another: the bytes of a record file that holds them.
    const std::string& bytes() const { return data_; }
    // The same bytes taken out of the set, which is left empty: for a caller that makes
    // its next records in the buffer these were read into.
    std::string takeBytes() {
        std::string out = std::move(data_);
        data_.clear();
        count_ = 0;
        return out;
    }

private:
    std::string data_;
    std::size_t length_ = 0;
    std::size_t count_ = 0;
};

// A record file read record by record through a buffer of a few hundred kilobytes, for
// a stage that looks at each record once and keeps only some: the records are those
// RecordSet::load gives (the count rounded as recordCount, a short last record padded
// with blanks), without a buffer of the file's size.
class RecordStream {
public:
    // A missing file has no records and is not created; one that is there but cannot be
    // read throws FileReadError.
    RecordStream(const fs::path& file, std::size_t length);
    ~RecordStream();
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    std::size_t count() const { return count_; }
    // The next record, valid until the next call; nullopt after the last. Throws
    // FileReadError when the file cannot be read on.
    std::optional<std::string_view> next();

private:
    fs::path file_;
    int fd_ = -1;
    std::size_t length_;
    std::size_t count_ = 0;
    std::size_t given_ = 0;
    std::string buffer_;
    std::size_t at_ = 0;      // the next record's first byte in buffer_
    std::size_t filled_ = 0;  // bytes of buffer_ read from the file
    bool atEnd_ = false;
};

// Builds a record file in memory and writes it whole, through a temporary file
// renamed over the target, so a failure never loses the last good copy. commit()
// leaves a file that already holds exactly these bytes as it is.
class RecordFileWriter {
public:
    RecordFileWriter(fs::path target, std::size_t length);
    // Appends one record, blank-padded or cut to the length.
    void add(std::string_view record);
    // Room for `bytes` bytes in all, so that adding records up to that size copies nothing.
    void reserve(std::size_t bytes) { out_.buffer().reserve(bytes); }
    std::size_t count() const { return count_; }
    [[nodiscard]] bool commit() { return fileHolds(out_.target(), out_.buffer()) || out_.commit(); }
    AtomicFile& file() { return out_; }

private:
    AtomicFile out_;
    std::size_t length_;
    std::size_t count_ = 0;
};

// Random access to a record file on disk, for the few places that patch records in place.
class FixedRecordFile {
public:
    enum class Mode { ReadOnly, ReadWrite };
    // ReadOnly: a file that is there but cannot be opened throws FileReadError.
    // ReadWrite: a missing file is created empty; an existing one that cannot be
    // opened is left untouched and the object is not open.
    FixedRecordFile(const fs::path& file, std::size_t length, Mode mode);
    ~FixedRecordFile();
    FixedRecordFile(const FixedRecordFile&) = delete;
    FixedRecordFile& operator=(const FixedRecordFile&) = delete;

    // False when the file could not be opened (a missing file in read-only mode, an
    // existing file that refused to open for writing).
    bool isOpen() const { return file_ != nullptr; }
    std::size_t length() const { return length_; }
    std::size_t count() const;
    // Reads record n (1-based). False when n < 1 or beyond the count.
    bool read(std::size_t n, std::string& out);
    // Writes record n: 1..count() replaces in place, count()+1 appends. The record is
    // blank-padded or cut to the length. False when n is out of range or the write failed.
    [[nodiscard]] bool write(std::size_t n, std::string_view record);
    [[nodiscard]] bool append(std::string_view record) { return write(count() + 1, record); }
    [[nodiscard]] bool flush();

private:
    std::FILE* file_ = nullptr;
    std::size_t length_;
};

// `bytes` blank-padded or cut to exactly `length` bytes.
std::string fitRecord(std::string_view bytes, std::size_t length);

} // namespace tq
