#include "verslab.h"

#include "designtime.h"

#include "fixturefiles.h"
#include "productfacts.h"
#include "recordbuilder.h"
#include "ui_verslab_form.h"
#include "versionquery.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

namespace {

using quillmere::platform::VersionValue;
using quillmere::testing::BuildRecord;
using quillmere::testing::RecordNode;
using Record = std::vector<std::byte>;
using Writes = QList<QPair<QByteArray, QVariant>>;

const std::filesystem::path kModule = "/usr/bin/quillmere";
// The texts of the program's record, quillmere.rec, from the build. Most rows
// need some record, not these values; those that pin the shown version keep
// their literals.
const QString kFileVersion = QStringLiteral(QUILLMERE_FILE_VERSION);
const QString kProductVersion = QStringLiteral(QUILLMERE_PRODUCT_VERSION);

// Files with their records, read the way the system backend reads them, and
// lookups made with the real record walk. It counts what the label asks: a
// refresh that reaches a file reads its record exactly once.
class FakeVersionInfo final : public quillmere::platform::VersionInfoProvider {
public:
    std::map<std::filesystem::path, Record> files;
    bool failReads = false;
    mutable int moduleAsks = 0;
    mutable int reads = 0;
    mutable QList<std::filesystem::path> asked;
    mutable QStringList queries;

    std::filesystem::path ModuleFileName() const override {
        ++moduleAsks;
        return kModule;
    }

    std::uint32_t RecordSize(const std::filesystem::path& file) const override {
        asked.append(file);
        const auto found = files.find(file);
        return found == files.end() ? 0 : static_cast<std::uint32_t>(found->second.size());
    }

    bool ReadRecord(const std::filesystem::path& file, std::span<std::byte> buffer) const override {
        ++reads;
        const auto found = files.find(file);
        if (failReads || found == files.end()) {
            return false;
        }
        const std::size_t copied = std::min(buffer.size(), found->second.size());
        std::copy_n(found->second.begin(), copied, buffer.begin());
        return true;
    }

    std::optional<VersionValue> QueryValue(std::span<const std::byte> record,
                                           std::u16string_view path) const override {
        queries.append(QString::fromStdU16String(std::u16string(path)));
        auto value = quillmere::platform::QueryVersionValue(record, path);
        return value ? std::optional<VersionValue>(*value) : std::nullopt;
    }

    [[nodiscard]] int TranslationLookups() const {
        return static_cast<int>(queries.count(QStringLiteral("\\VarFileInfo\\Translation")));
    }
};

Record Fixture(const char* name) {
    return quillmere::testing::ReadFixture(name);
}

QByteArray Bytes(const Record& record) {
    return QByteArray(reinterpret_cast<const char*>(record.data()),
                      static_cast<qsizetype>(record.size()));
}

Record FromBytes(const QByteArray& bytes) {
    Record record(static_cast<std::size_t>(bytes.size()));
    std::memcpy(record.data(), bytes.constData(), record.size());
    return record;
}

QVariant Member(TVersionLabel::TVersionResources member) {
    return QVariant::fromValue(member);
}

void Apply(TVersionLabel& label, const Writes& writes) {
    for (const auto& [property, value] : writes) {
        QVERIFY2(label.setProperty(property.constData(), value), property.constData());
    }
}

} // namespace

Q_DECLARE_METATYPE(Writes)

class TVersionLabelTest : public QObject {
    Q_OBJECT

private slots:
    void constructionComposesTheFileVersion();
    void propertyWrites_data();
    void propertyWrites();
    void captions_data();
    void captions();
    void fileNames_data();
    void fileNames();
    void systemBackendOpensANameThatIsNoUtf8();
    void translationLookups();
    void nothingIsCachedBetweenRefreshes();
    void designModeReadsNoFile();
    void formDescriptionReadsOwnExecutable();
};

void TVersionLabelTest::constructionComposesTheFileVersion() {
    FakeVersionInfo info;
    info.files[kModule] = Fixture("quillmere.rec");
    TVersionLabel label(nullptr, info);

    QCOMPARE(label.Caption(), "File Version: " + kFileVersion);
    QCOMPARE(label.InfoString(), label.Caption());
    // Construction itself resolves the table from the record's translation list.
    QCOMPARE(label.LangCharset(), QStringLiteral("041304E4"));
    QCOMPARE(label.VersionResource(), TVersionLabel::vrFileVersion);
    QCOMPARE(label.VersionResourceKey(), QStringLiteral("FileVersion"));
    QCOMPARE(label.InfoPrefix(), QStringLiteral("File Version:"));
    QVERIFY(label.ShowInfoPrefix());
    QVERIFY(label.Filename().isEmpty());
    // ShowInfoPrefix, LangCharset, then key and prefix of VersionResource.
    QCOMPARE(info.reads, 4);
    QCOMPARE(info.moduleAsks, 4);
    QVERIFY(label.AutoSize());
    QVERIFY(!label.WordWrap());
    QVERIFY(label.ShowAccelChar());
}

