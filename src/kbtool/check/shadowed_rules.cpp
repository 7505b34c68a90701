// Rules that earlier rules for the same attribute always come before. One earlier rule
// does when it needs no premise that the later one lacks: when its premises all hold it
// fires and the search stops; when one fails, the later rule holds it and fails too.
// Several do together when, whatever the questions are answered, one of them holds
// wherever the later rule holds.
#include <algorithm>
#include <span>

#include "kbtool/check/checks.h"

namespace {

// Each rule's premises as the sorted pair numbers, each once, all in one array.
class PremiseSets {
 public:
  explicit PremiseSets(const KbCopy& kb) : Rarity(kb.Pairs) {
    Starts.reserve(kb.Rules.size() + 1);
    Starts.push_back(0);
    for (const RuleCopy& r : kb.Rules) {
      for (const ClauseCopy& c : r.Premises) Pairs.push_back(c.Pair);
      const auto begin = Pairs.begin() + static_cast<std::ptrdiff_t>(Starts.back());
      std::sort(begin, Pairs.end());
      Pairs.erase(std::unique(begin, Pairs.end()), Pairs.end());
      for (auto it = begin; it != Pairs.end(); ++it) ++Rarity[*it];
      Starts.push_back(Pairs.size());
    }
  }
  std::span<const int> operator[](int r) const { return {Pairs.data() + Starts[r], Pairs.data() + Starts[r + 1]}; }
  Table<int> Rarity;  // how many rules hold each premise

 private:
  Table<int> Pairs;
  Table<std::size_t> Starts;
};

// How many attributes a rule concludes.
int ConcludedAttributes(const RuleCopy& r) {
  std::vector<int> attributes;
  for (const ClauseCopy& c : r.Conclusions) attributes.push_back(c.Attribute);
  std::sort(attributes.begin(), attributes.end());
  return static_cast<int>(std::unique(attributes.begin(), attributes.end()) - attributes.begin());
}

// A question whose answer is one of its menu's values and nothing else: no rule gives it
// a value, and the menu offers a choice.
bool Closed(const AttributeCopy& a) { return !a.Concluded && a.LegalValues.size() >= 2; }

// What an earlier rule still needs once the later rule's premises hold: premises on
// attributes the later rule does not name.
struct Cube {
  int Rule = -1;
  std::vector<const ClauseCopy*> Needs;
};

// Whether the cubes hold for every answer to the closed questions they name, where a
// premise on any other attribute may fail. Used collects the rules that hold at the
// ends; Steps bounds the work (each premise carried to a smaller search is one), and
// the search gives up past it or past MaxDepth questions.
class CoverSearch {
 public:
  CoverSearch(const KbCopy& kb, int steps) : Kb(kb), Steps(steps) {}
  std::vector<int> Used;
  std::vector<int> Asked;  // the closed questions split on

  bool Covers(std::vector<Cube> cubes, int depth = 0) {
    if (--Steps < 0 || depth > MaxDepth) return false;
    std::vector<std::pair<int, int>> needed = KeepSplittable(cubes);
    if (cubes.empty()) return false;
    for (const Cube& c : cubes) {
      if (!c.Needs.empty()) continue;
      Used.push_back(c.Rule);
      return true;
    }
    const int split = cubes.front().Needs.front()->Attribute;
    if (std::find(Asked.begin(), Asked.end(), split) == Asked.end()) Asked.push_back(split);
    for (const auto& [attribute, pair] : needed)
      if (attribute == split && !Covers(Restricted(cubes, split, pair), depth + 1)) return false;
    return true;
  }

 private:
  static constexpr int MaxDepth = 32;

  // Where a question takes an answer that no cube needs, only the cubes that need nothing
  // of it can hold, and they hold whatever its answer: so a cube that needs an answer of a
  // question whose answers are not all needed, or of an attribute that is no question,
  // decides nothing and goes. Gives the attributes and pairs the cubes left need.
  std::vector<std::pair<int, int>> KeepSplittable(std::vector<Cube>& cubes) {
    for (;;) {
      std::vector<std::pair<int, int>> needed;
      for (const Cube& c : cubes)
        for (const ClauseCopy* need : c.Needs)
          if (!need->Unlisted) needed.emplace_back(need->Attribute, need->Pair);  // no answer gives it
      Steps -= static_cast<int>(needed.size());
      std::sort(needed.begin(), needed.end());
      needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
      auto full = [&](int attribute) {
        const auto [first, last] = std::equal_range(needed.begin(), needed.end(), std::pair<int, int>(attribute, -1),
                                                    [](const auto& x, const auto& y) { return x.first < y.first; });
        const AttributeCopy& a = Kb.Attributes[attribute];
        return Closed(a) && static_cast<std::size_t>(last - first) == a.LegalValues.size();
      };
      const std::size_t before = cubes.size();
      std::erase_if(cubes, [&](const Cube& c) {
        return std::any_of(c.Needs.begin(), c.Needs.end(), [&](const ClauseCopy* need) { return !full(need->Attribute); });
      });
      if (cubes.size() == before || Steps < 0) return needed;
    }
  }

