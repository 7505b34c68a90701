/*
 * Answers the command lines that need no consultation. OptionAnswer compares a sole argument with
 * the option names, letter for letter, and returns the whole text to print; an empty optional
 * tells the caller to go on with the normal run.
 */
#include "control/usage.h"

#include <string_view>

#include "control/startup.h"

namespace {

// The raw string is printed as it stands: its text starts right after the parenthesis, so no blank
// line comes first, and it ends with its own line end.
constexpr std::string_view Usage = R"(Usage: quimbrel [RULE-FILE]

Runs consultations with the knowledge base of RULE-FILE, in an 80 x 25 screen
in the terminal. Without a rule file (or with two or more arguments) the program
asks for its name. A name that cannot be opened is tried again with the value
of the environment variable EXPERT$ in front of it, for example:
  env 'EXPERT$=/usr/local/share/doc/quimbrel/examples/' quimbrel drinks.rules
A rule file named like an option is reached as ./--help.

Keys at a question:
  Up, Down, Home, End   move the bar
  PgDn, PgUp            the next or the previous page of answers
  0 to 9                move the bar to the answer of that number
  Enter                 choose the row; row 0 explains the question
  Esc                   answer with the first value
  Backspace, Left       go back to the previous question
Ctrl-C stops the program at once; Ctrl-Z suspends it.

Options:
  -h, --help    show this text
  --version     show the version

The rule language: Syntax.txt, in share/doc/quimbrel under the install prefix
(/usr/local unless chosen otherwise). The manual page: man quimbrel.
)";

}  // namespace

std::optional<std::string> OptionAnswer(int argc, const char* const* argv) {
  // argc counts the program's name too, so "quimbrel --help" has 2, while "quimbrel --help x" has
  // 3 and gets no option text.
  if (argc != 2) return std::nullopt;
  const std::string_view option = argv[1];
  if (option == "-h" || option == "--help") return std::string(Usage);
  // The version text without its "V".
  if (option == "--version") return "quimbrel " + std::string(VersionText + 1) + "\n";
  return std::nullopt;
}
