#include "kbtool/common/kb_copy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "kb/records.h"
#include "reader/loader.h"
#include "kbtool/common/file_reads.h"
#include "kbtool/common/keyed_texts.h"

namespace {

// A record's text where it stands: a length byte, then the characters.
std::string_view Held(HeapText h) {
  return h ? std::string_view(reinterpret_cast<const char*>(h + 1), h[0]) : std::string_view();
}

constexpr std::size_t TextBlockBytes = std::size_t{64} << 10;

// The Loaded oldest attributes (all when negative) in the order of first mention:
// AttributeList holds the newest first.
void CopyAttributes(KbCopy& kb, std::int32_t loaded) {
  Table<const Attribute*> newestFirst;
  newestFirst.reserve(static_cast<std::size_t>(AttributeList.Count));
  std::int32_t newer = loaded < 0 ? 0 : AttributeList.Count - loaded;
  std::size_t values = 0;
  AttributeList.ForEach([&](ListNode* n) {
    if (newer > 0) {
      --newer;
      return;
    }
    newestFirst.push_back(static_cast<const Attribute*>(n));
    values += static_cast<std::size_t>(newestFirst.back()->LegalValues.Count);
  });
  kb.Attributes.reserve(newestFirst.size());
  kb.Values.reserve(values);  // so that each attribute's span of them holds
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
    const Attribute& a = **it;
    AttributeCopy copy{.Name = kb.Texts.Keep(Held(a.Name)),
                       .Concluded = a.Concluded != 0,
                       .Listed = a.Listed != 0,
                       .HasPrompt = a.Prompt != nullptr};
    if (a.Prompt) copy.Prompt = kb.Texts.Keep(Held(a.Prompt));
    const std::size_t first = kb.Values.size();
    a.LegalValues.ForEach([&](ListNode* v) { kb.Values.push_back(kb.Texts.Keep(Held(static_cast<TextItem*>(v)->Text))); });
    copy.LegalValues = std::span<const KeptText>(kb.Values).subspan(first);
    kb.Attributes.push_back(std::move(copy));
  }
  kb.IndexAttributes();
}

// Each distinct attribute and value of a clause, numbered in the order of the file, with
// the copy's text of the value. A value is found among its attribute's legal values: in
// turn while they are few. Once they are many, the next one no clause has named yet is
// tried first, since the clauses of an attribute that no answers statement lists name
// its legal values first in the order they were read; when that guess fails, the values
// are searched in turn while those searches have cost no more than a table of them, and
// then through the table.
class PairNumbers {
 public:
  explicit PairNumbers(KbCopy& kb) : Kb(kb) { Numbers.assign(kb.Values.size(), -1); }

  // The pair's number, a new one (Next, then counted on) at its first clause; Legal tells
  // whether the value is one of its attribute's legal values.
  int Of(int attribute, std::string_view value, int& next, KeptText& kept, bool& legal) {
    const int index = LegalIndex(attribute, value);
    legal = index >= 0;
    if (legal) {
      kept = Kb.Attributes[attribute].LegalValues[static_cast<std::size_t>(index)];
      int& number = NumbersOf(attribute)[index];
      if (number < 0) number = next++;
      return number;
    }
    if (const int other = Others.Find(attribute, value); other >= 0) {
      kept = OtherPairs[static_cast<std::size_t>(other)].second;
      return OtherPairs[static_cast<std::size_t>(other)].first;
    }
    kept = Kb.Texts.Keep(value);
    Others.Add(attribute, kept);
    OtherPairs.emplace_back(next, kept);
    return next++;
  }

 private:
  static constexpr std::size_t Few = 16;

  struct ManyValues {
    std::size_t Unnamed = 0;   // the first legal value no clause has named, or past them
    std::size_t Searched = 0;  // values compared in turn after a failed guess
    int FirstKey = -1;         // its values' first key in Keys, once they have one
  };

  int LegalIndex(int attribute, std::string_view value) {
    const std::span<const KeptText> values = Kb.Attributes[attribute].LegalValues;
    if (values.size() <= Few) {
      for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return static_cast<int>(i);
      return -1;
    }
    ManyValues& many = Many[attribute];
    const int* numbers = NumbersOf(attribute);
    while (many.Unnamed < values.size() && numbers[many.Unnamed] >= 0) ++many.Unnamed;
    if (many.Unnamed < values.size() && values[many.Unnamed] == value) return static_cast<int>(many.Unnamed);
    if (many.FirstKey < 0) {
      std::size_t i = 0;
      for (; i < values.size() && many.Searched < values.size(); ++i, ++many.Searched)
        if (values[i] == value) return static_cast<int>(i);
      if (i == values.size()) return -1;
      // The program keeps an attribute's legal values distinct.
      many.FirstKey = static_cast<int>(Keys.size());
      for (const KeptText v : values) Keys.Add(attribute, v);
    }
    const int found = Keys.Find(attribute, value);
    return found < 0 ? -1 : found - many.FirstKey;
  }

