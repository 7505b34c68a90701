#include <gtest/gtest.h>

#include <string>

#include "control/startup.h"
#include "platform/headless/headless.h"
#include "reader/rule_files.h"

namespace {

using namespace keys;

const char* const ExamplesDir = QUIMBREL_SOURCE_DIR "/examples";

// The knowledge bases that come with the program load without a message.
TEST(Examples, LoadWithoutAMessage) {
  const struct {
    const char* file;
    std::int32_t rules;
    bool intro;
    const char* goal;
  } examples[] = {
      {"umbrella.rules", 3, false, "goal umbrella\n"},
      {"drinks.rules", 15, true, "goal drink\n"},
      {"car.rules", 26, false, "goal advice\n"},
  };
  for (const auto& e : examples) {
    reader_test::Loaded r = reader_test::Load({.Args = {e.file}, .WorkingDirectory = ExamplesDir});
    EXPECT_EQ(r.ExitCode, -1) << e.file;
    EXPECT_EQ(r.Rules, e.rules) << e.file;
    EXPECT_EQ(r.IntroDefined, e.intro) << e.file;
    EXPECT_NE(r.KnowledgeBase.find(e.goal), std::string::npos) << e.file;
    EXPECT_EQ(reader_test::Trimmed(r.Shot, 18), "             Loading file " + std::string(e.file));
    EXPECT_EQ(reader_test::Trimmed(r.Shot, 19), "") << e.file;
  }
}

// Columns X1 to X2 of row Y without their trailing blanks.
std::string Line(const Screen& s, int x1, int x2, int y) {
  std::string text = s.Text(x1, x2, y);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Menu row k + 1 holds the k-th value: k times Down from the explanation row, then Enter.
Script Pick(int k) {
  Script s(k, Down());
  s.push_back(Enter());
  return s;
}

// One consultation of each example, from the answers to the result line.
TEST(Examples, ConsultationsReachTheirResult) {
  const struct {
    const char* file;
    Script answers;
    const char* result;
  } cases[] = {
      {"umbrella.rules", Pick(1) + Pick(1), "Result ==> umbrella = take it"},
      {"umbrella.rules", Pick(2), "Result ==> umbrella = leave it at home"},
      {"drinks.rules", Script{Enter()} + Pick(2),
       "Result ==> drink = iced tea, sparkling elderflower"},
      {"drinks.rules", Script{Enter()} + Pick(1) + Pick(1) + Pick(2) + Pick(1),
       "Result ==> drink = sparkling wine"},
      {"drinks.rules", Script{Enter()} + Pick(1) + Pick(3) + Pick(1),
       "Result ==> drink = a soft red wine"},
      {"car.rules", Pick(3) + Pick(2) + Pick(2) + Pick(1),
       "Result ==> advice = wait ten minutes and try again with the pedal down"},
  };
  for (const auto& c : cases) {
    HeadlessSetup setup{.Args = {c.file}, .WorkingDirectory = ExamplesDir};
    RunResult r = RunHeadless(setup, c.answers + Script{Snap(), Char('n'), Char('n')}, ProgramMain);
    ASSERT_EQ(r.Failure, "") << c.result;
    EXPECT_EQ(r.ExitCode, 0) << c.result;
    ASSERT_EQ(r.Snapshots.size(), 1u) << c.result;
    EXPECT_EQ(Line(r.Snapshots[0], 3, 77, 3), c.result);
  }
}

// The car example's chain: the reasoning shows five rules, from the first question's rule
// to the advice.
TEST(Examples, CarReasoningFollowsTheChain) {
  HeadlessSetup setup{.Args = {"car.rules"}, .WorkingDirectory = ExamplesDir};
  Script script = Pick(1) + Pick(1) + Pick(2) + Script{Char('y')};
  for (int i = 0; i < 5; ++i) script = script + Script{Snap(), Enter()};
  RunResult r = RunHeadless(setup, script + Script{Char('n')}, ProgramMain);
  ASSERT_EQ(r.Failure, "");
  EXPECT_EQ(r.ExitCode, 0);
  const char* firstLines[] = {"If cranking = nothing or a click", "If dashboard = dark",
                              "If power = none &", "If engine turns = no &",
                              "If fault = flat battery"};
  ASSERT_EQ(r.Snapshots.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Line(r.Snapshots[i], 8, 73, 8), firstLines[i]) << i;
}

}  // namespace
