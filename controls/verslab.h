#pragma once

// TVersionLabel: a label whose caption shows one entry of a file's version
// record (by default that of the program's own executable), optionally behind
// a prefix. The caption is composed again whenever a property that matters
// changes; where the value cannot be had it shows a message in angle brackets.
//
// Texts from the record (UTF-16) are taken unit for unit into QString, so no
// character is lost to a code page conversion.

#include "customlabel.h"
#include "versioninfoprovider.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <span>

class TVersionLabel : public TCustomLabel {
    Q_OBJECT
    // In the order a form description stores them; uic writes them in the
    // file's order, and the order matters (see the writers below).
    Q_PROPERTY(TVersionResources VersionResource READ VersionResource WRITE SetVersionResource)
    Q_PROPERTY(QString VersionResourceKey READ VersionResourceKey WRITE SetVersionResourceKey)
    Q_PROPERTY(QString InfoPrefix READ InfoPrefix WRITE SetInfoPrefix)
    Q_PROPERTY(bool ShowInfoPrefix READ ShowInfoPrefix WRITE SetShowInfoPrefix)
    Q_PROPERTY(QString LangCharset READ LangCharset WRITE SetLangCharset)
    Q_PROPERTY(QString InfoString READ InfoString)
    Q_PROPERTY(QByteArray Filename READ Filename WRITE SetFilename)

public:
    enum TVersionResources : quint8 {
        vrCompanyName,
        vrFileDescription,
        vrFileVersion,
        vrInternalName,
        vrLegalCopyright,
        vrOriginalFilename,
        vrProductName,
        vrProductVersion,
        vrComments,
        vrFlags,
    };
    Q_ENUM(TVersionResources)

    // The longest Filename, in bytes, that names a file; a longer one is taken
    // as a file without a record rather than cut to a different name.
    static constexpr qsizetype kMaxFilenameLength = 255;

    // The provider must outlive the label.
    explicit TVersionLabel(QWidget* parent = nullptr,
                           const quillmere::platform::VersionInfoProvider& provider =
                               quillmere::platform::SystemVersionInfo());
    ~TVersionLabel() override;

    [[nodiscard]] TVersionResources VersionResource() const { return versionResource_; }
    // Stores the member, then writes VersionResourceKey and InfoPrefix from its
    // row of VersionResourceTable: zero, one or two refreshes. A value outside
    // the ten members is ignored.
    void SetVersionResource(TVersionResources resource);

    [[nodiscard]] QString VersionResourceKey() const { return versionResourceKey_; }
    // On a change: stores the key, then writes InfoPrefix with the same text.
    void SetVersionResourceKey(const QString& key);

    [[nodiscard]] QString InfoPrefix() const { return infoPrefix_; }
    // On a change: stores and refreshes. Likewise ShowInfoPrefix and LangCharset.
    void SetInfoPrefix(const QString& prefix);

    [[nodiscard]] bool ShowInfoPrefix() const { return showInfoPrefix_; }
    void SetShowInfoPrefix(bool show);

    // "-1" asks for the record's first translation; the first composition that
    // finds one stores its table name here ("041304E4") without a refresh.
    [[nodiscard]] QString LangCharset() const { return langCharset_; }
    void SetLangCharset(const QString& langCharset);

    // The caption as it stood at the end of the last refresh.
    [[nodiscard]] QString InfoString() const { return infoString_; }

    // Empty: the program's own executable. The name's bytes in the system's
    // encoding (QFile::encodeName of a QString), handed to the file system
    // unchanged, so that a name which is no valid UTF-8 still names its file.
    [[nodiscard]] QByteArray Filename() const { return filename_; }
    // Stores and refreshes, every time.
    void SetFilename(const QByteArray& filename);

private:
    void UpdateInfo();
    QString ComposeInfo();
    QString RecordText();
    QString FixedFlagsText(std::span<const std::byte> record) const;
    QString StringInfoText(std::span<const std::byte> record);

    // The state, in this order.
    TVersionResources versionResource_ = vrCompanyName;
    QString infoPrefix_;
    bool showInfoPrefix_ = false;
    QString versionResourceKey_;
    QString langCharset_;
    QString infoString_;
    QByteArray filename_;

    const quillmere::platform::VersionInfoProvider& provider_;
};

struct TVersionResourceEntry {
    QStringView Key;
    QStringView Prefix;
};

// The key and default prefix of each member, indexed by its value.
inline constexpr std::array<TVersionResourceEntry, 10> VersionResourceTable{{
    {u"CompanyName", u"Company Name:"},
    {u"FileDescription", u"File Description:"},
    {u"FileVersion", u"File Version:"},
    {u"InternalName", u"Internal Name:"},
    {u"LegalCopyright", u"Legal Copyright:"},
    {u"OriginalFilename", u"Original Filename:"},
    {u"ProductName", u"Product Name:"},
    {u"ProductVersion", u"Product Version:"},
    {u"Comments", u"Comments:"},
    {u"Flags", u"Flags:"},
}};
