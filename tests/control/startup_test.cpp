/*
 * Runs the whole program on a headless PC and checks what is left when it ends. RunQuimbrel takes
 * the machine as a HeadlessSetup (DOS version, colours, heap, a pending break) and hands back a
 * RunResult, in which the tests look at the exit code, the final screen and the timer tick vector.
 */
#include <gtest/gtest.h>

#include "control/startup.h"
#include "platform/headless/headless.h"

namespace {

// Every run loads a rule file that holds nothing but its goal. Its consultation, where the
// script lets the run get that far: an empty typed answer, no reasoning, no other one.
RunResult RunQuimbrel(HeadlessSetup setup, const Script& script = {}) {
  setup.Args = {"goal.rul"};
  setup.WorkingDirectory = QUIMBREL_FIXTURES;
  return RunHeadless(setup, script + Script{keys::Enter(), keys::Char('n'), keys::Char('n')},
                     ProgramMain);
}

// The body is empty because only the address counts: the tests compare it with the tick vector
// after the run.
void ForeignTickHandler() {}

void ExpectGoodbyeScreen(const Screen& s, std::uint8_t attr) {
  EXPECT_EQ(s.Row(1), "Goodbye from Quimbrel" + std::string(59, ' '));
  for (int y = 2; y <= 25; ++y) EXPECT_EQ(s.Row(y), std::string(80, ' ')) << y;
  // ASSERT_EQ leaves this function at the first wrong cell, so a wrong colour is told once and not
  // 2000 times; the cursor checks are then skipped.
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(s.Attr(x, y), attr) << x << "," << y;
  EXPECT_EQ(s.CursorColumn, 1);
  EXPECT_EQ(s.CursorRow, 2);
}

TEST(Startup, NormalEndLeavesOnlyTheGoodbyeLineInTheColoursFoundAtStart) {
  for (std::uint8_t attr : {0x07, 0x1E, 0x87, 0xF0}) {
    RunResult r = RunQuimbrel({.ScreenAttr = attr, .CursorColumn = 30, .CursorRow = 12});
    ASSERT_EQ(r.Failure, "");
    EXPECT_EQ(r.ExitCode, 0);
    ExpectGoodbyeScreen(r.Final, attr);
  }
}

TEST(Startup, OldDosIsRefusedWhereTheCursorStands) {
  RunResult r = RunQuimbrel({.DosMajor = 1, .ScreenAttr = 0x1E, .CursorColumn = 5, .CursorRow = 7,
                             .TickHandler = ForeignTickHandler});
  ASSERT_EQ(r.Failure, "");
  EXPECT_EQ(r.ExitCode, 1);
  std::string message = "Sorry, but this program runs only under DOS 2.0 and up";
  // The message is 54 characters long, so from column 5 it ends in column 4 + 54 = 58.
  EXPECT_EQ(r.Final.Text(5, 4 + static_cast<int>(message.size()), 7), message);
  EXPECT_EQ(r.Final.Attr(5, 7), 0x1E);
  EXPECT_EQ(r.Final.Row(1), std::string(80, ' '));
  EXPECT_EQ(r.Final.CursorRow, 8);
  EXPECT_EQ(r.Final.CursorColumn, 1);
  EXPECT_EQ(r.TickVector, ForeignTickHandler);
}

TEST(Startup, DosTwoIsEnough) {
  EXPECT_EQ(RunQuimbrel({.DosMajor = 2, .DosMinor = 0}).ExitCode, 0);
}

TEST(Startup, HeapExhaustedByThePopupBufferEndsWith203AndTheGoodbyeScreen) {
  // 1819 is one less than the 1820 that the last test allows for this buffer.
  RunResult r = RunQuimbrel({.HeapLimit = 1819, .TickHandler = ForeignTickHandler});
  ASSERT_EQ(r.Failure, "");
  EXPECT_EQ(r.ExitCode, 203);
  ExpectGoodbyeScreen(r.Final, 0x07);
  EXPECT_EQ(r.TickVector, ForeignTickHandler);
}

TEST(Startup, BreakDuringTheWelcomeScreenEndsWith255AndTheGoodbyeScreen) {
  RunResult r = RunQuimbrel({.TickHandler = ForeignTickHandler, .BreakPending = true});
  ASSERT_EQ(r.Failure, "");
  EXPECT_EQ(r.ExitCode, 255);
  ExpectGoodbyeScreen(r.Final, 0x07);
  EXPECT_EQ(r.TickVector, ForeignTickHandler);
}

TEST(Startup, ThePopupBufferIsReleasedAtTheNormalEnd) {
  // The pop-up's buffer and the rule file's read buffer.
  RunResult r = RunQuimbrel({.HeapLimit = 1820 + 4096, .TickHandler = ForeignTickHandler});
  // A heap that is too small ends a run with 203, so 0 means that this limit was enough
  // throughout.
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.TickVector, ForeignTickHandler);
}

}  // namespace
