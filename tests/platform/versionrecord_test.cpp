#include "versionrecord.h"

#include "elfversionrecord.h"
#include "fixturefiles.h"
#include "imagebuilder.h"
#include "peversionrecord.h"
#include "recordbuilder.h"
#include "resourcelanguage.h"
#include "resversionrecord.h"
#include "versionquery.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

namespace quillmere::platform {
namespace {

using testing::BuildElf;
using testing::BuildPe;
using testing::ElfImage;
using testing::FixturePath;
using testing::PeImage;
using testing::PeLayout;
using testing::PutU16;
using testing::PutU32;
using testing::ReadFixture;

std::vector<std::byte> SmallRecordBytes() {
    return testing::BuildRecord(testing::SmallRecord());
}

std::string Describe(const Expected<std::vector<std::byte>>& result) {
    return result ? "a record of " + std::to_string(result->size()) + " bytes"
                  : std::string(ToString(result.Error()));
}

// A damaged image either still yields `record`, or fails with `error`.
void ExpectRecordOrError(const Expected<std::vector<std::byte>>& result,
                         const std::vector<std::byte>& record,
                         const std::optional<ReadError>& error) {
    if (!error) {
        ASSERT_TRUE(result) << Describe(result);
        EXPECT_EQ(*result, record);
    } else {
        ASSERT_FALSE(result) << Describe(result);
        EXPECT_EQ(ToString(result.Error()), ToString(*error));
    }
}

// The fixtures' records as the windres .res route gives them, against the
// same .rc linked into a PE by MinGW ld, and put into ELF objects by objcopy.
class FixtureImageTest : public ::testing::TestWithParam<std::tuple<const char*, const char*>> {};

TEST_P(FixtureImageTest, CarriesTheRecordOfItsResourceFile) {
    const auto [name, format] = GetParam();
    const std::vector<std::byte> expected = ReadFixture(std::string(name) + ".rec");
    ASSERT_FALSE(expected.empty());
    const Expected<std::vector<std::byte>> record =
        ReadVersionRecordOfFile(FixturePath(std::string(name) + "." + format));
    ASSERT_TRUE(record) << Describe(record);
    EXPECT_EQ(*record, expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureImageTest,
                         ::testing::Combine(::testing::Values("quillmere", "several", "neutral"),
                                            ::testing::Values("exe", "elf64", "elf32", "elf32be")),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param)) + "_" +
                                    std::get<1>(row.param);
                         });

// Which of a PE file's records the reader takes, for the user's languages.
struct LanguageCase {
    const char* name;
    const char* fixture;
    UserLanguages user;
    const char* productName; // of the record taken
};

std::u16string ProductNameOf(const std::vector<std::byte>& record) {
    const Expected<VersionValue> translation =
        QueryVersionValue(record, u"\\VarFileInfo\\Translation");
    if (!translation || translation->data.size() < 4) {
        return u"(no translation)";
    }
    char table[9];
    const auto word = [&](std::size_t at) {
        return std::to_integer<unsigned>(translation->data[at]) |
               std::to_integer<unsigned>(translation->data[at + 1]) << 8;
    };
    std::snprintf(table, sizeof table, "%04X%04X", word(0), word(2));
    std::u16string path = u"\\StringFileInfo\\";
    path.append(table, table + 8);
    path += u"\\ProductName";
    const Expected<VersionValue> name = QueryVersionValue(record, path);
    return name ? TextUpToZero(name->data, name->length) : u"(no ProductName)";
}

class ResourceLanguageTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ResourceLanguageTest, TakesTheLanguageTheApiTakes) {
    const LanguageCase& row = GetParam();
    const Expected<FileSource> file =
        FileSource::Open(FixturePath(std::string(row.fixture) + ".exe"));
    ASSERT_TRUE(file);
    const Expected<std::vector<std::byte>> record = ReadVersionRecord(*file, row.user);
    ASSERT_TRUE(record) << Describe(record);
    const std::u16string expected(row.productName, row.productName + std::strlen(row.productName));
    EXPECT_EQ(ProductNameOf(*record), expected);
}

