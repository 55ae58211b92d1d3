#pragma once

// The one table of quillmere-calc's words: for each its form, its value, its
// help line and manual text, and the rules between words. The parser, --help,
// the manual page and the bash completion are all made from it.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::cli {

enum class Form {
    Window, // the window's own question
    Target, // sizes, rates and durations in today's units
    Both,   // taken by either form
    Alone   // taken with no word of either form
};

// Where a word's values come from, for the help and the completion.
enum class Choices {
    None,
    Formats,
    WindowAudioRates,
    CdPresets,
    Containers,
    TargetNames,
    EncoderPresets,
    VideoCodecs,
    Files // a file's name
};

struct Word {
    std::string_view name = {}; // "--limit"
    Form form = Form::Target;
    std::string_view valueName = {}; // "SIZE"; empty for a flag
    std::string_view help = {};      // one line for --help; {default-margin}, {measured-miss}
                                     // and {miss-room} stand for those figures, here and in
                                     // `manual`
    std::string_view manual = {};    // the manual page's text; empty: the help line
    Choices choices = Choices::None;
    std::string_view excludes = {};    // a word that cannot be given with this one
    std::string_view needs = {};       // a word that must be given with this one
    std::string_view counterpart = {}; // the other form's word for the same thing
    bool required = false;             // needed in its form (with `excludes`: one of the two)
    bool repeatable = false;           // takes several values
    bool builtIn = false;              // answered by the parser itself (--help, --version)

    [[nodiscard]] bool IsFlag() const { return valueName.empty(); }
};

[[nodiscard]] std::span<const Word> CalcWords();
// Nothing for a name that is not in the table.
[[nodiscard]] const Word* FindWord(std::string_view name);

[[nodiscard]] std::string_view FormName(Form form); // "the window form"

// The values a word takes, where they are a fixed list ("mp4", "mkv" ...).
[[nodiscard]] std::vector<std::string> ChoiceValues(Choices choices);
// "a, b or c": the fixed choices, for messages.
[[nodiscard]] std::string ChoicesText(Choices choices);
// The help line with its fixed choices, as --help shows it.
[[nodiscard]] std::string HelpLine(const Word& word);
// The manual text with its figures; empty where the help line serves.
[[nodiscard]] std::string ManualText(const Word& word);

struct Example {
    Form form;
    std::string_view arguments = {}; // after the program's name
    std::string_view note = {};      // what it answers; may be empty
};

[[nodiscard]] std::span<const Example> CalcExamples();

// How sizes, rates and durations are written, for --help and the manual.
[[nodiscard]] std::string_view UnitsText();

} // namespace quillmere::cli
