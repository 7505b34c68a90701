/*
 * Turns a Walk and the KbCopy of the same knowledge base into findings, and a walk alone into a
 * summary and texts. AddWalkFindings sets the order: a derived attribute that was asked is
 * reported from any walk, since one path shows it, while claims that something never happens wait
 * for a complete walk. NeededAttributes is worked out once to explain why rules did not fire, and
 * the rules that AddUnreachedResults has explained are handed to AddUnfiredRules so that they are
 * not reported twice. WalkForCheck makes a small walk and then gives memory back.
 */
#include "kbtool/explore/walk_findings.h"

#include <algorithm>
#include <cstdio>
#include <map>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <set>

#include "inference/solver.h"
#include "kbtool/explore/same_consultations.h"
#include "platform/machine.h"
#include "platform/cp437.h"

namespace {

// How far check walks: enough for the knowledge bases people write by hand.
constexpr WalkBounds CheckBounds{.MaxPaths = 10000, .MaxSeconds = 0.5};
// The most ways written out as notes under one finding; those beyond it are given as a number.
constexpr std::size_t NotedWays = 10;

std::string ClauseText(const std::string& name, const std::string& value) {
  return Cp437ToUtf8(name) + " = " + Cp437ToUtf8(value);
}

std::string WithThousands(std::size_t n) {
  std::string digits = std::to_string(n);
  // Works from the right, so an insertion does not shift the digits still to be grouped: 1234567
  // becomes 1234,567 and then 1,234,567.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

const RuleCopy* RuleOf(const KbCopy& kb, std::int32_t number) {
  // Rule number 0 stands for the goal and gives null, which AskedAt turns into the goal's
  // position.
  if (number < 1 || static_cast<std::size_t>(number) > kb.Rules.size()) return nullptr;
  return &kb.Rules[static_cast<std::size_t>(number) - 1];
}

// Where a question is asked: the asking rule's premise that names it, or the goal.
Position AskedAt(const KbCopy& kb, const std::string& name, std::int32_t askingRule) {
  const RuleCopy* rule = RuleOf(kb, askingRule);
  if (!rule) return kb.GoalAt;
  for (const ClauseCopy& premise : rule->Premises)
    if (premise.Name == name) return kb.TraceOf(premise).NameAt();
  // Reached when no premise of the asking rule has that name; the finding then points at the rule
  // as a whole.
  return rule->At;
}

// Premises are counted from 0 in the walk and from 1 in messages, so index 2 is written as 3.
std::string PremiseText(const RuleCopy& rule, int premise) {
  const ClauseCopy& c = rule.Premises[static_cast<std::size_t>(premise)];
  return std::to_string(premise + 1) + " (" + Quoted(c.Name + " = " + c.Value) + ")";
}

// The attributes that some path needs, by their index: a rule for them is tried, or they
// are asked.
std::vector<bool> NeededAttributes(const KbCopy& kb, const Walk& walk) {
  std::vector<bool> needed(kb.Attributes.size());
  for (const RuleCopy& rule : kb.Rules) {
    const RuleRecord& record = walk.Rules[rule.Number];
    // Neither fired nor failed means that the rule was not tried on any walked path, so it says
    // nothing about a need for its conclusions.
    if (!record.Fired && record.FailedAt < 0) continue;
    for (const ClauseCopy& c : rule.Conclusions) needed[c.Attribute] = true;
  }
  // Being asked shows a need as well, and covers attributes that no rule concludes.
  for (const AskedAttribute& a : walk.Attributes)
    if (const int index = kb.IndexOf(a.Name); index >= 0) needed[index] = true;
  return needed;
}

// Why a rule fired on no path.
std::string NeverFired(const Walk& walk, const std::vector<bool>& needed, const RuleCopy& rule) {
  // Expects a rule that did not fire, so an empty list can be read as never tried. The rule must
  // have a conclusion, and the explanation goes by the first one.
  const std::vector<int> failedAt = walk.FailedAt(rule.Number);
  const ClauseCopy& concluded = rule.Conclusions.front();
  if (failedAt.empty())
    return needed[concluded.Attribute] ? "it is never tried: an earlier rule settles " + Quoted(concluded.Name) + " first"
                                       : "it is never tried: no consultation needs " + Quoted(concluded.Name);
  std::string text = "where it is tried, it fails at premise";
  for (std::size_t i = 0; i < failedAt.size(); ++i) {
    // The separator is chosen before each premise: indexes 0, 2 and 3 read as "premises 1 (...), 3
    // (...) or 4 (...)", and a single one as "premise 1 (...)".
    text += i == 0 ? (failedAt.size() > 1 ? "s " : " ") : i + 1 == failedAt.size() ? " or " : ", ";
    text += PremiseText(rule, failedAt[i]);
  }
  return text;
}

void AddAskedDerived(const KbCopy& kb, const Walk& walk, FileFindings& findings) {
  // Grouped by the asking rule too, so an attribute asked by two rules gives two findings, each at
  // its own place. The map's order puts the goal's entry, rule 0, ahead of an attribute's other
  // entries.
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::int32_t>> ways;  // attribute, rule: nodes
  for (std::size_t i = 0; i < walk.Nodes.size(); ++i) {
    const WalkNode& node = walk.Nodes[i];
    // Tests Attribute instead of IsQuestion, so that questions with typed answers are counted too.
    if (node.Attribute >= 0 && walk.Attributes[node.Attribute].Derived)
      ways[{node.Attribute, node.AskingRule}].push_back(static_cast<std::int32_t>(i));
  }
  for (auto& [asked, nodes] : ways) {
    const AskedAttribute& attribute = walk.Attributes[asked.first];
    const std::string& name = attribute.Name;
    // Brings the ways with the fewest answers to the front, as the notes stop after NotedWays;
    // ways of equal depth keep the order of the walk.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&](std::int32_t a, std::int32_t b) { return walk.Nodes[a].Depth < walk.Nodes[b].Depth; });
    // A prompt of its own says that the author means it to be asked when no rule holds.
    const AttributeCopy* copy = kb.Find(name);
    const bool meant = copy && copy->HasPrompt;
    std::string message = asked.second == 0 ? "no rule for the goal " + Quoted(name) + " held, so the user is asked "
                                            : "no rule for " + Quoted(name) + " held, so rule " +
                                                  std::to_string(asked.second) + " asks the user ";
    message += (meant ? "its prompt " : "") + Quoted(attribute.Wording);
    if (nodes.size() > 1) message += " (" + WithThousands(nodes.size()) + " ways)";
    Finding& f = findings.Add(AskedAt(kb, name, asked.second), meant ? Severity::Note : Severity::Warning,
                              "asked-derived", message);
    // About the rules that all failed there too, so that a mistake in one claims it.
    f.SetAbout({AboutAttribute(name)});
    // ConcludedBy holds positions in kb.Rules, from 0, so each is turned into the rule's own
    // number.
    if (copy)
      for (int r : copy->ConcludedBy) f.AddAbout(AboutRule(kb.Rules[static_cast<std::size_t>(r)].Number));
    for (std::size_t i = 0; i < nodes.size() && i < NotedWays; ++i) {
      const std::string answers = AnswersText(walk, nodes[i]);
      f.AddNote({}, answers.empty() ? "asked before any answer" : "asked after " + answers);
    }
    // With 25 ways, ten are written out and this line says that there are 15 more.
    if (nodes.size() > NotedWays) f.AddNote({}, "and " + WithThousands(nodes.size() - NotedWays) + " more ways");
  }
}

// The goal's values that rules conclude, each with the rules that conclude it.
std::map<std::string, std::vector<const RuleCopy*>> ResultsConcluded(const KbCopy& kb) {
  // The pointers lead into kb.Rules, so the map must not outlive the copy.
  std::map<std::string, std::vector<const RuleCopy*>> results;
  for (const RuleCopy& rule : kb.Rules)
    for (const ClauseCopy& c : rule.Conclusions)
      if (c.Name == kb.Goal) results[c.Value].push_back(&rule);
  return results;
}

// Reports each result that no walked path fires a rule for; gives the rules it noted.
std::set<std::int32_t> AddUnreachedResults(const KbCopy& kb, const Walk& walk, const std::vector<bool>& needed,
                                           FileFindings& findings) {
  std::set<std::int32_t> noted;
  for (const auto& [value, rules] : ResultsConcluded(kb)) {
    // One fired rule is enough for the result to count as reached; past this point none of its
    // rules fired, as NeverFired expects.
    const bool reached =
        std::any_of(rules.begin(), rules.end(), [&](const RuleCopy* r) { return walk.Rules[r->Number].Fired; });
    if (reached) continue;
    // Starts from the rule's position and narrows it to the value in the conclusion that gives
    // this result.
    Position at = rules.front()->At;
    for (const ClauseCopy& c : rules.front()->Conclusions)
      if (c.Name == kb.Goal && c.Value == value) at = kb.TraceOf(c).ValueAt();
    Finding& f = findings.Add(at, Severity::Warning, "unreached-result",
                              "the result " + Quoted(kb.Goal + " = " + value) +
                                  " is never reached: no consultation fires a rule that concludes it");
    f.SetAbout({AboutValue(kb.Goal, value)});
    for (const RuleCopy* r : rules) {
      f.AddAbout(AboutRule(r->Number));
      f.AddNote(r->At, "rule " + std::to_string(r->Number) + ": " + NeverFired(walk, needed, *r));
      noted.insert(r->Number);
    }
  }
  return noted;
}

void AddUnfiredRules(const KbCopy& kb, const Walk& walk, const std::vector<bool>& needed,
                     const std::set<std::int32_t>& noted, FileFindings& findings) {
  for (const RuleCopy& rule : kb.Rules) {
    // A rule noted under an unreached result has its explanation there already.
    if (walk.Rules[rule.Number].Fired || noted.count(rule.Number)) continue;
    Finding& f = findings.Add(rule.At, Severity::Warning, "unfired-rule",
                              "rule " + std::to_string(rule.Number) + " fires in no consultation: " +
                                  NeverFired(walk, needed, rule));
    f.SetAbout({AboutRule(rule.Number)});
  }
}

// Questions whose answer never matters, and answers that always do what another does.
void AddSameConsultations(const KbCopy& kb, const Walk& walk, FileFindings& findings) {
  const std::vector<std::int32_t> kinds = ConsultationKinds(walk);
  // For each attribute, the nodes that ask it with a menu. IsQuestion leaves out typed answers,
  // which have no Children to compare.
  std::vector<std::vector<std::int32_t>> askedAt(walk.Attributes.size());
  for (std::size_t i = 0; i < walk.Nodes.size(); ++i)
    if (walk.Nodes[i].IsQuestion()) askedAt[walk.Nodes[i].Attribute].push_back(static_cast<std::int32_t>(i));
  for (std::size_t a = 0; a < walk.Attributes.size(); ++a) {
    const AskedAttribute& attribute = walk.Attributes[a];
    // A menu of fewer than two entries has nothing to compare.
    if (askedAt[a].empty() || attribute.Menu.size() < 2) continue;
    // Each answer's kinds of consultation, one for each place the question is asked.
    std::map<std::vector<std::int32_t>, std::vector<std::size_t>> answersLeading;
    // Say the question is asked at two nodes, and "yes" leads to kinds 5 and 6, "no" also to 5 and
    // 6, and "maybe" to 5 and 7. Then "yes" and "no" share a key and are reported together, while
    // "maybe" stands alone.
    for (std::size_t v = 0; v < attribute.Menu.size(); ++v) {
      std::vector<std::int32_t> leading;
      // Children[v] is used as an index unchecked, so the walk must be complete: a slot of -1
      // would read outside kinds. AddWalkFindings returns before this on a walk cut short.
      for (std::int32_t n : askedAt[a]) leading.push_back(kinds[walk.Nodes[n].Children[v]]);
      answersLeading[leading].push_back(v);
    }
    const WalkNode& first = walk.Nodes[askedAt[a].front()];
    const Position at = AskedAt(kb, attribute.Name, first.AskingRule);
    // One group means that all answers agree at each place; the finding says so once, and the list
    // of equal answers is skipped.
    if (answersLeading.size() == 1) {
      findings.Add(at, Severity::Note, "no-effect-question",
                   "the answer to " + Quoted(attribute.Name) + " never changes the result, wherever it is asked");
      continue;
    }
    for (const auto& [leading, values] : answersLeading) {
      if (values.size() < 2) continue;
      std::string listed;
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) listed += i + 1 == values.size() ? " and " : ", ";
        listed += Quoted(attribute.Menu[values[i]]);
      }
      findings.Add(at, Severity::Note, "same-effect-values",
                   "the answers " + listed + " to " + Quoted(attribute.Name) +
                       " lead to the same results wherever it is asked");
    }
  }
}

