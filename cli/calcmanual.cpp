#include "calcmanual.h"

#include "calcwords.h"
#include "outcome.h"

#include <sstream>
#include <stdexcept>
#include <vector>

namespace quillmere::cli {
namespace {

// Text safe in troff: backslashes doubled, hyphens as minus signs (so that
// words can be copied), and no line starting with a control character.
std::string Troff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

// A sentence from a help line: capitalised, with a full stop.
std::string Sentence(std::string text) {
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') {
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    }
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    return text;
}

std::string WordHeading(const Word& word) {
    if (word.IsFlag()) {
        return ".B " + Troff(word.name);
    }
    return ".BI " + Troff(word.name) + " \" " + Troff(word.valueName) + "\"";
}

std::string WordsOf(Form form) {
    std::ostringstream text;
    for (const Word& word : CalcWords()) {
        const bool common = word.form == Form::Both || word.form == Form::Alone;
        if (form == Form::Both ? !common : word.form != form) {
            continue;
        }
        const std::string manual = ManualText(word);
        const std::string body = manual.empty() ? Sentence(HelpLine(word)) : manual;
        text << ".TP\n" << WordHeading(word) << "\n" << Troff(body) << "\n";
    }
    return text.str();
}

// One form's words: required ones bare, others in brackets; a pair that
// excludes each other as alternatives, a pair that needs each other together.
std::string SynopsisOf(Form form) {
    std::ostringstream text;
    text << ".B quillmere-calc\n";
    const auto item = [](const Word& word) {
        return word.IsFlag() ? Troff(word.name) : Troff(word.name) + " " + Troff(word.valueName);
    };
    std::vector<std::string_view> done;
    for (const Word& word : CalcWords()) {
        const bool inForm = word.form == form || word.form == Form::Both;
        bool seen = false;
        for (const std::string_view name : done) {
            seen = seen || name == word.name;
        }
        if (!inForm || seen || word.builtIn) {
            continue;
        }
        std::string entry = item(word);
        if (const Word* other = !word.excludes.empty() ? FindWord(word.excludes) : nullptr;
            other != nullptr && (other->form == word.form || other->form == Form::Both)) {
            entry += " | " + item(*other);
            done.push_back(other->name);
        } else if (const Word* partner = !word.needs.empty() ? FindWord(word.needs) : nullptr;
                   partner != nullptr) {
            entry += " " + item(*partner);
            done.push_back(partner->name);
        }
        const bool alternatives = entry.find(" | ") != std::string::npos;
        if (word.required) {
            text << (alternatives ? "(" + entry + ")" : entry);
        } else {
            text << "[" << entry << "]";
        }
        text << (word.repeatable ? "..." : "") << "\n";
    }
    return text.str();
}

std::string Synopsis() {
    return SynopsisOf(Form::Window) + ".br\n" + SynopsisOf(Form::Target) + ".br\n" +
           SynopsisOf(Form::Alone);
}

std::string ExitStatusText() {
    std::ostringstream text;
    for (const ExitStatusEntry& entry : ExitStatuses()) {
        text << ".TP\n.B " << entry.status << "\n"
             << Troff(Sentence(std::string(entry.meaning))) << "\n";
    }
    return text.str();
}

std::string ExamplesText() {
    std::ostringstream text;
    text << ".nf\n";
    for (const Example& example : CalcExamples()) {
        text << "quillmere\\-calc " << Troff(example.arguments) << "\n";
    }
    text << ".fi\n";
    return text.str();
}

void Replace(std::string& text, std::string_view placeholder, const std::string& value) {
    const std::size_t at = text.find(placeholder);
    if (at == std::string::npos) {
        throw std::invalid_argument("the manual page template has no " + std::string(placeholder));
    }
    text.replace(at, placeholder.size(), value);
}

// bash's `case` patterns for the words of `form`, as one alternation.
std::string CasePattern(Form form) {
    std::string pattern;
    for (const Word& word : CalcWords()) {
        if (word.form == form) {
            pattern += (pattern.empty() ? "" : " | ") + std::string(word.name);
        }
    }
    return pattern;
}

std::string WordsText(bool (*keep)(const Word&)) {
    std::string text;
    for (const Word& word : CalcWords()) {
        if (keep(word)) {
            text += (text.empty() ? "" : " ") + std::string(word.name);
        }
    }
    return text;
}

} // namespace

