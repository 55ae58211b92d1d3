#pragma once

// The arguments read against the table of words (calcwords.h): which words
// were given with which values, or the help, or the version, or a refusal.

#include "calcwords.h"
#include "outcome.h"

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillmere::cli {

// The words given, with their values as typed.
class GivenWords {
public:
    // `name` must be a word of the table; asking for another is a fault.
    [[nodiscard]] bool Has(std::string_view name) const;
    // The value of a word given once; empty when not given.
    [[nodiscard]] const std::string& Value(std::string_view name) const;
    // Every value of a repeatable word, in the order given.
    [[nodiscard]] const std::vector<std::string>& Values(std::string_view name) const;
    // The given words of `form`, in the table's order.
    [[nodiscard]] std::vector<const Word*> GivenOf(Form form) const;

    void Add(std::string_view name, std::vector<std::string> values);

private:
    std::map<std::string, std::vector<std::string>, std::less<>> given_;
};

struct ShowText {
    std::string text; // the help or the version, for stdout
};

using CommandLine = std::variant<GivenWords, ShowText, Refusal>;

// `arguments` excludes the program's name.
[[nodiscard]] CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

} // namespace quillmere::cli
