#pragma once

// The source as the job found it: opened once, and its device, inode, size
// and modification time checked again before each pass and before the kept
// file is published, so that a source replaced or rewritten while the job
// reads it never mixes into a file (the new picture with the old sound).

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace quillmere::fit {

class SourceHold {
public:
    // Nothing, with `error` set, when the path is no regular file that can be
    // opened: a pipe, a device or a socket would hold a reader for ever.
    [[nodiscard]] static std::optional<SourceHold> Open(const std::filesystem::path& path,
                                                        std::string& error);

    SourceHold(SourceHold&& other) noexcept;
    SourceHold& operator=(SourceHold&& other) noexcept;
    SourceHold(const SourceHold&) = delete;
    SourceHold& operator=(const SourceHold&) = delete;
    ~SourceHold();

    // What changed since it was opened; nothing when it is as it was.
    [[nodiscard]] std::optional<std::string> Changed() const;

private:
    SourceHold(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}

    std::filesystem::path path_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = 0;
    timespec modified_{};
};

} // namespace quillmere::fit
