// Answers are read as the rule file reader reads names and values, so that an answer
// written naturally matches the value the knowledge base holds.
#include "kbtool/common/answers.h"

#include <gtest/gtest.h>

#include <string>

#include "kbtool/common/consultation_by_value.h"
#include "kbtool/common/knowledge_base.h"
#include "tool_process.h"

namespace {

TEST(Answers, MatchTheValuesAsTheReaderHoldsThem) {
  const struct {
    const char* Name;
    const char* InTheRuleFile;  // the value of x in the rule
    const char* Answered;       // what the answer says
  } cases[] = {
      {"blanks around and between words", "it   turns  over", "  it turns over  "},
      {"a comma is a word of its own", "a,b", "a , b"},
      {"a comma written apart in the file", "a , b", "a,b"},
      {"brackets and a question mark", "(maybe)?", "( maybe ) ?"},
      {"an exclamation mark inside a word is no comment", "yes!", "yes!"},
      {"a tab is part of a word", "a\tb", "a\tb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case writes a small knowledge base in which g is the goal and x has two values: the one
    // in the case and "other".
    const std::string rules =
        TempFile("answers.rules", std::string("goal (g)\nif x = ") + c.InTheRuleFile +
                                      " then g = y.\nif x = other then g = n.\n");
    std::optional<Answer> answer = ParseAnswer(std::string("x = ") + c.Answered);
    // ASSERT_TRUE leaves the test when the text did not parse, so the lambda below never
    // dereferences an empty optional.
    ASSERT_TRUE(answer);
    // The start value is not empty, so the test fails if the callback is never called. An empty
    // message afterwards means that the answer was accepted.
    std::string message = "not run";
    WithKnowledgeBase(rules, nullptr, [&] { message = BadAnswerMessage(*answer); });
    EXPECT_EQ(message, "");
  }
}

TEST(Answers, CommentsRunOverLinesAndBeginOnlyWhereAWordMay) {
  const std::string path = TempFile("comments.answers",
                                    "! a comment\n"
                                    "  over two lines ! sky = grey\n"
                                    "forecast = rain ! and a comment !\n"
                                    "mood = glad!\n"
                                    "\n"
                                    "wind=strong!gusts!\r\n");
  const AnswersFile file = ReadAnswersFile(path);
  ASSERT_EQ(file.Error, "");
  // The loop indexes expected by the answers found, so a fifth answer must stop the test here.
  ASSERT_EQ(file.Answers.size(), 4u);
  const std::pair<std::string, std::string> expected[] = {
      {"sky", "grey"}, {"forecast", "rain"}, {"mood", "glad!"}, {"wind", "strong!gusts!"}};
  for (std::size_t i = 0; i < file.Answers.size(); ++i) {
    EXPECT_EQ(file.Answers[i].Name, expected[i].first) << i;
    EXPECT_EQ(file.Answers[i].Value, expected[i].second) << i;
  }
  EXPECT_EQ(file.Answers[3].Origin, path + ":6");
}

}  // namespace
