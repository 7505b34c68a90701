/*
 * Plays scripted consultations through the whole program on small rule files and checks the
 * questions asked, the result line and the rules fired. A table entry supplies the rules or the
 * path, the keys and the expected outcome; RunRules turns them into one complete run. Steps made
 * with keys::Do read the window and FiredList while the program stands at the result, ahead of the
 * Finish keys that end it. What they store in the test's locals is compared after the run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inference/rule_run.h"

namespace {

struct WorkedPath {
  const char* Name;
  Script Answers;  // from the question about sound on
  std::vector<std::string> Questions;
  std::string Result;
  std::vector<int> Fired;
};

// Both paths open the explanation at the first question before answering it, so one test covers
// the pop-up, the questions that follow and the result.
TEST(Solver, WorkedExampleBothPaths) {
  const WorkedPath paths[] = {
      {"clicks", Pick(2), {"What is the value of sound?"}, "fault = starter", {2}},
      {"silent then bright",
       Pick(1) + Script{keys::Snap()} + Pick(2),
       {"What is the value of sound?", "What is the value of lights?"},
       "fault = switch",
       {3}},
  };
  for (const WorkedPath& path : paths) {
    SCOPED_TRACE(path.Name);
    std::vector<int> fired;
    // Enter with the highlight still on menu row 1 opens the explanation, and the blank closes it
    // again. The answers then count their Down keys from row 1, as at a fresh question.
    Script script = {keys::Snap(), keys::Enter(), keys::Snap(), keys::Char(' ')};
    script = script + path.Answers +
             Script{keys::Snap(), keys::Do([&](Machine&) { fired = FiredNumbers(); })} + Finish();
    RunResult r = RunRules(FaultRules, script);
    ASSERT_EQ(r.Failure, "");
    EXPECT_EQ(r.ExitCode, 0);
    // One snapshot for each question, one of the pop-up and one of the result: 3 for clicks, 4 for
    // silent then bright.
    ASSERT_EQ(r.Snapshots.size(), path.Questions.size() + 2);

    const Screen& asked = r.Snapshots[0];
    EXPECT_EQ(WindowRow(asked, 1), Padded(path.Questions[0]));
    EXPECT_EQ(WindowRow(asked, 4), Padded(" 1 - silent"));
    EXPECT_EQ(WindowRow(asked, 5), Padded(" 2 - clicks"));

    // The first question is asked for rule 1 on both paths, so the same rule text is expected
    // whatever the answer will be.
    const Screen& why = r.Snapshots[1];
    EXPECT_EQ(PopupRow(why, 1), Padded("I am asking you this question in order to solve the rule:", 66));
    EXPECT_EQ(PopupRow(why, 2), Padded("If sound = silent & ", 66));
    EXPECT_EQ(PopupRow(why, 3), Padded("lights = dim", 66));
    EXPECT_EQ(PopupRow(why, 4), Padded("Then fault = battery.", 66));
    EXPECT_EQ(PopupRow(why, 9), Padded("Press any key to continue ", 66));

    // Question 0 was checked above and the pop-up holds index 1, so question q is in snapshot q +
    // 1; with clicks the loop does not run.
    for (std::size_t q = 1; q < path.Questions.size(); ++q)
      EXPECT_EQ(WindowRow(r.Snapshots[q + 1], 1), Padded(path.Questions[q]));
    EXPECT_EQ(WindowRow(r.Snapshots.back(), 1), Padded("Result ==> " + path.Result));
    EXPECT_EQ(fired, path.Fired);
  }
}

struct SolveCase {
  const char* Name;
  std::string Rules;
  Script Answers;                 // every key up to the result
  std::vector<std::string> Asked;  // question lines, in order
  std::string Result;
  std::vector<int> Fired;
};

TEST(Solver, OrderOfEvaluation) {
  // In the case that fires twice, rule 1 is tried first for y: its premise on x makes rule 2 fire,
  // then z is answered c and rule 1 fails. Rule 2 is the next candidate for y and fires again,
  // hence {2, 2}. In the last case s = w fails both rules for g, so g itself is asked and nothing
  // has fired.
  const SolveCase cases[] = {
      {"a premise on the attribute being solved finds it traced and without values",
       "if a = yes then a = yes.\nif b = x then a = no.\ngoal (a)\n",
       Pick(1),
       {"What is the value of b?"},
       "a = no",
       {2}},
      {"the same through a chain of rules",
       "if c = yes then a = yes.\nif a = yes then c = yes.\ngoal (a)\n",
       Pick(1),
       {"What is the value of c?"},
       "a = yes",
       {1}},
      {"of two rules that both hold only the earlier fires",
       "if s = x then g = one.\nif s = x then g = two.\ngoal (g)\n",
       Pick(1),
       {"What is the value of s?"},
       "g = one",
       {1}},
      {"a value from a further conclusion: never asked, never searched",
       "if s = x then m = hi & k = first.\nif m = hi & k = first then g = done.\n"
       "if s = x then k = second.\ngoal (g)\n",
       Pick(1),
       {"What is the value of s?"},
       "g = done",
       {1, 2}},
      {"a rule fires a second time when an earlier candidate fails",
       "if x = a & z = b then y = early.\nif s = go then x = a & y = late.\n"
       "if z = c then q = r.\ngoal (y)\n",
       Pick(1) + Pick(2),
       {"What is the value of s?", "What is the value of z?"},
       "y = late",
       {2, 2}},
      {"values most recently asserted first",
       "if s = x then colour = red & colour = blue.\ngoal (colour)\n",
       Pick(1),
       {"What is the value of s?"},
       "colour = blue, red",
       {1}},
      {"every rule for the goal fails: the goal is asked with its values",
       "if s = x then g = one.\nif s = y then g = two.\nif s = w then h = q.\ngoal (g)\n",
       Pick(3) + Pick(2),
       {"What is the value of s?", "What is the value of g?"},
       "g = two",
       {}},
  };
  for (const SolveCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> asked;
    auto note = keys::Do([&](Machine& m) { asked.push_back(WindowRow(Screen::Of(m), 1)); });
    Script script;
    // Each question is noted before its first key is read.
    for (const Step& step : c.Answers) {
      // A press that comes first or follows an Enter begins a new answer. Pick(1) + Pick(2) thus
      // gets two notes, one before each group of Down keys, and the closing Enter gets none, which
      // keeps the result out of the questions.
      if (step.What == Step::Press && (script.empty() || script.back().K == keys::Enter().K))
        script.push_back(note);
      script.push_back(step);
    }
    std::vector<int> fired;
    std::string result;
    script.push_back(keys::Do([&](Machine& m) {
      fired = FiredNumbers();
      result = WindowRow(Screen::Of(m), 1);
    }));
    RunResult r = RunRules(c.Rules, script + Finish());
    ASSERT_EQ(r.Failure, "");
    std::vector<std::string> expected;
    for (const std::string& q : c.Asked) expected.push_back(Padded(q));
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(result, Padded("Result ==> " + c.Result));
    EXPECT_EQ(fired, c.Fired);
  }
}

}  // namespace
