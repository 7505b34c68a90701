/*
 * Runs the text console calls against a simulated PC and compares the cells, attributes and cursor
 * they leave with what is expected. Cursor positions passed to the console count from 1 inside the
 * current window, while the screen snapshot is read in whole-screen columns and rows. Keys are
 * scripted with Feed before the call that reads them. A call that ends the program runs inside
 * ExitCodeOf, which returns the exit code, so the test can still inspect the screen afterwards.
 */
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/headless/headless.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  HeadlessPC pc;
  Screen Shot() { return pc.Shot(); }
};

TEST_F(ConsoleTest, WritesWrapAtTheWindowEdgeAndScrollAtItsBottom) {
  CurrentAttr = 0x17;
  SetTextWindow(3, 3, 7, 4);  // 5 columns, 2 rows
  // The tenth character lands in the last cell and the wrap scrolls at once: "abcde" is lost,
  // "fghij" moves up to row 3 and the cursor waits at column 1 of the blank second row.
  WriteText("abcdefghij");    // fills both rows exactly: the last character scrolls
  Screen s = Shot();
  EXPECT_EQ(s.Text(3, 7, 3), "fghij");
  EXPECT_EQ(s.Text(3, 7, 4), "     ");
  EXPECT_EQ(s.Attr(3, 4), 0x17);
  EXPECT_EQ(s.Text(1, 10, 2), std::string(10, ' '));  // outside the window untouched
  EXPECT_EQ(s.Attr(8, 3), 0x07);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(ConsoleTest, LineEndGoesToColumnOneOfTheNextRow) {
  SetTextWindow(10, 5, 30, 10);
  WriteText("ab");
  WriteLine();
  WriteText("c");
  Screen s = Shot();
  EXPECT_EQ(s.Text(10, 11, 5), "ab");
  EXPECT_EQ(s.Text(10, 10, 6), "c");
  EXPECT_EQ(s.CursorColumn, 11);
  EXPECT_EQ(s.CursorRow, 6);
}

TEST_F(ConsoleTest, PositionsOutsideTheWindowAreIgnored) {
  SetTextWindow(3, 3, 77, 22);
  GotoXY(5, 4);
  // The window is 75 columns by 20 rows, so 76 and 21 are the first values past its edges.
  for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {76, 1}, {1, 21}, {-3, 2}}) {
    GotoXY(x, y);
    EXPECT_EQ(WhereX(), 5) << x << "," << y;
    EXPECT_EQ(WhereY(), 4) << x << "," << y;
  }
  GotoXY(75, 20);
  EXPECT_EQ(Shot().CursorColumn, 77);
  EXPECT_EQ(Shot().CursorRow, 22);
}

TEST_F(ConsoleTest, AWindowThatDoesNotFitIsIgnored) {
  SetTextWindow(3, 3, 77, 22);
  GotoXY(4, 4);
  // Each rectangle breaks one rule: left edge 0, right edge 81, bottom edge 26, left beyond right,
  // top beyond bottom. The window and the cursor column stay as they were.
  for (auto [x1, y1, x2, y2] : {std::tuple{0, 1, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26},
                                {10, 1, 9, 25}, {1, 10, 80, 9}}) {
    SetTextWindow(x1, y1, x2, y2);
    TextWindowRect w = GetTextWindow();
    // GetTextWindow counts from 0, so 3, 3, 77, 22 comes back as 2, 2, 76, 21.
    EXPECT_EQ(w, (TextWindowRect{2, 2, 76, 21}));
    EXPECT_EQ(WhereX(), 4);
  }
  SetTextWindow(5, 5, 5, 5);  // one cell fits
  EXPECT_EQ(GetTextWindow(), (TextWindowRect{4, 4, 4, 4}));
}

TEST_F(ConsoleTest, ClearWindowAndClearToEndOfRowStayInsideTheWindow) {
  SetTextWindow(1, 1, 80, 25);
  CurrentAttr = 0x07;
  // One character short of the full 2000, because writing the last cell would scroll the screen.
  for (int i = 0; i < 25 * 80 - 1; ++i) WriteChar('x');
  SetTextWindow(11, 3, 20, 5);
  CurrentAttr = 0x1E;
  // Column 4, row 2 of this window is column 14, row 4 of the screen, so the clear covers columns
  // 14 to 20.
  GotoXY(4, 2);
  ClearToEndOfRow();
  Screen s = Shot();
  EXPECT_EQ(s.Text(1, 25, 4), "xxxxxxxxxxxxx       xxxxx");
  EXPECT_EQ(s.Attr(14, 4), 0x1E);
  EXPECT_EQ(s.Attr(13, 4), 0x07);
  EXPECT_EQ(WhereX(), 4);
  ClearWindow();
  s = Shot();
  for (int y = 3; y <= 5; ++y) EXPECT_EQ(s.Text(10, 21, y), "x          x") << y;
  EXPECT_EQ(s.CursorColumn, 11);
  EXPECT_EQ(s.CursorRow, 3);
}