constexpr UserLanguages Languages(std::uint16_t ui, std::uint16_t locale) {
    return UserLanguages{ui, locale, locale};
}

const LanguageCase kLanguageCases[] = {
    {"EnglishUs", "languages", Languages(0x0409, 0x0409), "English (United States)"},
    {"GermanTakesTheNeutralSublanguage", "languages", Languages(0x0407, 0x0407), "German neutral"},
    {"FrenchCanadaItself", "languages", Languages(0x0C0C, 0x0C0C), "French (Canada)"},
    {"FrenchFranceTakesTheNeutralSublanguage", "languages", Languages(0x040C, 0x040C),
     "French neutral"},
    {"JapaneseTakesTheNeutralSublanguage", "languages", Languages(0x0411, 0x0411),
     "Japanese neutral"},
    {"InterfaceLanguageBeforeLocale", "languages", Languages(0x0407, 0x040C), "German neutral"},
    {"LocaleWhenTheInterfaceLanguageIsMissing", "languages", Languages(0x041D, 0x0411),
     "Japanese neutral"},
    {"EnglishWhenNeitherIsThere", "languages", Languages(0x040B, 0x040B),
     "English (United States)"},
    {"FirstEntryWithoutEnglish", "withoutenglish", Languages(0x040B, 0x040B), "Arabic neutral"},
    {"UserLanguageWithoutEnglish", "withoutenglish", Languages(0x0411, 0x0411), "Japanese neutral"},
};