// From the state after construction: a write, perhaps after a preparing one,
// and the refreshes it causes.
void TVersionLabelTest::propertyWrites_data() {
    QTest::addColumn<Writes>("before");
    QTest::addColumn<Writes>("write");
    QTest::addColumn<int>("refreshes");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("caption");

    const QString version = "File Version: " + kFileVersion;
    QTest::newRow("VersionResource: a new member sets key and prefix, two refreshes")
        << Writes{} << Writes{{"VersionResource", Member(TVersionLabel::vrComments)}} << 2
        << "Comments"
        << "Comments:"
        << "Comments: Average video bitrate for a chosen file size";
    QTest::newRow("VersionResource: the same member with its row's texts, no refresh")
        << Writes{} << Writes{{"VersionResource", Member(TVersionLabel::vrFileVersion)}} << 0
        << "FileVersion"
        << "File Version:" << version;
    QTest::newRow("VersionResource: the same member restores a hand-set prefix")
        << Writes{{"InfoPrefix", "Build"}}
        << Writes{{"VersionResource", Member(TVersionLabel::vrFileVersion)}} << 1 << "FileVersion"
        << "File Version:" << version;
    QTest::newRow("VersionResource: a value outside the ten is ignored")
        << Writes{} << Writes{{"VersionResource", 10}} << 0 << "FileVersion"
        << "File Version:" << version;
    QTest::newRow("VersionResourceKey: a key outside the table becomes the prefix")
        << Writes{} << Writes{{"VersionResourceKey", "LegalTrademarks"}} << 1 << "LegalTrademarks"
        << "LegalTrademarks"
        << "LegalTrademarks < Error retrieving string version info >";
    QTest::newRow("VersionResourceKey: equal to the prefix, stored without a refresh")
        << Writes{{"InfoPrefix", "Comments"}} << Writes{{"VersionResourceKey", "Comments"}} << 0
        << "Comments"
        << "Comments"
        << "Comments " + kFileVersion;
    QTest::newRow("VersionResourceKey: the same key does nothing")
        << Writes{} << Writes{{"VersionResourceKey", "FileVersion"}} << 0 << "FileVersion"
        << "File Version:" << version;
    QTest::newRow("VersionResourceKey: compared with case")
        << Writes{} << Writes{{"VersionResourceKey", "fileversion"}} << 1 << "fileversion"
        << "fileversion"
        << "fileversion " + kFileVersion;
    QTest::newRow("InfoPrefix: the same prefix does nothing")
        << Writes{} << Writes{{"InfoPrefix", "File Version:"}} << 0 << "FileVersion"
        << "File Version:" << version;
    QTest::newRow("InfoPrefix: a new prefix refreshes once")
        << Writes{} << Writes{{"InfoPrefix", "Version"}} << 1 << "FileVersion"
        << "Version"
        << "Version " + kFileVersion;
    QTest::newRow("ShowInfoPrefix: unchanged does nothing")
        << Writes{} << Writes{{"ShowInfoPrefix", true}} << 0 << "FileVersion"
        << "File Version:" << version;
    QTest::newRow("ShowInfoPrefix: off shows the value alone")
        << Writes{} << Writes{{"ShowInfoPrefix", false}} << 1 << "FileVersion"
        << "File Version:" << kFileVersion;
    QTest::newRow("LangCharset: the resolved table again does nothing")
        << Writes{} << Writes{{"LangCharset", "041304E4"}} << 0 << "FileVersion"
        << "File Version:" << version;
    QTest::newRow("LangCharset: -1 again is a change and resolves at once")
        << Writes{} << Writes{{"LangCharset", "-1"}} << 1 << "FileVersion"
        << "File Version:" << version;
    QTest::newRow("Filename: the same value still refreshes")
        << Writes{} << Writes{{"Filename", ""}} << 1 << "FileVersion"
        << "File Version:" << version;
    QTest::newRow("Base AutoSize and WordWrap: no recomposition")
        << Writes{} << Writes{{"AutoSize", false}, {"WordWrap", true}, {"AutoSize", true}} << 0
        << "FileVersion"
        << "File Version:" << version;
}

