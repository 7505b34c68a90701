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

}  // namespace