INSTANTIATE_TEST_SUITE_P(Languages, ResourceLanguageTest, ::testing::ValuesIn(kLanguageCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(VersionRecordTest, ARecordUnderAnotherNameIsNone) {
    const Expected<std::vector<std::byte>> record =
        ReadVersionRecordOfFile(FixturePath("otherid.exe"));
    ASSERT_FALSE(record) << Describe(record);
    EXPECT_EQ(record.Error(), ReadError::NotFound);
}

TEST(ResourceLanguageOrderTest, NeutralUserLanguagesSystemThenEnglish) {
    const UserLanguages user{0x0407, 0x0C0C, 0x0816};
    const std::vector<std::uint16_t> expected{0x0000, 0x0407, 0x0007, 0x0C0C, 0x000C,
                                              0x040C, 0x0816, 0x0016, 0x0416, 0x0409};
    EXPECT_EQ(ResourceLanguageOrder(user), expected);
    // Repeats are left out.
    EXPECT_EQ(ResourceLanguageOrder(UserLanguages{}),
              (std::vector<std::uint16_t>{0x0000, 0x0409, 0x0009}));
}

#ifndef _WIN32
TEST(VersionRecordTest, ReadsAnExecutableStampedWithObjcopy) {
    const Expected<std::vector<std::byte>> record =
        ReadVersionRecordOfFile(FixturePath("stamped.elf"));
    ASSERT_TRUE(record) << Describe(record);
    EXPECT_EQ(*record, ReadFixture("several.rec"));
}
#endif

struct FileCase {
    const char* name;
    std::function<std::filesystem::path()> path;
    std::optional<ReadError> error; // none: the record of several.rc
};

class NamedFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(NamedFileTest, ReadsOnlyRegularFiles) {
    const Expected<std::vector<std::byte>> record = ReadVersionRecordOfFile(GetParam().path());
    ExpectRecordOrError(record, ReadFixture("several.rec"), GetParam().error);
}

#ifndef _WIN32
// A fresh name in the fixture folder, for a file the test makes.
std::filesystem::path Scratch(std::string_view name) {
    const std::filesystem::path path = FixturePath(name);
    std::filesystem::remove(path);
    return path;
}

std::filesystem::path Fifo() {
    const std::filesystem::path path = Scratch("pipe");
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
}

std::filesystem::path LinkTo(std::string_view name, const std::filesystem::path& target) {
    const std::filesystem::path path = Scratch(name);
    std::filesystem::create_symlink(target, path);
    return path;
}

// Bytes that are no UTF-8 in the file's name.
std::filesystem::path NotUtf8Copy() {
    const std::filesystem::path path = Scratch("caf\xE9-\x80.exe");
    std::filesystem::copy_file(FixturePath("several.exe"), path);
    return path;
}
#endif

const FileCase kFileCases[] = {
    FileCase{"Missing", [] { return FixturePath("no-such-file.exe"); }, ReadError::Unreadable},
    FileCase{"Directory", [] { return FixturePath(""); }, ReadError::Unreadable},
    FileCase{"NeitherPeNorElf", [] { return FixturePath("quillmere.rec"); }, ReadError::BadHeader},
    FileCase{"ElfWithoutWinver", [] { return std::filesystem::path(QUILLMERE_PLAIN_ELF); },
             ReadError::NotFound},
#ifndef _WIN32
    // Opening a pipe without a writer must neither block nor read.
    FileCase{"Fifo", Fifo, ReadError::Unreadable},
    FileCase{"CharacterDevice", [] { return std::filesystem::path("/dev/zero"); },
             ReadError::Unreadable},
    FileCase{"LinkToARegularFile", [] { return LinkTo("link.exe", FixturePath("several.exe")); },
             std::nullopt},
    FileCase{"LinkToADevice", [] { return LinkTo("link-device", "/dev/zero"); },
             ReadError::Unreadable},
    // The running test itself, which carries no ".winver": read, not refused.
    FileCase{"ProcSelfExe", [] { return std::filesystem::path("/proc/self/exe"); },
             ReadError::NotFound},
    FileCase{"NameThatIsNoUtf8", NotUtf8Copy, std::nullopt},
#endif
};

INSTANTIATE_TEST_SUITE_P(Files, NamedFileTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& row) { return std::string(row.param.name); });

#ifndef _WIN32
// A writer blocked in opening a FIFO is released by the first open for
// reading: a reader that opened the FIFO, even for a moment, shows as a
// released writer. The test ends the writer's wait itself, so it never hangs.
class BlockedFifoWriter {
public:
    explicit BlockedFifoWriter(std::filesystem::path fifo)
        : fifo_(std::move(fifo)), writer_([this] {
              const int descriptor = ::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
              released_ = true;
              if (descriptor >= 0) {
                  ::close(descriptor);
              }
          }) {}
    ~BlockedFifoWriter() {
        // Opens for reading until the writer is through, however often it
        // missed the open.
        while (!released_) {
            const int descriptor = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
        writer_.join();
    }
    BlockedFifoWriter(const BlockedFifoWriter&) = delete;
    BlockedFifoWriter& operator=(const BlockedFifoWriter&) = delete;

    [[nodiscard]] bool Released() const { return released_; }

private:
    std::filesystem::path fifo_;
    std::atomic<bool> released_{false};
    std::thread writer_;
};

TEST(VersionRecordTest, NamingAFifoNeverOpensIt) {
    const std::filesystem::path fifo = Fifo();
    const BlockedFifoWriter writer(fifo);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the writer waits in open
    EXPECT_FALSE(ReadVersionRecordOfFile(fifo));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(writer.Released()) << "the FIFO was opened for reading";
}

// A name that turns from a regular file into a FIFO and back while it is
// read: each read gives the record or nothing, and never opens the FIFO.
TEST(VersionRecordTest, ANameSwappedWhileReadNeverOpensAFifo) {
    const std::filesystem::path fifo = Fifo();
    const std::filesystem::path regular = LinkTo("swap-regular", FixturePath("several.exe"));
    const std::filesystem::path toFifo = LinkTo("swap-fifo", fifo);
    const std::filesystem::path name = LinkTo("swapped", regular);
    const BlockedFifoWriter writer(fifo);
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        for (int i = 0; !done; ++i) {
            const std::filesystem::path next = Scratch("swapped.next");
            std::filesystem::create_symlink(i % 2 ? regular : toFifo, next);
            std::filesystem::rename(next, name); // atomic: the name always exists
        }
    });
    const std::vector<std::byte> expected = ReadFixture("several.rec");
    int found = 0;
    // 2000 reads, and on a loaded machine more, until one has met the regular file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < 2000 || (found == 0 && std::chrono::steady_clock::now() < deadline); ++i) {
        const Expected<std::vector<std::byte>> record = ReadVersionRecordOfFile(name);
        if (record) {
            EXPECT_EQ(*record, expected);
            ++found;
        }
    }
    done = true;
    swapper.join();
    EXPECT_GT(found, 0);
    EXPECT_FALSE(writer.Released()) << "the FIFO was opened for reading";
}
#endif