  // The cubes that hold when Attribute has the value of Pair.
  std::vector<Cube> Restricted(const std::vector<Cube>& cubes, int attribute, int pair) {
    std::vector<Cube> left;
    for (const Cube& c : cubes) {
      Cube kept{c.Rule, {}};
      bool holds = true;
      for (const ClauseCopy* need : c.Needs) {
        if (need->Attribute != attribute) kept.Needs.push_back(need);
        else holds = holds && need->Pair == pair;
      }
      Steps -= static_cast<int>(kept.Needs.size());
      if (holds) left.push_back(std::move(kept));
    }
    return left;
  }

  const KbCopy& Kb;
  int Steps;
};

// Earlier rules looked at for a cover, nearest first, and the search's bound: a rule
// costs a bounded amount of work however many rules come before it.
constexpr std::size_t CoverWindow = 16;
constexpr int CoverSteps = 1 << 14;

// What comes before a rule for one attribute.
struct Shadow {
  int By = -1;               // the earliest earlier rule that needs no premise it lacks
  std::vector<int> Together;  // or the earlier rules that cover it together
  std::vector<int> Asked;     // and the questions they split on
  bool Found() const { return By >= 0 || !Together.empty(); }
};

// The rules for one attribute, taken in order, against those before them.
class AttributeSearch {
 public:
  AttributeSearch(const KbCopy& kb, const PremiseSets& premises)
      : Kb(kb), Premises(premises), Marks(kb.Pairs), FirstIndexed(kb.Pairs, -1), LastIndexed(kb.Pairs, -1),
        NextIndexed(kb.Rules.size(), -1), Values(kb.Attributes.size(), -1), AnsweredOf(kb.Attributes.size()),
        NeedMarks(kb.Pairs) {}

  // Rule r of attribute a, after the rules before it.
  Shadow Next(int a, int r) {
    if (a != Attribute) Begin(a);
    ++Mark;
    for (int pair : Premises[r]) Marks[pair] = Mark;
    Shadow s{.By = EarliestSubset(r)};
    if (s.By < 0 && AskingClosed > 0) Together(r, s);
    if (s.By < 0) Index(r);
    Window.push_back(r);
    AskingClosed += AsksClosed(r);
    if (Window.size() > CoverWindow) {
      AskingClosed -= AsksClosed(Window.front());
      Window.erase(Window.begin());
    }
    return s;
  }

 private:
  void Begin(int a) {
    for (int pair : IndexedPairs) FirstIndexed[pair] = -1;
    IndexedPairs.clear();
    Window.clear();
    AskingClosed = 0;
    Always = -1;
    Attribute = a;
  }

  bool Holds(int pair) const { return Marks[pair] == Mark; }

  // Whether the rule asks a closed question for a value its menu offers: earlier rules
  // cover a later one together only by splitting on such a question.
  bool AsksClosed(int r) const {
    const ClauseRun& premises = Kb.Rules[r].Premises;
    return std::any_of(premises.begin(), premises.end(),
                       [&](const ClauseCopy& c) { return !c.Unlisted && Closed(Kb.Attributes[c.Attribute]); });
  }

  // Earlier rules are found through one premise each, their rarest, so that a rule looks
  // only at those that can need nothing more than it has.
  int EarliestSubset(int r) const {
    int earliest = Always;
    for (int pair : Premises[r]) {
      for (int e = FirstIndexed[pair]; e >= 0; e = NextIndexed[e]) {
        if (earliest >= 0 && e > earliest) break;
        if (std::all_of(Premises[e].begin(), Premises[e].end(), [&](int p) { return Holds(p); })) earliest = e;
      }
    }
    return earliest;
  }

