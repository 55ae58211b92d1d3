#include "findopencommand.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using quillmere::platform::FindOpenCommand;
using quillmere::platform::Registry;
using quillmere::platform::RegistryKey;

// Keys by path; a key without a default value maps to nullopt. Records every
// path it is asked to open, found or not.
class FakeRegistry final : public Registry {
public:
    using Keys = std::map<std::string, std::optional<std::string>, std::less<>>;

    explicit FakeRegistry(Keys keys) : keys_(std::move(keys)) {}

    std::unique_ptr<RegistryKey> OpenKey(std::string_view path) const override {
        opened.emplace_back(path);
        const auto key = keys_.find(path);
        if (key == keys_.end()) {
            return nullptr;
        }
        return std::make_unique<FakeKey>(key->second.value_or(std::string()));
    }

    mutable std::vector<std::string> opened;

private:
    class FakeKey final : public RegistryKey {
    public:
        explicit FakeKey(std::string value) : value_(std::move(value)) {}
        std::string ReadDefaultValue() const override { return value_; }

    private:
        std::string value_;
    };

    Keys keys_;
};

struct WalkCase {
    const char* name;
    FakeRegistry::Keys keys;
    std::string expected;
    std::vector<std::string> opened;
};

constexpr const char* kTypeCommand = R"("C:\Browser\browser.exe" "%1")";
constexpr const char* kOwnCommand = R"("C:\Other\other.exe" "%1")";

const WalkCase kWalkCases[] = {
    {"NoExtensionKey", {}, "", {".html"}},
    {"FileTypeWithOpenCommand",
     {{".html", "htmlfile"}, {"htmlfile\\shell\\open\\command", kTypeCommand}},
     kTypeCommand,
     {".html", "htmlfile\\shell\\open\\command"}},
    // Once the extension names a type, its own command is never consulted.
    {"FileTypeWithoutOpenCommandIgnoresOwnCommand",
     {{".html", "htmlfile"},
      {"htmlfile", std::nullopt},
      {".html\\shell\\open\\command", kOwnCommand}},
     "",
     {".html", "htmlfile\\shell\\open\\command"}},
    {"FileTypeCommandEmpty",
     {{".html", "htmlfile"}, {"htmlfile\\shell\\open\\command", ""}},
     "",
     {".html", "htmlfile\\shell\\open\\command"}},
    {"FileTypeCommandWithoutDefaultValue",
     {{".html", "htmlfile"}, {"htmlfile\\shell\\open\\command", std::nullopt}},
     "",
     {".html", "htmlfile\\shell\\open\\command"}},
    {"EmptyTypeNameUsesOwnCommand",
     {{".html", ""}, {".html\\shell\\open\\command", kOwnCommand}},
     kOwnCommand,
     {".html", ".html\\shell\\open\\command"}},
    {"AbsentTypeNameUsesOwnCommand",
     {{".html", std::nullopt}, {".html\\shell\\open\\command", kOwnCommand}},
     kOwnCommand,
     {".html", ".html\\shell\\open\\command"}},
    {"EmptyTypeNameWithoutOwnCommand",
     {{".html", ""}},
     "",
     {".html", ".html\\shell\\open\\command"}},
    {"EmptyTypeNameOwnCommandEmpty",
     {{".html", ""}, {".html\\shell\\open\\command", ""}},
     "",
     {".html", ".html\\shell\\open\\command"}},
};

class FindOpenCommandTest : public testing::TestWithParam<WalkCase> {};

TEST_P(FindOpenCommandTest, WalksTheRegistrations) {
    const WalkCase& c = GetParam();
    const FakeRegistry registry(c.keys);
    EXPECT_EQ(FindOpenCommand(registry, ".html"), c.expected);
    EXPECT_EQ(registry.opened, c.opened);
}

INSTANTIATE_TEST_SUITE_P(Walk, FindOpenCommandTest, testing::ValuesIn(kWalkCases),
                         [](const testing::TestParamInfo<WalkCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