void AddCutNote(const Walk& walk, WalkFindingKinds kinds, FileFindings& findings) {
  char seconds[32];
  // %g drops trailing zeros, so a bound of 0.5 reads "0.5 seconds". The text is used when the
  // bound that cut the walk was not the number of paths.
  std::snprintf(seconds, sizeof seconds, "%g seconds", walk.Bounds.MaxSeconds);
  const std::string bound = walk.CutBy == "paths" ? WithThousands(walk.Bounds.MaxPaths) + " paths" : seconds;
  std::string message = "the walk of every consultation stopped at its bound of " + bound + ", after " +
                        WithThousands(walk.Ends.size()) + " paths: ";
  message += kinds == WalkFindingKinds::Faults
                 ? "results it did not reach are not reported ('quimbrel-kb explore' walks further)"
                 : "results and rules it did not reach are not reported";
  findings.Add({}, Severity::Note, "walk-cut", message);
}

}  // namespace

void AddWalkFindings(const KbCopy& kb, const Walk& walk, WalkFindingKinds kinds, FileFindings& findings) {
  AddAskedDerived(kb, walk, findings);
  // Without the whole tree, a rule with no record may lie on a path not walked, so the findings
  // below would be guesses.
  if (!walk.Complete) {
    AddCutNote(walk, kinds, findings);
    return;
  }
  const std::vector<bool> needed = NeededAttributes(kb, walk);
  const std::set<std::int32_t> noted = AddUnreachedResults(kb, walk, needed, findings);
  if (kinds == WalkFindingKinds::Faults) return;
  AddUnfiredRules(kb, walk, needed, noted, findings);
  AddSameConsultations(kb, walk, findings);
}

