/*
 * Gives the renderer whole screens and compares the exact bytes it returns for the terminal. The
 * renderer remembers the last frame, the pen colour and the cursor, so most tests render a first
 * frame as a baseline and then check what a changed one adds. SetSize decides how many rows are
 * shown, or that a message replaces the screen. Leave gives the terminal back with its modes
 * restored. Frames hold a character byte and an attribute byte per cell, and their cursor counts
 * from 0, while the terminal's positions count from 1.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "platform/terminal/renderer.h"

namespace {

// Terminals that know this mode hold back drawing between the two, so a frame appears at once. An
// unchanged frame sends neither.
const std::string Begin = "\x1b[?2026h", End = "\x1b[?2026l";

// The cursor is hidden unless asked for, which keeps cursor moves out of the expected bytes.
Frame Blank(bool cursor = false) {
  Frame f;
  for (std::size_t i = 0; i < Machine::VideoBytes; i += 2) {
    f.Cells[i] = ' ';
    f.Cells[i + 1] = 0x07;
  }
  f.CursorVisible = cursor;
  return f;
}

void Put(Frame& f, int column, int row, const std::string& text, std::uint8_t attr) {  // from 1
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Column 2, row 3 gives (2 * 80 + 1) * 2 = 322. Text past column 80 runs on into the next row.
    int at = ((row - 1) * 80 + column - 1 + static_cast<int>(i)) * 2;
    f.Cells[at] = static_cast<std::uint8_t>(text[i]);
    f.Cells[at + 1] = attr;
  }
}

// Drops escape sequences: what is left is what the terminal prints.
std::string Printed(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      out += bytes[i];
      continue;
    }
    // For "\x1b[5;4HA" the index goes to '[', the loop stops at '4' before the final byte 'H', and
    // the step after it lands on 'H', so 'A' is the next byte looked at.
    ++i;  // '['
    while (i + 1 < bytes.size() && !(bytes[i + 1] >= 0x40 && bytes[i + 1] <= 0x7E)) ++i;
    ++i;
  }
  return out;
}

TEST(TerminalRenderer, FirstFrameClearsTheTerminalAndTakesAutowrapAway) {
  Renderer r(ColourMode::Standard);
  Frame f = Blank(true);
  f.CursorColumn = 4;
  f.CursorRow = 2;
  // With autowrap off, a character in the last cell cannot scroll the terminal. The clear already
  // makes the blanks, so none are sent; column 4, row 2 becomes 3;5.
  EXPECT_EQ(r.Render(f), Begin + "\x1b[?7l\x1b[0m\x1b[2J\x1b[3;5H\x1b[?25h" + End);
}

TEST(TerminalRenderer, SecondFrameSendsOnlyTheChangedCells) {
  Renderer r(ColourMode::Standard);
  Frame f = Blank(true);
  Put(f, 1, 1, "Hello world", 0x07);
  r.Render(f);

  Frame g = f;
  Put(g, 7, 1, "W", 0x07);           // one character
  Put(g, 3, 5, "ab", 0x17);          // two cells in colour
  Put(g, 80, 25, "Z", 0x1F);         // the very last cell
  g.CursorColumn = 10;
  g.CursorRow = 9;
  // "W" needs no colour, as the pen is still at its reset state. "Z" shares the blue background of
  // "ab", so just its foreground, 97, is sent.
  EXPECT_EQ(r.Render(g), Begin + "\x1b[1;7HW\x1b[5;3H\x1b[37;44mab\x1b[25;80H\x1b[97mZ\x1b[10;11H" + End);
  EXPECT_EQ(r.Render(g), "");  // nothing changed: nothing sent

  Frame h = g;
  Put(h, 4, 5, "c", 0x17);  // the pen stays from the frame before
  h.CursorVisible = false;
  // The pen still holds 97 on 44, so 37 is enough. A hidden cursor is not moved back.
  EXPECT_EQ(r.Render(h), Begin + "\x1b[5;4H\x1b[37mc\x1b[?25l" + End);
}

TEST(TerminalRenderer, ABarMoveIsTwoRowsOfColourChanges) {
  Renderer r(ColourMode::Standard);
  Frame f = Blank();
  for (int row = 5; row <= 8; ++row) Put(f, 3, row, std::string(61, ' '), row == 5 ? 0x71 : 0x17);
  Put(f, 4, 5, "0 - explanation", 0x71);
  Put(f, 4, 6, "1 - yes", 0x17);
  r.Render(f);
  Frame g = f;
  Put(g, 3, 5, std::string(61, ' '), 0x17);
  Put(g, 4, 5, "0 - explanation", 0x17);
  Put(g, 3, 6, std::string(61, ' '), 0x71);
  Put(g, 4, 6, "1 - yes", 0x71);
  std::string bytes = r.Render(g);
  // Both rows are printed over their full 61 cells, since a cell's colour changes by printing it
  // again: 16 + 45 and 8 + 53. Rows 7 and 8 did not change and are left out.
  EXPECT_EQ(Printed(bytes), " 0 - explanation" + std::string(45, ' ') + " 1 - yes" + std::string(53, ' '));
  EXPECT_EQ(bytes.find("\x1b[37;44m"), bytes.rfind("\x1b[37;44m"));  // one colour change per row
}

TEST(TerminalRenderer, ColoursOfAttributesInEachMode) {
  struct Case {
    ColourMode Mode;
    std::uint8_t Attr;
    std::string Sgr;
  };
  // Attribute 0x4C is foreground 12, bright red, hence 91, on background 4, hence 41. 0x07 names
  // no colour, and 0x87 adds blink alone. In monochrome the colours fall away: a bright foreground
  // becomes bold, and backgrounds 2 and 7 under a dark foreground become reverse, so 0x78 is both.
  const Case cases[] = {
      {ColourMode::Standard, 0x07, ""},
      {ColourMode::Standard, 0x17, "\x1b[37;44m"},
      {ColourMode::Standard, 0x1F, "\x1b[97;44m"},
      {ColourMode::Standard, 0x20, "\x1b[30;42m"},
      {ColourMode::Standard, 0x71, "\x1b[34;47m"},
      {ColourMode::Standard, 0x06, "\x1b[33;40m"},
      {ColourMode::Standard, 0x4C, "\x1b[91;41m"},
      {ColourMode::Standard, 0x8E, "\x1b[5;93;40m"},
      {ColourMode::Standard, 0x87, "\x1b[5m"},
      {ColourMode::TrueColour, 0x07, ""},
      {ColourMode::TrueColour, 0x17, "\x1b[38;2;170;170;170;48;2;0;0;170m"},
      {ColourMode::TrueColour, 0x6E, "\x1b[38;2;255;255;85;48;2;170;85;0m"},
      {ColourMode::TrueColour, 0x38, "\x1b[38;2;85;85;85;48;2;0;170;170m"},
      {ColourMode::Monochrome, 0x17, ""},
      {ColourMode::Monochrome, 0x71, "\x1b[7m"},
      {ColourMode::Monochrome, 0x20, "\x1b[7m"},
      {ColourMode::Monochrome, 0x1F, "\x1b[1m"},
      {ColourMode::Monochrome, 0x70, "\x1b[7m"},
      {ColourMode::Monochrome, 0x78, "\x1b[1;7m"},
      {ColourMode::Monochrome, 0x4E, "\x1b[1m"},
      {ColourMode::Monochrome, 0x87, "\x1b[5m"},
  };
  for (const Case& c : cases) {
    // A new renderer for each case, so no pen is carried over from the one before.
    Renderer r(c.Mode);
    r.Render(Blank());
    Frame f = Blank();
    Put(f, 2, 3, "A", c.Attr);
    EXPECT_EQ(r.Render(f), Begin + "\x1b[3;2H" + c.Sgr + "A" + End) << "mode " << static_cast<int>(c.Mode) << " attribute " << int{c.Attr};
  }
}

TEST(TerminalRenderer, ColourModeFromTheEnvironment) {
  EXPECT_EQ(ColourModeOf(nullptr, nullptr), ColourMode::Standard);
  EXPECT_EQ(ColourModeOf(nullptr, "truecolor"), ColourMode::TrueColour);
  EXPECT_EQ(ColourModeOf(nullptr, "24bit"), ColourMode::TrueColour);
  EXPECT_EQ(ColourModeOf(nullptr, "yes"), ColourMode::Standard);
  // An empty first value counts as not set, while any text in it, here "1", outranks the true
  // colour request.
  EXPECT_EQ(ColourModeOf("", "truecolor"), ColourMode::TrueColour);
  EXPECT_EQ(ColourModeOf("1", "truecolor"), ColourMode::Monochrome);
}

TEST(TerminalRenderer, EveryCodeIsItsGlyphAndNoneAControl) {
  Renderer r(ColourMode::Standard);
  r.Render(Blank());
  Frame f = Blank();
  std::string codes, expected;
  for (int c = 0; c < 256; ++c) {
    codes += static_cast<char>(c);
    // Codes 0 and 0x20 look like the blanks already on the screen, so they are not sent.
    if (c != 0x00 && c != 0x20) expected += Cp437ToUtf8(std::string(1, static_cast<char>(c)));
  }
  for (int row = 0; row < 4; ++row) Put(f, 1, row + 1, codes.substr(row * 64, 64), 0x07);
  std::string printed = Printed(r.Render(f));
  EXPECT_EQ(printed, expected);
  for (unsigned char b : printed) EXPECT_TRUE(b >= 0x20 && b != 0x7F) << int{b};
  EXPECT_EQ(Printed(r.Render([&] { Frame g = f; Put(g, 1, 10, "\x1b\x07\x7f", 0x07); return g; }())),
            "\u2190\u2022\u2302");
}

TEST(TerminalRenderer, TwentyFourRowsShowTheScreenWithoutItsLastRow) {
  Renderer r(ColourMode::Standard);
  r.SetSize(80, 24);
  EXPECT_EQ(r.ShownRows(), 24);
  Frame f = Blank();
  Put(f, 1, 24, "row 24", 0x17);
  Put(f, 1, 25, "row 25", 0x17);
  EXPECT_EQ(Printed(r.Render(f)), "row" "\x20" "24");  // 'row 24' as one run
  Frame g = f;
  Put(g, 1, 25, "clock!", 0x17);
  // Row 25 has no place on a terminal of 24 rows, so a change there sends nothing at all.
  EXPECT_EQ(r.Render(g), "");
}

TEST(TerminalRenderer, SmallerWindowShowsTheSizeMessageUntilItGrows) {
  Renderer r(ColourMode::Standard);
  r.SetSize(79, 25);
  EXPECT_EQ(r.ShownRows(), 0);
  Frame f = Blank(true);
  Put(f, 1, 1, "screen", 0x17);
  EXPECT_EQ(r.Render(f), Begin + "\x1b[?7l\x1b[0m\x1b[2J\x1b[13;14H" + Renderer::SizeMessage + "\x1b[?25l" + End);
  EXPECT_EQ(r.Render(f), "");
  r.SetSize(100, 30);
  // Growing back repaints from a cleared terminal, as for a first frame, because the message had
  // replaced everything.
  EXPECT_EQ(r.Render(f), Begin + "\x1b[?7l\x1b[0m\x1b[2J\x1b[1;1H\x1b[37;44mscreen\x1b[1;1H\x1b[?25h" + End);
}

TEST(TerminalRenderer, LeavingPutsTheCursorBelowWhatIsShown) {
  Renderer r(ColourMode::Standard);
  Frame goodbye = Blank(true);
  Put(goodbye, 1, 1, "Goodbye", 0x07);
  r.Render(goodbye);
  // Closing the synchronised mode comes first, in case a frame was left open; then colours, cursor
  // and autowrap are restored.
  const std::string modes = End + "\x1b[0m\x1b[?25h\x1b[?7h";
  EXPECT_EQ(r.Leave(), modes + "\x1b[2;1H");

  Frame full = goodbye;
  Put(full, 1, 25, "status", 0x17);
  r.Render(full);
  // The last row is in use, so CR LF scrolls the screen up by one. With 40 rows there is room and
  // the cursor simply goes to row 26.
  EXPECT_EQ(r.Leave(), modes + "\x1b[25;1H\r\n");  // a new line for the shell below the screen
  r.SetSize(80, 40);
  r.Render(full);
  EXPECT_EQ(r.Leave(), modes + "\x1b[26;1H");
}

}  // namespace
