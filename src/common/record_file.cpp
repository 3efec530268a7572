#include "common/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tq {

std::size_t recordCount(std::uintmax_t fileSize, std::size_t length) {
    if (length == 0) return 0;
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<std::size_t>(std::nearbyint(static_cast<double>(fileSize) / static_cast<double>(length)));
}

std::string fitRecord(std::string_view bytes, std::size_t length) {
    std::string out(bytes.substr(0, length));
    out.resize(length, ' ');
    return out;
}

RecordSet::RecordSet(std::string data, std::size_t length) : data_(std::move(data)), length_(length) {
    count_ = recordCount(data_.size(), length_);
    data_.resize(count_ * length_, ' ');
}

RecordSet RecordSet::load(const fs::path& file, std::size_t length) {
    auto bytes = readFile(file);
    if (!bytes) return RecordSet(std::string(), length);
    return RecordSet(std::move(*bytes), length);
}

RecordStream::RecordStream(const fs::path& file, std::size_t length) : file_(file), length_(length) {
    fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return;
        throw FileReadError(file);
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || length_ == 0) {
        ::close(fd_);
        fd_ = -1;
        if (length_ == 0) return;
        // A file that is not a regular one has no size to count its records by: read whole.
        auto bytes = readFile(file);
        const RecordSet whole(bytes ? std::move(*bytes) : std::string(), length_);
        buffer_ = whole.bytes();
        count_ = whole.count();
        filled_ = buffer_.size();
        atEnd_ = true;
        return;
    }
    count_ = recordCount(static_cast<std::uintmax_t>(st.st_size), length_);
    const std::size_t records = std::max<std::size_t>(1, (std::size_t{1} << 18) / length_);
    buffer_.resize(std::min(count_, records) * length_);
}

RecordStream::~RecordStream() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string_view> RecordStream::next() {
    if (given_ == count_) return std::nullopt;
    if (filled_ - at_ < length_) {
        // The rest moves to the front and the buffer is filled up again.
        std::memmove(buffer_.data(), buffer_.data() + at_, filled_ - at_);
        filled_ -= at_;
        at_ = 0;
        while (!atEnd_ && filled_ < buffer_.size()) {
            const ssize_t n = ::read(fd_, buffer_.data() + filled_, buffer_.size() - filled_);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw FileReadError(file_);
            }
            if (n == 0) atEnd_ = true;
            filled_ += static_cast<std::size_t>(n);
            ioCounters().bytesRead += static_cast<std::size_t>(n);
        }
        if (filled_ < length_) {
            // The short last record (or a file cut meanwhile) is padded with blanks.
            std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(filled_),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(length_), ' ');
            filled_ = length_;
        }
    }
    const std::string_view record(buffer_.data() + at_, length_);
    at_ += length_;
    ++given_;
    return record;
}

RecordFileWriter::RecordFileWriter(fs::path target, std::size_t length) : out_(std::move(target)), length_(length) {
    // Room for as many bytes as the file's last copy holds (a week's files keep about
    // their size from one run to the next), so that the buffer is not grown and copied
    // piece by piece.
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(out_.target(), ec);
    if (!ec && size > 0) out_.buffer().reserve(static_cast<std::size_t>(size));
}

void RecordFileWriter::add(std::string_view record) {
    std::string& b = out_.buffer();
    std::size_t n = record.size() < length_ ? record.size() : length_;
    b.append(record.data(), n);
    b.append(length_ - n, ' ');
    ++count_;
}

FixedRecordFile::FixedRecordFile(const fs::path& file, std::size_t length, Mode mode) : length_(length) {
    if (mode == Mode::ReadOnly) {
        file_ = std::fopen(file.c_str(), "rb");
        if (!file_ && errno != ENOENT && errno != ENOTDIR) throw FileReadError(file);
        struct stat st {};
        if (file_ && (::fstat(::fileno(file_), &st) != 0 || !S_ISREG(st.st_mode))) {
            std::fclose(file_);
            file_ = nullptr;
            throw FileReadError(file);  // a folder in the file's place
        }
    } else {
        // Only a file that is not there is created; one that is there but does not
        // open is left as it is (never emptied) and the file stays closed.
        file_ = std::fopen(file.c_str(), "r+b");
        if (!file_ && errno == ENOENT) file_ = std::fopen(file.c_str(), "w+bx");
    }
}

FixedRecordFile::~FixedRecordFile() {
    if (file_) std::fclose(file_);
}

std::size_t FixedRecordFile::count() const {
    if (!file_) return 0;
    if (std::fseek(file_, 0, SEEK_END) != 0) return 0;
    long size = std::ftell(file_);
    return size < 0 ? 0 : recordCount(static_cast<std::uintmax_t>(size), length_);
}

bool FixedRecordFile::read(std::size_t n, std::string& out) {
    if (!file_ || n < 1 || n > count()) return false;
    if (std::fseek(file_, static_cast<long>((n - 1) * length_), SEEK_SET) != 0) return false;
    out.assign(length_, ' ');
    std::size_t got = std::fread(out.data(), 1, length_, file_);
    ioCounters().bytesRead += got;
    return got > 0;
}

bool FixedRecordFile::write(std::size_t n, std::string_view record) {
    if (!file_ || n < 1 || n > count() + 1) return false;
    if (std::fseek(file_, static_cast<long>((n - 1) * length_), SEEK_SET) != 0) return false;
    std::string fixed = fitRecord(record, length_);
    bool ok = std::fwrite(fixed.data(), 1, length_, file_) == length_;
    if (ok) ioCounters().bytesWritten += length_;
    return ok;
}

bool FixedRecordFile::flush() { return file_ && std::fflush(file_) == 0; }

} // namespace tq
