/*
 * Matches the current argument against one name at a time and moves on only when it matches, so a
 * caller can try its names in turn. A missing value sets Error, which makes Done true and ends the
 * reading.
 */
#include "kbtool/common/arguments.h"

#include <cstdio>

#include "kbtool/common/exit_codes.h"

bool Arguments::Flag(std::string_view name) {
  if (Done() || Items[At] != name) return false;
  ++At;
  return true;
}

std::optional<std::string> Arguments::Option(std::string_view name) {
  if (Done()) return std::nullopt;
  const std::string& item = Items[At];
  // The test for "=" keeps "--names" from matching "--name"; "--name=" gives an empty value, not
  // an error.
  if (item.size() > name.size() && item.compare(0, name.size(), name) == 0 &&
      item[name.size()] == '=') {
    ++At;
    return item.substr(name.size() + 1);
  }
  if (item != name) return std::nullopt;
  if (At + 1 >= Items.size()) {
    Error = std::string(name) + " needs a value";
    ++At;
    return std::nullopt;
  }
  // The next argument is the value even when it begins with "-".
  At += 2;
  return Items[At - 1];
}

bool Arguments::IsOption() const { return !Done() && Items[At].size() > 1 && Items[At][0] == '-'; }

void ShowHelp(const char* help) {
  std::fputs(help, stdout);
  std::fputs(SharedExitCodesHelp, stdout);
}

int UsageError(std::string_view command, const std::string& message) {
  const std::string name(command);
  std::fprintf(stderr, "quimbrel-kb %s: %s\ntry 'quimbrel-kb %s --help'\n", name.c_str(),
               message.c_str(), name.c_str());
  return UsageExitCode;
}

std::string OneRuleFileProblem(const std::vector<std::string>& operands) {
  if (operands.empty()) return "no rule file given";
  return operands.size() == 1 ? "" : "one rule file at a time";
}