// --- PE images built here, then damaged one field at a time ---

struct PeDamage {
    const char* name;
    std::function<void(PeImage&)> damage;
    std::optional<ReadError> error; // none: the record is still found
    // With a section after ".rsrc", a read that leaves ".rsrc" is stopped by
    // the section's bounds, not by the end of the file; with one before it,
    // an address is mapped by the first section that holds it.
    PeLayout layout = PeLayout::RecordEndsTheFile;
};

class PeDamageTest : public ::testing::TestWithParam<std::tuple<PeDamage, bool>> {};

TEST_P(PeDamageTest, ReadsOnlyWhatTheHeadersAllow) {
    const auto& [row, pe32Plus] = GetParam();
    const std::vector<std::byte> record = SmallRecordBytes();
    PeImage pe = BuildPe(record, pe32Plus, row.layout);
    row.damage(pe);
    ExpectRecordOrError(ReadVersionRecord(MemorySource(pe.bytes)), record, row.error);
}

constexpr std::uint32_t kSubdirectory = 0x8000'0000U;

const PeDamage kPeDamage[] = {
    {"Intact", [](PeImage&) {}, std::nullopt},
    {"IntactWithASectionAfter", [](PeImage&) {}, std::nullopt, PeLayout::SectionAfterResources},
    // A section holds the addresses below its end, not the one at it: the
    // resources begin one past the end of the section listed before them.
    {"IntactAfterASectionEndingAtTheResources", [](PeImage&) {}, std::nullopt,
     PeLayout::SectionBeforeResources},
    {"ResourcesOnTheLastByteOfTheSectionBefore",
     [](PeImage& pe) { PutU32(pe.bytes, pe.resourceRva, pe.sectionRva - 1); }, ReadError::TooShort,
     PeLayout::SectionBeforeResources},
    {"NewHeaderOffsetPastTheEnd",
     [](PeImage& pe) {
         PutU32(pe.bytes, pe.newHeaderOffset, static_cast<std::uint32_t>(pe.bytes.size() + 1));
     },
     ReadError::OffsetPastEnd},
    {"NewHeaderAtTheEnd",
     [](PeImage& pe) {
         PutU32(pe.bytes, pe.newHeaderOffset, static_cast<std::uint32_t>(pe.bytes.size()));
     },
     ReadError::TooShort},
    {"NoPeSignature", [](PeImage& pe) { PutU32(pe.bytes, pe.signature, 0x0000'454E); },
     ReadError::BadHeader},
    {"UnknownOptionalHeaderMagic", [](PeImage& pe) { PutU16(pe.bytes, pe.optionalMagic, 0x0107); },
     ReadError::BadHeader},
    {"OptionalHeaderTooSmallForItsFields",
     [](PeImage& pe) { PutU16(pe.bytes, pe.optionalHeaderSize, 64); }, ReadError::BadHeader},
    {"TwoDataDirectoriesOnly", [](PeImage& pe) { PutU32(pe.bytes, pe.directoryCount, 2); },
     ReadError::NotFound},
    {"MoreDirectoriesThanTheHeaderHolds",
     [](PeImage& pe) {
         const auto fixed = static_cast<std::uint16_t>(pe.directoryCount + 4 - pe.optionalMagic);
         PutU16(pe.bytes, pe.optionalHeaderSize, static_cast<std::uint16_t>(fixed + 16));
     },
     ReadError::Malformed},
    {"NoResourceDirectory", [](PeImage& pe) { PutU32(pe.bytes, pe.resourceRva, 0); },
     ReadError::NotFound},
    {"ResourcesInNoSection", [](PeImage& pe) { PutU32(pe.bytes, pe.resourceRva, 0x9000); },
     ReadError::Malformed},
    {"SectionTableBeyondTheFile", [](PeImage& pe) { PutU16(pe.bytes, pe.sectionCount, 0xFFFF); },
     ReadError::TooShort},
    {"SectionDataPastTheEnd",
     [](PeImage& pe) {
         PutU32(pe.bytes, pe.sectionRawOffset, static_cast<std::uint32_t>(pe.bytes.size() + 1));
     },
     ReadError::OffsetPastEnd},
    {"SectionLongerThanTheFile",
     [](PeImage& pe) { PutU32(pe.bytes, pe.sectionRawSize, pe.resourceSectionSize + 1); },
     std::nullopt},
    // A section's extent is the larger of its two sizes: the record lies past
    // the virtual size, inside the raw one.
    {"RawSizeAboveVirtualSize", [](PeImage& pe) { PutU32(pe.bytes, pe.sectionVirtualSize, 16); },
     std::nullopt},
    {"NoVersionResource", [](PeImage& pe) { PutU32(pe.bytes, pe.typeEntryName, 3); },
     ReadError::NotFound},
    {"VersionTypeIsADataEntry", [](PeImage& pe) { PutU32(pe.bytes, pe.typeEntryTarget, 72); },
     ReadError::Malformed},
    {"EntryCountBeyondTheSection",
     [](PeImage& pe) { PutU16(pe.bytes, pe.typeDirectoryIdCount, 0xFFFF); }, ReadError::TooShort},
    {"SubdirectoryOnePastTheEnd",
     [](PeImage& pe) {
         PutU32(pe.bytes, pe.typeEntryTarget, kSubdirectory | (pe.resourceSectionSize + 1));
     },
     ReadError::OffsetPastEnd},
    {"SubdirectoryAtTheEnd",
     [](PeImage& pe) {
         PutU32(pe.bytes, pe.typeEntryTarget, kSubdirectory | pe.resourceSectionSize);
     },
     ReadError::TooShort},
    // The tree is walked three levels deep and no further, whatever it points at.
    {"NameDirectoryPointsBackToTheRoot",
     [](PeImage& pe) { PutU32(pe.bytes, pe.nameEntryTarget, kSubdirectory | 0); },
     ReadError::Malformed},
    {"NoName", [](PeImage& pe) { PutU16(pe.bytes, pe.nameDirectoryIdCount, 0); },
     ReadError::NotFound},
    // Only the name VS_VERSION_INFO (1) holds the version record.
    {"NameIsNotVersionInfo", [](PeImage& pe) { PutU32(pe.bytes, pe.nameEntryName, 2); },
     ReadError::NotFound},
    {"LanguageIsADirectory",
     [](PeImage& pe) { PutU32(pe.bytes, pe.languageEntryTarget, kSubdirectory | 48); },
     ReadError::Malformed},
    {"DataInNoSection", [](PeImage& pe) { PutU32(pe.bytes, pe.dataEntryRva, 0x10); },
     ReadError::Malformed},
    {"DataLongerThanItsSection",
     [](PeImage& pe) { PutU32(pe.bytes, pe.dataEntrySize, pe.resourceSectionSize); },
     ReadError::TooShort, PeLayout::SectionAfterResources},
    {"DataInTheZeroFilledTail",
     [](PeImage& pe) {
         PutU32(pe.bytes, pe.sectionVirtualSize, 0x2000);
         PutU32(pe.bytes, pe.dataEntryRva, pe.sectionRva + pe.resourceSectionSize + 16);
     },
     ReadError::OffsetPastEnd, PeLayout::SectionAfterResources},
    {"EmptyData", [](PeImage& pe) { PutU32(pe.bytes, pe.dataEntrySize, 0); }, ReadError::NotFound},
};

INSTANTIATE_TEST_SUITE_P(Pe, PeDamageTest,
                         ::testing::Combine(::testing::ValuesIn(kPeDamage), ::testing::Bool()),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) +
                                    (std::get<1>(row.param) ? "_Pe32Plus" : "_Pe32");
                         });

