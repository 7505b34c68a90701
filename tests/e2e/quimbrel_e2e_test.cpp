// The quimbrel program itself in a terminal: its screens as the headless back end shows
// them, cell for cell and colour for colour.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <regex>
#include <string>

#include "control/startup.h"
#include "platform/headless/headless.h"
#include "pty_terminal.h"

namespace {

std::string Trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

const std::string FileQuestion = "What is the name of the rule file? ";

bool Asks(const PtyTerminal& t) { return t.Row(18).find("What is the name of the rule file?") != std::string::npos; }

// Rows 1 to 24 and the fixed part of row 25 (between the date and the clock) as the
// headless run shows them; every cell in its colours.
void ExpectScreen(const PtyTerminal& t, const Screen& s) {
  for (int y = 1; y <= 24; ++y) EXPECT_EQ(t.Row(y), Trimmed(s.Row(y))) << "row " << y;
  EXPECT_EQ(t.Row(25).substr(9, 60), s.Text(10, 69, 25));
  EXPECT_TRUE(std::regex_match(t.Row(25).substr(69, 8), std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"))) << t.Row(25);
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(Look(t.Cell(x, y)), AnsiLook(s.Attr(x, y))) << x << "," << y;
}

TEST(QuimbrelEndToEnd, WelcomeScreenAndFileQuestionAppearExactly) {
  RunResult headless = RunHeadless(HeadlessSetup{}, {}, ProgramMain);  // stops at the question
  PtyTerminal t(Launch{});
  ASSERT_TRUE(t.WaitFor([&] { return Asks(t); })) << Dump(t);
  ExpectScreen(t, headless.Final);
  EXPECT_TRUE(t.CursorVisible);
  EXPECT_EQ(t.Cursor().row, headless.Final.CursorRow - 1);
  EXPECT_EQ(t.Cursor().col, headless.Final.CursorColumn - 1);
  EXPECT_EQ(t.ScrolledRows, 0);
}

TEST(QuimbrelEndToEnd, TheClockRunsOnTheStatusLine) {
  PtyTerminal t(Launch{});
  ASSERT_TRUE(t.WaitFor([&] { return Asks(t); }));
  std::string first = t.Row(25);
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(25) != first; }, std::chrono::milliseconds(3000)));
  EXPECT_EQ(t.Row(25).substr(0, 69), first.substr(0, 69));  // only the clock changed
}

TEST(QuimbrelEndToEnd, FileDialogByKeysThenEscEndsWithCode1AndGoodbye) {
  PtyTerminal t(Launch{});
  ASSERT_TRUE(t.WaitFor([&] { return Asks(t); }));
  t.Type("nosuchx\x7f.rules");
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(18).find("nosuch.rules") != std::string::npos; })) << t.Row(18);
  t.Type("\r");
  ASSERT_TRUE(t.WaitFor([&] { return t.Row(19).find("I can't find the file you want!") != std::string::npos; }));
  RunResult headless = RunHeadless(HeadlessSetup{}, keys::Type("nosuch.rules") + Script{keys::Enter()}, ProgramMain);
  ExpectScreen(t, headless.Final);
  t.Type("\x1b");  // a lone Esc: known only by the timeout
  ASSERT_TRUE(t.WaitForEnd());
  ASSERT_TRUE(WIFEXITED(t.Status));
  EXPECT_EQ(WEXITSTATUS(t.Status), 1);
  EXPECT_EQ(t.Row(1), "Goodbye from Quimbrel");
  for (int y = 2; y <= 25; ++y) EXPECT_EQ(t.Row(y), "") << y;
  EXPECT_EQ(Look(t.Cell(1, 1)), "default on default");
  EXPECT_EQ(t.Cursor().row, 1);  // the shell goes on below the goodbye
  EXPECT_EQ(t.Cursor().col, 0);
  ExpectGivenBack(t);
}

TEST(QuimbrelEndToEnd, BreakKeyEndsWith255AndGoodbye) {
  PtyTerminal t(Launch{});
  ASSERT_TRUE(t.WaitFor([&] { return Asks(t); }));
  t.Type("abc\x03");
  ASSERT_TRUE(t.WaitForEnd());
  ASSERT_TRUE(WIFEXITED(t.Status));
  EXPECT_EQ(WEXITSTATUS(t.Status), 255);
  EXPECT_EQ(t.Row(1), "Goodbye from Quimbrel");
  EXPECT_EQ(t.Row(2), "");
  ExpectGivenBack(t);
}

}  // namespace