  KbCopy& Kb;
  // Each legal value's pair number, -1 before its first clause, where the value stands in
  // the copy's Values.
  Table<int> Numbers;
  int* NumbersOf(int attribute) {
    return Numbers.data() + (Kb.Attributes[attribute].LegalValues.begin() - Kb.Values.data());
  }
  // By attribute, of those with many legal values that a clause names.
  std::unordered_map<int, ManyValues> Many;
  KeyedTexts Keys;  // the legal values of some of those, each attribute's together
  // Values that are not legal values, if any: their number and text.
  KeyedTexts Others;
  Table<std::pair<int, KeptText>> OtherPairs;
};

// The attribute a clause names. Clauses mostly name the attribute after the newest one
// they named (attributes are numbered as first named) or one of the two before: those are
// tried first, through memory in order, and the index of names only after them.
class ClauseAttributes {
 public:
  explicit ClauseAttributes(const KbCopy& kb) : Kb(kb) {}

  int Of(std::string_view name) {
    for (const int guess : {Newest + 1, Recent[0], Recent[1]})
      if (guess >= 0 && static_cast<std::size_t>(guess) < Kb.Attributes.size() && Kb.Attributes[guess].Name == name)
        return Found(guess);
    return Found(Kb.IndexOf(name));
  }

 private:
  int Found(int attribute) {
    Newest = std::max(Newest, attribute);
    if (attribute != Recent[0]) Recent = {attribute, Recent[0]};
    return attribute;
  }

  const KbCopy& Kb;
  int Newest = -1;
  std::array<int, 2> Recent{-1, -1};
};

const ClauseTrace& Untraced() {
  static const ClauseTrace none;
  return none;
}

// What copying the rules keeps track of beside the copy.
struct RuleCopying {
  explicit RuleCopying(KbCopy& kb) : Pairs(kb), Attributes(kb) {}
  PairNumbers Pairs;
  ClauseAttributes Attributes;
  // Each clause's place in the trace, while some is not its own index; empty before.
  Table<std::int32_t> TracedAt;
  // The values the clauses of listed attributes name, as (attribute, value), each once.
  std::vector<std::pair<int, KeptText>> ListedValues;
};

// Appends List's clauses to the copy's, the i-th at FirstTraced + i in the trace when i is
// under Traced.
void CopyClauses(KbCopy& kb, RuleCopying& copying, const NodeList& list, std::int64_t firstTraced,
                 std::size_t traced) {
  std::size_t i = 0;
  list.ForEach([&](ListNode* n) {
    const auto* c = static_cast<const Clause*>(n);
    const int attribute = copying.Attributes.Of(Held(c->AttrName));
    const int known = kb.Pairs;
    KeptText value;
    bool legal = false;
    const int pair = copying.Pairs.Of(attribute, Held(c->Value), kb.Pairs, value, legal);
    if (kb.Pairs > known) {
      AttributeCopy& a = kb.Attributes[attribute];
      a.Named = true;
      if (a.Listed) copying.ListedValues.emplace_back(attribute, value);
      kb.UnlistedPairs.push_back(a.Listed && !legal);
      kb.ConcludedPairs.push_back(false);  // until the rule's conclusions are copied
    }
    const auto index = static_cast<std::int64_t>(kb.Clauses.size());
    const std::int64_t at = i < traced ? firstTraced + static_cast<std::int64_t>(i) : -1;
    if (copying.TracedAt.empty() && at != index)
      for (std::int64_t k = 0; k < index; ++k) copying.TracedAt.push_back(static_cast<std::int32_t>(k));
    if (!copying.TracedAt.empty() || at != index) copying.TracedAt.push_back(static_cast<std::int32_t>(at));
    kb.Clauses.push_back({.Name = kb.Attributes[attribute].Name,
                          .Value = value,
                          .Attribute = attribute,
                          .Pair = pair,
                          .Unlisted = kb.UnlistedPairs[pair]});
    ++i;
  });
}