TEST(VersionRecordTest, RefusesARecordOver64KiB) {
    testing::RecordNode root = testing::SmallRecord();
    root.tail.resize(70000 - BuildRecord(root).size());
    const std::vector<std::byte> big = BuildRecord(root);
    const PeImage pe = BuildPe(big, true);
    const Expected<std::vector<std::byte>> result = ReadVersionRecord(MemorySource(pe.bytes));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.Error(), ReadError::TooLarge);
}

// --- ELF objects built here, in each class and byte order ---

struct ElfDamage {
    const char* name;
    std::function<void(ElfImage&)> damage;
    std::optional<ReadError> error;
};

class ElfDamageTest
    : public ::testing::TestWithParam<std::tuple<ElfDamage, std::tuple<bool, bool>>> {};

TEST_P(ElfDamageTest, ReadsOnlyWhatTheHeadersAllow) {
    const auto& [row, format] = GetParam();
    const auto [wide, bigEndian] = format;
    const std::vector<std::byte> record = SmallRecordBytes();
    ElfImage elf = BuildElf(record, wide, bigEndian);
    row.damage(elf);
    ExpectRecordOrError(ReadVersionRecord(MemorySource(elf.bytes)), record, row.error);
}

std::size_t Field(const ElfImage& elf, std::size_t section, std::size_t field) {
    return elf.sectionHeader[section] + field;
}

