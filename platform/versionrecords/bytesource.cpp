/*
 * Two byte sources, one over memory and one over an open regular file, share the same checked
 * Read(offset, length). CheckRange in the base rejects a range outside Size() before any
 * allocation or copy. FileSource holds one descriptor and the size taken at Open, and closes it on
 * destruction or move-assignment. It reads with positional calls that give TooShort if the file
 * has shrunk since Open.
 */
#include "bytesource.h"

#include <limits>
#include <string>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillmere::platform {

Status ByteSource::CheckRange(std::uint64_t offset, std::uint64_t length) const {
    const std::uint64_t size = Size();
    // Order matters: checking offset first keeps size - offset from wrapping, and the length is
    // checked before the test that it fits a size_t. With size 10, offset 4 and length 7, the
    // result is TooShort.
    if (offset > size) {
        return ReadError::OffsetPastEnd;
    }
    if (length > size - offset) {
        return ReadError::TooShort;
    }
    if (length > std::numeric_limits<std::size_t>::max()) {
        return ReadError::TooLarge;
    }
    return std::monostate{};
}

Expected<std::vector<std::byte>> MemorySource::Read(std::uint64_t offset,
                                                    std::uint64_t length) const {
    if (const Status range = CheckRange(offset, length); !range) {
        return range.Error();
    }
    // CheckRange has bounded offset + length by the data's size, so both casts and the copied
    // range stay within data_.
    const auto begin = data_.begin() + static_cast<std::ptrdiff_t>(offset);
    return std::vector<std::byte>(begin, begin + static_cast<std::ptrdiff_t>(length));
}

Expected<FileSource> FileSource::Open(const std::filesystem::path& path) {
#ifdef _WIN32
    const int descriptor = _wopen(path.c_str(), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        return ReadError::Unreadable;
    }
    struct _stat64 status {};
    // A directory, device or anything else that is not a regular file is refused.
    if (_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        _close(descriptor);
        return ReadError::Unreadable;
    }
#else
    // The name is resolved once, with O_PATH, which runs no device driver's
    // open and no FIFO wait; only a regular file is then opened for reading,
    // through /proc/self/fd, which reaches the very file found rather than
    // whatever the name points at by now.
    const int located = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (located < 0) {
        return ReadError::Unreadable;
    }
    struct stat status {};
    const bool regular = ::fstat(located, &status) == 0 && S_ISREG(status.st_mode);
    int descriptor = -1;
    if (regular) {
        const std::string reopen = "/proc/self/fd/" + std::to_string(located);
        descriptor = ::open(reopen.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    }
    ::close(located);
    if (descriptor < 0) {
        return ReadError::Unreadable;
    }
    // The reopened descriptor, the one actually read, is checked again. A negative size is refused
    // before the cast to unsigned.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        ::close(descriptor);
        return ReadError::Unreadable;
    }
#endif
    return FileSource(descriptor, static_cast<std::uint64_t>(status.st_size));
}

// The source is left with -1, so its destructor closes nothing.
FileSource::FileSource(FileSource&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), size_(other.size_) {}

FileSource& FileSource::operator=(FileSource&& other) noexcept {
    if (this != &other) {
        Close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        size_ = other.size_;
    }
    return *this;
}

FileSource::~FileSource() {
    Close();
}

void FileSource::Close() noexcept {
    if (descriptor_ >= 0) {
#ifdef _WIN32
        _close(descriptor_);
#else
        ::close(descriptor_);
#endif
        descriptor_ = -1;
    }
}

Expected<std::vector<std::byte>> FileSource::Read(std::uint64_t offset,
                                                  std::uint64_t length) const {
    if (const Status range = CheckRange(offset, length); !range) {
        return range.Error();
    }
    // The whole length is allocated up front; CheckRange has already capped it at the file's size.
    std::vector<std::byte> bytes(static_cast<std::size_t>(length));
    std::size_t done = 0;
#ifdef _WIN32
    // On Windows the position is set once, and each _read continues from where the last one
    // stopped.
    if (_lseeki64(descriptor_, static_cast<__int64>(offset), SEEK_SET) < 0) {
        return ReadError::Unreadable;
    }
#endif
    while (done < bytes.size()) {
#ifdef _WIN32
        // _read takes an unsigned count, so each call asks for at most 1 GiB.
        const unsigned chunk = static_cast<unsigned>(
            bytes.size() - done < (1U << 30) ? bytes.size() - done : (1U << 30));
        const int got = _read(descriptor_, bytes.data() + done, chunk);
#else
        // pread takes the position with each call and leaves the file offset alone, so a short
        // read simply continues at offset + done.
        const ssize_t got = ::pread(descriptor_, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
#endif
        if (got < 0) {
            return ReadError::Unreadable;
        }
        if (got == 0) {
            return ReadError::TooShort; // the file shrank since it was opened
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

} // namespace quillmere::platform
