#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kb/records.h"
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
  }

  HeadlessPC pc;
};

TEST_F(Records, HeapCopyTakesLengthPlusOneBytes) {
  for (int length : {0, 1, 254, 255}) {
    std::size_t before = pc.HeapInUse();
    Text s(std::string(length, 'x'));
    HeapText h = HeapCopy(s);
    EXPECT_EQ(pc.HeapInUse() - before, static_cast<std::size_t>(length) + 1) << length;
    EXPECT_EQ(GetHeapText(h), s);
    ReleaseHeapText(h);
    EXPECT_EQ(pc.HeapInUse(), before) << length;
  }
}

TEST_F(Records, TextItemDoneReleasesTextAndRecord) {
  std::size_t before = pc.HeapInUse();
  auto* item = new TextItem;
  item->Init("red wine");
  EXPECT_EQ(pc.HeapInUse() - before, sizeof(TextItem) + 9);
  item->Done(255);
  EXPECT_EQ(pc.HeapInUse(), before);
}

TEST_F(Records, AttributeResetFreesOnlyTheValues) {
  Attribute* a = FindAttribute("colour", true);
  a->Concluded = 1;
  a->Prompt = HeapCopy("What colour?");
  auto* legal = new TextItem;
  legal->Init("red");
  a->LegalValues.Append(legal);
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

}  // namespace