Walk WalkForCheck() {
  Walk walk = WalkConsultations(CheckBounds);
  // Swapping with an empty temporary gives up the vector's storage, which clear() would keep.
  for (PathEnd& end : walk.Ends) std::vector<std::int32_t>().swap(end.Fired);  // what check never reads
  // What the last path asserted, and what the walk freed in many small pieces, is not
  // kept beside the copy that check takes next.
  ResetConsultation();
  // Comes after the reset, so that chunks the reset has emptied can go too.
  TheMachine().ProgramHeap.GiveBackEmptyChunks();
#ifdef __GLIBC__
  // Asks glibc to hand free heap memory back to the system; other C libraries need not have this
  // call, hence the guard.
  malloc_trim(0);
#endif
  return walk;
}

WalkSummary SummaryOf(const Walk& walk) {
  WalkSummary s{.Paths = walk.Ends.size(), .Results = walk.Results.size()};
  // Leaves Longest at -1 and the counts at 0, as there is no element to take a middle or a least
  // from.
  if (walk.Ends.empty()) return s;
  std::vector<std::size_t> counts;
  for (std::size_t i = 0; i < walk.Ends.size(); ++i) {
    const PathEnd& end = walk.Ends[i];
    // Depth counts answers given. A path that stopped at a typed answer has asked one question
    // more: three answers and then a typed question make 4.
    const auto questions = static_cast<std::size_t>(walk.Nodes[end.Node].Depth) + (end.StoppedAtTypedAnswer ? 1 : 0);
    // Strictly greater, so the first of several equally long paths is kept.
    if (s.Longest < 0 || questions > counts[static_cast<std::size_t>(s.Longest)])
      s.Longest = static_cast<std::int32_t>(i);
    counts.push_back(questions);
  }
  // Read before nth_element reorders counts, after which Longest would no longer point at its own
  // count.
  s.Most = counts[static_cast<std::size_t>(s.Longest)];
  // Takes the lower middle when the number of paths is even: for 2, 3, 5, 9 the index is (4 - 1) /
  // 2 = 1, so the median is 3.
  const auto middle = counts.begin() + static_cast<std::ptrdiff_t>((counts.size() - 1) / 2);
  std::nth_element(counts.begin(), middle, counts.end());
  s.Median = *middle;
  s.Least = *std::min_element(counts.begin(), counts.end());
  return s;
}

// Gives an empty text for the first node, which AddAskedDerived words as "asked before any
// answer".
std::string AnswersText(const Walk& walk, std::int32_t node) {
  std::string text;
  for (const auto& [attribute, answer] : walk.AnswersTo(node)) {
    if (!text.empty()) text += ", ";
    text += ClauseText(walk.Attributes[attribute].Name, walk.Attributes[attribute].Menu[answer]);
  }
  return text;
}

std::string ResultText(const Walk& walk, const PathEnd& end) {
  // In a Walk, a Result of -1 goes with a path that stopped at a typed answer, whose end node is
  // that question, so the Attribute read here is a valid index.
  if (end.Result < 0) return "no result: " + Cp437ToUtf8(walk.Attributes[walk.Nodes[end.Node].Attribute].Name) +
                             " is asked with a typed answer";
  const std::vector<std::string>& values = walk.Results[end.Result];
  // The consultation ran to its end without a value for the goal, which is not the same as having
  // stopped.
  if (values.empty()) return Cp437ToUtf8(walk.Goal) + " has no value";
  std::string text = Cp437ToUtf8(walk.Goal) + " = ";
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + Cp437ToUtf8(values[i]);
  return text;
}
