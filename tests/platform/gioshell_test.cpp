// The GIO backend against real lookups in a world of the test's own: XDG
// directories holding a fake browser's desktop entry and a mimeapps.list,
// with the system's MIME database linked in. GIO caches what it reads, so the
// world is built before the first GIO call and one process sees one world:
//   gioshell_test html-default   text/html and https open the fake browser
//   gioshell_test https-only     only https does; nothing opens text/html
//   gioshell_test editor-only    no browser, an editor opens text/plain; GIO
//                                offers it for text/html too, as a parent
//                                type's default, which must not count

#include "browser.h"
#include "fakebrowserworld.h"
#include "gioopencommand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quillmere::testing::FakeBrowserWorld;

std::unique_ptr<FakeBrowserWorld> world;

struct LookupCase {
    const char* name;
    const char* extension;
    bool foundWithHtmlDefault; // the fake browser's command line, or empty
};

const LookupCase kLookupCases[] = {
    {"Html", ".html", true},
    {"Htm", ".htm", true},
    {"KnownTypeWithoutApplication", ".png", false},
    {"UnknownExtension", ".quillmere-unknown", false},
    {"NoExtension", "", false},
};

class GioOpenCommandTest : public testing::TestWithParam<LookupCase> {};

TEST_P(GioOpenCommandTest, AnswersFromTheDefaultApplications) {
    const LookupCase& c = GetParam();
    const std::string expected =
        c.foundWithHtmlDefault && world->HtmlHasDefault() ? world->BrowserCommand() : std::string();
    EXPECT_EQ(quillmere::platform::GioOpenCommand(c.extension), expected);
}

INSTANTIATE_TEST_SUITE_P(Extensions, GioOpenCommandTest, testing::ValuesIn(kLookupCases),
                         [](const testing::TestParamInfo<LookupCase>& row) {
                             return std::string(row.param.name);
                         });

struct LaunchCase {
    const char* name;
    const char* address;
    const char* uri;
};

const LaunchCase kLaunchCases[] = {
    {"BareHostGetsHttps", "www.example.com", "https://www.example.com"},
    {"HttpsKept", "https://example.org/a/b", "https://example.org/a/b"},
    // Reaches the browser as one argument, with no shell in between.
    {"ShellCharactersStayText", "example.net/?q=a;touch${IFS}pwned&x=$(id)|y",
     "https://example.net/?q=a;touch${IFS}pwned&x=$(id)|y"},
};

class OpenInBrowserTest : public testing::TestWithParam<LaunchCase> {};

TEST_P(OpenInBrowserTest, HandsTheAddressToTheDefaultBrowser) {
    const std::size_t before = world->OpenedAddresses().size();
    quillmere::platform::OpenInBrowser(GetParam().address);
    if (!world->HasBrowser()) {
        // Nothing to start, and the editor is no stand-in.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(world->OpenedAddresses().size(), before);
        return;
    }
    const std::vector<std::string> lines = world->WaitForOpenedCount(before + 1);
    ASSERT_EQ(lines.size(), before + 1) << "the fake browser was not started";
    EXPECT_EQ(lines.back(), GetParam().uri);
    EXPECT_FALSE(fs::exists("pwned"));
}

INSTANTIATE_TEST_SUITE_P(Addresses, OpenInBrowserTest, testing::ValuesIn(kLaunchCases),
                         [](const testing::TestParamInfo<LaunchCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::map<std::string, FakeBrowserWorld::Kind> worlds = {
        {"html-default", FakeBrowserWorld::Kind::BrowserForHtml},
        {"https-only", FakeBrowserWorld::Kind::BrowserForHttpsOnly},
        {"editor-only", FakeBrowserWorld::Kind::EditorOnly},
    };
    const auto found = worlds.find(argc == 2 ? argv[1] : "");
    if (found == worlds.end()) {
        std::cerr << "usage: " << argv[0] << " html-default|https-only|editor-only [gtest flags]\n";
        return 2;
    }
    try {
        world = std::make_unique<FakeBrowserWorld>(found->second);
    } catch (const std::exception& error) {
        std::cerr << "cannot build the test's XDG world: " << error.what() << '\n';
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    world.reset();
    return result;
}