TEST_F(ConsoleTest, TextColourReplacesTheForegroundKeepsTheBackgroundClearsBlink) {
  // 0x9F is blink, background 1 and foreground 15; setting colour 4 leaves 0x14.
  for (auto [before, colour, after] : {std::tuple{0x17, 4, 0x14}, {0x9F, 4, 0x14},
                                       {0x20, 15, 0x2F}, {0x71, 0, 0x70}}) {
    CurrentAttr = static_cast<std::uint8_t>(before);
    SetTextColour(colour);
    EXPECT_EQ(CurrentAttr, after) << std::hex << before;
  }
}

TEST_F(ConsoleTest, NumbersAndRightAlignedFields) {
  WriteNumber(0);
  WriteText(" ");
  WriteNumber(65536);
  WriteRight("V1.7.1", 7);
  // Text longer than its field is written whole, not cut to 3 characters.
  WriteRight("toolong", 3);
  EXPECT_EQ(Shot().Text(1, 21, 1), "0 65536 V1.7.1toolong");
}

TEST_F(ConsoleTest, ControlsActAndOtherCharactersAreDrawn) {
  // The literal is split because a following 'c' or 'd' would be read as another hex digit of the
  // escape.
  WriteText("ab\x08" "c\x07" "d");
  WriteChar(27);
  WriteChar(0);
  Screen s = Shot();
  EXPECT_EQ(s.Char(2, 1), 'c');
  EXPECT_EQ(s.Char(3, 1), 'd');
  EXPECT_EQ(s.Char(4, 1), 27);
  EXPECT_EQ(s.Text(1, 5, 1), "acd← ");
}

TEST_F(ConsoleTest, ReadCharGivesZeroThenTheScanCode) {
  pc.Feed({keys::Char('y'), keys::Up(), keys::F(1)});
  EXPECT_EQ(ReadChar(), 'y');
  EXPECT_EQ(ReadChar(), 0);
  EXPECT_EQ(ReadChar(), 0x48);
  EXPECT_EQ(ReadChar(), 0);
  EXPECT_EQ(ReadChar(), 0x3B);
}

TEST_F(ConsoleTest, ReadLineEchoesAndEdits) {
  SetTextWindow(1, 1, 80, 25);
  GotoXY(14, 18);
  // Backspace takes back the 'b' and Up, having no character, adds nothing.
  pc.Feed(keys::Type("ab") + Script{keys::Backspace(), keys::Char('c'), keys::Up()} +
          keys::Type("d") + Script{keys::Enter()});
  EXPECT_EQ(ReadLine(), "acd");
  Screen s = Shot();
  EXPECT_EQ(s.Text(14, 17, 18), "acd ");
  EXPECT_EQ(s.CursorColumn, 1);
  EXPECT_EQ(s.CursorRow, 19);

  GotoXY(1, 5);
  pc.Feed(keys::Type("wrong") + Script{keys::Esc()} + keys::Type("ok") + Script{keys::Enter()});
  EXPECT_EQ(ReadLine(), "ok");
  EXPECT_EQ(Shot().Text(1, 6, 5), "ok    ");

  pc.Feed({keys::Backspace(), keys::Enter()});
  EXPECT_EQ(ReadLine(), "");
}

TEST_F(ConsoleTest, ReadLineTakesAtMost126CharactersAndWrapsItsEcho) {
  SetTextWindow(1, 1, 80, 25);
  GotoXY(50, 18);
  // The last four of the 130 are refused, so one Backspace leaves 125 and 'z' becomes the 126th.
  // The echo from column 50 takes 31, 80 and 15 cells on three rows.
  pc.Feed(keys::Type(std::string(130, 'k')) + Script{keys::Backspace()} + keys::Type("z") +
          Script{keys::Enter()});
  Text line = ReadLine();
  EXPECT_EQ(line.Length(), 126);
  EXPECT_EQ(line[125], 'z');
  Screen s = Shot();
  EXPECT_EQ(s.Text(50, 80, 18), std::string(31, 'k'));
  EXPECT_EQ(s.Text(1, 80, 19), std::string(80, 'k'));
  EXPECT_EQ(s.Text(1, 16, 20), std::string(14, 'k') + "z ");
}

TEST_F(ConsoleTest, BreakIsNoticedAtTheNextOutputOrKeyRead) {
  pc.M.BreakPending = true;
  GotoXY(1, 3);
  EXPECT_EQ(ExitCodeOf([] { WriteText("never"); }), 255);
  Screen s = Shot();
  EXPECT_EQ(s.Text(1, 6, 3), "^C    ");
  EXPECT_EQ(s.CursorRow, 4);
  EXPECT_EQ(s.CursorColumn, 1);

  pc.Feed({keys::Char('a'), keys::Break(), keys::Char('b')});
  EXPECT_EQ(ReadChar(), 'a');
  EXPECT_EQ(ExitCodeOf([] { ReadChar(); }), 255);
}

TEST_F(ConsoleTest, AKeyPastTheEndOfTheScriptFailsLoudly) {
  EXPECT_THROW(ReadChar(), ScriptExhausted);
}

}  // namespace
