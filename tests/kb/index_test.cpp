// The index beside the lists answers every look-up exactly as walking the lists does: on
// generated knowledge bases (names that differ only in case, names concluded by many
// rules, rules with several conclusions about one name, long lists of values), for every
// name and every starting rule, and after the lists are changed by hand in every way the
// index takes in, or has to take in anew.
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

#include "inference/solver.h"
#include "kb/records.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "reader/loader.h"
#include "reader/scanner.h"

namespace {

// ---- The walks, as the lists were searched before the index.

bool Same(HeapText h, const Text& s) { return h && h[0] == s.Length() && std::memcmp(h + 1, s.Data(), h[0]) == 0; }

Attribute* WalkAttribute(const Text& name) {
  for (ListNode* n = AttributeList.First(); n; n = AttributeList.Next(n))
    if (Same(static_cast<Attribute*>(n)->Name, name)) return static_cast<Attribute*>(n);
  return nullptr;
}

Rule* WalkConcluding(const Text& name, Rule* start) {
  for (Rule* rule = start; rule; rule = static_cast<Rule*>(RuleList.Next(rule)))
    for (ListNode* n = rule->Conclusions.First(); n; n = rule->Conclusions.Next(n))
      if (Same(static_cast<Clause*>(n)->AttrName, name)) return rule;
  return nullptr;
}

Rule* WalkNumbered(std::int32_t number) {
  for (ListNode* n = RuleList.First(); n; n = RuleList.Next(n))
    if (static_cast<Rule*>(n)->Number == number) return static_cast<Rule*>(n);
  return nullptr;
}

TextItem* WalkItem(const NodeList& list, const Text& value) {
  for (ListNode* n = list.First(); n; n = list.Next(n))
    if (Same(static_cast<TextItem*>(n)->Text, value)) return static_cast<TextItem*>(n);
  return nullptr;
}

// ---- Generated knowledge bases.

std::vector<std::string> NamePool() {
  std::vector<std::string> names = {"a", "A", "b", "B", "ab", "aB", "Ab", "x y", "X Y", "x  y", "many"};
  for (int i = 0; i < 30; ++i) names.push_back("n" + std::to_string(i));
  return names;
}

std::vector<std::string> ValuePool() {
  std::vector<std::string> values = {"y", "Y", "n", "yes", "Yes"};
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
  for (const std::string& v : values) file += "if s = x then many = " + v + ".\n";
  for (int r = 0; r < rules; ++r) {
    file += "if ";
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
  void Load(const std::string& file) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quimbrel-index-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    std::ofstream(dir + "/rules", std::ios::binary) << file;
    pc.M.Arguments = {"rules"};
    pc.M.WorkingDirectory = dir;
    AttributeList.Init();
    FiredList.Init();
    IntroList.Init();
    RuleList.Init();
    kb_index::Reset();
    GoalName = Text();
    GoalDefined = IntroDefined = false;
    RuleCount = 0;
    LineNumber = 0;
    ASSERT_EQ(ExitCodeOf(LoadRuleFile), -1);
    std::filesystem::remove_all(dir);
  }

  static std::vector<Rule*> Rules() {
    std::vector<Rule*> rules;
    RuleList.ForEach([&](ListNode* n) { rules.push_back(static_cast<Rule*>(n)); });
    return rules;
  }

  // Every look-up of every kind agrees with its walk.
  static void ExpectAgreement() {
    std::vector<std::string> names = NamePool();
    names.insert(names.end(), {"", "absent", "a ", "N0", "s", "many "});
    const std::vector<Rule*> rules = Rules();
    for (const std::string& n : names) {
      const Text name(n);
      ASSERT_EQ(FindAttribute(name, false), WalkAttribute(name)) << n;
      ASSERT_EQ(FindRuleConcluding(name, nullptr), nullptr);
      for (Rule* start : rules) ASSERT_EQ(FindRuleConcluding(name, start), WalkConcluding(name, start)) << n;
    }
    for (std::int32_t k = -2; k <= RuleCount + 3; ++k) ASSERT_EQ(RuleNumbered(k), WalkNumbered(k)) << k;
    std::vector<std::string> values = ValuePool();
    values.insert(values.end(), {"", "absent", "v40", "V1"});
    AttributeList.ForEach([&](ListNode* n) {
      auto* a = static_cast<Attribute*>(n);
      for (const std::string& v : values) {
        ASSERT_EQ(a->IsLegalValue(Text(v)), WalkItem(a->LegalValues, Text(v)) != nullptr) << v;
        ASSERT_EQ(a->FindValue(Text(v)), WalkItem(a->Values, Text(v))) << v;
        ASSERT_EQ(HasValue(GetHeapText(a->Name), Text(v)), WalkItem(a->Values, Text(v))) << v;
      }
    });
  }

  HeadlessPC pc;
};

TEST_F(Index, AgreesWithTheWalksOnGeneratedKnowledgeBases) {
  std::mt19937 random(13);
  for (int kb = 0; kb < 12; ++kb) {
    SCOPED_TRACE(kb);
    Load(RuleFile(random, 5 + kb * 20));
    ExpectAgreement();
    // Values asserted as a consultation asserts them, many for some attributes; then the
    // reset, and again.
    const auto names = NamePool();
    const auto values = ValuePool();
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 300; ++i) AssertValue(Text(names[random() % names.size()]), Text(values[random() % values.size()]));
      for (const std::string& v : values) AssertValue("many", Text(v));
      ExpectAgreement();
      ResetConsultation();
      ExpectAgreement();
    }
    EXPECT_EQ(kb_index::Rebuilds(), 0u) << "loading and consulting are taken in step by step";
  }
}