std::string ManualPage(std::string_view pageTemplate) {
    std::string page(pageTemplate);
    Replace(page, "{{SYNOPSIS}}", Synopsis());
    Replace(page, "{{WINDOW_WORDS}}", WordsOf(Form::Window));
    Replace(page, "{{TARGET_WORDS}}", WordsOf(Form::Target));
    Replace(page, "{{COMMON_WORDS}}", WordsOf(Form::Both));
    Replace(page, "{{UNITS}}", Troff(UnitsText()));
    Replace(page, "{{EXIT_STATUS}}", ExitStatusText());
    Replace(page, "{{EXAMPLES}}", ExamplesText());
    return page;
}

std::string BashCompletion() {
    std::ostringstream script;
    script << "# bash completion for quillmere-calc, made from its table of words\n"
              "_quillmere_calc() {\n"
              "    local cur=${COMP_WORDS[COMP_CWORD]} word=\"\" prefix=\"\"\n"
              "    local prev=\"\"\n"
              "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
              "    # A value after \"--word=\": bash splits the \"=\" off as a word of its own\n"
              "    # unless COMP_WORDBREAKS lacks it, and then the value is part of the word.\n"
              "    if [[ $cur == = ]]; then\n"
              "        word=$prev cur=\"\"\n"
              "    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
              "        word=${COMP_WORDS[COMP_CWORD-2]}\n"
              "    elif [[ $cur == --*=* ]]; then\n"
              "        word=${cur%%=*} prefix=${cur%%=*}= cur=${cur#*=}\n"
              "    else\n"
              "        word=$prev\n"
              "    fi\n"
              "    local values=\"\"\n"
              "    case $word in\n";
    std::string plainValues;
    for (const Word& word : CalcWords()) {
        if (word.IsFlag()) {
            continue;
        }
        if (word.choices == Choices::TargetNames) {
            script << "        " << word.name << ")\n"
                   << "            values=$(\"${COMP_WORDS[0]}\" --list-targets --json "
                      "2>/dev/null |\n"
                      "                sed -n 's/^ *\"name\": \"\\([a-z0-9-]*\\)\",$/\\1/p')\n"
                      "            ;;\n";
            continue;
        }
        if (word.choices == Choices::Files) {
            script
                << "        " << word.name << ")\n"
                << "            mapfile -t COMPREPLY < <(compgen -P \"$prefix\" -f -- \"$cur\")\n"
                   "            return\n"
                   "            ;;\n";
            continue;
        }
        std::vector<std::string> values = ChoiceValues(word.choices);
        if (values.empty()) {
            plainValues += (plainValues.empty() ? "" : " | ") + std::string(word.name);
            continue;
        }
        script << "        " << word.name << ") values=\"";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (word.choices == Choices::CdPresets) { // a size and a count
                script << (i == 0 ? "" : " ") << values[i] << "x1 " << values[i] << "x2";
            } else {
                script << (i == 0 ? "" : " ") << values[i];
            }
        }
        script << "\" ;;\n";
    }
    script << "        " << plainValues << ")\n"
           << "            COMPREPLY=()\n"
              "            return\n"
              "            ;;\n"
              "        *) word=\"\" ;;\n"
              "    esac\n"
              "    if [[ -n $word ]]; then\n"
              "        mapfile -t COMPREPLY < <(compgen -P \"$prefix\" -W \"$values\" -- "
              "\"$cur\")\n"
              "        return\n"
              "    fi\n"
              "    # Only the words of the form already begun.\n"
              "    local form=\"\" given\n"
              "    for given in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
              "        case ${given%%=*} in\n"
           << "            " << CasePattern(Form::Window) << ") form=window ;;\n"
           << "            " << CasePattern(Form::Target) << ") form=target ;;\n"
           << "            " << CasePattern(Form::Alone) << ") form=alone ;;\n"
           << "        esac\n"
              "    done\n"
              "    local words\n"
              "    case $form in\n"
           << "        window) words=\"" << WordsText([](const Word& w) {
                  return w.form == Form::Window || w.form == Form::Both;
              })
           << "\" ;;\n"
           << "        target) words=\"" << WordsText([](const Word& w) {
                  return w.form == Form::Target || w.form == Form::Both;
              })
           << "\" ;;\n"
           << "        alone) words=\""
           << WordsText([](const Word& w) { return w.form == Form::Both; }) << "\" ;;\n"
           << "        *) words=\"" << WordsText([](const Word&) { return true; }) << "\" ;;\n"
           << "    esac\n"
              "    mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
              "}\n"
              "complete -F _quillmere_calc quillmere-calc\n";
    return script.str();
}

} // namespace quillmere::cli