// Copies the rules; gives back the values that the clauses of listed attributes name.
std::vector<std::pair<int, KeptText>> CopyRules(KbCopy& kb, const LoadTrace& trace, Table<std::int32_t>& tracedAt) {
  RuleCopying copying(kb);
  std::size_t clauses = 0;
  RuleList.ForEach([&](ListNode* n) {
    const auto* r = static_cast<const Rule*>(n);
    clauses += static_cast<std::size_t>(r->Premises.Count + r->Conclusions.Count);
  });
  kb.Clauses.reserve(clauses);  // so that each rule's spans of them hold
  kb.Rules.reserve(static_cast<std::size_t>(RuleList.Count));
  const RuleTrace untraced;
  std::int64_t firstTraced = 0;  // the rule's first clause in the trace
  RuleList.ForEach([&](ListNode* n) {
    const auto* r = static_cast<const Rule*>(n);
    const std::size_t index = kb.Rules.size();
    const RuleTrace& t = index < trace.Rules.size() ? trace.Rules[index] : untraced;
    const std::size_t first = kb.Clauses.size();
    CopyClauses(kb, copying, r->Premises, firstTraced, t.Premises);
    const std::size_t premises = kb.Clauses.size() - first;
    CopyClauses(kb, copying, r->Conclusions, firstTraced + t.Premises, t.Conclusions);
    firstTraced += std::int64_t{t.Premises} + t.Conclusions;
    const std::span<const ClauseCopy> all = std::span<const ClauseCopy>(kb.Clauses).subspan(first);
    kb.Rules.push_back({.Number = r->Number, .At = t.At, .Premises = all.first(premises), .Conclusions = all.subspan(premises)});
    for (const ClauseCopy& c : kb.Rules.back().Conclusions) kb.ConcludedPairs[c.Pair] = true;
  });
  tracedAt = std::move(copying.TracedAt);
  return std::move(copying.ListedValues);
}

// Each attribute's concluding rules, each once, in rule order: how many, then each where
// its attribute's begin, after the copy's other work has given its memory back.
void CopyConcluders(KbCopy& kb) {
  Table<std::uint32_t> starts(kb.Attributes.size() + 1);
  std::vector<bool> seen(kb.Attributes.size());  // among the rule's conclusions so far
  auto eachOnce = [&](const auto& action) {
    for (std::size_t index = 0; index < kb.Rules.size(); ++index) {
      const ClauseRun conclusions = kb.Rules[index].Conclusions;
      if (conclusions.size() == 1) {  // most rules: nothing to see twice
        action(static_cast<std::size_t>(conclusions.front().Attribute), static_cast<int>(index));
        continue;
      }
      for (const ClauseCopy& c : conclusions)
        if (!seen[c.Attribute]) {
          seen[c.Attribute] = true;
          action(static_cast<std::size_t>(c.Attribute), static_cast<int>(index));
        }
      for (const ClauseCopy& c : conclusions) seen[c.Attribute] = false;
    }
  };
  eachOnce([&](std::size_t a, int) { ++starts[a + 1]; });
  for (std::size_t a = 1; a < starts.size(); ++a) starts[a] += starts[a - 1];
  kb.Concluders.resize(starts.back());
  // Each attribute's start moves on as its rules are placed, to where the next one's began.
  eachOnce([&](std::size_t a, int index) { kb.Concluders[starts[a]++] = index; });
  for (std::size_t a = kb.Attributes.size(); a > 0; --a) starts[a] = starts[a - 1];
  starts[0] = 0;
  for (std::size_t a = 0; a < kb.Attributes.size(); ++a)
    kb.Attributes[a].ConcludedBy = std::span<const int>(kb.Concluders).subspan(starts[a], starts[a + 1] - starts[a]);
}

}  // namespace

static_assert(sizeof(RuleCopy) == 36 && sizeof(AttributeCopy) == 56);

KeptText TextStore::Keep(std::string_view text) {
  if (text.empty()) return {};
  text = text.substr(0, 255);  // no text of the program is longer
  if (text.size() + 1 > Left) {
    Blocks.push_back(std::make_unique<char[]>(TextBlockBytes));
    Next = Blocks.back().get();
    Left = TextBlockBytes;
  }
  Next[0] = static_cast<char>(text.size());
  std::memcpy(Next + 1, text.data(), text.size());
  const KeptText kept(Next);
  Next += text.size() + 1;
  Left -= text.size() + 1;
  return kept;
}

