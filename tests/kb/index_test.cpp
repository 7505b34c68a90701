// The index beside the lists answers every look-up exactly as walking the lists does: on
// generated knowledge bases (names that differ only in case, names concluded by many
// rules, rules with several conclusions about one name, long lists of values), for every
// name and every starting rule, and after every step of sequences of list changes: the
// program's own (loading, values asserted, the reset), and changes by hand (removals,
// reorders), after which the index is reset as the code that makes them must.
#include "kb/index.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "control/startup.h"
#include "inference/solver.h"
#include "kb/records.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "reader/loader.h"
#include "reader/scanner.h"

namespace {

// ---- The walks, as the lists were searched before the index.

bool Same(HeapText h, const Text& s) { return h && h[0] == s.Length() && std::memcmp(h + 1, s.Data(), h[0]) == 0; }

// The match is exact in length and bytes, so case and blanks count. Of two attributes with one
// name the nearer to the front is returned, which the shadowing sequence below relies on.
Attribute* WalkAttribute(const Text& name) {
  for (ListNode* n = AttributeList.First(); n; n = AttributeList.Next(n))
    if (Same(static_cast<Attribute*>(n)->Name, name)) return static_cast<Attribute*>(n);
  return nullptr;
}

// The start rule itself is a candidate, so a search for the next one must begin at the rule after
// the last hit. A null start finds nothing, and a rule that concludes the name twice is still one
// hit.
Rule* WalkConcluding(const Text& name, Rule* start) {
  for (Rule* rule = start; rule; rule = static_cast<Rule*>(RuleList.Next(rule)))
    for (ListNode* n = rule->Conclusions.First(); n; n = rule->Conclusions.Next(n))
      if (Same(static_cast<Clause*>(n)->AttrName, name)) return rule;
  return nullptr;
}

// Numbers need not be unique: once a second rule 2 is appended, the one nearer the front is the
// answer.
Rule* WalkNumbered(std::int32_t number) {
  for (ListNode* n = RuleList.First(); n; n = RuleList.Next(n))
    if (static_cast<Rule*>(n)->Number == number) return static_cast<Rule*>(n);
  return nullptr;
}

// Serves both the values and the legal values. It returns the item and not just a yes, so the
// tests can tell which of two equal values a look-up found.
TextItem* WalkItem(const NodeList& list, const Text& value) {
  for (ListNode* n = list.First(); n; n = list.Next(n))
    if (Same(static_cast<TextItem*>(n)->Text, value)) return static_cast<TextItem*>(n);
  return nullptr;
}

// ---- Generated knowledge bases.

std::vector<std::string> NamePool() {
  // Several names differ only in case or in the number of blanks, so a look-up that compared
  // loosely would return the wrong record.
  std::vector<std::string> names = {"a", "A", "b", "B", "ab", "aB", "Ab", "x y", "X Y", "x  y", "many"};
  for (int i = 0; i < 30; ++i) names.push_back("n" + std::to_string(i));
  return names;
}

std::vector<std::string> ValuePool() {
  std::vector<std::string> values = {"y", "Y", "n", "yes", "Yes"};
  // The pool ends at v39, which leaves v40 free as a value that is just missing.
  for (int i = 0; i < 40; ++i) values.push_back("v" + std::to_string(i));
  return values;
}

// Rules of 1 to 3 premises and 1 to 4 conclusions over the pools; "many" takes every
// value of the pool, so that its legal values make a long list.
std::string RuleFile(std::mt19937& random, int rules) {
  const auto names = NamePool();
  const auto values = ValuePool();
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  std::string file = "goal (a)\n";
  // These 45 rules come before the random ones and also bring in the attribute s, which is not in
  // the pool.
  for (const std::string& v : values) file += "if s = x then many = " + v + ".\n";
  for (int r = 0; r < rules; ++r) {
    file += "if ";
    // Names are drawn with repetition, so one rule may conclude the same name several times or use
    // it on both sides.
    const int premises = 1 + random() % 3, conclusions = 1 + random() % 4;
    for (int p = 0; p < premises; ++p) file += (p ? "\n& " : "") + pick(names) + " = " + pick(values);
    file += "\nthen ";
    for (int c = 0; c < conclusions; ++c) file += (c ? " & " : "") + pick(names) + " = " + pick(values);
    file += ".\n";
  }
  return file;
}

class Index : public ::testing::Test {
 protected:
  // Tests call this repeatedly on one machine, so StartValues has to come before the loader to
  // begin again with fresh lists and a fresh index. The function returns void because ASSERT needs
  // that; a failure leaves only this function.
  void Load(const std::string& file) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quimbrel-index-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    std::ofstream(dir + "/rules", std::ios::binary) << file;
    pc.M.Arguments = {"rules"};
    pc.M.WorkingDirectory = dir;
    StartValues();
    ASSERT_EQ(ExitCodeOf(LoadRuleFile), -1);
    std::filesystem::remove_all(dir);
  }

