// Rules that an earlier rule for the same attribute always comes before: when the earlier
// one's premises all hold, it fires and the search stops; when one of them fails, the
// later rule holds the same premise and fails too.
#include <algorithm>
#include <unordered_map>

#include "kbtool/check/checks.h"

namespace {

// Beyond this many premises only the set itself and the sets one premise smaller or with
// one premise are looked up, so that a rule costs no more than a few thousand look-ups.
constexpr std::size_t AllSubsetsUpTo = 12;

using PremiseSet = std::vector<int>;  // sorted pair numbers of premises, each once

PremiseSet PremisesOf(const RuleCopy& r) {
  PremiseSet set;
  for (const ClauseCopy& c : r.Premises) set.push_back(c.Pair);
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

// A set of premises as the bytes of its numbers.
std::string Key(const PremiseSet& set) {
  return std::string(reinterpret_cast<const char*>(set.data()), set.size() * sizeof(int));
}

std::vector<PremiseSet> SubsetsToTry(const PremiseSet& set) {
  std::vector<PremiseSet> subsets;
  const std::size_t n = set.size();
  if (n <= AllSubsetsUpTo) {
    for (std::uint32_t mask = 1; mask < (1u << n); ++mask) {
      PremiseSet subset;
      for (std::size_t i = 0; i < n; ++i)
        if (mask & (1u << i)) subset.push_back(set[i]);
      subsets.push_back(std::move(subset));
    }
    return subsets;
  }
  subsets.push_back(set);
  for (std::size_t i = 0; i < n; ++i) {
    subsets.push_back({set[i]});
    PremiseSet without = set;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
    subsets.push_back(std::move(without));
  }
  return subsets;
}

// How many attributes a rule concludes.
int ConcludedAttributes(const RuleCopy& r) {
  std::vector<int> attributes;
  for (const ClauseCopy& c : r.Conclusions) attributes.push_back(c.Attribute);
  std::sort(attributes.begin(), attributes.end());
  return static_cast<int>(std::unique(attributes.begin(), attributes.end()) - attributes.begin());
}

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

void Report(const KbCopy& kb, const RuleCopy& later, const RuleCopy& earlier, int attribute, FileFindings& findings) {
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
  f->SetAbout({AboutRule(later.Number), AboutRule(earlier.Number)});
}

}  // namespace

void CheckShadowedRules(const KbCopy& kb, FileFindings& findings) {
  std::vector<PremiseSet> premises;
  premises.reserve(kb.Rules.size());
  for (const RuleCopy& r : kb.Rules) premises.push_back(PremisesOf(r));
  // Each attribute's rules in turn, so that the sets looked up are the few of one attribute.
  struct Shadow {
    int Attributes = 0;  // of those the rule concludes, how many have such an earlier rule
    int By = -1, For = -1;
  };
  std::vector<Shadow> shadows(kb.Rules.size());
  for (std::size_t a = 0; a < kb.Attributes.size(); ++a) {
    std::unordered_map<std::string, int> firstWith;  // the first rule for the attribute with a set
    for (int r : kb.Attributes[a].ConcludedBy) {
      int earliest = -1;
      for (const PremiseSet& subset : SubsetsToTry(premises[r])) {
        auto it = firstWith.find(Key(subset));
        if (it != firstWith.end() && (earliest < 0 || it->second < earliest)) earliest = it->second;
      }
      if (earliest >= 0) {
        Shadow& s = shadows[r];
        ++s.Attributes;
        if (s.By < 0) s = {s.Attributes, earliest, static_cast<int>(a)};
      }
      firstWith.emplace(Key(premises[r]), r);
    }
  }
  // It fires for none of its attributes only when each of them has such an earlier rule.
  for (std::size_t r = 0; r < kb.Rules.size(); ++r) {
    const Shadow& s = shadows[r];
    if (s.By >= 0 && s.Attributes == ConcludedAttributes(kb.Rules[r]))
      Report(kb, kb.Rules[r], kb.Rules[s.By], s.For, findings);
  }
}
