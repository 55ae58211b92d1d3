#include "verslab.h"

#include <QFile>

#include <array>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using quillmere::platform::VersionValue;

const QString kNoDesignInfo = QStringLiteral("< No design info >");
const QString kNoDataAvailable = QStringLiteral("< No Data Available >");
const QString kErrorVersionInfo = QStringLiteral("< Error retrieving version info >");
const QString kErrorFixedInfo = QStringLiteral("< Error retrieving fixed version info >");
const QString kErrorTranslationInfo = QStringLiteral("< Error retrieving translation info >");
const QString kErrorStringInfo = QStringLiteral("< Error retrieving string version info >");
const QString kNoVersionInfo = QStringLiteral("< No Version Info >");
const QString kResolveLangCharset = QStringLiteral("-1");

struct FlagName {
    std::uint32_t bit;
    const char* text;
};

constexpr std::array<FlagName, 6> kFlagNames{{
    {0x01, ", Debug Build"},
    {0x02, ", Pre-Release Build"},
    {0x04, ", Patched Build"},
    {0x08, ", Private Build"},
    {0x10, ", InfoInferred"},
    {0x20, ", Special Build"},
}};

// dwFileFlags within the fixed file information.
constexpr std::size_t kFileFlagsOffset = 28;

std::uint32_t ReadU32(std::span<const std::byte> bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) {
        value = (value << 8) | std::to_integer<std::uint32_t>(bytes[offset + i]);
    }
    return value;
}

std::uint16_t ReadU16(std::span<const std::byte> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[offset]) |
                                      std::to_integer<unsigned>(bytes[offset + 1]) << 8);
}

std::filesystem::path FilePath(const QByteArray& name) {
#ifdef _WIN32
    return std::filesystem::path(QString::fromLocal8Bit(name).toStdWString());
#else
    return std::filesystem::path(
        std::string(name.constData(), static_cast<std::size_t>(name.size())));
#endif
}

} // namespace

TVersionLabel::TVersionLabel(QWidget* parent,
                             const quillmere::platform::VersionInfoProvider& provider)
    : TCustomLabel(parent), provider_(provider) {
    // Through the writers, in this order: ShowInfoPrefix, LangCharset and
    // VersionResource each refresh the caption.
    SetWordWrap(false);
    SetAutoSize(true);
    SetShowInfoPrefix(true);
    SetLangCharset(kResolveLangCharset);
    SetVersionResource(vrFileVersion);
}

TVersionLabel::~TVersionLabel() = default;

void TVersionLabel::SetVersionResource(TVersionResources resource) {
    if (resource > vrFlags) {
        return;
    }
    versionResource_ = resource;
    const TVersionResourceEntry& entry = VersionResourceTable[resource];
    SetVersionResourceKey(entry.Key.toString());
    SetInfoPrefix(entry.Prefix.toString());
}

void TVersionLabel::SetVersionResourceKey(const QString& key) {
    if (versionResourceKey_ != key) {
        versionResourceKey_ = key;
        SetInfoPrefix(key);
    }
}

void TVersionLabel::SetInfoPrefix(const QString& prefix) {
    if (infoPrefix_ != prefix) {
        infoPrefix_ = prefix;
        UpdateInfo();
    }
}

void TVersionLabel::SetShowInfoPrefix(bool show) {
    if (showInfoPrefix_ != show) {
        showInfoPrefix_ = show;
        UpdateInfo();
    }
}

void TVersionLabel::SetLangCharset(const QString& langCharset) {
    if (langCharset_ != langCharset) {
        langCharset_ = langCharset;
        UpdateInfo();
    }
}

void TVersionLabel::SetFilename(const QByteArray& filename) {
    filename_ = filename;
    UpdateInfo();
}

void TVersionLabel::UpdateInfo() {
    SetCaption(ComposeInfo());
    infoString_ = Caption();
}

QString TVersionLabel::ComposeInfo() {
    QString text = IsDesignMode() ? kNoDesignInfo : RecordText();
    if (showInfoPrefix_) {
        text = infoPrefix_ + u' ' + text;
    }
    return text;
}

QString TVersionLabel::RecordText() {
    std::filesystem::path file;
    if (filename_.isEmpty()) {
        file = provider_.ModuleFileName();
    } else if (filename_.size() > kMaxFilenameLength || filename_.contains('\0')) {
        return kNoDataAvailable; // no such file can be named
    } else {
        file = FilePath(filename_);
    }
    const std::uint32_t size = provider_.RecordSize(file);
    if (size == 0) {
        return kNoDataAvailable;
    }
    // Released on every path when it leaves scope.
    std::vector<std::byte> record;
    try {
        record.resize(size);
    } catch (const std::bad_alloc&) {
        return kErrorVersionInfo;
    }
    if (!provider_.ReadRecord(file, record)) {
        return kErrorVersionInfo;
    }
    return versionResource_ == vrFlags ? FixedFlagsText(record) : StringInfoText(record);
}

QString TVersionLabel::FixedFlagsText(std::span<const std::byte> record) const {
    const std::optional<VersionValue> fixed = provider_.QueryValue(record, u"\\");
    if (!fixed) {
        return kErrorFixedInfo;
    }
    QString value;
    // A fixed part too short to hold the flags has none to show.
    if (fixed->length < kFileFlagsOffset + 4 || fixed->data.size() < kFileFlagsOffset + 4) {
        return value;
    }
    const std::uint32_t flags = ReadU32(fixed->data, kFileFlagsOffset);
    for (const FlagName& name : kFlagNames) {
        if ((flags & name.bit) != 0) {
            value += QLatin1String(name.text);
        }
    }
    if (value.startsWith(u',')) {
        value.remove(0, 2);
    }
    return value;
}

QString TVersionLabel::StringInfoText(std::span<const std::byte> record) {
    if (langCharset_ == kResolveLangCharset) {
        const std::optional<VersionValue> translations =
            provider_.QueryValue(record, u"\\VarFileInfo\\Translation");
        if (!translations || translations->length < 4 || translations->data.size() < 4) {
            return kErrorTranslationInfo;
        }
        const std::uint16_t language = ReadU16(translations->data, 0);
        const std::uint16_t codePage = ReadU16(translations->data, 2);
        langCharset_ = QString::asprintf("%04X%04X", language, codePage); // no refresh
    }
    const QString path =
        QStringLiteral("\\StringFileInfo\\") + langCharset_ + u'\\' + versionResourceKey_;
    const std::optional<VersionValue> entry = provider_.QueryValue(record, path.toStdU16String());
    if (!entry) {
        return kErrorStringInfo;
    }
    if (entry->length < 2) {
        return kNoVersionInfo;
    }
    return QString::fromStdU16String(quillmere::platform::TextUpToZero(entry->data, entry->length));
}
