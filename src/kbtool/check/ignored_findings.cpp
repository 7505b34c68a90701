// "! check: ignore unreached-rule !" on the line before a finding, or on its own line,
// silences findings of that code there: the author has looked and decided.
#include <algorithm>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "kbtool/check/checks.h"

namespace {

constexpr std::string_view Directive = "check: ignore ";

// The codes a comment's text names after "check: ignore", or none.
std::vector<std::string> IgnoredCodes(std::string text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos || text.compare(start, Directive.size(), Directive) != 0)
    return {};
  std::replace(text.begin(), text.end(), ',', ' ');
  std::istringstream words(text.substr(start + Directive.size()));
  std::vector<std::string> codes;
  for (std::string code; words >> code;) codes.push_back(code);
  return codes;
}

}  // namespace

void DropIgnored(const LoadTrace& trace, FileFindings& findings) {
  std::unordered_map<std::int32_t, std::unordered_set<std::string>> ignored;  // line: codes
  for (const CommentTrace& c : trace.Comments) {
    if (c.Open.Line != c.Close.Line) continue;
    const std::string& line = trace.Lines[c.Open.Line - 1];
    for (const std::string& code :
         IgnoredCodes(line.substr(c.Open.Column, c.Close.Column - c.Open.Column - 1))) {
      ignored[c.Open.Line].insert(code);
      ignored[c.Open.Line + 1].insert(code);
    }
  }
  if (ignored.empty()) return;
  std::erase_if(findings.Found, [&](const Finding& f) {
    auto it = ignored.find(f.At.Line);
    return f.Level != Severity::Error && it != ignored.end() && it->second.count(std::string(f.Code)) > 0;
  });
}
