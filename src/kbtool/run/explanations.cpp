/*
 * Explains a consultation by matching its record of fired rules, failed tries and asked questions
 * against the rules still loaded. ExplainWhyNot goes through the rules that conclude a value and
 * finds what stopped each; ExplainHow walks back from the goal's values through fired rules to
 * answers. Both rest on the same lookups in the consultation's lists.
 */
#include "kbtool/run/explanations.h"

#include <set>
#include <utility>

#include "inference/solver.h"
#include "kb/records.h"
#include "kbtool/common/kb_texts.h"

namespace {

// A null value matches a conclusion about the attribute whatever its value.
bool Concludes(const Rule& rule, const std::string& name, const std::string* value) {
  bool found = false;
  rule.Conclusions.ForEach([&](ListNode* n) {
    const auto* clause = static_cast<const Clause*>(n);
    found = found || (clause->GetAttrName().View() == name &&
                      (!value || clause->GetValue().View() == *value));
  });
  return found;
}

// Counts from zero; null when the index lies past the last premise.
const Clause* PremiseAt(const Rule& rule, int index) {
  ListNode* n = rule.Premises.First();
  while (n && index-- > 0) n = rule.Premises.Next(n);
  return static_cast<const Clause*>(n);
}

// The first fired rule, in firing order, that concludes Name (= Value when given); 0 if none.
std::int32_t FirstFiredConcluding(const Consultation& c, const std::string& name,
                                  const std::string* value) {
  for (std::int32_t number : c.Fired)
    if (const Rule* rule = RuleNumbered(number); rule && Concludes(*rule, name, value))
      return number;
  return 0;
}

// A rule may have failed more than once; the latest try is the one explained.
const FailedTry* LastFailedTry(const Consultation& c, std::int32_t rule) {
  const FailedTry* last = nullptr;
  for (const FailedTry& t : c.Failed)
    if (t.Rule == rule) last = &t;
  return last;
}

const Question* AskedFor(const Consultation& c, const std::string& name) {
  for (const Question& q : c.Asked)
    if (q.Name == name) return &q;
  return nullptr;
}

Derivation Derive(const Consultation& c, const std::string& name, const std::string& value,
                  std::set<std::pair<std::string, std::string>>& onPath) {
  Derivation d{.Name = name, .Value = value};
  const Question* asked = AskedFor(c, name);
  d.Answered = asked && asked->Answer == value;
  // A pair already on the path closes a cycle, so the node returns with Rule 0 and the recursion
  // ends.
  if (d.Answered || !onPath.insert({name, value}).second) return d;
  d.Rule = FirstFiredConcluding(c, name, &value);
  if (const Rule* rule = RuleNumbered(d.Rule)) {
    rule->Premises.ForEach([&](ListNode* n) {
      const auto* premise = static_cast<const Clause*>(n);
      d.From.push_back(
          Derive(c, StringOf(premise->GetAttrName()), StringOf(premise->GetValue()), onPath));
    });
  }
  // Taken off again so that only ancestors count as a cycle; a sibling branch may expand the same
  // pair anew.
  onPath.erase({name, value});
  return d;
}

}  // namespace

WhyNot ExplainWhyNot(const Consultation& c, const std::string& name, const std::string& value) {
  WhyNot why{name, value};
  const Attribute* attr = FindAttribute(Text(name), false);
  // Looks at what the attribute holds now, so an answered value counts as reached too.
  why.Reached = attr && attr->FindValue(Text(value));
  if (const Question* asked = AskedFor(c, name)) {
    why.Asked = true;
    why.Answer = asked->Answer;
  }
  if (why.Reached) return why;
  RuleList.ForEach([&](ListNode* n) {
    const auto* rule = static_cast<const Rule*>(n);
    if (!Concludes(*rule, name, &value)) return;
    RuleOutcome outcome{.Rule = rule->Number};
    if (const FailedTry* tried = LastFailedTry(c, rule->Number)) {
      outcome.Tried = true;
      const Clause* premise = PremiseAt(*rule, tried->Premise);
      outcome.Attribute = StringOf(premise->GetAttrName());
      outcome.Value = StringOf(premise->GetValue());
      outcome.ValuesThen = tried->ValuesThen;
    } else {
      // Null asks for a rule concluding whatever value of the attribute; 0 means none fired.
      outcome.SettledBy = FirstFiredConcluding(c, name, nullptr);
    }
    why.Rules.push_back(outcome);
  });
  return why;
}

std::vector<Derivation> ExplainHow(const Consultation& c) {
  std::vector<Derivation> how;
  std::set<std::pair<std::string, std::string>> onPath;
  for (const std::string& value : c.GoalValues) how.push_back(Derive(c, c.Goal, value, onPath));
  return how;
}
