/*
 * Reads a file's version record as bytes. It chooses the PE or ELF reader by the file's first four
 * bytes, and passes the user's languages to the PE reader for choosing among resource languages.
 * ReadRecordAt is the shared final step that applies the size limits before the bytes are read.
 */
#include "versionrecord.h"

#include "elfversionrecord.h"
#include "peversionrecord.h"

namespace quillmere::platform {

Expected<std::vector<std::byte>> ReadVersionRecord(const ByteSource& source) {
    return ReadVersionRecord(source, UserLanguagesOfProcess());
}

Expected<std::vector<std::byte>> ReadVersionRecord(const ByteSource& source,
                                                   const UserLanguages& user) {
    // A source too short to yield four bytes is reported as BadHeader. Only Unreadable passes
    // through, so the caller can tell an unreadable file from a file of the wrong format.
    const Expected<std::vector<std::byte>> magic = source.Read(0, 4);
    if (!magic) {
        return magic.Error() == ReadError::Unreadable ? ReadError::Unreadable
                                                      : ReadError::BadHeader;
    }
    const auto byte = [&](std::size_t i) { return std::to_integer<unsigned>((*magic)[i]); };
    // The DOS signature needs only two bytes; the other two are ignored here.
    if (byte(0) == 'M' && byte(1) == 'Z') {
        return PeVersionRecord(source, user);
    }
    if (byte(0) == 0x7F && byte(1) == 'E' && byte(2) == 'L' && byte(3) == 'F') {
        return ElfVersionRecord(source);
    }
    return ReadError::BadHeader;
}

Expected<std::vector<std::byte>> ReadVersionRecordOfFile(const std::filesystem::path& path) {
    const Expected<FileSource> file = FileSource::Open(path);
    if (!file) {
        return file.Error();
    }
    return ReadVersionRecord(*file);
}

Expected<std::vector<std::byte>> ReadRecordAt(const ByteSource& source, std::uint64_t offset,
                                              std::uint64_t size) {
    // A size of 0 means the image names no record, so NotFound is returned rather than an empty
    // vector.
    if (size == 0) {
        return ReadError::NotFound;
    }
    if (size > kMaxRecordSize) {
        return ReadError::TooLarge;
    }
    return source.Read(offset, size);
}

} // namespace quillmere::platform
