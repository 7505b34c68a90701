/*
 * Measures whether two words are at most one slip apart, and uses that to find the keyword a word
 * was meant to be.
 */
#include "kbtool/spelling.h"

#include <array>
#include <utility>

#include "reader/scanner.h"

int SmallEditDistance(std::string_view a, std::string_view b) {
  if (a == b) return 0;
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return 2;
  std::size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  // B is one longer here, so one of its characters must be extra: for "promt" and "prompt", i
  // stops at 4 and both remainders are "t".
  if (a.size() < b.size()) return a.substr(i) == b.substr(i + 1) ? 1 : 2;
  if (a.substr(i + 1) == b.substr(i + 1)) return 1;
  const bool swapped =
      i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2);
  return swapped ? 1 : 2;
}

std::string_view MisspeltKeyword(std::string_view word) {
  static constexpr std::array<std::string_view, 5> Keywords = {"if", "then", "prompt", "goal", "intro"};
  // A single letter is refused because "i" alone would be one edit from "if".
  if (word.size() < 2) return {};
  for (std::string_view keyword : Keywords)
    if (SmallEditDistance(word, keyword) == 1) return keyword;
  return {};
}

std::string Folded(const std::string& text) {
  std::string folded;
  const Text lower = LowerCaseCopy(Text(text));
  for (char c : lower.View())
    if (c != ' ' && c != '-') folded += c;
  return folded;
}