void KbCopy::IndexAttributes() {
  std::size_t slots = 16;
  while (slots < Attributes.size() * 2) slots *= 2;
  Slots.assign(slots, -1);
  const std::size_t mask = slots - 1, count = Attributes.size();
  // Each name's slot is fetched a few names before it is placed: placing a million names
  // then does not wait on memory for each.
  constexpr std::size_t Ahead = 16;
  std::array<std::size_t, Ahead> hashes{};
  auto fetch = [&](std::size_t i) {
    hashes[i % Ahead] = std::hash<std::string_view>{}(Attributes[i].Name.View());
    __builtin_prefetch(&Slots[hashes[i % Ahead] & mask]);
  };
  for (std::size_t i = 0; i < std::min(Ahead, count); ++i) fetch(i);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = hashes[i % Ahead] & mask;
    if (i + Ahead < count) fetch(i + Ahead);
    while (Slots[at] >= 0) at = (at + 1) & mask;
    Slots[at] = static_cast<std::int32_t>(i);
  }
}

int KbCopy::IndexOf(std::string_view name) const {
  if (Slots.empty()) return -1;
  const std::size_t mask = Slots.size() - 1;
  for (std::size_t at = std::hash<std::string_view>{}(name) & mask; Slots[at] >= 0; at = (at + 1) & mask)
    if (Attributes[static_cast<std::size_t>(Slots[at])].Name == name) return Slots[at];
  return -1;
}

const ClauseTrace& KbCopy::Untraced() { return ::Untraced(); }

const ClauseTrace::OddValue* KbCopy::OddOf(const ClauseCopy& clause) const {
  const std::int64_t at = TracedIndexOf(clause);
  return at < 0 || !Trace->Clauses[static_cast<std::size_t>(at)].Odd() ? nullptr
                                                                        : Trace->OddOf(static_cast<std::size_t>(at));
}

const AttributeCopy* KbCopy::Find(std::string_view name) const {
  const int index = IndexOf(name);
  return index < 0 ? nullptr : &Attributes[static_cast<std::size_t>(index)];
}

std::string RuleText(const RuleCopy& rule) {
  auto clauses = [](std::span<const ClauseCopy> list) {
    std::string text;
    for (const ClauseCopy& c : list) {
      if (!text.empty()) text += " & ";
      text.append(c.Name).append(" = ").append(c.Value);
    }
    return text;
  };
  return "if " + clauses(rule.Premises) + " then " + clauses(rule.Conclusions) + ".";
}

KbCopy CopyKnowledgeBase(const LoadTrace& trace, std::int32_t loaded) {
  KbCopy kb;
  kb.Trace = &trace;
  CopyAttributes(kb, loaded);
  const std::vector<std::pair<int, KeptText>> listedValues = CopyRules(kb, trace, kb.TracedAt);
  CopyConcluders(kb);
  for (const StatementTrace& p : trace.Prompts) {
    const int a = kb.IndexOf(p.Name);
    if (a >= 0) kb.Attributes[a].PromptAt = p.At;
  }
  for (const AnswersTrace& a : trace.Answers) {
    const int attribute = kb.IndexOf(a.Name);
    if (attribute < 0) continue;
    kb.Attributes[attribute].Answers = static_cast<int>(kb.AnswerLists.size());
    kb.AnswerLists.push_back({.Attribute = attribute, .At = a.At, .NameAt = a.NameAt, .Values = a.Values});
  }
  for (const auto& [attribute, value] : listedValues)
    if (const int last = kb.Attributes[attribute].Answers; last >= 0) kb.AnswerLists[last].RuleValues.push_back(value);
  if (GoalDefined) {
    kb.GoalAttribute = kb.IndexOf(GoalName.View());
    kb.Goal = kb.GoalAttribute >= 0 ? kb.Attributes[kb.GoalAttribute].Name : kb.Texts.Keep(GoalName.View());
    if (!trace.Goals.empty()) kb.GoalAt = trace.Goals.front().NameAt;
  }
  return kb;
}

TracedLoad::TracedLoad(const std::string& file, const StandingWork& whileStanding) {
  // The lines as read are no longer than the file: room for them at once spares copying
  // them as they grow.
  std::error_code failed;
  if (const std::uintmax_t bytes = std::filesystem::file_size(file, failed); !failed)
    Trace.Lines.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(bytes, MaxInputBytes)));
  Outcome = WithKnowledgeBase(file, &Trace, [&] {
    const std::int32_t loaded = AttributeList.Count;
    if (whileStanding.Uncopied) whileStanding.Uncopied();
    Kb = CopyKnowledgeBase(Trace, loaded);
    if (whileStanding.Copied) whileStanding.Copied(Kb);
  });
}
