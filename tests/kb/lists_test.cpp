#include <gtest/gtest.h>

#include <string>

#include "kb/lists.h"
#include "platform/headless/headless.h"

namespace {

std::string Destroyed;  // names of the nodes whose Done ran, with its Release

class Named : public ListNode {
 public:
  explicit Named(char n) : Name(n) {}
  char Name;
  void Done(std::uint8_t release) override {
    Destroyed += Name;
    Destroyed += release == 255 ? '!' : '?';
    ListNode::Done(release);
  }
};

std::string Order(const NodeList& list) {
  std::string s;
  for (ListNode* n = list.First(); n; n = list.Next(n)) s += static_cast<Named*>(n)->Name;
  return s;
}

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Destroyed.clear();
    list.Init();
  }
  HeadlessPC pc;  // first: the nodes live on its heap
  Named* a = new Named('a');
  Named* b = new Named('b');
  Named* c = new Named('c');
  NodeList list;
};

TEST_F(ListTest, InsertIntoAnEmptyListMakesTheNodeFirstAndLast) {
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.First(), nullptr);
  list.Insert(a);
  EXPECT_EQ(list.First(), a);
  EXPECT_EQ(list.Last, a);
  EXPECT_EQ(a->Next, a);
  EXPECT_EQ(list.Count, 1);
  EXPECT_EQ(list.Next(a), nullptr);
}

TEST_F(ListTest, InsertPutsAtTheHeadAndAppendAtTheTail) {
  list.Insert(a);
  list.Insert(b);
  list.Insert(c);
  EXPECT_EQ(Order(list), "cba");
  EXPECT_EQ(list.Last, a);
  EXPECT_EQ(list.Count, 3);
  NodeList other;
  other.Init();
  other.Append(new Named('x'));
  other.Append(new Named('y'));
  other.Append(new Named('z'));
  EXPECT_EQ(Order(other), "xyz");
  EXPECT_EQ(static_cast<Named*>(other.Last)->Name, 'z');
  other.Clear();
}

TEST_F(ListTest, RemoveUnlinksWithoutDestroying) {
  struct Case {
    std::string remove;
    std::string left;
    char last;
  };
  for (const Case& k : {Case{"a", "bc", 'c'}, {"c", "ab", 'b'}, {"b", "ac", 'c'}, {"abc", "", 0},
                        {"ca", "b", 'b'}}) {
    list.Init();
    for (Named* n : {a, b, c}) list.Append(n);
    for (char r : k.remove) list.Remove(r == 'a' ? a : r == 'b' ? b : c);
    EXPECT_EQ(Order(list), k.left) << k.remove;
    EXPECT_EQ(list.Count, static_cast<int>(k.left.size())) << k.remove;
    if (k.last)
      EXPECT_EQ(static_cast<Named*>(list.Last)->Name, k.last) << k.remove;
    else
      EXPECT_TRUE(list.IsEmpty());
  }
  EXPECT_EQ(Destroyed, "");
  list.Init();
  for (Named* n : {a, b, c}) list.Append(n);
  list.Clear();
}

TEST_F(ListTest, RemoveOfAStrangerOrFromAnEmptyListChangesNothing) {
  list.Remove(a);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.Count, 0);
  list.Append(a);
  list.Append(b);
  list.Remove(c);
  EXPECT_EQ(Order(list), "ab");
  EXPECT_EQ(list.Count, 2);
  list.Append(c);
  list.Clear();
}

TEST_F(ListTest, ARemovedNodeCanBeInsertedAgain) {
  for (Named* n : {a, b, c}) list.Append(n);
  list.Remove(a);
  list.Append(a);
  EXPECT_EQ(Order(list), "bca");
  list.Remove(c);
  NodeList other;
  other.Init();
  other.Insert(c);
  EXPECT_EQ(Order(other), "c");
  list.Clear();
  other.Clear();
}

TEST_F(ListTest, ForEachMayDestroyTheNodeItIsGiven) {
  for (Named* n : {a, b, c}) list.Append(n);
  std::size_t before = pc.HeapInUse();
  list.ForEach([](ListNode* n) { n->Done(255); });
  EXPECT_EQ(Destroyed, "a!b!c!");
  EXPECT_EQ(pc.HeapInUse(), before - 3 * sizeof(Named));
  list.Init();
}

TEST_F(ListTest, ClearDestroysEveryNodeOnceAndEmptiesTheList) {
  for (Named* n : {a, b, c}) list.Append(n);
  list.Clear();
  EXPECT_EQ(Destroyed, "a!b!c!");
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.Count, 0);
  EXPECT_EQ(pc.HeapInUse(), 0u);
  list.Clear();
  EXPECT_EQ(Destroyed, "a!b!c!");
}

TEST_F(ListTest, InitForgetsNodesAndACopySharesThem) {
  for (Named* n : {a, b, c}) list.Append(n);
  NodeList copy = list;
  list.Init();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(Destroyed, "");
  EXPECT_EQ(Order(copy), "abc");
  EXPECT_EQ(copy.Count, 3);
  copy.Done(0);
  EXPECT_EQ(Destroyed, "a!b!c!");
}

}  // namespace
