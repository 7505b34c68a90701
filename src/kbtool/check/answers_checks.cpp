// Findings of the answers statements: lists that disagree with the rules, and rules that
// exist only to put a value in a menu.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "kbtool/check/checks.h"
#include "kbtool/common/spelling.h"

namespace {

std::string ListedAt(const AnswersCopy& list) { return "line " + std::to_string(list.At.Line); }

// Each later statement for an attribute replaces the one before; each value once.
void CheckStatements(const KbCopy& kb, FileFindings& findings) {
  // For each attribute, the index in AnswerLists of its latest statement so far; -1 before the
  // first.
  std::vector<int> previous(kb.Attributes.size(), -1);
  for (std::size_t i = 0; i < kb.AnswerLists.size(); ++i) {
    const AnswersCopy& list = kb.AnswerLists[i];
    const std::string& name = kb.Attributes[list.Attribute].Name;
    if (const int before = previous[list.Attribute]; before >= 0) {
      Finding& f = findings.Add(list.At, Severity::Warning, "duplicate-answers",
                                "second answers statement for " + Quoted(name) + ": it replaces the list at " +
                                    ListedAt(kb.AnswerLists[before]));
      f.AddNote(kb.AnswerLists[before].At, "the list it replaces is here");
    }
    // Moved on with each statement, so each points at its direct predecessor: of three statements,
    // the third names the second as replaced, not the first.
    previous[list.Attribute] = static_cast<int>(i);
    // Made anew for each statement: a value counts as repeated only within its own list, not
    // against a list that this one replaces.
    std::unordered_map<std::string, Position> first;
    for (const TracedToken& value : list.Values) {
      // emplace leaves an entry that is already there alone, so the position stays that of the
      // first mention: a value listed three times gives two findings, both pointing to the first.
      const auto [at, fresh] = first.emplace(value.Text, value.At);
      if (fresh) continue;
      Finding& f = findings.Add(value.At, Severity::Warning, "repeated-answer",
                                Quoted(value.Text) + " is listed twice for " + Quoted(name) +
                                    ": the menu shows it once, where it is listed first");
      f.AddNote(at->second, "it is listed first here");
    }
  }
}

// What the last list of each attribute says, against what its rules name.
void CheckLists(const KbCopy& kb, FileFindings& findings) {
  for (std::size_t a = 0; a < kb.Attributes.size(); ++a) {
    const AttributeCopy& attribute = kb.Attributes[a];
    // Both tests come before the indexing below: a negative Answers points to no list.
    if (!attribute.Listed || attribute.Answers < 0) continue;
    const AnswersCopy& list = kb.AnswerLists[attribute.Answers];
    // The goal is spared even when no rule names it. Where there is no goal, GoalAttribute is
    // negative and matches no attribute here.
    if (!attribute.Named && static_cast<int>(a) != kb.GoalAttribute) {
      Finding& f = findings.Add(list.NameAt, Severity::Warning, "unused-answers",
                                "the answers for " + Quoted(attribute.Name) + " are never offered: no rule names " +
                                    Quoted(attribute.Name));
      f.SetAbout({AboutAttribute(attribute.Name)});
      // Without rules that name the attribute, every listed value would get a note below that only
      // repeats this finding.
      continue;
    }
    // Counts the menu as loaded rather than the statement's tokens, among which one value may
    // stand twice.
    if (attribute.LegalValues.size() == 1) {
      Finding& f = findings.Add(list.NameAt, Severity::Warning, "single-answer",
                                "the answers for " + Quoted(attribute.Name) + " list a single value, " +
                                    Quoted(attribute.LegalValues.front()) + ": the user cannot answer otherwise");
      f.SetAbout({AboutAttribute(attribute.Name)});
    }
    // Begins with the values the rules name and takes in each listed one, so that one insert
    // answers both questions. With a named by a rule and the list a & b & b, only the first b gets
    // a note.
    std::unordered_set<std::string> named(list.RuleValues.begin(), list.RuleValues.end());
    for (const TracedToken& value : list.Values) {
      if (!named.insert(value.Text).second) continue;  // named by a rule, or noted already
      findings.Add(value.At, Severity::Note, "unused-answer",
                   "no rule names " + Quoted(attribute.Name + " = " + value.Text) +
                       ": it is offered as an answer, and every premise on " + Quoted(attribute.Name) +
                       " fails with it");
    }
  }
}

// Premises and conclusions with a value that the attribute's list lacks.
void CheckClauses(const KbCopy& kb, FileFindings& findings) {
  for (const RuleCopy& r : kb.Rules) {
    for (const ClauseCopy& c : r.Premises) {
      const AttributeCopy& attribute = kb.Attributes[c.Attribute];
      // A concluded value holds where its rule fires: the conclusion is the finding.
      if (!c.Unlisted || kb.ConcludedPairs[c.Pair]) continue;
      // A menu is read by people; a longer list is data, and its search would cost more than it tells.
      constexpr std::size_t MenuSized = 100;
      // An empty hint leaves the message as it is; the legal values are copied into a vector only
      // for menus short enough to be searched.
      const std::string hint = attribute.LegalValues.size() > MenuSized ? "" : DidYouMean(c.Value, std::vector<std::string>(attribute.LegalValues.begin(), attribute.LegalValues.end()));
      Finding& f = findings.Add(kb.TraceOf(c).ValueAt(), Severity::Warning, "unlisted-value",
                                Quoted(c.Value) + " is not among the answers listed for " + Quoted(attribute.Name) +
                                    hint + ": rule " + std::to_string(r.Number) + " never holds");
      f.SetAbout({AboutValue(c.Name, c.Value), AboutRule(r.Number)});
      // Relies on a clause being Unlisted only where its attribute has an answers statement, since
      // Answers serves as an index here.
      f.AddNote(kb.AnswerLists[attribute.Answers].NameAt, "the answers for " + Quoted(attribute.Name) + " are listed here");
    }
    for (const ClauseCopy& c : r.Conclusions) {
      const AttributeCopy& attribute = kb.Attributes[c.Attribute];
      // Reported whether or not a premise uses the pair. If the list for colour lacks blue, one
      // rule concludes colour = blue and another has it as a premise, the single finding is here,
      // at the conclusion.
      if (!c.Unlisted) continue;
      Finding& f = findings.Add(kb.TraceOf(c).ValueAt(), Severity::Warning, "unlisted-conclusion",
                                Quoted(c.Value) + " is not among the values listed for " + Quoted(attribute.Name) +
                                    ": rule " + std::to_string(r.Number) + " still concludes it, but were " +
                                    Quoted(attribute.Name) +
                                    " asked, its menu would not offer it");
      f.SetAbout({AboutValue(c.Name, c.Value), AboutRule(r.Number)});
      f.AddNote(kb.AnswerLists[attribute.Answers].NameAt, "the values of " + Quoted(attribute.Name) + " are listed here");
    }
  }
}

// What the rules that are tried name, and which attributes any premise needs.
struct Uses {
  std::vector<bool> PairsWhereTried;  // by pair
  std::vector<bool> InPremises;       // by attribute
};

// Gathers in one pass over the rules what IsMenuFiller would otherwise have to search all rules
// for, once for each rule it judges.
Uses UsesOf(const KbCopy& kb, const Reach& reach) {
  Uses uses{std::vector<bool>(kb.Pairs), std::vector<bool>(kb.Attributes.size())};
  for (std::size_t i = 0; i < kb.Rules.size(); ++i) {
    for (const ClauseCopy& c : kb.Rules[i].Premises) uses.InPremises[c.Attribute] = true;
    // Placed after the first loop on purpose: an attribute counts as needed by the premises of
    // untried rules too, while pairs count only where the rule is tried.
    if (!reach.Rules[i]) continue;
    for (const ClauseCopy& c : kb.Rules[i].Premises) uses.PairsWhereTried[c.Pair] = true;
    for (const ClauseCopy& c : kb.Rules[i].Conclusions) uses.PairsWhereTried[c.Pair] = true;
  }
  return uses;
}

// A rule never tried whose conclusions nothing needs, and each of whose premises only puts
// a value into the menu of an asked attribute that no rule tried names.
bool IsMenuFiller(const KbCopy& kb, const Reach& reach, const Uses& uses, std::size_t rule) {
  const RuleCopy& r = kb.Rules[rule];
  if (reach.Rules[rule]) return false;
  // A conclusion about the goal, or about an attribute that some premise reads, gives the rule a
  // part in a derivation, even if that premise's rule is never tried either.
  for (const ClauseCopy& c : r.Conclusions)
    if (c.Attribute == kb.GoalAttribute || uses.InPremises[c.Attribute]) return false;
  for (const ClauseCopy& c : r.Premises) {
    const AttributeCopy& attribute = kb.Attributes[c.Attribute];
    // Asked means reached and concluded by no rule. A Listed attribute has its menu from its
    // statement, so a rule adds nothing to it, and a pair that a tried rule names would be in the
    // menu without this rule.
    if (!reach.Attributes[c.Attribute] || attribute.Concluded || attribute.Listed || uses.PairsWhereTried[c.Pair])
      return false;
  }
  return true;
}

// answers (NAME) = VALUE & ... . for the menu the attribute has now.
std::string AnswersStatement(const AttributeCopy& attribute) {
  std::string statement = "answers (" + attribute.Name + ") = ";
  for (std::size_t i = 0; i < attribute.LegalValues.size(); ++i)
    statement += (i ? " & " : "") + attribute.LegalValues[i];
  return statement + ".";
}

void CheckFillers(const KbCopy& kb, const std::vector<bool>& fillerRules, FileFindings& findings) {
  std::unordered_map<int, std::string> suggested;  // each attribute's statement, once
  for (std::size_t i = 0; i < kb.Rules.size(); ++i) {
    if (!fillerRules[i]) continue;
    // The values, attribute by attribute in the order of the premises.
    std::vector<std::pair<int, std::string>> menus;
    for (const ClauseCopy& c : kb.Rules[i].Premises) {
      // A vector searched in order, rather than a map, keeps the attributes in the order in which
      // the premises first name them.
      auto menu = std::find_if(menus.begin(), menus.end(), [&](const auto& m) { return m.first == c.Attribute; });
      if (menu == menus.end()) menu = menus.insert(menus.end(), {c.Attribute, ""});
      const std::string value = Quoted(c.Value);
      // The value is looked for with its quotes, so red is not taken as present merely because
      // dark red is.
      if (menu->second.find(value) == std::string::npos)
        menu->second += (menu->second.empty() ? "" : " and ") + value;
    }
    std::string values, statements;
    for (const auto& [attribute, listed] : menus) {
      std::string& statement = suggested[attribute];
      // Empty means not built yet. The text spells out the attribute's whole menu, so many filler
      // rules on one attribute share it instead of building it again.
      if (statement.empty()) statement = Quoted(AnswersStatement(kb.Attributes[attribute]));
      // Premises colour = red, colour = blue and size = big read as red and blue in the menu of
      // colour, and big in the menu of size.
      values += (values.empty() ? "" : ", and ") + listed + " in the menu of " + Quoted(kb.Attributes[attribute].Name);
      statements += (statements.empty() ? "" : " and ") + statement;
    }
    Finding& f = findings.Add(kb.Rules[i].At, Severity::Warning, "filler-rule",
                              "rule " + std::to_string(kb.Rules[i].Number) + " is never tried (the goal " +
                                  Quoted(kb.Goal) + " depends on nothing it concludes), and only puts " + values +
                                  ": if that is what it is for, say so with " + statements + " instead");
    f.SetAbout({AboutRule(kb.Rules[i].Number)});
    for (const ClauseCopy& c : kb.Rules[i].Conclusions) f.AddAbout(AboutAttribute(c.Name));
  }
}

}  // namespace

// Gives one flag for each rule, in the order of kb.Rules, true where the rule only fills menus.
std::vector<bool> MenuFillerRules(const KbCopy& kb, const Reach& reach) {
  std::vector<bool> fillers(kb.Rules.size());
  // Without a goal, or when every rule is tried, no rule can be a filler, and the pass over all
  // clauses is spared.
  if (kb.GoalAttribute < 0 || std::find(reach.Rules.begin(), reach.Rules.end(), false) == reach.Rules.end())
    return fillers;
  const Uses uses = UsesOf(kb, reach);
  for (std::size_t i = 0; i < kb.Rules.size(); ++i) fillers[i] = IsMenuFiller(kb, reach, uses, i);
  return fillers;
}

// fillerRules must come from MenuFillerRules for this same kb, since CheckFillers reads it by rule
// index without testing its size.
void CheckAnswers(const KbCopy& kb, const std::vector<bool>& fillerRules, FileFindings& findings) {
  CheckStatements(kb, findings);
  CheckLists(kb, findings);
  CheckClauses(kb, findings);
  CheckFillers(kb, fillerRules, findings);
}
