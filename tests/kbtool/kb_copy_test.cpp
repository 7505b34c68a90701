#include "kbtool/common/kb_copy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kb/records.h"

namespace {

// A file of the test's own: ctest runs the tests of this file side by side.
std::string RuleFile(const char* content) {
  const std::string path =
      testing::TempDir() + "kb_copy_" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".rules";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs(content, f);
  std::fclose(f);
  return path;
}

// Each clause's name as the trace placed it, in the copy's order: "line:column".
std::vector<std::string> NamePlaces(const KbCopy& kb) {
  std::vector<std::string> places;
  for (const ClauseCopy& c : kb.Clauses) {
    const Position at = kb.TraceOf(c).NameAt();
    places.push_back(std::to_string(at.Line) + ":" + std::to_string(at.Column));
  }
  return places;
}

TEST(KbCopy, EachClauseFindsItsPlaceInTheTraceAndAShorterTraceLeavesTheRestWithout) {
  const std::string path = RuleFile("goal (c)\nif a = x then b = y.\nif b = y\n & d = w then c = z.\n");
  LoadTrace trace;
  std::vector<std::string> full, cut;
  WithKnowledgeBase(path, &trace, [&] {
    full = NamePlaces(CopyKnowledgeBase(trace));
    // A trace that heard only the first rule's conclusion.
    LoadTrace shorter = trace;
    shorter.Rules.resize(1);
    shorter.Rules[0].Premises = 0;
    shorter.Clauses.assign(trace.Clauses.begin() + 1, trace.Clauses.begin() + 2);
    cut = NamePlaces(CopyKnowledgeBase(shorter));
  });
  EXPECT_EQ(full, (std::vector<std::string>{"2:4", "2:15", "3:4", "4:4", "4:15"}));
  EXPECT_EQ(cut, (std::vector<std::string>{"0:0", "2:15", "0:0", "0:0", "0:0"}));
}

TEST(KbCopy, IsOfTheAttributesAsLoadedWhatEverAConsultationAddedSince) {
  const std::string path = RuleFile("goal (c)\nif a = x then b = y.\n");
  std::vector<std::string> asLoaded, all;
  auto names = [](const KbCopy& kb) {
    std::vector<std::string> n;
    for (const AttributeCopy& a : kb.Attributes) n.emplace_back(a.Name.View());
    return n;
  };
  WithKnowledgeBase(path, nullptr, [&] {
    const std::int32_t loaded = AttributeList.Count;
    FindAttribute(Text("c"), true);  // as a consultation asks the goal that no rule concludes
    LoadTrace none;
    asLoaded = names(CopyKnowledgeBase(none, loaded));
    all = names(CopyKnowledgeBase(none));
  });
  EXPECT_EQ(asLoaded, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(all, (std::vector<std::string>{"a", "b", "c"}));
}

// "Prefix v1 & Prefix v2 & ... & Prefix vN": more values than the copy looks through in
// turn when N is over 16.
std::string ManyValues(int n, const std::string& prefix) {
  std::string values;
  for (int i = 1; i <= n; ++i) values += (i > 1 ? " & " : "") + prefix + "v" + std::to_string(i);
  return values;
}

// Each clause's pair number, with "!" after one whose value an answers statement for its
// attribute does not list.
std::string Pairs(const KbCopy& kb) {
  std::string pairs;
  for (const ClauseCopy& c : kb.Clauses)
    pairs += (pairs.empty() ? "" : " ") + std::to_string(c.Pair) + (c.Unlisted ? "!" : "");
  return pairs;
}

TEST(KbCopy, NumbersEachAttributeAndValueOnceWhateverOrderTheClausesNameThemIn) {
  struct Case {
    const char* Name;
    std::string Rules;
    std::string Pairs;
  };
  const Case cases[] = {
      {"a few values, again", "if k = a & k = b then g = y.\nif k = b & k = a then g = y.\n", "0 1 2 1 0 2"},
      {"many values, then some again",
       "if " + ManyValues(17, "k = ") + " then g = y.\nif k = v2 & k = v17 & k = v1 then g = y.\n",
       "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 1 16 0 17"},
      {"many values, then so many again that a search in turn costs more than a table",
       "if " + ManyValues(17, "k = ") + " then g = y.\nif k = v17 & k = v16 & k = v17 & k = w then g = y.\n",
       "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 16 15 16 18 17"},
      {"many values, one again before the rest",
       "if k = v1 & k = v2 & k = v1 then g = y.\nif " + ManyValues(17, "k = ") + " then g = y.\n",
       "0 1 0 2 0 1 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 2"},
      {"many listed values in another order, and one not listed",
       "answers (k) = " + ManyValues(17, "") + ".\nif k = v17 & k = x & k = v1 then g = y.\n"
       "if k = x & k = v17 then g = y.\n",
       "0 1! 2 3 1! 0 3"},
  };
  for (const Case& c : cases) {
    const std::string path = RuleFile(("goal (g)\n" + c.Rules).c_str());
    LoadTrace trace;
    std::string pairs;
    WithKnowledgeBase(path, &trace, [&] { pairs = Pairs(CopyKnowledgeBase(trace)); });
    EXPECT_EQ(pairs, c.Pairs) << c.Name;
  }
}

}  // namespace
