#pragma once

// Random access to the bytes of a file or of a buffer, so that a reader of a
// large executable fetches only the few structures it needs.

#include "expected.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace quillmere::platform {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    [[nodiscard]] virtual std::uint64_t Size() const = 0;
    // Exactly length bytes from offset: OffsetPastEnd when offset > Size(),
    // TooShort when the source ends first, Unreadable on an I/O failure.
    [[nodiscard]] virtual Expected<std::vector<std::byte>> Read(std::uint64_t offset,
                                                                std::uint64_t length) const = 0;

protected:
    ByteSource() = default;
    ByteSource(const ByteSource&) = default;
    ByteSource& operator=(const ByteSource&) = default;

    // The bounds check shared by the sources.
    [[nodiscard]] Status CheckRange(std::uint64_t offset, std::uint64_t length) const;
};

// A view of a buffer that outlives it.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::byte> data) : data_(data) {}

    [[nodiscard]] std::uint64_t Size() const override { return data_.size(); }
    [[nodiscard]] Expected<std::vector<std::byte>> Read(std::uint64_t offset,
                                                        std::uint64_t length) const override;

private:
    std::span<const std::byte> data_;
};

// A regular file, opened read-only for the lifetime of the object. Anything
// else (a directory, a pipe, a device) is refused before it is opened for
// reading, so naming one can neither block nor run a device driver's open,
// not even when the name is swapped meanwhile. Symbolic links are followed.
// On Linux the name's bytes reach the system unchanged.
class FileSource final : public ByteSource {
public:
    static Expected<FileSource> Open(const std::filesystem::path& path);

    FileSource(FileSource&& other) noexcept;
    FileSource& operator=(FileSource&& other) noexcept;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    ~FileSource() override;

    [[nodiscard]] std::uint64_t Size() const override { return size_; }
    [[nodiscard]] Expected<std::vector<std::byte>> Read(std::uint64_t offset,
                                                        std::uint64_t length) const override;

private:
    FileSource(int descriptor, std::uint64_t size) : descriptor_(descriptor), size_(size) {}
    void Close() noexcept;

    int descriptor_ = -1;
    std::uint64_t size_ = 0;
};

} // namespace quillmere::platform
