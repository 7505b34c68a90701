#include "kbtool/common/kb_copy.h"

#include "kb/records.h"
#include "reader/loader.h"

namespace {

std::string Raw(const Text& t) { return std::string(t.View()); }

// Attributes in the order of first mention: AttributeList holds the newest first.
void CopyAttributes(KbCopy& kb) {
  std::vector<const Attribute*> newestFirst;
  newestFirst.reserve(static_cast<std::size_t>(AttributeList.Count));
  kb.Attributes.reserve(static_cast<std::size_t>(AttributeList.Count));
  kb.AttributeByName.reserve(static_cast<std::size_t>(AttributeList.Count));
  AttributeList.ForEach([&](ListNode* n) { newestFirst.push_back(static_cast<const Attribute*>(n)); });
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
    const Attribute& a = **it;
    AttributeCopy copy{.Name = Raw(a.GetName()),
                       .Concluded = a.Concluded != 0,
                       .Listed = a.Listed != 0,
                       .HasPrompt = a.Prompt != nullptr};
    if (a.Prompt) copy.Prompt = Raw(GetHeapText(a.Prompt));
    copy.LegalValues.reserve(static_cast<std::size_t>(a.LegalValues.Count));
    a.LegalValues.ForEach([&](ListNode* v) { copy.LegalValues.push_back(Raw(static_cast<TextItem*>(v)->GetText())); });
    kb.AttributeByName.emplace(copy.Name, static_cast<int>(kb.Attributes.size()));
    kb.Attributes.push_back(std::move(copy));
  }
}

// Each distinct attribute and value of a clause, numbered in the order of the file. A
// value is found among its attribute's legal values: in turn while they are few, through
// a map of that attribute's own once they are many.
class PairNumbers {
 public:
  explicit PairNumbers(const KbCopy& kb) : Kb(kb), Starts(kb.Attributes.size() + 1) {
    for (std::size_t a = 0; a < kb.Attributes.size(); ++a) Starts[a + 1] = Starts[a] + kb.Attributes[a].LegalValues.size();
    Numbers.assign(Starts.back(), -1);
  }

  int Of(int attribute, const std::string& value, int& next) {
    const int legal = LegalIndex(attribute, value);
    int& number = legal >= 0 ? Numbers[Starts[attribute] + legal]
                             : Others.try_emplace(std::to_string(attribute) + '\n' + value, -1).first->second;
    if (number < 0) number = next++;
    return number;
  }

 private:
  static constexpr std::size_t Few = 16;

  int LegalIndex(int attribute, const std::string& value) {
    const std::vector<std::string>& values = Kb.Attributes[attribute].LegalValues;
    if (values.size() <= Few) {
      for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return static_cast<int>(i);
      return -1;
    }
    auto [it, fresh] = Many.try_emplace(attribute);
    if (fresh)
      for (std::size_t i = 0; i < values.size(); ++i) it->second.emplace(values[i], static_cast<int>(i));
    const auto found = it->second.find(value);
    return found == it->second.end() ? -1 : found->second;
  }

  const KbCopy& Kb;
  std::vector<std::size_t> Starts;  // each attribute's first legal value in Numbers
  std::vector<int> Numbers;         // each legal value's pair number, -1 before its first clause
  std::unordered_map<int, std::unordered_map<std::string_view, int>> Many;
  std::unordered_map<std::string, int> Others;  // values that are not legal values, if any
};

