// Rules at odds with themselves or with each other, as the verification of rule bases
// knows them: a premise written twice, premises that cannot hold together, and two rules
// that can both hold but conclude different values, where the order of the file decides.
#include <algorithm>
#include <cstdint>
#include <map>
#include <span>

#include "kbtool/check/checks.h"

namespace {

// Each rule is compared with at most this many rules before it for the same attribute:
// the ones nearest to it, where a hand-written file keeps the cases it tells apart.
constexpr std::size_t ComparedBefore = 2000;

std::string RuleName(const RuleCopy& r) { return "rule " + std::to_string(r.Number); }

std::string ClauseText(const ClauseCopy& c) { return c.Name + " = " + c.Value; }

// The first of a rule's clauses with each attribute, or each pair, so far: marked with the
// rule in hand, so that a rule of many clauses is gone through once.
class FirstClauses {
 public:
  explicit FirstClauses(std::size_t keys) : First(keys) {}
  void Begin() { ++Rule; }
  // The index of the first clause with Key before clause I, or I when it is the first.
  std::size_t Of(int key, std::size_t i) {
    Slot& slot = First[key];
    if (slot.Rule != Rule) slot = {Rule, static_cast<std::uint32_t>(i)};
    return slot.Index;
  }

 private:
  struct Slot {
    int Rule = 0;
    std::uint32_t Index = 0;  // a rule's clauses are fewer than a file's bytes
  };
  std::vector<Slot> First;
  int Rule = 0;
};

// Attributes that hold one value in any consultation: an answer is one value, and so is
// what a rule concludes when no rule concludes two of its values and no rule concluding
// it fires for another attribute's sake.
std::vector<bool> SingleValued(const KbCopy& kb) {
  std::vector<bool> single(kb.Attributes.size(), true);
  FirstClauses first(kb.Attributes.size());
  for (const RuleCopy& r : kb.Rules) {
    const std::span<const ClauseCopy> cs = r.Conclusions;
    const bool alsoAnother = std::any_of(cs.begin(), cs.end(), [&](const ClauseCopy& c) {
      return c.Attribute != cs.front().Attribute;
    });
    first.Begin();
    for (std::size_t i = 0; i < cs.size(); ++i) {
      if (alsoAnother) single[cs[i].Attribute] = false;
      // Every value of the attribute after the first one the rule concludes for it.
      if (cs[first.Of(cs[i].Attribute, i)].Pair != cs[i].Pair) single[cs[i].Attribute] = false;
    }
  }
  return single;
}

// A rule's premises by attribute, each pair once.
using Premises = std::span<const std::pair<int, int>>;  // attribute, pair

// The premises of rules, sorted when first needed, in one table for all of them rather
// than a vector each.
class SortedPremises {
 public:
  explicit SortedPremises(const KbCopy& kb) : Kb(kb), Where(kb.Rules.size()) {}
  bool Sorted(int r) const { return Where[r].Sorted; }
  Premises Of(int r) const { return Premises(Table).subspan(Where[r].Begin, Where[r].Size); }
  void Sort(int r) {
    const std::size_t begin = Table.size();
    for (const ClauseCopy& c : Kb.Rules[r].Premises) Table.emplace_back(c.Attribute, c.Pair);
    std::sort(Table.begin() + static_cast<std::ptrdiff_t>(begin), Table.end());
    Table.erase(std::unique(Table.begin() + static_cast<std::ptrdiff_t>(begin), Table.end()), Table.end());
    // A file's premises are fewer than its bytes.
    Where[r] = {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(Table.size() - begin) & 0x7FFFFFFF, true};
  }