  // The pointers are in list order, so front() is the head of the list. They are a snapshot, to be
  // taken again after any change to the list.
  static std::vector<Rule*> Rules() {
    std::vector<Rule*> rules;
    RuleList.ForEach([&](ListNode* n) { rules.push_back(static_cast<Rule*>(n)); });
    return rules;
  }

  // Every look-up of every kind agrees with its walk.
  static void ExpectAgreement() {
    std::vector<std::string> names = NamePool();
    // Near misses of the pool: the empty name, a trailing blank, a changed case. The name s comes
    // from the rule files, and fresh exists only after some of the changes.
    names.insert(names.end(), {"", "absent", "a ", "N0", "s", "many ", "fresh"});
    const std::vector<Rule*> rules = Rules();
    for (const std::string& n : names) {
      const Text name(n);
      // The false matters: asking with true would create the absent names and change the list
      // being compared.
      ASSERT_EQ(FindAttribute(name, false), WalkAttribute(name)) << n;
      ASSERT_EQ(FindRuleConcluding(name, nullptr), nullptr);
      for (Rule* start : rules) ASSERT_EQ(FindRuleConcluding(name, start), WalkConcluding(name, start)) << n;
    }
    for (Rule* rule : rules) {
      Attribute* attribute = nullptr;
      Rule* firstConcluding = nullptr;
      const ListNode* premise = rule->Premises.First();
      const Text name = premise ? static_cast<const Clause*>(premise)->GetAttrName() : Text();
      // On success the attribute must be that of the rule's first premise, and the rule the first
      // from the head of the list that concludes it, or null if none does. Failure is accepted
      // only for a rule without premises or a premise whose attribute is not in the list.
      if (kb_index::FirstPremise(rule, attribute, firstConcluding)) {
        ASSERT_NE(premise, nullptr) << rule->Number;
        ASSERT_EQ(attribute, WalkAttribute(name)) << rule->Number;
        ASSERT_EQ(firstConcluding, WalkConcluding(name, rules.front())) << rule->Number;
      } else {
        ASSERT_TRUE(!premise || !WalkAttribute(name)) << rule->Number;
      }
    }
    // Starts below the first number and runs past the last, which also takes in the rule numbered
    // 5 that a sequence appends to a file of four.
    for (std::int32_t k = -2; k <= RuleCount + 3; ++k) ASSERT_EQ(RuleNumbered(k), WalkNumbered(k)) << k;
    std::vector<std::string> values = ValuePool();
    values.insert(values.end(), {"", "absent", "v40", "V1", "w1", "w2"});
    AttributeList.ForEach([&](ListNode* n) {
      auto* a = static_cast<Attribute*>(n);
      for (const std::string& v : values) {
        ASSERT_EQ(a->IsLegalValue(Text(v)), WalkItem(a->LegalValues, Text(v)) != nullptr) << v;
        ASSERT_EQ(a->FindValue(Text(v)), WalkItem(a->Values, Text(v))) << v;
        // HasValue is given only the name, so it answers for the front attribute of that name. The
        // comparison holds for a hidden one as well because the shadowing sequence asserts no
        // values.
        ASSERT_EQ(HasValue(GetHeapText(a->Name), Text(v)), WalkItem(a->Values, Text(v))) << v;
      }
    });
  }

  HeadlessPC pc;
};

TEST_F(Index, AgreesWithTheWalksOnGeneratedKnowledgeBases) {
  // The seed is fixed, so a failure comes back on the next run.
  std::mt19937 random(13);
  for (int kb = 0; kb < 12; ++kb) {
    SCOPED_TRACE(kb);
    // From 5 generated rules up to 225, each time on top of the 45 about many.
    Load(RuleFile(random, 5 + kb * 20));
    ExpectAgreement();
    // Values asserted as a consultation asserts them, many for some attributes; then the
    // reset, and again.
    const auto names = NamePool();
    const auto values = ValuePool();
    // The second round asserts into lists that the reset has emptied, where anything the index
    // kept from the first round would show.
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 300; ++i) AssertValue(Text(names[random() % names.size()]), Text(values[random() % values.size()]));
      for (const std::string& v : values) AssertValue("many", Text(v));
      ExpectAgreement();
      ResetConsultation();
      ExpectAgreement();
    }
  }
}

// ---- Changes to the lists, each followed by what tells the index of it.

