/*
 * Loads rule files through WithKnowledgeBase and checks what holds during the work it is given,
 * after it, and when the load fails. The loaded rules, attributes and goal are global lists and
 * names, so the tests read them inside the callback and bring results out in locals. Once the call
 * returns, only the LoadOutcome and what a listener noted are left to look at.
 */
#include "kbtool/common/knowledge_base.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kb/index.h"
#include "kb/records.h"
#include "reader/loader.h"

namespace {

const std::string Examples = std::string(QUIMBREL_SOURCE_DIR) + "/examples/";
const std::string Fixtures = std::string(QUIMBREL_FIXTURES) + "/";

// Notes what the loader reports while it reads, so that the statements and their lines can still
// be checked after the knowledge base is gone.
struct StatementLines : LoadListener {
  std::vector<std::pair<StatementKind, int>> Begun;
  std::vector<std::pair<int, int>> Rules;  // number, line
  void StatementBegun(StatementKind kind, std::int32_t line) override { Begun.emplace_back(kind, line); }
  void RuleRead(const Rule& rule, std::int32_t line) override { Rules.emplace_back(rule.Number, line); }
};

TEST(KnowledgeBase, AnExampleLoadsAndItsListsStandWhileTheWorkRuns) {
  StatementLines lines;
  // Starts at -1 so that work which never ran can't be taken for an empty rule list.
  int rules = -1;
  Text goal;
  const LoadOutcome outcome = WithKnowledgeBase(Examples + "umbrella.rules", &lines, [&] {
    rules = RuleList.Count;
    goal = GoalName;
  });
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(outcome.Failure.What, LoadFailure::None);
  EXPECT_EQ(rules, 3);
  EXPECT_EQ(goal, "umbrella");
  ASSERT_EQ(lines.Rules.size(), 3u);
  EXPECT_EQ(lines.Rules[0].first, 1);
  EXPECT_EQ(lines.Begun.front().first, StatementKind::Goal);
}

TEST(KnowledgeBase, NothingOfItStaysWhenTheWorkIsDone) {
  // Both lookups are reduced to one bool inside the callback, because the records they find do not
  // outlive it.
  bool stood = false;
  WithKnowledgeBase(Examples + "umbrella.rules", nullptr,
                    [&] { stood = kb_index::RuleNumbered(1) && kb_index::AttributeNamed("umbrella"); });
  EXPECT_TRUE(stood);
  // The records went with the heap: neither the lists nor the index beside them know them.
  EXPECT_TRUE(AttributeList.IsEmpty());
  EXPECT_TRUE(RuleList.IsEmpty());
  EXPECT_EQ(kb_index::RuleNumbered(1), nullptr);
}

TEST(KnowledgeBase, EachEndByTheRuleFileIsRecordedWithItsLines) {
  struct Case {
    const char* Name;
    std::string Content;
    LoadFailure::Kind What;
    int StatementLine, Line;
    char Wanted;
  };
  const std::vector<Case> cases = {
      {"no goal", "if a = b then c = d.\n", LoadFailure::NoGoalStatement, 0, 1, 0},
      {"second intro", "goal (c)\nintro = one.\n\nintro = two.\n", LoadFailure::SecondIntro, 4, 4, 0},
      {"rule without = on a later line", "goal (c)\nif a\n\n & b = c then d = e.\n", LoadFailure::ParsingError, 2, 4,
       '='},
      {"prompt to the end of the file", "goal (c)\nprompt (a) = what\n is it\n", LoadFailure::ParsingError, 2, 3,
       '?'},
      {"answers to the end of the file", "goal (c)\nanswers (a) = x &\n y\n", LoadFailure::ParsingError, 2, 3, '.'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = testing::TempDir() + "kb_failure.rules";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(c.Content.c_str(), f);
    std::fclose(f);
    const LoadOutcome outcome = WithKnowledgeBase(path, nullptr);
    EXPECT_EQ(outcome.ExitCode, 1);
    EXPECT_EQ(outcome.Failure.What, c.What);
    EXPECT_EQ(outcome.Failure.StatementLine, c.StatementLine);
    EXPECT_EQ(outcome.Failure.Line, c.Line);
    EXPECT_EQ(outcome.Failure.Wanted, c.Wanted);
  }
}

TEST(KnowledgeBase, AFileThatCannotBeReadSaysWhy) {
  EXPECT_EQ(UnreadableReason(Examples + "car.rules"), "");
  EXPECT_NE(UnreadableReason(Examples + "missing.rules"), "");
  EXPECT_NE(UnreadableReason(Examples), "");
}

}  // namespace

namespace {

TEST(KnowledgeBase, ARuleFileDeepInLongDirectoriesLoadsFromItsWholePath) {
  // The two folder names and the file name make at least 286 characters, though each name alone
  // stays under the usual limit of 255.
  std::string dir = testing::TempDir() + std::string(120, 'a') + "/" + std::string(150, 'b');
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/umbrella.rules";
  // The copy is not removed afterwards, so without overwrite_existing a second run would throw
  // here.
  std::filesystem::copy_file(Examples + "umbrella.rules", path,
                             std::filesystem::copy_options::overwrite_existing);
  int rules = -1;
  const LoadOutcome outcome = WithKnowledgeBase(path, nullptr, [&] { rules = RuleList.Count; });
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(rules, 3);
}

}  // namespace