void TVersionLabelTest::propertyWrites() {
    QFETCH(Writes, before);
    QFETCH(Writes, write);
    QFETCH(int, refreshes);
    FakeVersionInfo info;
    info.files[kModule] = Fixture("quillmere.rec");
    TVersionLabel label(nullptr, info);
    Apply(label, before);
    const QString captionBefore = label.Caption();

    info.reads = 0;
    Apply(label, write);
    QCOMPARE(info.reads, refreshes);
    QTEST(label.VersionResourceKey(), "key");
    QTEST(label.InfoPrefix(), "prefix");
    QTEST(label.Caption(), "caption");
    QCOMPARE(label.InfoString(), label.Caption());
    if (refreshes == 0) {
        QCOMPARE(label.Caption(), captionBefore);
    }
    QCOMPARE(label.LangCharset(), QStringLiteral("041304E4"));
}

// The value shown for each kind of record; the writes follow construction.
void TVersionLabelTest::captions_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("langCharset");

    const QByteArray program = Bytes(Fixture("quillmere.rec"));
    const QByteArray several = Bytes(Fixture("several.rec"));
    const QByteArray neutral = Bytes(Fixture("neutral.rec"));
    const Writes flags{{"VersionResource", Member(TVersionLabel::vrFlags)}};

    QTest::newRow("form settings: a prefix ending in a space gives two")
        << program
        << Writes{{"VersionResource", Member(TVersionLabel::vrFileVersion)},
                  {"VersionResourceKey", "FileVersion"},
                  {"InfoPrefix", "File build: "},
                  {"ShowInfoPrefix", true},
                  {"LangCharset", "-1"}}
        << "File build:  0.9.7.24"
        << "041304E4";
    QTest::newRow("empty prefix shown: one leading space")
        << program
        << Writes{{"VersionResource", Member(TVersionLabel::vrProductVersion)}, {"InfoPrefix", ""}}
        << " " + kProductVersion << "041304E4";
    QTest::newRow("prefix hidden: the message alone")
        << program << Writes{{"ShowInfoPrefix", false}, {"VersionResourceKey", "Missing"}}
        << "< Error retrieving string version info >"
        << "041304E4";
    QTest::newRow("flags 0: empty value after the prefix") << program << flags << "Flags: "
                                                           << "041304E4";
    QTest::newRow("flags 0x21") << several << flags << "Flags: Debug Build, Special Build"
                                << "04090000";
    QTest::newRow("flags above 0x20 ignored") << neutral << flags << "Flags: Patched Build"
                                              << "000004B0";
    QTest::newRow("all six flags in bit order")
        << Bytes(BuildRecord(quillmere::testing::SmallRecord(0xFFFF'FFFFU))) << flags
        << "Flags: Debug Build, Pre-Release Build, Patched Build, Private Build, InfoInferred, "
           "Special Build"
        << "040904B0";
    RecordNode shortFixed = quillmere::testing::SmallRecord(0x3F);
    shortFixed.value.resize(28);
    QTest::newRow("fixed part too short for the flags: none shown")
        << Bytes(BuildRecord(shortFixed)) << flags << "Flags: "
        << "040904B0";
    const QByteArray garbage(16, '\xFF');
    QTest::newRow("fixed part cannot be looked up")
        << garbage << flags << "Flags: < Error retrieving fixed version info >"
        << "-1";
    QTest::newRow("string entry in a damaged record")
        << garbage << Writes{} << "File Version: < Error retrieving translation info >"
        << "-1";
    QTest::newRow("several translations: the first names the table")
        << several << Writes{{"VersionResource", Member(TVersionLabel::vrCompanyName)}}
        << "Company Name: First Table Inc."
        << "04090000";
    QTest::newRow("language 0 and code page 0x04B0 keep their zeros")
        << neutral << Writes{} << "File Version: 2.0"
        << "000004B0";
    QTest::newRow("hand-set table matched without case")
        << several << Writes{{"LangCharset", "041304E4"}} << "File Version: 4.9.0.0-nl"
        << "041304E4";
    QTest::newRow("hand-set table needs no translation list")
        << Bytes(Fixture("notranslation.rec")) << Writes{{"LangCharset", "040904B0"}}
        << "File Version: 5.0"
        << "040904B0";
    QTest::newRow("hand-set table the record lacks")
        << program << Writes{{"LangCharset", "040904B0"}}
        << "File Version: < Error retrieving string version info >"
        << "040904B0";
    QTest::newRow("translation names a missing table")
        << Bytes(Fixture("missingtable.rec")) << Writes{}
        << "File Version: < Error retrieving string version info >"
        << "040704E4";
    QTest::newRow("no translation list: LangCharset stays -1")
        << Bytes(Fixture("notranslation.rec")) << Writes{}
        << "File Version: < Error retrieving translation info >"
        << "-1";
    RecordNode halfPair = quillmere::testing::SmallRecord();
    halfPair.children[1].children[0].value.resize(2);
    QTest::newRow("translation list shorter than one pair")
        << Bytes(BuildRecord(halfPair)) << Writes{}
        << "File Version: < Error retrieving translation info >"
        << "-1";
    QTest::newRow("empty entry") << neutral
                                 << Writes{{"VersionResource", Member(TVersionLabel::vrComments)}}
                                 << "Comments: < No Version Info >"
                                 << "000004B0";
    // The length counts the terminating zero: one character is 2 long and
    // shown, while a length of 1 is taken for the terminator alone.
    RecordNode oneCharacter = quillmere::testing::SmallRecord();
    RecordNode& version = oneCharacter.children[0].children[0].children[0];
    version = quillmere::testing::TextEntry(u"FileVersion", u"7");
    QTest::newRow("one-character entry")
        << Bytes(BuildRecord(oneCharacter)) << Writes{} << "File Version: 7"
        << "040904B0";
    version.valueLength = 1;
    QTest::newRow("one-character entry, its length without the terminator")
        << Bytes(BuildRecord(oneCharacter)) << Writes{} << "File Version: < No Version Info >"
        << "040904B0";
    QTest::newRow("key outside the table, text beyond Latin-1 kept")
        << neutral << Writes{{"VersionResourceKey", "LegalTrademarks"}}
        << QString::fromUtf8("LegalTrademarks Grüße € 𝄞 & Co") << "000004B0";
}

void TVersionLabelTest::captions() {
    QFETCH(QByteArray, record);
    QFETCH(Writes, writes);
    FakeVersionInfo info;
    info.files[kModule] = FromBytes(record);
    TVersionLabel label(nullptr, info);
    Apply(label, writes);
    QTEST(label.Caption(), "caption");
    QCOMPARE(label.InfoString(), label.Caption());
    QTEST(label.LangCharset(), "langCharset");
}

// Which file is asked for, and what a name that no file can have gives.
void TVersionLabelTest::fileNames_data() {
    QTest::addColumn<QByteArray>("filename");
    QTest::addColumn<bool>("failReads");
    QTest::addColumn<bool>("asked"); // whether the provider is asked about the file
    QTest::addColumn<QString>("caption");

    const QByteArray other = "/data/other.exe";
    const QByteArray longest = '/' + QByteArray(TVersionLabel::kMaxFilenameLength - 1, 'n');
    QTest::newRow("a named file with a record")
        << other << false << true << "File Version: 4.9.0.0";
    QTest::newRow("a named file without a record")
        << QByteArray("/data/plain.txt") << false << true << "File Version: < No Data Available >";
    QTest::newRow("reading the record fails")
        << other << true << true << "File Version: < Error retrieving version info >";
    // Latin-1 "\xE9" and a lone continuation byte are no UTF-8.
    QTest::newRow("a name that is no UTF-8, byte for byte")
        << QByteArray("/data/caf\xE9-\x80.exe") << false << true << "File Version: 4.9.0.0";
    QTest::newRow("255 bytes: read") << longest << false << true << "File Version: 4.9.0.0";
    QTest::newRow("256 bytes: no such file")
        << longest + 'n' << false << false << "File Version: < No Data Available >";
    QTest::newRow("a zero byte: no such file") << other + QByteArray(1, '\0') + 'x' << false
                                               << false << "File Version: < No Data Available >";
}

void TVersionLabelTest::fileNames() {
    QFETCH(QByteArray, filename);
    QFETCH(bool, failReads);
    QFETCH(bool, asked);
    FakeVersionInfo info;
    info.files[kModule] = Fixture("quillmere.rec");
    info.files["/data/other.exe"] = Fixture("several.rec");
    info.files["/data/caf\xE9-\x80.exe"] = Fixture("several.rec");
    info.files["/" + std::string(TVersionLabel::kMaxFilenameLength - 1, 'n')] =
        Fixture("several.rec");
    TVersionLabel label(nullptr, info);
    label.SetLangCharset(QStringLiteral("04090000"));
    info.failReads = failReads;
    info.asked.clear();
    info.moduleAsks = 0;

    label.SetFilename(filename);
    QTEST(label.Caption(), "caption");
    QCOMPARE(info.moduleAsks, 0);
    if (asked) {
        QCOMPARE(info.asked, QList<std::filesystem::path>{filename.toStdString()});
    } else {
        QVERIFY(info.asked.isEmpty());
    }
}

// The system's backend opens a real file whose name is no UTF-8.
void TVersionLabelTest::systemBackendOpensANameThatIsNoUtf8() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray name = QFile::encodeName(dir.path()) + "/caf\xE9.exe";
    const std::filesystem::path path(name.toStdString());
    std::filesystem::copy_file(quillmere::testing::FixturePath("several.exe"), path);
    TVersionLabel label;
    label.SetLangCharset(QStringLiteral("04090000"));
    label.SetFilename(name);
    QCOMPARE(label.Caption(), QStringLiteral("File Version: 4.9.0.0"));
}

void TVersionLabelTest::translationLookups() {
    FakeVersionInfo info;
    info.files[kModule] = Fixture("quillmere.rec");
    info.files["/data/none.exe"] = Fixture("notranslation.rec");
    TVersionLabel label(nullptr, info);

    // Resolved once, then the stored table name is used.
    info.queries.clear();
    label.SetInfoPrefix(QStringLiteral("Version"));
    QCOMPARE(info.TranslationLookups(), 0);
    label.SetLangCharset(QStringLiteral("-1"));
    QCOMPARE(info.TranslationLookups(), 1);
    QCOMPARE(label.LangCharset(), QStringLiteral("041304E4"));

    // After a failure LangCharset keeps -1, so every refresh tries again.
    label.SetFilename("/data/none.exe");
    label.SetLangCharset(QStringLiteral("-1"));
    QCOMPARE(label.Caption(), QStringLiteral("Version < Error retrieving translation info >"));
    info.queries.clear();
    label.SetFilename("/data/none.exe");
    label.SetInfoPrefix(QStringLiteral("Again"));
    QCOMPARE(info.TranslationLookups(), 2);
    QCOMPARE(label.LangCharset(), QStringLiteral("-1"));
}

void TVersionLabelTest::nothingIsCachedBetweenRefreshes() {
    FakeVersionInfo info;
    info.files[kModule] = Fixture("several.rec");
    TVersionLabel label(nullptr, info);
    QCOMPARE(label.Caption(), QStringLiteral("File Version: 4.9.0.0"));
    // The file changes: the next refresh reads it again, with the stored table name.
    info.files[kModule] = Fixture("quillmere.rec");
    label.SetLangCharset(QStringLiteral("041304E4"));
    QCOMPARE(label.Caption(), "File Version: " + kFileVersion);
}

// Built as a form designer builds it, the label is in design mode before its
// first refresh: not even construction reads the record.
void TVersionLabelTest::designModeReadsNoFile() {
    FakeVersionInfo info;
    info.files[kModule] = Fixture("quillmere.rec");
    std::unique_ptr<TVersionLabel> built;
    {
        const TDesignTime designing;
        built = std::make_unique<TVersionLabel>(nullptr, info);
    }
    TVersionLabel& label = *built;
    QVERIFY(label.IsDesignMode());
    QCOMPARE(label.Caption(), QStringLiteral("File Version: < No design info >"));
    QCOMPARE(info.reads, 0);
    QCOMPARE(info.moduleAsks, 0);

    label.SetLangCharset(QStringLiteral("-1"));
    QCOMPARE(label.Caption(), QStringLiteral("File Version: < No design info >"));
    label.SetVersionResource(TVersionLabel::vrFlags);
    QCOMPARE(label.Caption(), QStringLiteral("Flags: < No design info >"));
    label.SetVersionResource(TVersionLabel::vrCompanyName);
    QCOMPARE(label.InfoString(), QStringLiteral("Company Name: < No design info >"));
    label.SetShowInfoPrefix(false);
    QCOMPARE(label.Caption(), QStringLiteral("< No design info >"));
    QCOMPARE(label.LangCharset(), QStringLiteral("-1"));
    QCOMPARE(info.reads, 0);
    QCOMPARE(info.moduleAsks, 0);
}

// uic builds the label with the system provider and sets the stored
// properties in the file's order; this executable carries the program's own
// record in ".winver", so the label reads it from /proc/self/exe.
void TVersionLabelTest::formDescriptionReadsOwnExecutable() {
    QWidget form;
    Ui::VersionLabelForm ui;
    ui.setupUi(&form);
    QCOMPARE(ui.VersionLabel1->Caption(), QStringLiteral("File build:  0.9.7.24"));
    QCOMPARE(ui.VersionLabel1->InfoString(), ui.VersionLabel1->Caption());
    QCOMPARE(ui.VersionLabel1->LangCharset(), QStringLiteral("041304E4"));
    QCOMPARE(ui.VersionLabel1->Alignment(), TCustomLabel::taCenter);
}

QTEST_MAIN(TVersionLabelTest)
#include "verslab_test.moc"
