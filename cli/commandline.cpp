/*
 * Builds a CLI11 parser from the word table, runs it over the arguments, and turns the result into
 * one of three answers: text to show (the help or the version), a refusal carrying the parser's
 * message, or a GivenWords with each given word's values. Options are added in table order in one
 * pass, and the excludes and needs rules are wired in a second pass, because a rule may name a
 * word that comes later in the table. The help's footer is put together from the table's examples,
 * the units text and the exit statuses. GivenWords checks every name it is asked about against the
 * table, so a misspelt name throws instead of quietly reading as not given.
 */
#include "commandline.h"

#include "productfacts.h"

#include <CLI/CLI.hpp>

#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace quillmere::cli {
namespace {

constexpr const char* kProgram = "quillmere-calc";

// Alone words fall out of the switch to the last group, "On their own".
std::string GroupOf(Form form) {
    switch (form) {
    case Form::Window:
        return "Window form";
    case Form::Target:
        return "Target form";
    case Form::Both:
        return "Either form";
    case Form::Alone:
        break;
    }
    return "On their own";
}

// Window examples come first, then target ones, each picked from CalcExamples by form; a note is
// added in parentheses only when it is not empty. Exit statuses are padded to four columns, so
// status 2 prints as "2   " and then its meaning.
std::string Footer() {
    std::ostringstream text;
    for (const Form form : {Form::Window, Form::Target}) {
        text << (form == Form::Window
                     ? "Window form: the window's answer, exactly as its result label shows it.\n"
                     : "\nTarget form: the highest whole kbit/s that fits, in exact arithmetic.\n");
        for (const Example& example : CalcExamples()) {
            if (example.form == form) {
                text << "  " << kProgram << " " << example.arguments
                     << (example.note.empty() ? "" : "   (" + std::string(example.note) + ")")
                     << "\n";
            }
        }
    }
    text << "\n" << UnitsText() << "\n\nExit status:\n";
    for (const ExitStatusEntry& entry : ExitStatuses()) {
        text << "  " << std::left << std::setw(4) << entry.status << entry.meaning << "\n";
    }
    return text.str();
}

} // namespace

bool GivenWords::Has(std::string_view name) const {
    if (FindWord(name) == nullptr) {
        throw std::logic_error("no word " + std::string(name) + " in the table");
    }
    return given_.find(name) != given_.end();
}

// Flags are stored with no values, so a given flag also yields the static empty string; a static
// is used so the returned reference stays valid.
const std::string& GivenWords::Value(std::string_view name) const {
    static const std::string kNone;
    const std::vector<std::string>& values = Values(name);
    return values.empty() ? kNone : values.front();
}

// Goes through Has, so an unknown name throws here as well.
const std::vector<std::string>& GivenWords::Values(std::string_view name) const {
    static const std::vector<std::string> kNone;
    if (!Has(name)) {
        return kNone;
    }
    return given_.find(name)->second;
}

// Walks the table rather than the map, which keeps the table's order; Both and Alone words are
// returned only when that exact form is asked for.
std::vector<const Word*> GivenWords::GivenOf(Form form) const {
    std::vector<const Word*> words;
    for (const Word& word : CalcWords()) {
        if (word.form == form && given_.find(word.name) != given_.end()) {
            words.push_back(&word);
        }
    }
    return words;
}

// Adding the same name again replaces its earlier values.
void GivenWords::Add(std::string_view name, std::vector<std::string> values) {
    given_[std::string(name)] = std::move(values);
}

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
    CLI::App app{"Which average video bitrate makes a movie fit a size.", kProgram};
    app.footer(Footer());
    // Values stay where the parser writes them, one entry per word.
    std::map<std::string_view, std::vector<std::string>> values;
    std::map<std::string_view, CLI::Option*> options;
    for (const Word& word : CalcWords()) {
        CLI::Option* option = nullptr;
        // Replacing CLI11's own help and version flags lets their help lines come from the table;
        // only --help also gets the short name -h.
        if (word.name == "--help") {
            option = app.set_help_flag("-h," + std::string(word.name), HelpLine(word));
        } else if (word.name == "--version") {
            option = app.set_version_flag(
                std::string(word.name),
                std::string(kProgram) + " " + quillmere::product::kPackageVersion, HelpLine(word));
        } else if (word.IsFlag()) {
            const std::string help = HelpLine(word);
            option = app.add_flag(std::string(word.name), help);
        } else {
            // values[word.name] creates the entry that CLI11 writes into; std::map never moves its
            // nodes on later insertions, so that reference stays valid.
            option = app.add_option(std::string(word.name), values[word.name], HelpLine(word))
                         ->type_name(std::string(word.valueName));
            // A repeatable word collects every occurrence; any other word takes exactly one value,
            // and giving it twice is a parse error.
            if (word.repeatable) {
                option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
            } else {
                option->expected(1)->multi_option_policy(CLI::MultiOptionPolicy::Throw);
            }
        }
        option->group(GroupOf(word.form));
        options[word.name] = option;
    }
    // options.at throws if a rule names a word that is not in the table.
    for (const Word& word : CalcWords()) {
        if (!word.excludes.empty()) {
            options.at(word.name)->excludes(options.at(word.excludes));
        }
        if (!word.needs.empty()) {
            options.at(word.name)->needs(options.at(word.needs));
        }
    }

    // CLI11 expects the program's name first; the pointers borrow from `arguments`, which outlives
    // the parse.
    std::vector<const char*> argv{kProgram};
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        return ShowText{app.help()};
    } catch (const CLI::CallForVersion& version) {
        return ShowText{std::string(version.what()) + "\n"};
    } catch (const CLI::ParseError& error) {
        return Refuse(std::string(error.what()) + "\nTry '" + kProgram +
                      " --help' for the words it takes.");
    }

    GivenWords given;
    for (const Word& word : CalcWords()) {
        // Built-in words are never recorded, since the parser has already answered them.
        if (!word.builtIn && options.at(word.name)->count() > 0) {
            given.Add(word.name, word.IsFlag() ? std::vector<std::string>{} : values[word.name]);
        }
    }
    return given;
}

} // namespace quillmere::cli
