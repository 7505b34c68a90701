// A subcommand's arguments, taken one at a time: flags, options with a value ("--name VALUE"
// or "--name=VALUE") and operands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Arguments {
 public:
  Arguments(int argc, char** argv) : Items(argv, argv + argc) {}

  // No more arguments, or one that ends the reading with Error.
  bool Done() const { return At >= Items.size() || !Error.empty(); }
  // Takes the current argument when it is the flag Name.
  bool Flag(std::string_view name);
  // Takes "--help" or "-h".
  bool Help() { return Flag("--help") || Flag("-h"); }
  // Takes the current argument and its value when it is the option Name; a missing value
  // sets Error.
  std::optional<std::string> Option(std::string_view name);
  // The current argument begins with "-" and is not "-" alone.
  bool IsOption() const;
  // Takes the current argument, whatever it is (nothing when there is none).
  std::string Take() { return Done() ? std::string() : Items[At++]; }

  std::string Error;

 private:
  std::vector<std::string> Items;
  std::size_t At = 0;
};

// What is wrong with Operands as the one rule file of a subcommand; empty when nothing is.
std::string OneRuleFileProblem(const std::vector<std::string>& operands);

// A subcommand's help on standard output, ending with the exit codes that all share.
void ShowHelp(const char* help);
// A usage error of the subcommand Command on standard error, with a pointer to its help;
// gives the exit code of usage errors.
int UsageError(std::string_view command, const std::string& message);