  // A rule that an earlier one needs no more than is never the earliest for a later rule:
  // that earlier one is; so only the others are kept.
  void Index(int r) {
    const std::span<const int> set = Premises[r];
    if (set.empty()) {
      if (Always < 0) Always = r;
      return;
    }
    const Table<int>& rarity = Premises.Rarity;
    const int pair = *std::min_element(set.begin(), set.end(), [&](int x, int y) { return rarity[x] < rarity[y]; });
    NextIndexed[r] = -1;  // it may end another attribute's list from before
    if (FirstIndexed[pair] < 0) {
      FirstIndexed[pair] = r;
      IndexedPairs.push_back(pair);
    } else {
      NextIndexed[LastIndexed[pair]] = r;
    }
    LastIndexed[pair] = r;
  }

  void Together(int r, Shadow& s) {
    const RuleCopy& rule = Kb.Rules[r];
    for (const ClauseCopy& c : rule.Premises) {
      if (Values[c.Attribute] >= 0 && Values[c.Attribute] != c.Pair) {
        Clear(rule);
        return;  // two values of one attribute: a finding of its own
      }
      Values[c.Attribute] = c.Pair;
    }
    std::vector<Cube> cubes;
    if (AnyQuestionAnsweredWhole()) {
      for (auto it = Window.rbegin(); it != Window.rend(); ++it) {
        Cube cube{*it, {}};
        if (Fits(Kb.Rules[*it], [&](const ClauseCopy& c) { cube.Needs.push_back(&c); })) cubes.push_back(std::move(cube));
      }
    }
    Clear(rule);
    if (cubes.size() < 2) return;
    std::sort(cubes.begin(), cubes.end(), [](const Cube& x, const Cube& y) { return x.Rule < y.Rule; });
    CoverSearch search(Kb, CoverSteps);
    if (!search.Covers(cubes)) return;
    std::sort(search.Used.begin(), search.Used.end());
    search.Used.erase(std::unique(search.Used.begin(), search.Used.end()), search.Used.end());
    s.Together = std::move(search.Used);
    s.Asked = std::move(search.Asked);
  }

  // Whether an earlier rule can hold with the rule in hand: it needs no other value of an
  // attribute that rule names. Each premise on another attribute goes to Need.
  template <typename NeedFn>
  bool Fits(const RuleCopy& earlier, NeedFn need) const {
    for (const ClauseCopy& c : earlier.Premises)
      if (Values[c.Attribute] >= 0 && Values[c.Attribute] != c.Pair) return false;
    for (const ClauseCopy& c : earlier.Premises)
      if (Values[c.Attribute] < 0) need(c);
    return true;
  }

  // A cover splits on a question each of whose answers some earlier rule that fits
  // needs; without one there is none, and no cubes are made.
  bool AnyQuestionAnsweredWhole() {
    ++NeedMark;
    bool whole = false;
    for (auto it = Window.rbegin(); it != Window.rend() && !whole; ++it) {
      Fits(Kb.Rules[*it], [&](const ClauseCopy& c) {
        if (c.Unlisted || NeedMarks[c.Pair] == NeedMark) return;
        NeedMarks[c.Pair] = NeedMark;
        Answered& answered = AnsweredOf[c.Attribute];
        if (answered.Mark != NeedMark) answered = {NeedMark, 0};
        const AttributeCopy& a = Kb.Attributes[c.Attribute];
        whole = whole || (Closed(a) && ++answered.Values == a.LegalValues.size());
      });
    }
    return whole;
  }

  void Clear(const RuleCopy& rule) {
    for (const ClauseCopy& c : rule.Premises) Values[c.Attribute] = -1;
  }