Rule* RuleAt(int position) {
  // Positions count from 1 and must lie within the list.
  ListNode* n = RuleList.First();
  for (int i = 1; i < position; ++i) n = RuleList.Next(n);
  return static_cast<Rule*>(n);
}

// A rule of Conclusions (name, value pairs), appended as the reader appends one.
void AppendRule(std::int32_t number, const std::vector<std::pair<const char*, const char*>>& conclusions) {
  // The premises stay empty, so FirstPremise has to refuse every rule made here.
  NodeList premises, list;
  premises.Init();
  list.Init();
  for (const auto& [name, value] : conclusions) {
    auto* c = new Clause;
    c->Init(name, value);
    list.Append(c);
  }
  auto* r = new Rule;
  r->Init(number, premises, list);
  RuleList.Append(r);
  kb_index::RuleAppended(r);
}

// Moves the rules at Positions (counted before any moves) to the end, in that order.
void MoveToEnd(std::vector<int> positions) {
  // All the rules are looked up before the first is removed, since each removal shifts the
  // positions behind it. Positions {2, 4} of rules 1, 2, 3, 4 give the order 1, 3, 2, 4.
  std::vector<Rule*> moved;
  for (int p : positions) moved.push_back(RuleAt(p));
  for (Rule* r : moved) RuleList.Remove(r);
  for (Rule* r : moved) RuleList.Append(r);
  kb_index::Reset();
}

// In front, the item is reported as an asserted value; at the end, as a legal one. No reset
// follows, so the next comparison tests these notices themselves.
void InsertValue(NodeList& list, const char* value, bool inFront) {
  auto* item = new TextItem;
  item->Init(value);
  if (inFront) {
    list.Insert(item);
    kb_index::ValueAsserted(list, item);
  } else {
    list.Append(item);
    kb_index::LegalValueAdded(list, item);
  }
}

struct Change {
  const char* What;
  std::function<void()> Make;
};

// The changes run in order on the same lists, each starting from what the one before it left.
struct Sequence {
  const char* Name;
  std::string File;
  std::vector<Change> Changes;
};

// Rules 1, 2 and 4 conclude a, rule 2 twice with b in between, so the search after rule 2 must
// pass over rule 3 and reach rule 4.
const std::string FourRules =
    "goal (a)\nif s = x then a = 1.\nif s = y then a = 2 & b = 1 & a = 4.\n"
    "if a = 1 then b = 2.\nif s = z then a = 3 & c = 1.\n";

std::string ManyValues() {
  std::string file = "goal (a)\n";
  for (const std::string& v : ValuePool()) file += "if s = x then many = " + v + ".\n";
  return file + "if many = v1 then a = y.\n";
}