TEST_F(Index, TakesInListsChangedByHand) {
  std::mt19937 random(8);
  Load(RuleFile(random, 100));
  ExpectAgreement();
  struct Change {
    const char* What;
    std::function<void()> Make;
    bool Anew;  // the index has to take the list in anew
  };
  const Change changes[] = {
      {"a rule appended with the next number",
       [] {
         NodeList premises, conclusions;
         premises.Init();
         conclusions.Init();
         auto* c = new Clause;
         c->Init("fresh", "z");
         conclusions.Append(c);
         auto* c2 = new Clause;
         c2->Init("a", "z");
         conclusions.Append(c2);
         auto* r = new Rule;
         r->Init(++RuleCount, premises, conclusions);
         RuleList.Append(r);
       },
       false},
      {"an attribute inserted at the front, shadowing one of its name",
       [] {
         auto* a = new Attribute;
         a->Init("b");
         AttributeList.Insert(a);
       },
       false},
      {"values inserted and appended by hand, equal ones in front of a long list",
       [] {
         Attribute* many = FindAttribute("many", false);
         for (const std::string& v : ValuePool()) AssertValue("many", Text(v));
         ASSERT_NE(many->FindValue("v3"), nullptr);
         for (const char* v : {"w1", "w2", "v3", "y"}) {
           auto* item = new TextItem;
           item->Init(v);
           many->Values.Insert(item);
           auto* legal = new TextItem;
           legal->Init(v);
           many->LegalValues.Append(legal);
         }
       },
       false},
      {"a rule whose number is not its place",
       [] {
         NodeList premises, conclusions;
         premises.Init();
         conclusions.Init();
         auto* c = new Clause;
         c->Init("A", "q");
         conclusions.Append(c);
         auto* r = new Rule;
         r->Init(7, premises, conclusions);
         RuleList.Append(r);
       },
       false},
      {"the first attribute removed", [] { AttributeList.Remove(AttributeList.First()); }, true},
      {"a rule removed from the middle",
       [] { RuleList.Remove(RuleList.Next(RuleList.Next(RuleList.First()))); },
       true},
      {"the rule list emptied", [] { RuleList.Init(); }, true},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.What);
    const std::uint64_t before = kb_index::Rebuilds();
    change.Make();
    ExpectAgreement();
    EXPECT_EQ(kb_index::Rebuilds() > before, change.Anew);
  }
}

TEST(IndexRuns, AnotherRunsHeapIsTakenInAnew) {
  // Two machines one after the other, their records perhaps where the other's were: the
  // second's look-ups find only its own.
  for (const char* name : {"first", "second"}) {
    SCOPED_TRACE(name);
    HeadlessPC pc;
    AttributeList.Init();
    RuleList.Init();
    Attribute* a = FindAttribute(name, true);
    EXPECT_EQ(FindAttribute(name, false), a);
    EXPECT_EQ(FindAttribute(std::string(name) == "first" ? "second" : "first", false), nullptr);
    EXPECT_EQ(AttributeList.Count, 1);
  }
}

}  // namespace
