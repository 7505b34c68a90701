// One mistake, one warning: what a mistake that spoilt the reading of the lines after it
// caused elsewhere is told as notes under it.
#include <algorithm>
#include <unordered_set>

#include "kbtool/check/checks.h"
#include "reader/keywords.h"
#include "reader/scanner.h"

namespace {

bool IsSeparator(const std::string& token) {
  if (token.size() == 1 && SingleCharTokens.Contains(token[0])) return true;
  return StatementOpenedBy(token) == StatementKind::Rule || LowerCaseCopy(Text(token)).View() == ThenKeyword;
}

// Subjects: F's, each ended by a line end.
bool Claims(const Finding::Spoilt& spoilt, const std::unordered_set<std::string>& about,
            const Finding& f, const std::string& subjects) {
  if (f.At.Line >= spoilt.FromLine && f.At.Line <= spoilt.ToLine) return true;
  for (std::size_t start = 0, end; (end = subjects.find('\n', start)) != std::string::npos;
       start = end + 1)
    if (about.count(std::string(subjects.substr(start, end - start)))) return true;
  return false;
}

}  // namespace

std::vector<std::string> AboutNamedIn(const std::vector<TracedToken>& tokens) {
  std::vector<std::string> about;
  auto words = [&](std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to; ++i) text += (text.empty() ? "" : " ") + tokens[i].Text;
    return text;
  };
  // A comment left open over a large file swallows much: what it names is bounded.
  constexpr std::size_t MostSubjects = 100000;
  for (std::size_t i = 0; i < tokens.size() && about.size() < MostSubjects; ++i) {
    if (tokens[i].Text == "=" && i > 0) {
      std::size_t start = i;
      while (start > 0 && !IsSeparator(tokens[start - 1].Text)) --start;
      std::size_t end = i + 1;
      while (end < tokens.size() && !IsSeparator(tokens[end].Text)) ++end;
      // Where the value before ends and the name begins is not known: each ending of
      // the words may be the name.
      constexpr std::size_t LongestName = 4;
      for (std::size_t from = i; from > start && i - from < LongestName;) {
        const std::string name = words(--from, i);
        about.push_back(AboutAttribute(name));
        if (end > i + 1) about.push_back(AboutValue(name, words(i + 1, end)));
      }
    } else if (tokens[i].Text == "(") {
      std::size_t end = i + 1;
      while (end < tokens.size() && !IsSeparator(tokens[end].Text)) ++end;
      if (end > i + 1) about.push_back(AboutAttribute(words(i + 1, end)));
    }
  }
  return about;
}

void GatherKnockOns(FileFindings& findings) {
  Table<Finding>& found = findings.Found;
  // The causes, in the order of the file; a mistake inside the lines an earlier one
  // spoilt is read as it is because of that one, and is its knock-on.
  std::vector<std::size_t> causes;
  std::vector<std::unordered_set<std::string>> abouts;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (!found[i].Spoils()) continue;
    const bool inside = std::any_of(causes.begin(), causes.end(), [&](std::size_t c) {
      return found[i].At.Line >= found[c].Spoils()->FromLine &&
             found[i].At.Line <= found[c].Spoils()->ToLine;
    });
    if (inside && found[i].Level == Severity::Warning) {
      found[i].Unspoil();
      continue;
    }
    causes.push_back(i);
    abouts.emplace_back(found[i].Spoils()->About.begin(), found[i].Spoils()->About.end());
  }
  if (causes.empty()) return;
  std::vector<bool> moved(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    Finding& f = found[i];
    if (f.Spoils() || f.Level != Severity::Warning) continue;
    const std::string subjects = f.About();
    for (std::size_t k = 0; k < causes.size(); ++k) {
      if (!Claims(*found[causes[k]].Spoils(), abouts[k], f, subjects)) continue;
      found[causes[k]].AddNote({.At = f.At, .Code = f.Code, .Message = "knock-on: " + f.Message()});
      moved[i] = true;
      break;
    }
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (moved[i]) continue;
    if (kept != i) found[kept] = std::move(found[i]);
    ++kept;
  }
  found.resize(kept);
}