// The first sequence turns 1, 2, 3, 4 into 1, 3, 2, 4: head, tail and count are unchanged, so
// nothing but the explicit reset reveals the new order.
std::vector<Sequence> Sequences() {
  const Change reset = {"the reset", [] { ResetConsultation(); }};
  return {
      {"rule 2 and the last removed and appended back: both ends and the count as before",
       FourRules,
       {{"rules 2 and 4 to the end", [] { MoveToEnd({2, 4}); }},
        {"a rule appended after them", [] { AppendRule(5, {{"b", "3"}, {"a", "5"}}); }}}},
      {"the first rule moved to the end, then the last to the front",
       FourRules,
       {{"rule 1 to the end", [] { MoveToEnd({1}); }},
        {"the last to the front",
         [] {
           // The pointer is kept because Last changes with the removal. Rule 1 was moved to the
           // end just before, so this restores the order 1, 2, 3, 4.
           Rule* last = static_cast<Rule*>(RuleList.Last);
           RuleList.Remove(last);
           RuleList.Insert(last);
           kb_index::Reset();
         }}}},
      {"rules removed from the middle and from the end, and the list emptied",
       FourRules,
       {{"rule 3 removed",
         [] {
           RuleList.Remove(RuleAt(3));
           kb_index::Reset();
         }},
        {"the last removed",
         [] {
           RuleList.Remove(RuleList.Last);
           kb_index::Reset();
         }},
        {"a rule appended with a number already taken", [] { AppendRule(2, {{"a", "9"}}); }},
        {"the rule list emptied",
         [] {
           // With no rules left, the comparison still asks for names and numbers, and none of the
           // old rules may come back.
           RuleList.Init();
           kb_index::Reset();
         }},
        {"a rule appended to the empty list", [] { AppendRule(1, {{"fresh", "z"}, {"a", "z"}}); }}}},
      {"attributes created, one shadowing another of its name, and removed",
       FourRules,
       {{"created by name", [] { FindAttribute("fresh", true); }},
        {"one of a name taken inserted in front",
         [] {
           // The loaded b stays in the list behind this one, and look-ups by name must now return
           // the newcomer.
           auto* a = new Attribute;
           a->Init("b");
           AttributeList.Insert(a);
           kb_index::AttributeCreated(a);
         }},
        {"the first attribute removed",
         [] {
           // This takes out the b inserted just before, so the name must lead to the loaded
           // attribute again.
           AttributeList.Remove(AttributeList.First());
           kb_index::Reset();
         }},
        {"the last attribute removed",
         [] {
           AttributeList.Remove(AttributeList.Last);
           kb_index::Reset();
         }}}},
      {"a long list of values: asserted, equal ones in front, the reset, a value removed",
       ManyValues(),
       {{"every value asserted",
         [] {
           for (const std::string& v : ValuePool()) AssertValue("many", Text(v));
         }},
        {"equal ones inserted in front and appended to the legal values",
         [] {
           Attribute* many = FindAttribute("many", false);
           // The first two values are new, while v3 and y are already in both lists. The copy in
           // front becomes the first match among the values; at the end of the legal values the
           // older item remains the first.
           for (const char* v : {"w1", "w2", "v3", "y"}) {
             InsertValue(many->Values, v, true);
             InsertValue(many->LegalValues, v, false);
           }
         }},
        {"a value from the middle of each list removed",
         [] {
           Attribute* many = FindAttribute("many", false);
           for (NodeList* list : {&many->Values, &many->LegalValues}) {
             ListNode* middle = list->First();
             // Twenty steps lead to the 21st item, well inside lists built from 45 values. One
             // reset then covers both removals.
             for (int i = 0; i < 20; ++i) middle = list->Next(middle);
             list->Remove(middle);
           }
           kb_index::Reset();
         }},
        reset,
        {"a short list grown long by assertions", [] {
           for (int i = 0; i < 30; ++i) AssertValue("s", Text("t" + std::to_string(i)));
         }},
        reset}},
      {"a long list of legal values replaced by a long answers statement",
       ManyValues() + "answers (many) = w1 & w2 & v3 & y & v3 & " + [] {
         // Adds v10 to v29, so the statement has 25 entries, v3 twice among them. The values
         // asserted afterwards include v1, which only the rules name, and v40, which neither
         // names.
         std::string more;
         for (int i = 10; i < 30; ++i) more += "v" + std::to_string(i) + (i < 29 ? " & " : ".\n");
         return more;
       }(),
       {{"values asserted", [] {
           for (const char* v : {"w1", "v3", "v1", "v40"}) AssertValue("many", v);
         }}}},
  };
}

// Comparing after the load and again after each change ties a failure to the one change named in
// the trace.
TEST_F(Index, AgreesWithTheWalksAfterEveryChange) {
  for (const Sequence& sequence : Sequences()) {
    SCOPED_TRACE(sequence.Name);
    Load(sequence.File);
    ExpectAgreement();
    for (const Change& change : sequence.Changes) {
      SCOPED_TRACE(change.What);
      change.Make();
      ExpectAgreement();
    }
  }
}

TEST_F(Index, ARuleMovedBehindOthersIsFoundWhereTheWalkFindsIt) {
  Load(FourRules);
  MoveToEnd({2, 4});
  // Rules 1, 3, 2, 4: after rule 3, "a" is concluded by rule 2, then by rule 4.
  EXPECT_EQ(FindRuleConcluding("a", RuleAt(2))->Number, 2);
  // Rule 4 is itself the start and concludes a, so it is its own answer.
  EXPECT_EQ(FindRuleConcluding("a", RuleAt(4))->Number, 4);
  // The look-up goes by the number the rule carries, not by its place: rule 2 now stands third.
  EXPECT_EQ(RuleNumbered(2), RuleAt(3));
}

TEST(IndexRuns, StartUpForgetsTheRunBefore) {
  // Two machines one after the other, their records perhaps where the other's were: the
  // second's look-ups find only its own.
  for (const char* name : {"first", "second"}) {
    SCOPED_TRACE(name);
    HeadlessPC pc;
    StartValues();
    Attribute* a = FindAttribute(name, true);
    EXPECT_EQ(FindAttribute(name, false), a);
    // On the second pass this asks for the name created in the first run, which an index that
    // survived StartValues could still return.
    EXPECT_EQ(FindAttribute(std::string(name) == "first" ? "second" : "first", false), nullptr);
    // The failed look-up must not have created an attribute, and none may remain from the earlier
    // run.
    EXPECT_EQ(AttributeList.Count, 1);
  }
}

}  // namespace
