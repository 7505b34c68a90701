#include "kb/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kb/index.h"
#include "platform/headless/headless.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

std::string Str(const Text& t) { return std::string(t.View()); }

class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    AttributeList.Init();
    RuleList.Init();
    IntroList.Init();
    FiredList.Init();
    kb_index::Reset();  // the lists are emptied by hand
  }

  static NodeList ClauseList(const Pairs& clauses) {
    NodeList list;
    list.Init();
    for (const auto& [name, value] : clauses) {
      auto* c = new Clause;
      c->Init(Text(name), Text(value));
      list.Append(c);
    }
    return list;
  }

  static Rule* MakeRule(const Pairs& premises, const Pairs& conclusions) {
    auto* r = new Rule;
    r->Init(1, ClauseList(premises), ClauseList(conclusions));
    return r;
  }

  static std::vector<std::string> Names(const NodeList& list) {
    std::vector<std::string> names;
    for (ListNode* n = list.First(); n; n = list.Next(n))
      names.push_back(Str(static_cast<Attribute*>(n)->GetName()));
    return names;
  }

  static std::vector<std::string> Texts(const NodeList& list) {
    std::vector<std::string> texts;
    for (ListNode* n = list.First(); n; n = list.Next(n))
      texts.push_back(Str(static_cast<TextItem*>(n)->GetText()));
    return texts;
  }

  static void AddValue(Attribute* a, const char* v) {
    auto* item = new TextItem;
    item->Init(v);
    a->Values.Insert(item);
    kb_index::ValueAsserted(a->Values, item);
  }

  HeadlessPC pc;
};

TEST_F(Records, HeapCopyTakesLengthPlusOneBytes) {
  // A copy of more than 255 characters keeps the first 255, as a Text of them would.
  for (int length : {0, 1, 254, 255, 256, 300}) {
    std::size_t before = pc.HeapInUse();
    const std::string s(length, 'x');
    HeapText h = HeapCopy(s);
    const int kept = std::min(length, 255);
    EXPECT_EQ(pc.HeapInUse() - before, static_cast<std::size_t>(kept) + 1) << length;
    EXPECT_EQ(GetHeapText(h), Text(s.substr(0, kept))) << length;
    ReleaseHeapText(h);
    EXPECT_EQ(pc.HeapInUse(), before) << length;
  }
}

TEST_F(Records, TextItemDone) {
  std::size_t before = pc.HeapInUse();
  auto* item = new TextItem;
  item->Init("red wine");
  EXPECT_EQ(pc.HeapInUse() - before, sizeof(TextItem) + 9);

  item->Done(0);  // the text goes, the record stays
  EXPECT_EQ(pc.HeapInUse() - before, sizeof(TextItem));
  EXPECT_EQ(item->Text, nullptr);
  EXPECT_EQ(item->GetText(), "");

  item->Init("red wine");
  item->Done(255);
  EXPECT_EQ(pc.HeapInUse(), before);
}

TEST_F(Records, FiredRuleDoneReleasesTheRecord) {
  std::size_t before = pc.HeapInUse();
  auto* fired = new FiredRule;
  fired->Init(3);
  FiredList.Append(fired);
  FiredList.Clear();
  EXPECT_EQ(pc.HeapInUse(), before);
}

TEST(RecordsOnATightHeap, AnExhaustedHeapEndsWith203) {
  HeadlessSetup tight;
  tight.HeapLimit = 16;
  HeadlessPC pc(tight);
  AttributeList.Init();
  RuleList.Init();
  kb_index::Reset();
  EXPECT_EQ(ExitCodeOf([] { FindAttribute("an attribute that does not fit", true); }), 203);
}

