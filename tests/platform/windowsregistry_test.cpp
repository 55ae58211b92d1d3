// FindOpenCommand over the real registry of a Wine prefix: Wine's own
// registrations of .html and .htm, and keys that each row adds under
// HKLM\Software\Classes (which HKEY_CLASSES_ROOT shows in Wine 8) and
// removes again.

#include "findopencommand.h"
#include "widetext.h"
#include "windowsregistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace quillmere::platform {
namespace {

constexpr const wchar_t* kClasses = L"Software\\Classes\\";

struct Value {
    std::wstring key; // below HKLM\Software\Classes
    DWORD type = REG_SZ;
    std::wstring text; // for REG_SZ and REG_EXPAND_SZ; absent: no default value
    bool present = true;
};

void WriteKey(const Value& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kClasses + value.key).c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << Utf8FromWide(value.key);
    LSTATUS status = ERROR_SUCCESS;
    if (value.present && value.type == REG_DWORD) {
        const DWORD number = 1;
        status = RegSetValueExW(key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                sizeof number);
    } else if (value.present) {
        status = RegSetValueExW(key, nullptr, 0, value.type,
                                reinterpret_cast<const BYTE*>(value.text.c_str()),
                                static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
    ASSERT_EQ(status, ERROR_SUCCESS);
}

void RemoveTopKey(const std::wstring& path) {
    const std::wstring top = path.substr(0, path.find(L'\\'));
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, (kClasses + top).c_str());
}

struct RegistryCase {
    const char* name;
    const char* extension;
    std::vector<Value> keys;
    const char* command;
};

class WineRegistryTest : public ::testing::TestWithParam<RegistryCase> {
protected:
    void SetUp() override {
        for (const Value& value : GetParam().keys) {
            WriteKey(value);
        }
    }
    void TearDown() override {
        for (const Value& value : GetParam().keys) {
            RemoveTopKey(value.key);
        }
    }
};

TEST_P(WineRegistryTest, FindsTheOpenCommand) {
    EXPECT_EQ(FindOpenCommand(WindowsRegistry(), GetParam().extension), GetParam().command);
}

TEST_P(WineRegistryTest, FindsNothingOnceTheKeysAreRemoved) {
    if (GetParam().keys.empty()) {
        GTEST_SKIP() << "no keys of its own";
    }
    TearDown();
    EXPECT_EQ(FindOpenCommand(WindowsRegistry(), GetParam().extension), "");
}

const RegistryCase kRegistryCases[] = {
    {"TypeWithCommand",
     ".qmtest-a",
     {{L".qmtest-a", REG_SZ, L"QuillmereTest.A"},
      {L"QuillmereTest.A\\shell\\open\\command", REG_SZ, L"a.exe \"%1\""}},
     "a.exe \"%1\""},
    {"EmptyTypeNameTakesTheExtensionsOwnCommand",
     ".qmtest-b",
     {{L".qmtest-b", REG_SZ, L""}, {L".qmtest-b\\shell\\open\\command", REG_SZ, L"b.exe"}},
     "b.exe"},
    {"NoDefaultValueTakesTheExtensionsOwnCommand",
     ".qmtest-c",
     {{L".qmtest-c", REG_SZ, L"", false}, {L".qmtest-c\\shell\\open\\command", REG_SZ, L"c.exe"}},
     "c.exe"},
    {"TypeWithoutCommandIsNotFound",
     ".qmtest-d",
     {{L".qmtest-d", REG_SZ, L"QuillmereTest.D"},
      {L"QuillmereTest.D", REG_SZ, L"A type"},
      {L".qmtest-d\\shell\\open\\command", REG_SZ, L"d.exe"}},
     ""},
    {"EmptyCommandIsNotFound",
     ".qmtest-e",
     {{L".qmtest-e", REG_SZ, L"QuillmereTest.E"},
      {L"QuillmereTest.E\\shell\\open\\command", REG_SZ, L""}},
     ""},
    {"ExpandableTextIsReadUnexpanded",
     ".qmtest-f",
     {{L".qmtest-f", REG_SZ, L"QuillmereTest.F"},
      {L"QuillmereTest.F\\shell\\open\\command", REG_EXPAND_SZ, L"%SystemRoot%\\f.exe"}},
     "%SystemRoot%\\f.exe"},
    {"NumberIsNoCommand",
     ".qmtest-g",
     {{L".qmtest-g", REG_SZ, L"QuillmereTest.G"},
      {L"QuillmereTest.G\\shell\\open\\command", REG_DWORD, L""}},
     ""},
    {"TextBeyondAsciiAsUtf8",
     ".qmtest-h",
     {{L".qmtest-h", REG_SZ, L"QuillmereTest.\u00DC"},
      {L"QuillmereTest.\u00DC\\shell\\open\\command", REG_SZ, L"\u00FC.exe \u20AC"}},
     "\xC3\xBC.exe \xE2\x82\xAC"},
    {"MissingExtension", ".qmtest-missing", {}, ""},
};

INSTANTIATE_TEST_SUITE_P(Keys, WineRegistryTest, ::testing::ValuesIn(kRegistryCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Wine registers both for winebrowser, in a prefix made with mshtml.
TEST(WineRegistryTest, HtmlAndHtmOpenWithWinebrowser) {
    for (const char* extension : {".html", ".htm"}) {
        const std::string command = FindOpenCommand(WindowsRegistry(), extension);
        EXPECT_NE(command.find("winebrowser"), std::string::npos) << extension << ": " << command;
    }
}

} // namespace
} // namespace quillmere::platform
