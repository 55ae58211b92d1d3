#include "versionvalues.h"

#include "binaryreader.h"

namespace quillmere::platform {
namespace {

// The fixed file information up to its flags: dwSignature, dwStrucVersion,
// the file and product versions, dwFileFlagsMask, then dwFileFlags.
constexpr std::size_t kFileFlagsOffset = 28;
constexpr std::size_t kFlagsEnd = kFileFlagsOffset + 4;
constexpr std::size_t kTranslationSize = 4; // a language and a code page, 16 bits each

// The first Size bytes of a value: TooShort when its reported length or the
// bytes it holds end before them.
template <std::size_t Size> Expected<FixedBytes<Size>> ValueStart(const VersionValue& value) {
    if (value.length < Size) {
        return ReadError::TooShort;
    }
    return BinaryReader(value.data).ReadFixed<Size>();
}

void AppendHex(std::u16string& text, std::uint16_t value) {
    constexpr std::u16string_view digits = u"0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) {
        text.push_back(digits[static_cast<std::size_t>(value >> shift) & 0xFU]);
    }
}

} // namespace

std::u16string Translation::TableName() const {
    std::u16string name;
    AppendHex(name, language);
    AppendHex(name, codePage);
    return name;
}

Expected<std::uint32_t> FileFlags(const VersionInfoProvider& provider,
                                  std::span<const std::byte> record) {
    const std::optional<VersionValue> fixed = provider.QueryValue(record, u"\\");
    if (!fixed) {
        return ReadError::NotFound;
    }
    const Expected<FixedBytes<kFlagsEnd>> fields = ValueStart<kFlagsEnd>(*fixed);
    if (!fields) {
        return fields.Error();
    }
    return FieldAt<std::uint32_t, kFileFlagsOffset>(*fields);
}

Expected<Translation> FirstTranslation(const VersionInfoProvider& provider,
                                       std::span<const std::byte> record) {
    const std::optional<VersionValue> list =
        provider.QueryValue(record, u"\\VarFileInfo\\Translation");
    if (!list) {
        return ReadError::NotFound;
    }
    const Expected<FixedBytes<kTranslationSize>> pair = ValueStart<kTranslationSize>(*list);
    if (!pair) {
        return pair.Error();
    }
    return Translation{FieldAt<std::uint16_t, 0>(*pair), FieldAt<std::uint16_t, 2>(*pair)};
}

std::optional<VersionValue> StringEntry(const VersionInfoProvider& provider,
                                        std::span<const std::byte> record,
                                        std::u16string_view table, std::u16string_view key) {
    std::u16string path = u"\\StringFileInfo\\";
    path.append(table).append(u"\\").append(key);
    return provider.QueryValue(record, path);
}

} // namespace quillmere::platform