TEST_F(Records, AttributeResetFreesOnlyTheValues) {
  Attribute* a = FindAttribute("colour", true);
  a->Concluded = 1;
  a->Prompt = HeapCopy("What colour?");
  auto* legal = new TextItem;
  legal->Init("red");
  a->LegalValues.Append(legal);
  kb_index::LegalValueAdded(a->LegalValues, legal);
  std::size_t kept = pc.HeapInUse();

  for (const char* v : {"red", "white", "rose"}) AddValue(a, v);
  a->Traced = 1;
  ASSERT_GT(pc.HeapInUse(), kept);

  a->Done(0);
  EXPECT_EQ(pc.HeapInUse(), kept);
  EXPECT_TRUE(a->Values.IsEmpty());
  EXPECT_EQ(a->Values.Count, 0);
  EXPECT_EQ(a->Traced, 0);
  EXPECT_EQ(a->GetName(), "colour");
  EXPECT_EQ(a->Concluded, 1);
  EXPECT_EQ(GetHeapText(a->Prompt), "What colour?");
  EXPECT_EQ(Texts(a->LegalValues), std::vector<std::string>{"red"});
  EXPECT_EQ(FindAttribute("colour", false), a);
}

TEST_F(Records, FindAttributeCreatesAtTheHeadAndOnlyOnce) {
  Attribute* a = FindAttribute("a", true);
  Attribute* b = FindAttribute("b", true);
  Attribute* c = FindAttribute("c", true);
  EXPECT_EQ(Names(AttributeList), (std::vector<std::string>{"c", "b", "a"}));

  std::size_t heap = pc.HeapInUse();
  EXPECT_EQ(FindAttribute("b", true), b);
  EXPECT_EQ(FindAttribute("a", false), a);
  EXPECT_EQ(FindAttribute("c", false), c);
  EXPECT_EQ(FindAttribute("d", false), nullptr);
  EXPECT_EQ(FindAttribute("", false), nullptr);
  EXPECT_EQ(pc.HeapInUse(), heap);
  EXPECT_EQ(AttributeList.Count, 3);
  EXPECT_EQ(Names(AttributeList), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(Records, FormatRuleOfTheTwoExamples) {
  struct Case {
    Pairs Premises, Conclusions;
    std::string Expected;
  } cases[] = {
      {{{"main course", "fish"}, {"sauce", "cream"}},
       {{"colour", "white"}},
       "If main course = fish & \r\nsauce = cream\r\nThen colour = white."},
      {{{"colour", "red"}},
       {{"drink", "red wine"}, {"strength", "full"}},
       "If colour = red\r\nThen drink = red wine & \r\nstrength = full."},
      {{{"a", "b"}}, {{"c", "d"}}, "If a = b\r\nThen c = d."},
  };
  for (const auto& c : cases) {
    Rule* r = MakeRule(c.Premises, c.Conclusions);
    EXPECT_EQ(Str(r->FormatRule()), c.Expected);
  }
}

TEST_F(Records, NamesAndValuesCompareExactly) {
  Attribute* lower = FindAttribute("colour", true);
  Attribute* upper = FindAttribute("Colour", true);
  EXPECT_NE(lower, upper);
  for (const char* other : {"colou", "colour ", "COLOUR", ""})
    EXPECT_EQ(FindAttribute(other, false), nullptr) << other;
  EXPECT_EQ(AttributeList.Count, 2);

  AddValue(lower, "red");
  AddValue(lower, "white");
  auto* legal = new TextItem;
  legal->Init("Red");
  lower->LegalValues.Append(legal);
  kb_index::LegalValueAdded(lower->LegalValues, legal);

  struct Case {
    const char* Name;
    const char* Value;
    const char* Found;  // nullptr: none
  } cases[] = {
      {"colour", "red", "red"},    {"colour", "white", "white"}, {"colour", "Red", nullptr},
      {"colour", "re", nullptr},   {"colour", "", nullptr},      {"Colour", "red", nullptr},
      {"flavour", "red", nullptr},
  };
  for (const auto& c : cases) {
    TextItem* item = HasValue(c.Name, c.Value);
    if (!c.Found) {
      EXPECT_EQ(item, nullptr) << c.Name << "=" << c.Value;
    } else {
      ASSERT_NE(item, nullptr) << c.Name << "=" << c.Value;
      EXPECT_EQ(item->GetText(), c.Found);
      EXPECT_EQ(lower->FindValue(c.Value), item);
    }
  }
  EXPECT_EQ(FindAttribute("flavour", false), nullptr);  // HasValue creates nothing

  EXPECT_TRUE(lower->IsLegalValue("Red"));
  EXPECT_FALSE(lower->IsLegalValue("red"));
  EXPECT_FALSE(upper->IsLegalValue("Red"));
}

TEST_F(Records, RuleInitTakesOverTheClauses) {
  NodeList premises = ClauseList({{"a", "1"}, {"b", "2"}});
  NodeList conclusions = ClauseList({{"c", "3"}});
  ListNode* firstPremise = premises.First();
  ListNode* secondPremise = premises.Next(firstPremise);
  ListNode* conclusion = conclusions.First();

  auto* r = new Rule;
  r->Init(7, premises, conclusions);
  // The loader empties its lists for the next rule; the rule keeps the clauses.
  EXPECT_EQ(premises.Last, secondPremise);
  EXPECT_EQ(premises.Count, 2);
  premises.Init();
  conclusions.Init();

  EXPECT_EQ(r->Number, 7);
  EXPECT_EQ(r->Premises.Count, 2);
  EXPECT_EQ(r->Premises.First(), firstPremise);
  EXPECT_EQ(r->Premises.Next(firstPremise), secondPremise);
  EXPECT_EQ(r->Premises.Next(secondPremise), nullptr);
  EXPECT_EQ(r->Conclusions.Count, 1);
  EXPECT_EQ(r->Conclusions.First(), conclusion);
  EXPECT_EQ(static_cast<Clause*>(secondPremise)->GetAttrName(), "b");
  EXPECT_EQ(static_cast<Clause*>(secondPremise)->GetValue(), "2");
}

// Past 65,535 rules, a narrower number would give two rules one number.
TEST_F(Records, RuleNumbersBeyondSixteenBits) {
  for (std::int32_t n : {65535, 65536, 65537, 1000000}) {
    auto* r = new Rule;
    r->Init(n, ClauseList({}), ClauseList({}));
    auto* fired = new FiredRule;
    fired->Init(n);
    EXPECT_EQ(r->Number, n);
    EXPECT_EQ(fired->Number, n);
  }
}

TEST_F(Records, TextsAreCutAt255Characters) {
  const std::string name200(200, 'n'), value100(100, 'v');
  auto* clause = new Clause;
  clause->Init(Text(name200), Text(value100));
  EXPECT_EQ(Str(clause->ClauseText()), (name200 + " = " + value100).substr(0, 255));

  const std::string a(100, 'a'), b(100, 'b');
  struct Case {
    Pairs Premises, Conclusions;
  } cases[] = {
      {{{a, "1"}, {b, "2"}}, {{std::string(40, 'c'), "3"}}},  // cut inside the last clause
      {{{a, "1"}}, {{b, "2"}, {std::string(50, 'c'), "3"}}},
      {{{a, "1"}}, {{b, std::string(37, 'x')}}},  // exactly 255: keeps its "."
      {{{a, "1"}}, {{b, std::string(38, 'x')}}},  // 256: loses only the "."
  };
  for (const auto& c : cases) {
    std::string full = "If ";
    for (std::size_t i = 0; i < c.Premises.size(); ++i)
      full += c.Premises[i].first + " = " + c.Premises[i].second +
              (i + 1 < c.Premises.size() ? " & \r\n" : "");
    full += "\r\nThen ";
    for (std::size_t i = 0; i < c.Conclusions.size(); ++i)
      full += c.Conclusions[i].first + " = " + c.Conclusions[i].second +
              (i + 1 < c.Conclusions.size() ? " & \r\n" : "");
    full += ".";
    ASSERT_GE(full.size(), 255u);
    EXPECT_EQ(Str(MakeRule(c.Premises, c.Conclusions)->FormatRule()), full.substr(0, 255));
  }
}

}  // namespace
