// Any bytes, taken as a PE or ELF image, as a .res file and as a record:
// the readers must neither crash nor read outside their input, and every
// value a lookup yields must lie inside the record it came from.
#include "bytesource.h"
#include "resversionrecord.h"
#include "versionquery.h"
#include "versionrecord.h"
#include "versionvalues.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

namespace {

using namespace quillmere::platform;

void CheckInside(std::span<const std::byte> record, const VersionValue& value) {
    if (value.data.data() < record.data() ||
        value.data.data() + value.data.size() > record.data() + record.size()) {
        std::abort();
    }
}

// The lookups the version label makes, through the typed values it reads,
// including the table named by the record's own first translation.
void QueryAsTheLabelDoes(std::span<const std::byte> record) {
    const VersionInfoProvider& reader = SystemVersionInfo();
    if (const Expected<VersionValue> fixed = QueryVersionValue(record, u"\\")) {
        CheckInside(record, *fixed);
    }
    (void)FileFlags(reader, record);
    if (const Expected<VersionValue> translations =
            QueryVersionValue(record, u"\\VarFileInfo\\Translation")) {
        CheckInside(record, *translations);
    }
    std::u16string table = u"040904B0";
    if (const Expected<Translation> first = FirstTranslation(reader, record)) {
        table = first->TableName();
    }
    for (const std::u16string_view key : {u"FileVersion", u"Comments", u"Flags"}) {
        if (const std::optional<VersionValue> entry = StringEntry(reader, record, table, key)) {
            CheckInside(record, *entry);
            if (TextUpToZero(entry->data, entry->length).size() > entry->length) {
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    QueryAsTheLabelDoes(bytes);
    // The input's last two bytes choose the user's language, so that every
    // branch of the language choice is reached.
    UserLanguages user;
    if (size >= 2) {
        user.interfaceLanguage = static_cast<std::uint16_t>(data[size - 2] | data[size - 1] << 8);
    }
    if (const Expected<std::vector<std::byte>> record =
            ReadVersionRecord(MemorySource(bytes), user)) {
        if (record->empty() || record->size() > kMaxRecordSize) {
            std::abort();
        }
        QueryAsTheLabelDoes(*record);
    }
    if (const Expected<std::vector<std::byte>> record = ResVersionRecord(bytes)) {
        QueryAsTheLabelDoes(*record);
    }
    return 0;
}
