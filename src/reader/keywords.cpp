#include "reader/keywords.h"

namespace {

// The same letters, A to Z taken as a to z (as LowerCaseCopy takes them).
bool SameWord(std::string_view word, std::string_view lower) {
  if (word.size() != lower.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] + 32) : word[i];
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<StatementKind> StatementOpenedBy(std::string_view word) {
  for (const StatementKeyword& k : StatementKeywords)
    if (SameWord(word, k.Word)) return k.Kind;
  return std::nullopt;
}

std::string_view StatementName(StatementKind kind) {
  for (const StatementKeyword& k : StatementKeywords)
    if (k.Kind == kind) return k.Name;
  return "statement";
}