 private:
  struct Place {
    std::uint32_t Begin = 0;
    std::uint32_t Size : 31 = 0;
    bool Sorted : 1 = false;
  };
  const KbCopy& Kb;
  std::vector<std::pair<int, int>> Table;
  std::vector<Place> Where;
};

bool Same(Premises a, Premises b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

// Two premises of the rule ask one single-valued attribute for two values.
bool Contradicts(Premises p, const std::vector<bool>& single) {
  for (std::size_t i = 1; i < p.size(); ++i)
    if (p[i].first == p[i - 1].first && single[p[i].first]) return true;
  return false;
}

bool CanHoldTogether(Premises a, Premises b, const std::vector<bool>& single) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].first < b[j].first) {
      ++i;
    } else if (b[j].first < a[i].first) {
      ++j;
    } else {
      // Every value each asks of the attribute must be one the other asks too.
      const int attribute = a[i].first;
      std::size_t ia = i, jb = j;
      while (ia < a.size() && a[ia].first == attribute) ++ia;
      while (jb < b.size() && b[jb].first == attribute) ++jb;
      if (single[attribute] && (ia - i != 1 || jb - j != 1 || a[i].second != b[j].second))
        return false;
      i = ia;
      j = jb;
    }
  }
  return true;
}

bool Includes(Premises outer, Premises inner) {
  return std::includes(outer.begin(), outer.end(), inner.begin(), inner.end());
}

std::vector<int> ValuesOf(const RuleCopy& r, int attribute) {
  std::vector<int> values;
  for (const ClauseCopy& c : r.Conclusions)
    if (c.Attribute == attribute) values.push_back(c.Pair);
  std::sort(values.begin(), values.end());
  return values;
}

std::string ConclusionOf(const RuleCopy& r, int attribute) {
  std::string text;
  for (const ClauseCopy& c : r.Conclusions)
    if (c.Attribute == attribute) text += (text.empty() ? "" : " & ") + ClauseText(c);
  return Quoted(text);
}

// The answers and values under which both rules hold: their premises together.
std::string BothHoldWhen(const RuleCopy& a, const RuleCopy& b) {
  std::vector<const ClauseCopy*> clauses;
  for (const RuleCopy* r : {&a, &b})
    for (const ClauseCopy& c : r->Premises)
      if (std::none_of(clauses.begin(), clauses.end(),
                       [&](const ClauseCopy* k) { return k->Pair == c.Pair; }))
        clauses.push_back(&c);
  std::string text;
  for (const ClauseCopy* c : clauses) text += (text.empty() ? "" : " & ") + ClauseText(*c);
  return text.empty() ? "always" : "when " + Quoted(text);
}

void CheckPremises(const KbCopy& kb, const std::vector<bool>& single, FileFindings& findings) {
  FirstClauses byAttribute(kb.Attributes.size()), byPair(static_cast<std::size_t>(kb.Pairs));
  for (const RuleCopy& r : kb.Rules) {
    byAttribute.Begin();
    byPair.Begin();
    for (std::size_t i = 0; i < r.Premises.size(); ++i) {
      const ClauseCopy& c = r.Premises[i];
      // Of a single-valued attribute the first premise tells; of another, the first with
      // the same value.
      const std::size_t sameAttribute = byAttribute.Of(c.Attribute, i), samePair = byPair.Of(c.Pair, i);
      const std::size_t k = single[c.Attribute] ? sameAttribute : samePair;
      if (k < i) {
        const ClauseCopy& before = r.Premises[k];
        Finding* f;
        if (before.Pair == c.Pair) {
          f = &findings.Add(kb.TraceOf(c).NameAt(), Severity::Warning, "repeated-premise",
                            Quoted(ClauseText(c)) + " stands twice in " + RuleName(r) +
                                ": the second adds nothing");
        } else {  // another value of a single-valued attribute
          f = &findings.Add(kb.TraceOf(c).NameAt(), Severity::Warning, "contradictory-premises",
                            RuleName(r) + " never fires: " + Quoted(c.Name) +
                                " holds one value, so " + Quoted(ClauseText(before)) + " and " +
                                Quoted(ClauseText(c)) + " never both hold");
        }
        f->AddNote(kb.TraceOf(before).NameAt(), Quoted(ClauseText(before)) + " is here");
        findings.SetAbout(*f, {AboutRule(r.Number)});
        // A rule that never fires says nothing of the rules around it.
        if (f->Code == "contradictory-premises")
          f->Spoil(Finding::Spoilt{.About = {AboutRule(r.Number)}});
      }
    }
  }
}

