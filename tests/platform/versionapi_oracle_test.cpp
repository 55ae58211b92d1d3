// The program's own reader against the Windows version API, as Wine 8
// implements it: the same files listed by this platform's backend in this
// process and by the MinGW build of the listing tool under Wine, in the
// locale that the test's environment sets (LANG, LC_CTYPE, LC_MESSAGES).
// Every listing must agree; the test prints how many did.

#include "fixturefiles.h"
#include "versioninfoprovider.h"
#include "versionlisting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <locale.h>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;

// The fixtures that are PE files, windres-made.
constexpr const char* kFixtures[] = {"quillmere",     "several",   "neutral",        "missingtable",
                                     "notranslation", "languages", "withoutenglish", "otherid"};

std::vector<fs::path> FilesToList() {
    std::vector<fs::path> files;
    for (const char* name : kFixtures) {
        files.push_back(testing::FixturePath(std::string(name) + ".exe"));
    }
    std::vector<fs::path> wine;
    for (const fs::directory_entry& entry : fs::directory_iterator(QUILLMERE_WINE_PE_DIR)) {
        if (entry.is_regular_file()) {
            wine.push_back(entry.path());
        }
    }
    std::sort(wine.begin(), wine.end());
    files.insert(files.end(), wine.begin(), wine.end());
    return files;
}

// The listing split at its "file " lines, by label.
std::map<std::string, std::string> Blocks(const std::string& listing) {
    std::map<std::string, std::string> blocks;
    std::istringstream in(listing);
    std::string current;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("file ", 0) == 0) {
            current = line.substr(5);
        }
        blocks[current] += line + "\n";
    }
    return blocks;
}

std::string Setting() {
    std::string setting;
    for (const char* name : {"LANG", "LC_CTYPE", "LC_MESSAGES"}) {
        if (const char* value = std::getenv(name)) {
            setting += std::string(setting.empty() ? "" : " ") + name + "=" + value;
        }
    }
    return setting;
}

TEST(VersionApiOracleTest, TheReaderListsWhatTheApiLists) {
    // Else both sides would fall back to C and agree on English alone.
    const locale_t setting = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    ASSERT_NE(setting, static_cast<locale_t>(nullptr))
        << "the locales of " << Setting() << " are not installed (LOCPATH)";
    freelocale(setting);

    const std::vector<fs::path> files = FilesToList();
    ASSERT_GT(files.size(), std::size(kFixtures)) << "no PE files in " << QUILLMERE_WINE_PE_DIR;

    const fs::path work = fs::path(QUILLMERE_ORACLE_WORK_DIR) / std::to_string(::getpid());
    fs::create_directories(work);
    const fs::path list = work / "files.txt";
    const fs::path apiListing = work / "api.txt";
    std::string ours;
    {
        std::ofstream out(list, std::ios::binary);
        for (const fs::path& file : files) {
            out << file.string() << '\n';
            ours += ListVersionInfo(SystemVersionInfo(), file.string(), file);
        }
    }
    const std::string command = std::string("'") + QUILLMERE_WINE_RUN + "' '" +
                                QUILLMERE_WINDOWS_LISTING + "' '" + list.string() + "' '" +
                                apiListing.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(apiListing, std::ios::binary);
    const std::string theirs{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    const std::map<std::string, std::string> reader = Blocks(ours);
    const std::map<std::string, std::string> api = Blocks(theirs);
    std::size_t agree = 0;
    for (const fs::path& file : files) {
        const auto found = api.find(file.string());
        const std::string apiBlock = found == api.end() ? "(not listed)\n" : found->second;
        if (reader.at(file.string()) == apiBlock) {
            ++agree;
        } else {
            ADD_FAILURE() << "the reader:\n"
                          << reader.at(file.string()) << "the API:\n"
                          << apiBlock;
        }
    }
    std::cout << "version API oracle (" << Setting() << "): " << agree << " of " << files.size()
              << " listings agree\n";
    EXPECT_EQ(agree, files.size());
    fs::remove_all(work);
}

} // namespace
} // namespace quillmere::platform
