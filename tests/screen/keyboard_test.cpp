/*
 * Runs the keyboard, cursor and menu routines on a headless PC and checks what they return and
 * what they leave on its screen. Each test that needs keys feeds a script first, because the
 * routine under test takes its keys from there. The Menu fixture writes menu rows straight into
 * video memory and keeps a picture of the screen. Its tests then call SelectFromMenu and let
 * BarRow find the highlighted row by its attributes.
 */
#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "screen/regions.h"

namespace {

// ReadKeyCode gives 256 plus the character, or the bare scan code when there is no character: A is
// 256 + 65 = 321, Up is 72. ReadMenuKey gives the character, or the scan code plus 80h kept to
// eight bits: Up is 48h + 80h = C8h, while 85h + 80h = 105h wraps to 05h. Character C8h and Up
// therefore look alike to the menu but not to ReadKeyCode.
TEST(Keys, BothEncodings) {
  struct Case {
    const char* Name;
    Step Key;
    std::uint16_t Code;
    std::uint8_t MenuKey;
  } cases[] = {
      {"Esc", keys::Esc(), 283, 0x1B},
      {"Enter", keys::Enter(), 269, 0x0D},
      {"A", keys::Char('A'), 321, 0x41},
      {"Up", keys::Up(), 72, 0xC8},
      {"F1", keys::F(1), 59, 0xBB},
      {"PgDn", keys::PgDn(), 81, 0xD1},
      {"character C8h", keys::Press(0xC8, 0), 456, 0xC8},
      {"scan 85h wraps", keys::Press(0, 0x85), 133, 0x05},
      {"scan FFh wraps", keys::Press(0, 0xFF), 255, 0x7F},
  };
  for (const auto& c : cases) {
    HeadlessPC pc;
    // Each read takes one key from the script, so the key is fed once for each encoding.
    pc.Feed({c.Key, c.Key});
    EXPECT_EQ(ReadKeyCode(), c.Code) << c.Name;
    EXPECT_EQ(ReadMenuKey(), c.MenuKey) << c.Name;
  }
}

TEST(Cursor, ShowBringsBackEveryShapeBelowSixteen) {
  for (std::uint8_t start = 0; start < 16; ++start) {
    for (std::uint8_t end : {7, 13}) {
      HeadlessPC pc;
      pc.M.CursorStart = start;
      pc.M.CursorEnd = end;

      HideCursor();
      EXPECT_FALSE(pc.Shot().CursorVisible) << +start;
      // Hiding an already hidden cursor must not lose the saved shape: the single ShowCursor below
      // has to undo both calls.
      HideCursor();
      EXPECT_FALSE(pc.Shot().CursorVisible) << +start;
      EXPECT_EQ(pc.M.CursorEnd, end);

      ShowCursor();
      EXPECT_TRUE(pc.Shot().CursorVisible) << +start;
      EXPECT_EQ(pc.M.CursorStart, start);
      EXPECT_EQ(pc.M.CursorEnd, end);

      // Showing a visible cursor must leave its shape alone.
      ShowCursor();
      EXPECT_EQ(pc.M.CursorStart, start);
      EXPECT_EQ(pc.M.CursorEnd, end);
    }
  }
}

// A screen like the question screen: light grey on blue, the menu's rows written at
// column 3 of screen rows 5 on.
class Menu : public ::testing::Test {
 protected:
  // The high four bits are the background and the low four the foreground, so the bar is the
  // normal colour pair swapped.
  static constexpr std::uint8_t Highlight = 0x71, Normal = 0x17;

  explicit Menu(std::uint8_t videoMode = 3) : pc(Setup(videoMode)) {
    InitScreen();
    const char* rows[] = {"0 - explanation", "1 - red", "2 - white", "3 - a rather longer rose"};
    // A cell is a character byte followed by an attribute byte, 80 cells to a row. The first
    // character of row 0 goes to (4 * 80 + 2) * 2 = 644, which is screen row 5, column 3. Only
    // character bytes are written, so the attributes stay Normal.
    for (int r = 0; r < 4; ++r)
      for (int i = 0; rows[r][i]; ++i) pc.M.Video[((4 + r) * 80 + 2 + i) * 2] = rows[r][i];
    before = pc.Shot();
  }

