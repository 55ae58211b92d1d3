#include "verslab.h"

#include "versionvalues.h"

#include <QFile>

#include <array>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

using quillmere::platform::Expected;
using quillmere::platform::ReadError;
using quillmere::platform::Translation;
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
    const Expected<std::uint32_t> flags = quillmere::platform::FileFlags(provider_, record);
    if (!flags) {
        // A fixed part too short to hold the flags has none to show.
        return flags.Error() == ReadError::TooShort ? QString() : kErrorFixedInfo;
    }
    QString value;
    for (const FlagName& name : kFlagNames) {
        if ((*flags & name.bit) != 0) {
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
        const Expected<Translation> translation =
            quillmere::platform::FirstTranslation(provider_, record);
        if (!translation) {
            return kErrorTranslationInfo;
        }
        langCharset_ = QString::fromStdU16String(translation->TableName()); // no refresh
    }
    const std::optional<VersionValue> entry = quillmere::platform::StringEntry(
        provider_, record, langCharset_.toStdU16String(), versionResourceKey_.toStdU16String());
    if (!entry) {
        return kErrorStringInfo;
    }
    if (entry->length < 2) {
        return kNoVersionInfo;
    }
    return QString::fromStdU16String(quillmere::platform::TextUpToZero(entry->data, entry->length));
}