const ElfDamage kElfDamage[] = {
    {"Intact", [](ElfImage&) {}, std::nullopt},
    {"UnknownClass", [](ElfImage& elf) { elf.bytes[4] = std::byte{3}; }, ReadError::BadHeader},
    {"UnknownByteOrder", [](ElfImage& elf) { elf.bytes[5] = std::byte{0}; }, ReadError::BadHeader},
    {"NoSectionTable", [](ElfImage& elf) { elf.PutWord(elf.sectionTableOffset, 0); },
     ReadError::NotFound},
    {"SectionTableOnePastTheEnd",
     [](ElfImage& elf) { elf.PutWord(elf.sectionTableOffset, elf.bytes.size() + 1); },
     ReadError::OffsetPastEnd},
    {"SectionTableAtTheEnd",
     [](ElfImage& elf) { elf.PutWord(elf.sectionTableOffset, elf.bytes.size()); },
     ReadError::TooShort},
    {"EntriesSmallerThanASectionHeader", [](ElfImage& elf) { elf.Put16(elf.entrySize, 16); },
     ReadError::BadHeader},
    {"MoreSectionsThanTheFileHolds", [](ElfImage& elf) { elf.Put16(elf.sectionCount, 0xFFFF); },
     ReadError::TooShort},
    {"NameTableIndexOutOfRange", [](ElfImage& elf) { elf.Put16(elf.namesIndex, 3); },
     ReadError::Malformed},
    {"NameTableWithoutBytes", [](ElfImage& elf) { elf.Put32(Field(elf, 2, elf.typeField), 8); },
     ReadError::Malformed},
    {"NameTablePastTheEnd",
     [](ElfImage& elf) { elf.PutWord(Field(elf, 2, elf.offsetField), elf.bytes.size() + 1); },
     ReadError::OffsetPastEnd},
    {"NameOffsetPastTheNameTable",
     [](ElfImage& elf) { elf.Put32(Field(elf, 1, elf.nameField), 0x7FFF'FFFF); },
     ReadError::NotFound},
    // The table ends right after ".winver", before its terminator.
    {"NameWithoutTerminator", [](ElfImage& elf) { elf.PutWord(Field(elf, 2, elf.sizeField), 8); },
     ReadError::NotFound},
    {"WinverWithoutBytes", [](ElfImage& elf) { elf.Put32(Field(elf, 1, elf.typeField), 8); },
     ReadError::Malformed},
    {"WinverOnePastTheEnd",
     [](ElfImage& elf) { elf.PutWord(Field(elf, 1, elf.offsetField), elf.bytes.size() + 1); },
     ReadError::OffsetPastEnd},
    {"WinverLongerThanTheFile",
     [](ElfImage& elf) { elf.PutWord(Field(elf, 1, elf.sizeField), elf.bytes.size()); },
     ReadError::TooShort},
    {"WinverEmpty", [](ElfImage& elf) { elf.PutWord(Field(elf, 1, elf.sizeField), 0); },
     ReadError::NotFound},
    {"WinverOver64KiB",
     [](ElfImage& elf) { elf.PutWord(Field(elf, 1, elf.sizeField), 64 * 1024 + 1); },
     ReadError::TooLarge},
    // Extended numbering: the real count and name table index in section 0.
    {"CountInSectionZero",
     [](ElfImage& elf) {
         elf.Put16(elf.sectionCount, 0);
         elf.PutWord(Field(elf, 0, elf.sizeField), 3);
     },
     std::nullopt},
    {"NameTableIndexInSectionZero",
     [](ElfImage& elf) {
         elf.Put16(elf.namesIndex, 0xFFFF);
         elf.Put32(Field(elf, 0, elf.linkField), 2);
     },
     std::nullopt},
    {"CountInSectionZeroTooLarge",
     [](ElfImage& elf) {
         elf.Put16(elf.sectionCount, 0);
         elf.PutWord(Field(elf, 0, elf.sizeField), 0xFFFF'FFFF);
     },
     ReadError::TooLarge},
};

INSTANTIATE_TEST_SUITE_P(Elf, ElfDamageTest,
                         ::testing::Combine(::testing::ValuesIn(kElfDamage),
                                            ::testing::Combine(::testing::Bool(),
                                                               ::testing::Bool())),
                         [](const auto& row) {
                             const bool wide = std::get<0>(std::get<1>(row.param));
                             const bool big = std::get<1>(std::get<1>(row.param));
                             return std::string(std::get<0>(row.param).name) +
                                    (wide ? "_Elf64" : "_Elf32") + (big ? "Be" : "Le");
                         });

TEST(VersionRecordTest, SectionCountTimesEntrySizeCannotWrap) {
    ElfImage elf = BuildElf(SmallRecordBytes(), true, false);
    elf.Put16(elf.sectionCount, 0);
    elf.PutWord(Field(elf, 0, elf.sizeField), std::uint64_t{1} << 60); // * 64 wraps to 0
    const Expected<std::vector<std::byte>> result = ReadVersionRecord(MemorySource(elf.bytes));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.Error(), ReadError::SizeOverflow);
}

// Every proper prefix of an image fails: the record ends the PE images, and
// the section table ends the ELF ones.
TEST(VersionRecordTest, EveryTruncatedImageFails) {
    const std::vector<std::byte> record = SmallRecordBytes();
    std::vector<std::vector<std::byte>> images;
    for (const bool pe32Plus : {false, true}) {
        images.push_back(BuildPe(record, pe32Plus).bytes);
    }
    for (const bool wide : {false, true}) {
        for (const bool bigEndian : {false, true}) {
            images.push_back(BuildElf(record, wide, bigEndian).bytes);
        }
    }
    for (const std::vector<std::byte>& image : images) {
        ASSERT_TRUE(ReadVersionRecord(MemorySource(image)));
        for (std::size_t size = 0; size < image.size(); ++size) {
            const Expected<std::vector<std::byte>> result =
                ReadVersionRecord(MemorySource(std::span(image).first(size)));
            EXPECT_FALSE(result) << "prefix of " << size << " bytes";
        }
    }
}

// --- compiled resource files ---

std::vector<std::byte> ResEntry(std::uint32_t headerSize, std::uint32_t dataSize,
                                std::u16string_view typeName, std::uint16_t typeOrdinal,
                                std::vector<std::byte> data) {
    std::vector<std::byte> entry(8);
    PutU32(entry, 0, dataSize);
    if (typeName.empty()) {
        entry.resize(12);
        PutU16(entry, 8, 0xFFFF);
        PutU16(entry, 10, typeOrdinal);
    } else {
        const std::vector<std::byte> name = testing::Utf16Le(typeName);
        entry.insert(entry.end(), name.begin(), name.end());
    }
    entry.resize(entry.size() + 4); // name: ordinal 1
    PutU16(entry, entry.size() - 4, 0xFFFF);
    PutU16(entry, entry.size() - 2, 1);
    entry.resize((entry.size() + 3) / 4 * 4 + 16);
    PutU32(entry, 4, headerSize == 0 ? static_cast<std::uint32_t>(entry.size()) : headerSize);
    entry.insert(entry.end(), data.begin(), data.end());
    entry.resize((entry.size() + 3) / 4 * 4);
    return entry;
}

std::vector<std::byte> Concat(std::initializer_list<std::vector<std::byte>> parts) {
    std::vector<std::byte> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

struct ResCase {
    const char* name;
    std::function<std::vector<std::byte>(const std::vector<std::byte>&)> file;
    std::optional<ReadError> error;
};

class ResFileTest : public ::testing::TestWithParam<ResCase> {};

TEST_P(ResFileTest, FindsTheVersionResource) {
    const std::vector<std::byte> record = SmallRecordBytes();
    const Expected<std::vector<std::byte>> result = ResVersionRecord(GetParam().file(record));
    if (!GetParam().error) {
        ASSERT_TRUE(result) << Describe(result);
        EXPECT_EQ(*result, record);
    } else {
        ASSERT_FALSE(result) << Describe(result);
        EXPECT_EQ(ToString(result.Error()), ToString(*GetParam().error));
    }
}

const auto kSize = [](const std::vector<std::byte>& r) {
    return static_cast<std::uint32_t>(r.size());
};

INSTANTIATE_TEST_SUITE_P(
    Res, ResFileTest,
    ::testing::Values(
        ResCase{"AfterTheEmptyLeadEntry",
                [](const auto& r) {
                    return Concat({ResEntry(0, 0, {}, 0, {}), ResEntry(0, kSize(r), {}, 16, r)});
                },
                std::nullopt},
        ResCase{"AfterANamedTypeAndAnIcon",
                [](const auto& r) {
                    return Concat({ResEntry(0, 3, u"RT_VERSION", 0, std::vector<std::byte>(3)),
                                   ResEntry(0, 4, {}, 3, std::vector<std::byte>(4)),
                                   ResEntry(0, kSize(r), {}, 16, r)});
                },
                std::nullopt},
        ResCase{"NoVersionResource",
                [](const auto&) { return ResEntry(0, 4, {}, 3, std::vector<std::byte>(4)); },
                ReadError::NotFound},
        ResCase{"HeaderSizeBelowMinimum",
                [](const auto& r) { return ResEntry(8, kSize(r), {}, 16, r); },
                ReadError::BadHeader},
        ResCase{"HeaderLongerThanTheFile",
                [](const auto& r) { return ResEntry(0xFFFF'FF00U, kSize(r), {}, 16, r); },
                ReadError::TooShort},
        ResCase{"DataLongerThanTheFile",
                [](const auto& r) { return ResEntry(0, kSize(r) + 8, {}, 16, r); },
                ReadError::TooShort},
        ResCase{"TruncatedSizes", [](const auto&) { return std::vector<std::byte>(6); },
                ReadError::TooShort}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace quillmere::platform