  // Static because the constructor calls it to build pc, before the members exist.
  static HeadlessSetup Setup(std::uint8_t videoMode) {
    HeadlessSetup s;
    s.VideoMode = videoMode;
    s.ScreenAttr = Normal;
    return s;
  }

  // The screen row (from 1) of the one painted bar, after checking that it covers exactly
  // columns Left + 1 to Right + 1 and that no character changed; 0 when something is wrong.
  int BarRow(const Screen& s, int left = 2, int right = 62) {
    int found = 0;
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) {
        // A changed character fails the test here but does not affect the row returned.
        EXPECT_EQ(s.Char(x, y), before.Char(x, y)) << x << "," << y;
        bool inBar = s.Attr(x, y) == Highlight;
        if (inBar) {
          if (found && found != y) return 0;
          found = y;
        } else if (s.Attr(x, y) != Normal) {
          return 0;
        }
      }
    }
    if (!found) return 0;
    // The scan above only finds the row; this one checks the width. Left and right count from 0
    // and x from 1, so 2 and 62 mean columns 3 to 63.
    for (int x = 1; x <= 80; ++x) {
      bool expected = x >= left + 1 && x <= right + 1;
      if ((s.Attr(x, found) == Highlight) != expected) return 0;
    }
    return found;
  }

  // The question screen's menu of RowCount rows.
  std::uint8_t Select(const Script& keys, std::uint8_t rowCount = 4, std::uint8_t startRow = 1) {
    pc.Feed(keys);
    std::uint8_t result = SelectFromMenu(2, 4, 62, static_cast<std::uint8_t>(rowCount + 2),
                                         Highlight, Normal, rowCount, startRow);
    // A menu that returned before the last key of the script would leave steps behind.
    EXPECT_TRUE(pc.Back.Pending.empty()) << "keys left unread";
    return result;
  }

  HeadlessPC pc;
  Screen before;
};

