// Findings of the rules: what a consultation of the loaded knowledge base will do.
#include <algorithm>
#include <charconv>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "kbtool/check/checks.h"
#include "kbtool/common/dependencies.h"
#include "kbtool/common/keyed_texts.h"
#include "kbtool/common/spelling.h"
#include "platform/cp437.h"
#include "reader/scanner.h"

namespace {

using namespace std::string_view_literals;

std::string RuleName(const RuleCopy& r) { return "rule " + std::to_string(r.Number); }

std::string_view NumberText(std::int32_t n, char (&digits)[12]) {
  return {digits, std::to_chars(digits, digits + sizeof digits, n).ptr};
}

std::int32_t NumberOf(std::string_view text) {
  std::int32_t n = 0;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

void AppendSubject(std::string& out, const std::string& subject) { (out += subject) += '\n'; }

// A file may hold a million of these: they are worded when printed, from a rule's number,
// the goal and the rule's conclusions.
constexpr Wording UnreachedRule{
    .Message =
        [](std::string& out, Facts facts) {
          const std::string_view number = facts.Next(), goal = facts.Next();
          AppendQuoted(out.append("rule "sv).append(number).append(" is never tried: the goal "sv), goal);
          AppendQuoted(out.append(" does not depend on "sv), facts.Next());
        },
    .About =
        [](std::string& out, Facts facts) {
          AppendSubject(out, AboutRule(NumberOf(facts.Next())));
          facts.Next();
          while (!facts.Empty()) AppendSubject(out, AboutAttribute(facts.Next()));
        },
};

// The same, from the premise's name and value, the rule's number and what the value may
// have meant.
constexpr Wording UnconcludedValue{
    .Message =
        [](std::string& out, Facts facts) {
          const std::string_view name = facts.Next(), value = facts.Next(), number = facts.Next();
          AppendCp437ToUtf8(out.append("no rule concludes \""sv), name);
          AppendCp437ToUtf8(out.append(" = "sv), value);
          out.append("\": rule "sv).append(number).append(" can hold only if "sv);
          AppendQuoted(out, name).append(" is asked"sv).append(facts.Next());
        },
    .About =
        [](std::string& out, Facts facts) {
          const std::string_view name = facts.Next(), value = facts.Next();
          AppendSubject(out, AboutValue(name, value));
          AppendSubject(out, AboutRule(NumberOf(facts.Next())));
        },
};

// A note that would point where its finding does tells nothing more.
void AddNoteElsewhere(Finding& f, Position at, std::string message) {
  if (at.Line != f.At.Line || at.Column != f.At.Column) f.AddNote(at, std::move(message));
}

// The names a misspelt name may have meant.
std::vector<std::string> ConcludedNames(const KbCopy& kb) {
  std::vector<std::string> names;
  for (const AttributeCopy& a : kb.Attributes)
    if (a.Concluded) names.push_back(a.Name);
  return names;
}

std::vector<std::string> NamedInRules(const KbCopy& kb) {
  std::vector<std::string> names;
  for (const AttributeCopy& a : kb.Attributes)
    if (a.Named) names.push_back(a.Name);
  return names;
}

bool Earlier(Position a, Position b) {
  return b.Line == 0 || (a.Line != 0 && (a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column));
}

// Where each attribute is first named: its first clause, or else its prompt or the goal.
std::vector<Position> FirstMentions(const KbCopy& kb) {
  std::vector<Position> first(kb.Attributes.size());
  auto mention = [&](int a, Position at) {
    if (a >= 0 && Earlier(at, first[a])) first[a] = at;
  };
  for (const RuleCopy& r : kb.Rules) {
    for (const ClauseCopy& c : r.Premises) mention(c.Attribute, kb.TraceOf(c).NameAt());
    for (const ClauseCopy& c : r.Conclusions) mention(c.Attribute, kb.TraceOf(c).NameAt());
  }
  for (std::size_t a = 0; a < kb.Attributes.size(); ++a)
    if (first[a].Line == 0) first[a] = kb.Attributes[a].PromptAt;
  if (kb.GoalAttribute >= 0 && first[kb.GoalAttribute].Line == 0) first[kb.GoalAttribute] = kb.GoalAt;
  return first;
}

void CheckGoal(const KbCopy& kb, FileFindings& findings) {
  if (kb.GoalAttribute >= 0 && !kb.Attributes[kb.GoalAttribute].ConcludedBy.empty()) return;
  Finding& f = findings.Add(kb.GoalAt, Severity::Warning, "goal-not-concluded",
                            "no rule concludes the goal " + Quoted(kb.Goal) + ": it will simply be asked" +
                                DidYouMean(kb.Goal, ConcludedNames(kb)));
  findings.SetAbout(f, {AboutAttribute(kb.Goal)});
}

void CheckAsked(const KbCopy& kb, const Reach& reach, const std::vector<Position>& first, FileFindings& findings) {
  for (std::size_t a = 0; a < kb.Attributes.size(); ++a) {
    const AttributeCopy& attribute = kb.Attributes[a];
    if (!reach.Attributes[a] || attribute.Concluded || static_cast<int>(a) == kb.GoalAttribute) continue;
    const AskingPremise asker = reach.FirstAskedBy[a];
    // The rule whose explanation the first question shows.
    const auto noteAskedFirst = [&](Finding& f) {
      if (asker.Rule < 0) return;
      const RuleCopy& r = kb.Rules[asker.Rule];
      AddNoteElsewhere(f, kb.TraceOf(r.Premises[asker.Premise]).NameAt(), RuleName(r) + " asks for it first");
    };
    if (!attribute.HasPrompt) {
      Finding& f = findings.Add(first[a], Severity::Warning, "no-prompt",
                                Quoted(attribute.Name) + " is asked but has no prompt: the user sees " +
                                    Quoted("What is the value of " + attribute.Name + "?"));
      findings.SetAbout(f, {AboutAttribute(attribute.Name)});
      noteAskedFirst(f);
    }
    if (attribute.LegalValues.size() == 1 && !attribute.Listed) {  // a list's is told at the list
      Finding& f = findings.Add(first[a], Severity::Warning, "single-answer",
                                Quoted(attribute.Name) + " is asked with a single answer, " +
                                    Quoted(attribute.LegalValues.front()) + ": the user cannot answer otherwise");
      findings.SetAbout(f, {AboutAttribute(attribute.Name)});
      noteAskedFirst(f);
    }
  }
}

// Some rules of the copy, from First up to Last: the checks that may find something in
// every rule go over the rules a piece at a time, side by side.
struct RulePiece {
  std::size_t First = 0, Last = 0;
};

void CheckUnreachedRules(const KbCopy& kb, const Reach& reach, const std::vector<bool>& fillerRules, RulePiece piece,
                         FileFindings& findings) {
  if (kb.GoalAttribute < 0) return;
  std::vector<std::string_view> facts;
  for (std::size_t i = piece.First; i < piece.Last; ++i) {
    if (reach.Rules[i] || fillerRules[i]) continue;
    const RuleCopy& r = kb.Rules[i];
    char number[12];
    facts.assign({NumberText(r.Number, number), kb.Goal});
    for (const ClauseCopy& c : r.Conclusions) facts.push_back(c.Name);
    findings.Add(r.At, Severity::Warning, "unreached-rule", UnreachedRule, facts);
  }
}

void CheckUnusedPrompts(const KbCopy& kb, const Reach& reach, FileFindings& findings) {
  if (kb.GoalAttribute < 0) return;
  std::optional<SimilarSpellings> named;  // the names of the rules, for the first unused prompt
  for (std::size_t a = 0; a < kb.Attributes.size(); ++a) {
    const AttributeCopy& attribute = kb.Attributes[a];
    if (!attribute.HasPrompt || reach.Attributes[a]) continue;
    if (!attribute.Named && !named) named.emplace(NamedInRules(kb));
    const std::string why = !attribute.Named
                                ? "no rule names " + Quoted(attribute.Name)
                                : "the goal " + Quoted(kb.Goal) + " does not depend on " + Quoted(attribute.Name);
    const std::string hint = !attribute.Named ? named->DidYouMean(attribute.Name) : "";
    Finding& f = findings.Add(attribute.PromptAt, Severity::Warning,
                              !attribute.Named ? "unused-prompt" : "unreached-prompt",
                              "prompt for " + Quoted(attribute.Name) + " is never shown: " + why + hint);
    findings.SetAbout(f, {AboutAttribute(attribute.Name)});
  }
}

// Each attribute whose name folds as an earlier one's, with the first of them, in order.
// Two such names differ, so one of them at least is not its own folding: only those names,
// and the names that are what those fold to, are sorted by the hash of their folding
// rather than kept in a map.
std::vector<std::pair<std::size_t, std::size_t>> AlikeNames(const KbCopy& kb) {
  std::vector<bool> candidate(kb.Attributes.size());
  std::unordered_set<std::string> foldedTo;
  for (std::size_t a = 0; a < kb.Attributes.size(); ++a) {
    if (IsOwnFolding(kb.Attributes[a].Name)) continue;
    candidate[a] = true;
    foldedTo.insert(Folded(kb.Attributes[a].Name));
  }
  std::vector<std::pair<std::size_t, std::size_t>> byHash;
  for (std::size_t a = 0; a < kb.Attributes.size(); ++a)
    if (candidate[a] || (!foldedTo.empty() && foldedTo.count(kb.Attributes[a].Name)))
      byHash.emplace_back(std::hash<std::string>{}(Folded(kb.Attributes[a].Name)), a);
  std::sort(byHash.begin(), byHash.end());
  std::vector<std::pair<std::size_t, std::size_t>> alike;
  for (std::size_t i = 0, end = 0; i < byHash.size(); i = end) {
    while (end < byHash.size() && byHash[end].first == byHash[i].first) ++end;
    for (std::size_t j = i + 1; j < end; ++j) {
      const std::string folded = Folded(kb.Attributes[byHash[j].second].Name);
      for (std::size_t k = i; k < j; ++k) {
        if (Folded(kb.Attributes[byHash[k].second].Name) != folded) continue;
        alike.emplace_back(byHash[j].second, byHash[k].second);
        break;
      }
    }
  }
  std::sort(alike.begin(), alike.end());
  return alike;
}

void CheckSpellings(const KbCopy& kb, const std::vector<Position>& first, FileFindings& findings) {
  for (const auto& [a, other] : AlikeNames(kb)) {
    Finding& f = findings.Add(first[a], Severity::Warning, "similar-names",
                              "attribute " + Quoted(kb.Attributes[a].Name) + " differs from " +
                                  Quoted(kb.Attributes[other].Name) +
                                  " only in case, blanks or hyphens: they are two attributes");
    f.AddNote(first[other], Quoted(kb.Attributes[other].Name) + " is named here");
    // What the second spelling made is this finding's knock-on: its questions, its rules.
    f.Spoil(Finding::Spoilt{.About = {AboutAttribute(kb.Attributes[a].Name)}});
    for (const RuleCopy& r : kb.Rules)
      for (const ClauseRun* clauses : {&r.Premises, &r.Conclusions})
        for (const ClauseCopy& c : *clauses)
          if (c.Attribute == static_cast<int>(a)) f.Spoils()->About.push_back(AboutRule(r.Number));
  }
  // Values alike differ, so one of them at least is not its own folding: an attribute whose
  // values all are has none alike.
  std::vector<bool> seen(kb.Pairs), foldingValues(kb.Attributes.size());
  for (const RuleCopy& r : kb.Rules)
    for (const ClauseRun* clauses : {&r.Premises, &r.Conclusions})
      for (const ClauseCopy& c : *clauses)
        if (!seen[c.Pair] && !foldingValues[c.Attribute]) {
          seen[c.Pair] = true;
          foldingValues[c.Attribute] = !IsOwnFolding(c.Value);
        }
  if (std::find(foldingValues.begin(), foldingValues.end(), true) == foldingValues.end()) return;
  seen.assign(kb.Pairs, false);
  // Each value's first mention, per attribute, in the order of the file.
  KeyedTexts spellings;  // attribute and folded value
  std::vector<const ClauseCopy*> firstSpelt;  // by spelling
  TextStore foldedTexts;  // of the values that folding changes
  for (const RuleCopy& r : kb.Rules) {
    for (const ClauseRun* clauses : {&r.Premises, &r.Conclusions}) {
      for (const ClauseCopy& c : *clauses) {
        // Told as unlisted; an attribute of one value has no other spelling of it.
        if (seen[c.Pair] || c.Unlisted || !foldingValues[c.Attribute] ||
            kb.Attributes[c.Attribute].LegalValues.size() < 2)
          continue;
        seen[c.Pair] = true;
        const std::string folded = Folded(c.Value);
        const int spelling = spellings.Find(c.Attribute, folded);
        if (spelling < 0) {
          spellings.Add(c.Attribute, c.Value == folded ? c.Value : foldedTexts.Keep(folded));
          firstSpelt.push_back(&c);
          continue;
        }
        const ClauseCopy& first = *firstSpelt[static_cast<std::size_t>(spelling)];
        Finding& f = findings.Add(kb.TraceOf(c).ValueAt(), Severity::Warning, "similar-values",
                                  "value " + Quoted(c.Value) + " of " + Quoted(c.Name) + " differs from " +
                                      Quoted(first.Value) + " only in case, blanks or hyphens: they are two values");
        f.AddNote(kb.TraceOf(first).ValueAt(), Quoted(first.Value) + " is named here");
        f.Spoil(Finding::Spoilt{.About = {AboutValue(c.Name, c.Value), AboutRule(r.Number)}});
      }
    }
  }
}

void CheckUnconcludedValues(const KbCopy& kb, RulePiece piece, FileFindings& findings) {
  // The values the rules conclude for an attribute: what a value no rule gives may have
  // meant. Gathered once an attribute.
  std::unordered_map<int, SimilarSpellings> gathered;
  int lastAttribute = -1;  // the premises of neighbouring rules are often of one attribute
  const SimilarSpellings* last = nullptr;
  const auto concludedValues = [&](int attribute) -> const SimilarSpellings& {
    if (attribute == lastAttribute) return *last;
    auto it = gathered.find(attribute);
    if (it == gathered.end()) {
      std::vector<std::string> values;
      for (int r : kb.Attributes[attribute].ConcludedBy)
        for (const ClauseCopy& c : kb.Rules[r].Conclusions)
          if (c.Attribute == attribute) values.push_back(c.Value);
      it = gathered.emplace(attribute, SimilarSpellings(std::move(values))).first;
    }
    lastAttribute = attribute, last = &it->second;
    return it->second;
  };
  for (std::size_t i = piece.First; i < piece.Last; ++i) {
    const RuleCopy& r = kb.Rules[i];
    for (const ClauseCopy& c : r.Premises) {
      // An unlisted value never holds: it is told as such.
      if (!kb.Attributes[c.Attribute].Concluded || kb.ConcludedPairs[c.Pair] || c.Unlisted) continue;
      char number[12];
      findings.Add(kb.TraceOf(c).ValueAt(), Severity::Warning, "unconcluded-value", UnconcludedValue,
                   {c.Name, c.Value, NumberText(r.Number, number), concludedValues(c.Attribute).DidYouMean(c.Value)});
    }
  }
}

void CheckCycles(const KbCopy& kb, FileFindings& findings) {
  constexpr std::size_t NotedRules = 10;
  for (const Cycle& cycle : FindCycles(kb)) {
    if (cycle.Attributes.empty()) continue;
    std::string path, rules;
    for (std::size_t i = 0; i < cycle.Attributes.size(); ++i) {
      path.append(kb.Attributes[cycle.Attributes[i]].Name).append(" -> ");
      if (i) rules += ", ";
      rules += std::to_string(kb.Rules[cycle.Rules[i]].Number);
    }
    const std::string& start = kb.Attributes[cycle.Attributes[0]].Name;
    path += start;
    const RuleCopy& r = kb.Rules[cycle.Rules[0]];
    std::vector<std::string> about;
    for (int rule : cycle.Rules) about.push_back(AboutRule(kb.Rules[rule].Number));
    Finding& f = findings.Add(r.At, Severity::Warning, "cycle",
                              Quoted(start) + " depends on itself: " + Quoted(path) + " (rule" +
                                  (cycle.Rules.size() > 1 ? "s " : " ") + rules +
                                  "); a premise that meets an attribute still being derived fails, so the solver "
                                  "may ask " + Quoted(start) + " instead of deriving it");
    findings.SetAbout(f, about);
    for (std::size_t i = 1; i < cycle.Rules.size() && i <= NotedRules; ++i) {
      const RuleCopy& next = kb.Rules[cycle.Rules[i]];
      const std::string& concluded = kb.Attributes[cycle.Attributes[i]].Name;
      const std::string& needed = kb.Attributes[cycle.Attributes[(i + 1) % cycle.Attributes.size()]].Name;
      f.AddNote(next.At, RuleName(next) + " concludes " + Quoted(concluded) + " from " + Quoted(needed));
    }
  }
}

}  // namespace

void CheckRules(const KbCopy& kb, FileFindings& findings, std::span<const Check> more) {
  const Reach reach = WalkFromGoal(kb);
  const std::vector<Position> first = FirstMentions(kb);
  const std::vector<bool> fillerRules = MenuFillerRules(kb, reach);
  constexpr std::size_t Pieces = 4;
  std::vector<RulePiece> pieces;
  for (std::size_t k = 0; k < Pieces; ++k) pieces.push_back({kb.Rules.size() * k / Pieces, kb.Rules.size() * (k + 1) / Pieces});
  std::vector<Check> checks{
      [&](FileFindings& found) { CheckGoal(kb, found); },
      [&](FileFindings& found) { CheckAsked(kb, reach, first, found); },
  };
  for (RulePiece piece : pieces)
    checks.push_back([&, piece](FileFindings& found) { CheckUnreachedRules(kb, reach, fillerRules, piece, found); });
  checks.push_back([&](FileFindings& found) { CheckUnusedPrompts(kb, reach, found); });
  checks.push_back([&](FileFindings& found) { CheckSpellings(kb, first, found); });
  for (RulePiece piece : pieces)
    checks.push_back([&, piece](FileFindings& found) { CheckUnconcludedValues(kb, piece, found); });
  checks.insert(checks.end(), {
                                  [&](FileFindings& found) { CheckSwallowedStatements(kb, found); },
                                  [&](FileFindings& found) { CheckShadowedRules(kb, found); },
                                  [&](FileFindings& found) { CheckRuleConflicts(kb, found); },
                                  [&](FileFindings& found) { CheckCycles(kb, found); },
                                  [&](FileFindings& found) { CheckAnswers(kb, fillerRules, found); },
                              });
  checks.insert(checks.end(), more.begin(), more.end());
  RunChecks(findings, checks);
}
