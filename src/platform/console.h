// The console: text output in a window of the screen and keyboard input, as the
// program's screens use them. Positions given here count from 1 within the window.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "platform/text.h"

// The console's current attribute, read and assigned like a variable:
//   CurrentAttr = MainAttr;   std::uint8_t saved = CurrentAttr;
struct CurrentAttrVariable {
  operator std::uint8_t() const;  // NOLINT: reads like the variable it stands for
  CurrentAttrVariable& operator=(std::uint8_t attr);
};
inline CurrentAttrVariable CurrentAttr;

// Makes the rectangle from column X1, row Y1 to column X2, row Y2 (screen positions from
// 1) the text window and homes the cursor. A rectangle that does not fit the screen or
// whose corners are in the wrong order is ignored.
void SetTextWindow(int x1, int y1, int x2, int y2);
// The text window in screen positions from 0 (for code that must put it back).
TextWindowRect GetTextWindow();

// Cursor to column X, row Y of the window; a position outside the window is ignored.
void GotoXY(int x, int y);
int WhereX();
int WhereY();

// Output at the cursor in CurrentAttr: wraps at the window's right edge and scrolls it
// at its bottom. CR, LF, BEL and BS act as controls; every other character is drawn.
void WriteChar(char c);
void WriteText(const Text& t);
void WriteLine();                         // a line end: CR LF
void WriteLine(const Text& t);            // the text, then a line end
void WriteNumber(long n);                 // decimal, no padding
void WriteRight(const Text& t, int width);  // right-aligned in a field of Width

// Blanks the window in CurrentAttr and homes the cursor.
void ClearWindow();
// Blanks the rest of the cursor's row within the window.
void ClearToEndOfRow();
// Replaces the foreground of CurrentAttr, keeps its background, clears blink.
void SetTextColour(int colour);

// One key, no echo: its character, or 0 and then its scan code on the next read.
char ReadChar();
// A line typed at the cursor: echoed, Backspace and Esc edit it, Enter ends it (and
// moves to the next row); at most 126 characters.
Text ReadLine();
inline constexpr int LineInputMax = 126;
// The same line in the host's own bytes (UTF-8), as a file name needs it: a character
// that the screen shows as a StandInChar is the one typed.
std::string ReadHostLine();
