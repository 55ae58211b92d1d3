#pragma once

// What the version label needs of the platform: the four version-information
// operations, behind an interface so that the label can be run against any
// provider. The system backend reads records with this program's own reader
// (PE resources, ELF ".winver" sections); on Windows it calls the API.

#include "versionquery.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace quillmere::platform {

class VersionInfoProvider {
public:
    virtual ~VersionInfoProvider() = default;

    // The full path of the running program's executable; empty when unknown.
    [[nodiscard]] virtual std::filesystem::path ModuleFileName() const = 0;
    // The size in bytes of the file's version record; 0 when it has none or
    // cannot be read.
    [[nodiscard]] virtual std::uint32_t RecordSize(const std::filesystem::path& file) const = 0;
    // Copies the file's record into buffer, as much as fits, and clears the
    // rest of the buffer; false when the record cannot be read.
    [[nodiscard]] virtual bool ReadRecord(const std::filesystem::path& file,
                                          std::span<std::byte> buffer) const = 0;
    // The value at path ("\", "\VarFileInfo\Translation",
    // "\StringFileInfo\<table>\<key>") in a record read by ReadRecord.
    [[nodiscard]] virtual std::optional<VersionValue>
    QueryValue(std::span<const std::byte> record, std::u16string_view path) const = 0;

protected:
    VersionInfoProvider() = default;
    VersionInfoProvider(const VersionInfoProvider&) = default;
    VersionInfoProvider& operator=(const VersionInfoProvider&) = default;
};

// This platform's backend; it lives for the whole run.
[[nodiscard]] const VersionInfoProvider& SystemVersionInfo();

} // namespace quillmere::platform
