// What quimbrel answers to --help and --version, before it touches the terminal.
#pragma once

#include <optional>
#include <string>

// The text for a single argument -h, --help or --version; none for any other command
// line, whose single argument is the rule file's name.
std::optional<std::string> OptionAnswer(int argc, const char* const* argv);
