// Digits and the back key at a question's menu, typed as a terminal sends them: the
// screens are the headless run's of the same keys, or of a fresh consultation.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "control/startup.h"
#include "headless_screen.h"

namespace {

// Three questions at most: a, then b when a is a1, then c.
const std::string ThreeQuestions = QUIMBREL_SOURCE_DIR "/tests/fixtures/three-questions.rules";
const std::string ThreeValues = QUIMBREL_SOURCE_DIR "/tests/fixtures/three-values.rules";

const std::string Down = "\x1b[B", Up = "\x1b[A", Enter = "\r", Backspace = "\x7f";

TEST(MenuKeys, ThreeThenEnterAnswersTheThirdValue) {
  HeadlessSetup setup;
  setup.Args = {ThreeValues};
  Launch launch;
  launch.Args = {ThreeValues};
  PtyTerminal t(launch);
  t.Type("3");
  const Screen lit = RunHeadless(setup, {keys::Char('3')}, ProgramMain).Final;
  ASSERT_TRUE(t.WaitFor([&] { return Matches(t, lit); })) << Dump(t);
  EXPECT_EQ(Look(t.Cell(3, 8)), AnsiLook(0x71));  // the bar on "3 - three"
  t.Type(Enter);
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(3).find("Result ==> g = third") != std::string::npos; })) << Dump(t);
}

TEST(MenuKeys, BackspaceAfterTwoAnswersAsksTheSecondAgainAndGoesOnAsAFreshConsultation) {
  HeadlessSetup setup;
  setup.Args = {ThreeQuestions};
  Launch launch;
  launch.Args = {ThreeQuestions};
  PtyTerminal t(launch);
  // a1, b2; then at c the back key.
  t.Type(Down + Enter + Down + Down + Enter);
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(3).find("What is the value of c?") != std::string::npos; })) << Dump(t);
  t.Type(Backspace);
  // The fresh consultation with the same first answer and the bar on b2.
  const Script fresh = {keys::Down(), keys::Enter(), keys::Down(), keys::Down()};
  const Screen second = RunHeadless(setup, fresh, ProgramMain).Final;
  ASSERT_TRUE(t.WaitFor([&] { return Matches(t, second); })) << Dump(t);
  EXPECT_EQ(Look(t.Cell(3, 7)), AnsiLook(0x71));  // b2's row lit
  struct {
    const char* Name;
    std::string Bytes;
    Script Keys;
  } const steps[] = {
      {"b1 this time: the result", Up + Enter, {keys::Up(), keys::Enter()}},
      {"the reasoning", "y", {keys::Char('y')}},
      {"another consultation?", " ", {keys::Char(' ')}},
  };
  Script typed = fresh;
  for (const auto& step : steps) {
    t.Type(step.Bytes);
    typed = typed + step.Keys;
    const Screen expected = RunHeadless(setup, typed, ProgramMain).Final;
    ASSERT_TRUE(t.WaitFor([&] { return Matches(t, expected); })) << step.Name << "\n" << Dump(t);
  }
  EXPECT_NE(t.Row(3).find("Result ==> g = first"), std::string::npos);
  t.Type("n");
  ASSERT_TRUE(t.WaitForEnd());
  ASSERT_TRUE(WIFEXITED(t.Status));
  EXPECT_EQ(WEXITSTATUS(t.Status), 0);
}

}  // namespace
