#include "kbtool/common/kb_copy.h"

#include "kb/records.h"
#include "reader/loader.h"

namespace {

std::string Raw(const Text& t) { return std::string(t.View()); }

// Attributes in the order of first mention: AttributeList holds the newest first.
void CopyAttributes(KbCopy& kb) {
  std::vector<const Attribute*> newestFirst;
  AttributeList.ForEach([&](ListNode* n) { newestFirst.push_back(static_cast<const Attribute*>(n)); });
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
    const Attribute& a = **it;
    AttributeCopy copy{.Name = Raw(a.GetName()),
                       .Concluded = a.Concluded != 0,
                       .Listed = a.Listed != 0,
                       .HasPrompt = a.Prompt != nullptr};
    if (a.Prompt) copy.Prompt = Raw(GetHeapText(a.Prompt));
    a.LegalValues.ForEach([&](ListNode* v) { copy.LegalValues.push_back(Raw(static_cast<TextItem*>(v)->GetText())); });
    kb.AttributeByName.emplace(copy.Name, static_cast<int>(kb.Attributes.size()));
    kb.Attributes.push_back(std::move(copy));
  }
}

// Each distinct attribute and value of a clause, numbered in the order of the file.
using PairNumbers = std::unordered_map<std::string, int>;

std::vector<ClauseCopy> CopyClauses(KbCopy& kb, PairNumbers& pairs, const NodeList& list,
                                    const std::vector<ClauseTrace>& traces) {
  std::vector<ClauseCopy> clauses;
  list.ForEach([&](ListNode* n) {
    const auto* c = static_cast<const Clause*>(n);
    ClauseCopy copy{.Name = Raw(c->GetAttrName()), .Value = Raw(c->GetValue())};
    copy.Attribute = kb.AttributeByName.at(copy.Name);
    std::string pair = std::to_string(copy.Attribute);
    (pair += '\n') += copy.Value;
    copy.Pair = pairs.emplace(std::move(pair), kb.Pairs).first->second;
    if (copy.Pair == kb.Pairs) {
      ++kb.Pairs;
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
  PairNumbers pairs;
  pairs.reserve(static_cast<std::size_t>(RuleList.Count) * 2);
  kb.Rules.reserve(static_cast<std::size_t>(RuleList.Count));
  RuleList.ForEach([&](ListNode* n) {
    const auto* r = static_cast<const Rule*>(n);
    const std::size_t index = kb.Rules.size();
    static const RuleTrace untraced;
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