std::vector<ClauseCopy> CopyClauses(KbCopy& kb, PairNumbers& pairs, const NodeList& list,
                                    const std::vector<ClauseTrace>& traces) {
  std::vector<ClauseCopy> clauses;
  clauses.reserve(static_cast<std::size_t>(list.Count));
  list.ForEach([&](ListNode* n) {
    const auto* c = static_cast<const Clause*>(n);
    ClauseCopy copy{.Name = Raw(c->GetAttrName()), .Value = Raw(c->GetValue())};
    copy.Attribute = kb.AttributeByName.at(copy.Name);
    const int known = kb.Pairs;
    copy.Pair = pairs.Of(copy.Attribute, copy.Value, kb.Pairs);
    if (kb.Pairs > known) {
      AttributeCopy& attribute = kb.Attributes[copy.Attribute];
      attribute.Named = true;
      // Asked of the program's own records while they stand.
      const bool unlisted = attribute.Listed && !FindAttribute(c->GetAttrName(), false)->IsLegalValue(c->GetValue());
      if (attribute.Listed) attribute.RuleValues.push_back(copy.Value);
      kb.UnlistedPairs.push_back(unlisted);
    }
    copy.Unlisted = kb.UnlistedPairs[copy.Pair];
    if (clauses.size() < traces.size()) copy.Trace = traces[clauses.size()];
    clauses.push_back(std::move(copy));
  });
  return clauses;
}

void CopyRules(KbCopy& kb, const LoadTrace& trace) {
  PairNumbers pairs(kb);
  kb.Rules.reserve(static_cast<std::size_t>(RuleList.Count));
  const RuleTrace untraced;
  RuleList.ForEach([&](ListNode* n) {
    const auto* r = static_cast<const Rule*>(n);
    const std::size_t index = kb.Rules.size();
    const RuleTrace& t = index < trace.Rules.size() ? trace.Rules[index] : untraced;
    kb.Rules.push_back({.Number = r->Number,
                        .At = t.At,
                        .Premises = CopyClauses(kb, pairs, r->Premises, t.Premises),
                        .Conclusions = CopyClauses(kb, pairs, r->Conclusions, t.Conclusions)});
    kb.ConcludedPairs.resize(static_cast<std::size_t>(kb.Pairs));
    for (const ClauseCopy& c : kb.Rules.back().Conclusions) {
      kb.ConcludedPairs[c.Pair] = true;
      std::vector<int>& by = kb.Attributes[c.Attribute].ConcludedBy;
      if (by.empty() || by.back() != static_cast<int>(index)) by.push_back(static_cast<int>(index));
    }
  });
}

}  // namespace

const AttributeCopy* KbCopy::Find(const std::string& name) const {
  auto it = AttributeByName.find(name);
  return it == AttributeByName.end() ? nullptr : &Attributes[it->second];
}

std::string RuleText(const RuleCopy& rule) {
  auto clauses = [](const std::vector<ClauseCopy>& list) {
    std::string text;
    for (const ClauseCopy& c : list) text += (text.empty() ? "" : " & ") + c.Name + " = " + c.Value;
    return text;
  };
  return "if " + clauses(rule.Premises) + " then " + clauses(rule.Conclusions) + ".";
}

KbCopy CopyKnowledgeBase(const LoadTrace& trace) {
  KbCopy kb;
  CopyAttributes(kb);
  CopyRules(kb, trace);
  for (const StatementTrace& p : trace.Prompts) {
    auto it = kb.AttributeByName.find(p.Name);
    if (it != kb.AttributeByName.end()) kb.Attributes[it->second].PromptAt = p.At;
  }
  for (const AnswersTrace& a : trace.Answers) {
    auto it = kb.AttributeByName.find(a.Name);
    if (it == kb.AttributeByName.end()) continue;
    kb.Attributes[it->second].Answers = static_cast<int>(kb.AnswerLists.size());
    kb.AnswerLists.push_back({.Attribute = it->second, .At = a.At, .NameAt = a.NameAt, .Values = a.Values});
  }
  if (GoalDefined) {
    kb.Goal = Raw(GoalName);
    if (!trace.Goals.empty()) kb.GoalAt = trace.Goals.front().NameAt;
    auto it = kb.AttributeByName.find(kb.Goal);
    if (it != kb.AttributeByName.end()) kb.GoalAttribute = it->second;
  }
  return kb;
}

TracedLoad::TracedLoad(const std::string& file, const std::function<void(const KbCopy&)>& whileStanding) {
  Outcome = WithKnowledgeBase(file, &Trace, [&] {
    Kb = CopyKnowledgeBase(Trace);
    if (whileStanding) whileStanding(Kb);
  });
}
