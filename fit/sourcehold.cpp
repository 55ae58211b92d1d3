#include "sourcehold.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quillmere::fit {
namespace {

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

std::optional<SourceHold> SourceHold::Open(const std::filesystem::path& path, std::string& error) {
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = path.string() + " cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    SourceHold hold(path, fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error = path.string() + " cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = path.string() + " is not a regular file (a pipe, a device or a socket cannot be "
                                "read twice)";
        return std::nullopt;
    }
    hold.device_ = status.st_dev;
    hold.inode_ = status.st_ino;
    hold.size_ = status.st_size;
    hold.modified_ = status.st_mtim;
    return hold;
}

SourceHold::SourceHold(SourceHold&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), device_(other.device_),
      inode_(other.inode_), size_(other.size_), modified_(other.modified_) {}

SourceHold& SourceHold::operator=(SourceHold&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        device_ = other.device_;
        inode_ = other.inode_;
        size_ = other.size_;
        modified_ = other.modified_;
    }
    return *this;
}

SourceHold::~SourceHold() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<std::string> SourceHold::Changed() const {
    struct stat named {};
    if (::stat(path_.c_str(), &named) != 0) {
        return path_.string() + " is gone";
    }
    if (named.st_dev != device_ || named.st_ino != inode_) {
        return path_.string() + " was replaced by another file";
    }
    struct stat held {};
    if (::fstat(fd_, &held) != 0 || held.st_size != size_ || !SameTime(held.st_mtim, modified_)) {
        return path_.string() + " was changed";
    }
    return std::nullopt;
}

} // namespace quillmere::fit
