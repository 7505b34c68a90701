#include "kbtool/common/spelling.h"

#include <algorithm>
#include <array>

#include "reader/scanner.h"

Slip OneSlip(std::string_view a, std::string_view b) {
  if (a == b || a.size() > b.size() + 1 || b.size() > a.size() + 1) return Slip::None;
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  if (a.size() + 1 == b.size()) return a.substr(i) == b.substr(i + 1) ? Slip::Added : Slip::None;
  if (b.size() + 1 == a.size()) return a.substr(i + 1) == b.substr(i) ? Slip::Dropped : Slip::None;
  if (a.substr(i + 1) == b.substr(i + 1)) return Slip::Changed;
  const bool swapped =
      i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2);
  return swapped ? Slip::Swapped : Slip::None;
}

std::string_view MisspeltKeyword(std::string_view word) {
  // A short keyword changed or cut is an everyday word ("it", "the", "when", "goa"); the
  // long ones are misspelt every way.
  std::array<std::string_view, StatementKeywords.size() + 1> keywords{ThenKeyword};
  std::copy(StatementKeywords.begin(), StatementKeywords.end(), keywords.begin() + 1);
  for (std::string_view keyword : keywords) {
    const Slip slip = OneSlip(keyword, word);
    if (slip == Slip::Swapped || (slip == Slip::Added && keyword.size() > 2) ||
        (slip != Slip::None && keyword.size() > 4))
      return keyword;
  }
  return {};
}

std::string Folded(const std::string& text) {
  std::string folded;
  const Text lower = LowerCaseCopy(Text(text));
  for (char c : lower.View())
    if (c != ' ' && c != '-') folded += c;
  return folded;
}
