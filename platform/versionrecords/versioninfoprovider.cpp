/*
 * Puts the four version-information operations behind VersionInfoProvider, with one backend chosen
 * at build time. On Windows the backend calls the version API. Elsewhere it reads the record with
 * this program's own reader and walks it with QueryVersionValue. SystemVersionInfo hands out one
 * shared, stateless instance. Callers ask RecordSize, then ReadRecord into a buffer of that size,
 * then QueryValue on that buffer.
 */
#include "versioninfoprovider.h"

#include "executablepath.h"

#include <algorithm>

#ifdef _WIN32
#include <string>
#include <windows.h>
#else
#include "versionrecord.h"
#endif

namespace quillmere::platform {
namespace {

#ifdef _WIN32

// QueryValue uses this to decide whether VerQueryValueW's length counts characters. The prefix
// match ignores the case of ASCII letters only.
bool IsStringPath(std::u16string_view path) {
    constexpr std::u16string_view prefix = u"\\StringFileInfo\\";
    if (path.size() < prefix.size()) {
        return false;
    }
    return std::equal(prefix.begin(), prefix.end(), path.begin(), [](char16_t a, char16_t b) {
        const auto fold = [](char16_t c) {
            return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
        };
        return fold(a) == fold(b);
    });
}

class WindowsVersionInfo final : public VersionInfoProvider {
public:
    std::filesystem::path ModuleFileName() const override { return ExecutablePath(); }

    std::uint32_t RecordSize(const std::filesystem::path& file) const override {
        // The handle out-parameter is required by the API but carries nothing needed here.
        DWORD unused = 0;
        return GetFileVersionInfoSizeW(file.c_str(), &unused);
    }

    bool ReadRecord(const std::filesystem::path& file, std::span<std::byte> buffer) const override {
        // The buffer is cleared first so that any bytes the API leaves unwritten read as zero, as
        // the interface promises.
        std::fill(buffer.begin(), buffer.end(), std::byte{0});
        return GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(buffer.size()),
                                   buffer.data()) != 0;
    }

    std::optional<VersionValue> QueryValue(std::span<const std::byte> record,
                                           std::u16string_view path) const override {
        // The path is copied unit by unit into a wstring. On Windows wchar_t is 16 bits, so the
        // UTF-16 units pass through unchanged.
        const std::wstring widePath(path.begin(), path.end());
        void* found = nullptr;
        UINT length = 0;
        if (record.empty() ||
            VerQueryValueW(record.data(), widePath.c_str(), &found, &length) == 0) {
            return std::nullopt;
        }
        const auto* begin = static_cast<const std::byte*>(found);
        const auto* end = record.data() + record.size();
        // A pointer outside the record would give a span over foreign memory, so such a result is
        // dropped.
        if (begin < record.data() || begin > end) {
            return std::nullopt;
        }
        VersionValue value;
        value.text = IsStringPath(path);
        value.length = length;
        // A text length of 6 characters gives 12 bytes. The span is then clipped at the record's
        // end, so a length running past the buffer never reads beyond it.
        const std::size_t bytes = value.text ? std::size_t{length} * 2 : length;
        value.data = {begin, std::min<std::size_t>(bytes, static_cast<std::size_t>(end - begin))};
        return value;
    }
};

using SystemBackend = WindowsVersionInfo;

#else

// Reads each record from the file afresh: nothing is cached between calls.
class RecordReaderVersionInfo final : public VersionInfoProvider {
public:
    std::filesystem::path ModuleFileName() const override { return ExecutablePath(); }

    // Every failure, NotFound included, reports size 0. RecordSize and ReadRecord each parse the
    // file again, which is why ReadRecord copes with a record of a different size than was
    // reported.
    std::uint32_t RecordSize(const std::filesystem::path& file) const override {
        const Expected<std::vector<std::byte>> record = ReadVersionRecordOfFile(file);
        return record ? static_cast<std::uint32_t>(record->size()) : 0;
    }

    bool ReadRecord(const std::filesystem::path& file, std::span<std::byte> buffer) const override {
        const Expected<std::vector<std::byte>> record = ReadVersionRecordOfFile(file);
        if (!record) {
            return false;
        }
        // A shorter buffer receives a truncated record. A longer one is zero-filled past the copy.
        const std::size_t copied = std::min(record->size(), buffer.size());
        std::copy_n(record->begin(), copied, buffer.begin());
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(copied), buffer.end(), std::byte{0});
        return true;
    }

    std::optional<VersionValue> QueryValue(std::span<const std::byte> record,
                                           std::u16string_view path) const override {
        Expected<VersionValue> value = QueryVersionValue(record, path);
        if (!value) {
            return std::nullopt;
        }
        return *value;
    }
};

using SystemBackend = RecordReaderVersionInfo;

#endif

} // namespace

// A function-local static is built on first use, with thread-safe initialisation, and is destroyed
// at program exit.
const VersionInfoProvider& SystemVersionInfo() {
    static const SystemBackend backend;
    return backend;
}

} // namespace quillmere::platform
