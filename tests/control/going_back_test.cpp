/*
 * Goes back to earlier questions with Backspace or Left and, in most tests, compares the screens
 * with those of a fresh run that reaches the same place by plain answers. An answer that wasn't
 * fully taken back would show as a different screen, result or heap count. With ThreeQuestions, a1
 * and b1 lead to first, a1, b2 and c1 to second, and a2 and c2 to third.
 */
#include "control/going_back.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "inference/rule_run.h"
#include "reader/rule_files.h"

namespace {

// Three questions at most: a, then b when a is a1, then c.
const std::string ThreeQuestions = reader_test::Fixture("three-questions.rules");

// Compares the whole cell array byte by byte and whether the cursor is shown; its position is left
// out.
bool SameScreen(const Screen& a, const Screen& b) {
  return std::memcmp(a.Cells, b.Cells, sizeof a.Cells) == 0 && a.CursorVisible == b.CursorVisible;
}

// The menu's bar moved to value K, without choosing.
Script BarTo(int k) { return Script(static_cast<std::size_t>(k), keys::Down()); }

const Script Back = {keys::Backspace()};

TEST(GoingBack, ShowsThePreviousQuestionWithItsAnswerLit) {
  for (const Step& backKey : {keys::Backspace(), keys::Left()}) {
    // The back run has one Snap more, at question c before the key, so its shots 1 and 2 pair with
    // the fresh run's 0 and 1.
    RunResult back = RunRules(ThreeQuestions, Pick(1) + Pick(2) + Script{keys::Snap(), backKey, keys::Snap()} +
                                                  Script{keys::Up(), keys::Enter(), keys::Snap()} + Finish());
    RunResult fresh = RunRules(ThreeQuestions, Pick(1) + BarTo(2) + Script{keys::Snap(), keys::Up(), keys::Enter(),
                                                                              keys::Snap()} + Finish());
    ASSERT_EQ(back.Failure, "");
    ASSERT_EQ(fresh.Failure, "");
    EXPECT_EQ(WindowRow(back.Snapshots[0], 1), Padded("What is the value of c?"));
    EXPECT_TRUE(SameScreen(back.Snapshots[1], fresh.Snapshots[0])) << back.Snapshots[1].All();
    // The bar starts in row 5 on the explanation, so the second value is in row 7.
    EXPECT_EQ(BarRows(back.Snapshots[1]), std::vector<int>{7});  // b2
    // From there on, the consultation is the fresh one: the same result, the same end.
    EXPECT_TRUE(SameScreen(back.Snapshots[2], fresh.Snapshots[1])) << back.Snapshots[2].All();
    EXPECT_EQ(WindowRow(back.Snapshots[2], 1), Padded("Result ==> g = first"));
    EXPECT_EQ(back.ExitCode, 0);
    EXPECT_EQ(back.HeapInUse, fresh.HeapInUse);
  }
}

TEST(GoingBack, EveryScreenAfterGoingBackIsTheFreshConsultations) {
  // Back twice, to a, which then leads elsewhere: a2, then c; and the reasoning too.
  const Script after = Script{keys::Snap()} + Pick(2) + Script{keys::Snap(), keys::Char('y'), keys::Snap(),
                                                              keys::Char(' '), keys::Snap()} + Finish();
  // Two steps back from c return to a with a1 lit, where BarTo(1) puts the fresh run's bar. Both
  // runs then share the script in after, so their snapshots pair one to one.
  RunResult back = RunRules(ThreeQuestions, Pick(1) + Pick(2) + Back + Back + Script{keys::Snap(), keys::Down(),
                                                                                      keys::Enter()} + after);
  RunResult fresh = RunRules(ThreeQuestions, BarTo(1) + Script{keys::Snap(), keys::Down(), keys::Enter()} + after);
  ASSERT_EQ(back.Failure, "");
  ASSERT_EQ(back.Snapshots.size(), fresh.Snapshots.size());
  for (std::size_t i = 0; i < back.Snapshots.size(); ++i)
    EXPECT_TRUE(SameScreen(back.Snapshots[i], fresh.Snapshots[i])) << i << "\n" << back.Snapshots[i].All();
  EXPECT_EQ(WindowRow(back.Snapshots[2], 1), Padded("Result ==> g = third"));
  EXPECT_EQ(back.HeapInUse, fresh.HeapInUse);
}

// Down comes first so that the bar is off its starting row; a question begun afresh would put it
// back and differ.
TEST(GoingBack, DoesNothingAtTheFirstQuestion) {
  RunResult r = RunRules(ThreeQuestions, Script{keys::Down(), keys::Snap(), keys::Backspace(), keys::Left(),
                                                keys::Snap()} + Script{keys::Enter()} + Pick(1) + Finish());
  ASSERT_EQ(r.Failure, "");
  EXPECT_TRUE(SameScreen(r.Snapshots[0], r.Snapshots[1]));
  EXPECT_EQ(r.ExitCode, 0);
}

// One consultation is finished before the key is tried: its answers must not be there to go back
// to.
TEST(GoingBack, TheNextConsultationStartsWithoutAnswers) {
  RunResult r = RunRules(ThreeQuestions, Pick(1) + Pick(1) + Script{keys::Char('n'), keys::Char('y'), keys::Snap(),
                                                                    keys::Backspace(), keys::Snap()} +
                                             Pick(2) + Pick(3) + Finish());
  ASSERT_EQ(r.Failure, "");
  EXPECT_EQ(WindowRow(r.Snapshots[0], 1), Padded("What is the value of a?"));
  EXPECT_TRUE(SameScreen(r.Snapshots[0], r.Snapshots[1]));
}

// Back lights b2, the key 0 takes the bar to the explanation in row 5, and Enter opens it. After
// Pick(2) and another step back, Enter alone has to choose b2 again, which leads to c.
TEST(GoingBack, TheLitAnswerIsChosenByEnterAndTheExplanationStillOpens) {
  RunResult r = RunRules(ThreeQuestions, Pick(1) + Pick(2) + Back +
                                             Script{keys::Char('0'), keys::Enter(), keys::Snap(), keys::Char(' '),
                                                    keys::Snap()} + Pick(2) + Back + Script{keys::Enter()} +
                                             Script{keys::Snap()} + Pick(1) + Script{keys::Snap()} + Finish());
  ASSERT_EQ(r.Failure, "");
  EXPECT_EQ(PopupRow(r.Snapshots[0], 2), Padded("If a = a1 &", 66));
  EXPECT_EQ(BarRows(r.Snapshots[1]), std::vector<int>{5});
  EXPECT_EQ(WindowRow(r.Snapshots[2], 1), Padded("What is the value of c?"));
  EXPECT_EQ(WindowRow(r.Snapshots[3], 1), Padded("Result ==> g = second"));
}

// PgDn and one Down reach v16, so the first page holds 15 values. The premise t = t1 brings a
// second question from which to go back; Pick(0) is then a bare Enter on the lit v16.
TEST(GoingBack, AnAnswerOnALaterPageComesBackOnItsPage) {
  std::string rules = "goal (g)\n";
  for (int k = 1; k <= 20; ++k) rules += "if s = v" + std::to_string(k) + " & t = t1 then g = r" + std::to_string(k) + ".\n";
  RunResult back = RunRules(rules, Script{keys::PgDn()} + Pick(1) + Back + Script{keys::Snap()} + Pick(0) + Pick(1) +
                                       Script{keys::Snap()} + Finish());
  RunResult fresh = RunRules(rules, Script{keys::PgDn()} + BarTo(1) + Script{keys::Snap(), keys::Enter()} + Pick(1) +
                                        Script{keys::Snap()} + Finish());
  ASSERT_EQ(back.Failure, "");
  EXPECT_TRUE(SameScreen(back.Snapshots[0], fresh.Snapshots[0])) << back.Snapshots[0].All();
  EXPECT_EQ(WindowRow(back.Snapshots[1], 1), Padded("Result ==> g = r16"));
}

}  // namespace