void CheckOverlappingRules(const KbCopy& kb, const std::vector<bool>& single,
                           FileFindings& findings) {
  // Only the rules of attributes with more than one rule are compared, so each rule's
  // premises are sorted when first needed.
  SortedPremises premises(kb);
  std::vector<bool> possible(kb.Rules.size());  // its premises can hold together, once sorted
  auto sortPremises = [&](int r) {
    premises.Sort(r);
    possible[r] = !Contradicts(premises.Of(r), single);
  };
  std::vector<bool> reported(kb.Rules.size());
  for (std::size_t a = 0; a < kb.Attributes.size(); ++a) {
    const std::span<const int> rules = kb.Attributes[a].ConcludedBy;
    if (!single[a] || rules.size() < 2) continue;
    for (int r : rules)
      if (!premises.Sorted(r)) sortPremises(r);
    // What each of them concludes for the attribute, the same number for the same values;
    // and where the run of rules that conclude the same, or need the same, ends, so that
    // such a run is passed over at once.
    // A rule of one such conclusion is numbered by its pair; one of several, below zero.
    std::map<std::vector<int>, int> numbers;
    std::vector<int> values(rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
      const RuleCopy& r = kb.Rules[rules[i]];
      if (r.Conclusions.size() == 1) {
        values[i] = r.Conclusions[0].Pair;
        continue;
      }
      std::vector<int> concluded = ValuesOf(r, static_cast<int>(a));
      values[i] = concluded.size() == 1 ? concluded.front()
                                        : numbers.try_emplace(std::move(concluded), -1 - static_cast<int>(numbers.size())).first->second;
    }
    std::vector<std::size_t> runEnd(rules.size()), samePremisesEnd(rules.size());
    for (std::size_t i = rules.size(); i-- > 0;) {
      const bool last = i + 1 == rules.size();
      runEnd[i] = !last && values[i + 1] == values[i] ? runEnd[i + 1] : i + 1;
      samePremisesEnd[i] = !last && Same(premises.Of(rules[i + 1]), premises.Of(rules[i])) ? samePremisesEnd[i + 1] : i + 1;
    }
    for (std::size_t later = 1; later < rules.size(); ++later) {
      const int r2 = rules[later];
      if (reported[r2] || !possible[r2]) continue;
      const std::size_t from = later > ComparedBefore ? later - ComparedBefore : 0;
      for (std::size_t earlier = from; earlier < later; ++earlier) {
        if (values[earlier] == values[later]) {
          earlier = runEnd[earlier] - 1;
          continue;
        }
        const int r1 = rules[earlier];
        const Premises p1 = premises.Of(r1), p2 = premises.Of(r2);
        if (Same(p1, p2)) {  // each needs every premise of the other
          earlier = samePremisesEnd[earlier] - 1;
          continue;
        }
        if (!possible[r1]) continue;
        // The later rule that needs every premise of the earlier one never fires: a
        // conflicting rule, told as such. An earlier rule that needs every premise of the
        // later one is its exception, put first on purpose.
        if (Includes(p2, p1) || Includes(p1, p2) || !CanHoldTogether(p1, p2, single))
          continue;
        const RuleCopy &first = kb.Rules[r1], &second = kb.Rules[r2];
        Finding& f =
            findings.Add(second.At, Severity::Warning, "overlapping-rules",
                         RuleName(second) + " and " + RuleName(first) + " both hold " +
                             BothHoldWhen(first, second) + ", and conclude different values of " +
                             Quoted(kb.Attributes[a].Name) + ": the order of the file decides, " +
                             RuleName(first) + " concludes " +
                             ConclusionOf(first, static_cast<int>(a)) + " and " + RuleName(second) +
                             "'s " + ConclusionOf(second, static_cast<int>(a)) + " is not reached");
        f.AddNote(first.At, RuleName(first) + " is here");
        findings.SetAbout(f, {AboutRule(first.Number), AboutRule(second.Number)});
        reported[r2] = true;
        break;
      }
    }
  }
}

}  // namespace

void CheckRuleConflicts(const KbCopy& kb, FileFindings& findings) {
  const std::vector<bool> single = SingleValued(kb);
  CheckPremises(kb, single, findings);
  CheckOverlappingRules(kb, single, findings);
}
