#include "kbtool/common/load_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kbtool/common/knowledge_base.h"

namespace {

std::string RuleFile(const std::string& content) {
  const std::string path =
      testing::TempDir() + "load_trace_" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".rules";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
  return path;
}

// "text@line:column" of each token.
std::string Places(const std::vector<TracedToken>& tokens) {
  std::string places;
  for (const TracedToken& t : tokens)
    places += (places.empty() ? "" : " ") + t.Text + "@" + std::to_string(t.At.Line) + ":" + std::to_string(t.At.Column);
  return places;
}

// The words of a value that lost its "then" are kept as read, wherever they stand in their
// lines: after a comment, on the next line, after a character of more than one byte, at a
// CRLF line end.
TEST(LoadTrace, KeepsTheWordsOfAnOddValueAsTheyStandInTheirLines) {
  struct Case {
    const char* Name;
    std::string Rule;  // after a goal statement on line 1
    std::string Suspicious, Value;
  };
  const Case cases[] = {
      {"one line", "if x = big if y = z then a = b.\n", "if@2:12 =@2:17", "big@2:8 if@2:12 y@2:15 =@2:17 z@2:19"},
      {"after a comment, over two lines", "if x = !note! big\n  if y = z then a = b.\n", "if@3:3 =@3:8",
       "big@2:15 if@3:3 y@3:6 =@3:8 z@3:10"},
      {"after a character of two bytes", "if x = caf\xc3\xa9 if y = z then a = b.\n", "if@2:13 =@2:18",
       "caf\x82@2:8 if@2:13 y@2:16 =@2:18 z@2:20"},
      {"at CRLF line ends", "if x = big\r\nif y = z then a = b.\r\n", "if@3:1 =@3:6", "big@2:8 if@3:1 y@3:4 =@3:6 z@3:8"},
  };
  for (const Case& c : cases) {
    LoadTrace trace;
    WithKnowledgeBase(RuleFile("goal (a)\n" + c.Rule), &trace, nullptr);
    ASSERT_EQ(trace.OddValues.size(), 1u) << c.Name;
    EXPECT_EQ(Places(trace.OddValues[0].second.Suspicious), c.Suspicious) << c.Name;
    EXPECT_EQ(Places(trace.OddValues[0].second.Value), c.Value) << c.Name;
  }
}

}  // namespace