// Enter returns the menu row and Esc 0; with four rows, PgUp returns 5 and PgDn 6. The bar stays
// where it was when the menu ended: Down then Esc from row 1 returns 0 with the bar on row 2. The
// character cases use the codes that ReadMenuKey gives for the matching special keys, and CAh and
// C6h lie just beside such codes and must be ignored.
TEST_F(Menu, EveryKeyOfTheTable) {
  struct Case {
    const char* Name;
    std::uint8_t StartRow;
    Script Keys;
    int Result;
    int Row;  // menu row where the bar is left painted
  } cases[] = {
      {"Enter first", 1, {keys::Enter()}, 1, 1},
      {"Enter first, later start", 3, {keys::Enter()}, 3, 3},
      {"Down", 1, {keys::Down(), keys::Enter()}, 2, 2},
      {"Down stops at the last row",
       3,
       {keys::Down(), keys::Down(), keys::Down(), keys::Enter()},
       4,
       4},
      {"Up", 3, {keys::Up(), keys::Enter()}, 2, 2},
      {"Up on row 1", 1, {keys::Up(), keys::Enter()}, 1, 1},
      {"Home", 3, {keys::Home(), keys::Enter()}, 1, 1},
      {"Home on row 1", 1, {keys::Home(), keys::Enter()}, 1, 1},
      {"End", 2, {keys::End(), keys::Enter()}, 4, 4},
      {"End on the last row", 4, {keys::End(), keys::Enter()}, 4, 4},
      {"Esc", 1, {keys::Down(), keys::Esc()}, 0, 2},
      {"PgUp", 1, {keys::Down(), keys::PgUp()}, 5, 2},
      {"PgDn", 1, {keys::End(), keys::PgDn()}, 6, 4},
      {"character C8h is Up", 3, {keys::Press(0xC8, 0), keys::Enter()}, 2, 2},
      {"character D0h is Down", 1, {keys::Press(0xD0, 0), keys::Enter()}, 2, 2},
      {"character C7h is Home", 3, {keys::Press(0xC7, 0), keys::Enter()}, 1, 1},
      {"character CFh is End", 1, {keys::Press(0xCF, 0), keys::Enter()}, 4, 4},
      {"character C9h is PgUp", 2, {keys::Press(0xC9, 0)}, 5, 2},
      {"character D1h is PgDn", 2, {keys::Press(0xD1, 0)}, 6, 2},
      {"ignored keys",
       2,
       {keys::Char('a'), keys::Char('Z'), keys::Char('1'), keys::Char(' '), keys::F(1), keys::F(10),
        keys::Left(), keys::Right(), keys::Ins(), keys::Del(), keys::Tab(), keys::Backspace(),
        keys::AltLetter('x'), keys::Press(0xCA, 0), keys::Press(0xC6, 0), keys::Enter()},
       2,
       2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::uint8_t result = Select(c.Keys, 4, c.StartRow);
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(BarRow(pc.Shot()), 4 + c.Row);
    // Back to the screen as the caller wrote it, for the next case.
    for (int i = 1; i < static_cast<int>(Machine::VideoBytes); i += 2) pc.M.Video[i] = Normal;
  }
}

// Each snapshot shows the bar after the key before it. The menu starts on screen row 5, so three
// Downs reach 8, the fourth stays there, Up gives 7, Home 5 and End 8.
TEST_F(Menu, BarFollowsEachKey) {
  pc.Feed({keys::Snap(), keys::Down(), keys::Snap(), keys::Down(), keys::Snap(), keys::Down(),
           keys::Snap(), keys::Down(), keys::Snap(), keys::Up(), keys::Snap(), keys::Home(),
           keys::Snap(), keys::End(), keys::Snap(), keys::Esc()});
  EXPECT_EQ(SelectFromMenu(2, 4, 62, 6, Highlight, Normal, 4, 1), 0);
  std::vector<int> rows;
  for (const Screen& s : pc.Back.Snapshots) rows.push_back(BarRow(s));
  EXPECT_EQ(rows, (std::vector<int>{5, 6, 7, 8, 8, 7, 5, 8}));
}

// With a single row the first is also the last, so no movement key may shift the bar off screen
// row 5.
TEST_F(Menu, OneRow) {
  pc.Feed({keys::Up(), keys::Down(), keys::Snap(), keys::Home(), keys::End(), keys::Enter()});
  EXPECT_EQ(SelectFromMenu(2, 4, 62, 4, Highlight, Normal, 1, 1), 1);
  EXPECT_EQ(BarRow(pc.Back.Snapshots.at(0)), 5);
  EXPECT_EQ(BarRow(pc.Shot()), 5);
}

TEST_F(Menu, BarWidthIsTheGivenColumns) {
  struct Case {
    std::uint8_t Left, Top, Right;
  } cases[] = {{2, 4, 62}, {0, 4, 79}, {10, 6, 10}, {30, 0, 40}};
  for (const auto& c : cases) {
    // Resets the attribute bytes, which are the odd ones. A bar left by the previous case would
    // count as a second one and make BarRow give 0.
    for (int i = 1; i < static_cast<int>(Machine::VideoBytes); i += 2) pc.M.Video[i] = Normal;
    pc.Feed({keys::Down(), keys::Enter()});
    // The fourth argument is 0 here instead of the row count plus 2, and neither the result nor
    // the bar may depend on it. One Down leads to menu row 2, which is screen row Top + 2 because
    // Top counts from 0.
    EXPECT_EQ(SelectFromMenu(c.Left, c.Top, c.Right, 0, Highlight, Normal, 3, 1), 2);
    EXPECT_EQ(BarRow(pc.Shot(), c.Left, c.Right), c.Top + 2) << +c.Left << "-" << +c.Right;
  }
}

class MonochromeMenu : public Menu {
 protected:
  // Video mode 7 is the monochrome text mode, whose memory lies at segment B000h.
  MonochromeMenu() : Menu(7) {}
};

TEST_F(MonochromeMenu, PaintsTheBar) {
  // Stops the test at once if the wrong segment was chosen, since the bar checks would then mean
  // little.
  ASSERT_EQ(VideoSegment, 0xB000);
  EXPECT_EQ(Select({keys::Down(), keys::Down(), keys::Enter()}), 3);
  EXPECT_EQ(BarRow(pc.Shot()), 7);
}

}  // namespace
