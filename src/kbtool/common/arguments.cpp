#include "kbtool/common/arguments.h"

bool Arguments::Flag(std::string_view name) {
  if (Done() || Items[At] != name) return false;
  ++At;
  return true;
}

std::optional<std::string> Arguments::Option(std::string_view name) {
  if (Done()) return std::nullopt;
  const std::string& item = Items[At];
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
  At += 2;
  return Items[At - 1];
}

bool Arguments::IsOption() const { return !Done() && Items[At].size() > 1 && Items[At][0] == '-'; }