  const KbCopy& Kb;
  const PremiseSets& Premises;
  std::vector<int> Marks;                 // Mark at the pairs of the rule in hand
  int Mark = 0;
  // By a premise, the rules indexed under it, in order: a list from FirstIndexed through
  // NextIndexed to LastIndexed, without a node or an array a premise. IndexedPairs are the
  // premises with a list, emptied at the next attribute.
  Table<int> FirstIndexed, LastIndexed;  // by pair, -1 where none
  Table<int> NextIndexed;                // by rule
  std::vector<int> IndexedPairs;
  std::vector<int> Values;  // the pair of each attribute the rule in hand names, or -1
  std::vector<int> Window;  // the latest rules, oldest first
  int AskingClosed = 0;     // how many of them ask a closed question
  struct Answered {
    int Mark = 0;
    std::size_t Values = 0;  // how many of its values the fitting earlier rules need
  };
  std::vector<Answered> AnsweredOf;  // by attribute
  std::vector<int> NeedMarks;         // NeedMark at the pairs the fitting earlier rules need
  int NeedMark = 0;
  int Always = -1;          // the first rule without premises
  int Attribute = -1;
};

// The values Rule concludes for Attribute, sorted.
std::vector<std::string> Conclusions(const RuleCopy& r, int attribute) {
  std::vector<std::string> values;
  for (const ClauseCopy& c : r.Conclusions)
    if (c.Attribute == attribute) values.push_back(c.Value);
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

std::string ConclusionText(const std::string& name, const std::vector<std::string>& values) {
  std::string text;
  for (const std::string& v : values) text += (text.empty() ? "" : " & ") + name + " = " + v;
  return Quoted(text);
}

void ReportShadow(const KbCopy& kb, const RuleCopy& later, const RuleCopy& earlier, int attribute, FileFindings& findings) {
  const std::string& name = kb.Attributes[attribute].Name;
  const std::vector<std::string> mine = Conclusions(later, attribute), theirs = Conclusions(earlier, attribute);
  const std::string number = "rule " + std::to_string(later.Number);
  const std::string other = "rule " + std::to_string(earlier.Number);
  Finding* f;
  if (mine == theirs) {
    f = &findings.Add(later.At, Severity::Warning, "shadowed-rule",
                      number + " never fires: " + other + " comes before it, concludes " + Quoted(name) +
                          " as well, and needs no premise that this rule lacks");
  } else {
    f = &findings.Add(later.At, Severity::Warning, "conflicting-rule",
                      number + " never fires, and conflicts with " + other + ": " + other +
                          " comes before it, needs no premise that this rule lacks, and concludes " +
                          ConclusionText(name, theirs) + " where this rule concludes " + ConclusionText(name, mine));
  }
  f->AddNote(earlier.At, other + " is here");
  findings.SetAbout(*f, {AboutRule(later.Number), AboutRule(earlier.Number)});
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i)
    text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return text;
}

void ReportMask(const KbCopy& kb, const RuleCopy& later, const Shadow& s, int attribute, FileFindings& findings) {
  std::vector<std::string> numbers, questions;
  for (int e : s.Together) numbers.push_back(std::to_string(kb.Rules[e].Number));
  for (int a : s.Asked) questions.push_back(Quoted(kb.Attributes[a].Name));
  Finding& f = findings.Add(later.At, Severity::Warning, "masked-rule",
                            "rule " + std::to_string(later.Number) + " never fires: rules " + Listed(numbers) +
                                " come before it and conclude " + Quoted(kb.Attributes[attribute].Name) +
                                " as well, and whatever the answer to " + Listed(questions) +
                                ", one of them holds wherever this rule holds");
  findings.SetAbout(f, {AboutRule(later.Number)});
  for (int e : s.Together) {
    f.AddNote(kb.Rules[e].At, "rule " + std::to_string(kb.Rules[e].Number) + " is here");
    findings.AddAbout(f, AboutRule(kb.Rules[e].Number));
  }
}

}  // namespace

void CheckShadowedRules(const KbCopy& kb, FileFindings& findings) {
  const PremiseSets premises(kb);
  struct Found {
    int Attributes = 0;  // of those the rule concludes, how many have such earlier rules
    int For = -1;        // the first of them
    Shadow By;
  };
  std::vector<Found> found;
  Table<int> foundOf(kb.Rules.size(), -1);  // by rule, an index into Found: few rules have one
  AttributeSearch search(kb, premises);
  for (std::size_t a = 0; a < kb.Attributes.size(); ++a) {
    const std::span<const int> rules = kb.Attributes[a].ConcludedBy;
    if (rules.size() < 2) continue;  // nothing before the only rule
    for (int r : rules) {
      Shadow s = search.Next(static_cast<int>(a), r);
      if (!s.Found()) continue;
      if (foundOf[r] >= 0) {
        ++found[static_cast<std::size_t>(foundOf[r])].Attributes;
        continue;
      }
      foundOf[r] = static_cast<int>(found.size());
      found.push_back({1, static_cast<int>(a), std::move(s)});
    }
  }
  // It fires for none of its attributes only when each of them has such earlier rules.
  for (std::size_t r = 0; r < kb.Rules.size(); ++r) {
    if (foundOf[r] < 0) continue;
    const Found& f = found[static_cast<std::size_t>(foundOf[r])];
    if (f.Attributes != ConcludedAttributes(kb.Rules[r])) continue;
    if (f.By.By >= 0) ReportShadow(kb, kb.Rules[r], kb.Rules[f.By.By], f.For, findings);
    else ReportMask(kb, kb.Rules[r], f.By, f.For, findings);
  }
}
