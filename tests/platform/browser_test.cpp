#include "browser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quillmere::platform::WithWebScheme;

struct SchemeCase {
    const char* name;
    const char* address;
    const char* expected;
};

const SchemeCase kSchemeCases[] = {
    {"BareHostName", "www.example.com", "https://www.example.com"},
    {"HostWithPath", "example.com/a/b?c=d", "https://example.com/a/b?c=d"},
    {"HostWithPort", "localhost:8080/x", "https://localhost:8080/x"},
    {"Https", "https://example.com", "https://example.com"},
    {"HttpKept", "http://example.com", "http://example.com"},
    {"UpperCaseScheme", "HTTP://example.com", "HTTP://example.com"},
    {"Mailto", "mailto:someone@example.com", "mailto:someone@example.com"},
    {"SchemeWithPlusDotDash", "svn+ssh.x-y://host", "svn+ssh.x-y://host"},
    // A drive letter would otherwise make a local program look like an address.
    {"DriveLetterIsNoScheme", "C:\\Windows\\notepad.exe", "https://C:\\Windows\\notepad.exe"},
    {"SchemeMayNotStartWithDigit", "1ab:x", "https://1ab:x"},
    {"ColonFirstIsNoScheme", ":x", "https://:x"},
    {"EmptyStaysEmpty", "", ""},
};

class WithWebSchemeTest : public testing::TestWithParam<SchemeCase> {};

TEST_P(WithWebSchemeTest, MakesAnAbsoluteAddress) {
    EXPECT_EQ(WithWebScheme(GetParam().address), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Addresses, WithWebSchemeTest, testing::ValuesIn(kSchemeCases),
                         [](const testing::TestParamInfo<SchemeCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
