/*
 * Draws text into a window of the shared Machine's screen and reads keys and edited lines from its
 * buffer. Output passes through Put, which moves the cursor and leaves scrolling to LineFeed; the
 * public writers check for a break once before they draw. Public functions take the machine lock
 * and call one another while holding it, so the lock must allow nesting. StartConsole has to run
 * first, as it sets the window, attribute and pending scan code that the rest rely on.
 */
#include "platform/console.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cells.h"
#include "platform/cp437.h"

namespace {

void LineFeed(Machine& m) {
  const TextWindowRect& w = m.Window;
  if (m.CursorRow < w.Bottom) {
    ++m.CursorRow;
  } else {
    // The cursor stays on the bottom row and the text moves up beneath it.
    ScrollRect(m, 1, m.CurrentAttr, w.Top, w.Left, w.Bottom, w.Right);
  }
}

void Put(Machine& m, std::uint8_t c) {
  const TextWindowRect& w = m.Window;
  switch (c) {
    case 7:
      return;
    case 8:
      if (m.CursorColumn > w.Left) --m.CursorColumn;
      return;
    case 10:
      LineFeed(m);
      return;
    case 13:
      m.CursorColumn = w.Left;
      return;
    default:
      PutCell(m, m.CursorColumn, m.CursorRow, c, m.CurrentAttr);
      // The wrap happens as soon as the last column is filled, not at the next character, so a
      // full bottom row scrolls at once.
      if (++m.CursorColumn > w.Right) {
        m.CursorColumn = w.Left;
        LineFeed(m);
      }
  }
}

void PutText(Machine& m, std::string_view s) {
  for (char c : s) Put(m, static_cast<std::uint8_t>(c));
}

}  // namespace

CurrentAttrVariable::operator std::uint8_t() const {
  MachineLock lock;
  return TheMachine().CurrentAttr;
}

CurrentAttrVariable& CurrentAttrVariable::operator=(std::uint8_t attr) {
  MachineLock lock;
  TheMachine().CurrentAttr = attr;
  return *this;
}

void SetTextWindow(int x1, int y1, int x2, int y2) {
  MachineLock lock;
  Machine& m = TheMachine();
  if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > Machine::Columns || y2 > Machine::Rows)
    return;
  // Positions from 1 become positions from 0, both ends inclusive: 10, 5, 40, 20 is stored as left
  // 9, top 4, right 39, bottom 19.
  m.Window = {static_cast<std::uint8_t>(x1 - 1), static_cast<std::uint8_t>(y1 - 1),
              static_cast<std::uint8_t>(x2 - 1), static_cast<std::uint8_t>(y2 - 1)};
  m.CursorColumn = m.Window.Left;
  m.CursorRow = m.Window.Top;
}

TextWindowRect GetTextWindow() {
  MachineLock lock;
  return TheMachine().Window;
}

void GotoXY(int x, int y) {
  MachineLock lock;
  Machine& m = TheMachine();
  const TextWindowRect& w = m.Window;
  // With left 9 and right 39, x 31 reaches column 39 and x 32 is ignored.
  if (x < 1 || y < 1 || w.Left + x - 1 > w.Right || w.Top + y - 1 > w.Bottom) return;
  m.CursorColumn = static_cast<std::uint8_t>(w.Left + x - 1);
  m.CursorRow = static_cast<std::uint8_t>(w.Top + y - 1);
}

int WhereX() {
  MachineLock lock;
  return TheMachine().CursorColumn - TheMachine().Window.Left + 1;
}

int WhereY() {
  MachineLock lock;
  return TheMachine().CursorRow - TheMachine().Window.Top + 1;
}

void WriteChar(char c) {
  MachineLock lock;
  Machine& m = TheMachine();
  CheckBreak(m);
  Put(m, static_cast<std::uint8_t>(c));
}

void WriteText(const Text& t) {
  MachineLock lock;
  Machine& m = TheMachine();
  CheckBreak(m);
  PutText(m, t.View());
}

void WriteLine() { WriteText("\r\n"); }

void WriteLine(const Text& t) {
  // Held across both calls, so nothing else that takes the lock can come between the text and its
  // line end.
  MachineLock lock;
  WriteText(t);
  WriteLine();
}

void WriteNumber(long n) {
  // A 64-bit long needs at most 20 characters with its sign, plus the terminating zero.
  char digits[24];
  int len = std::snprintf(digits, sizeof digits, "%ld", n);
  WriteText(Text(digits, len));
}

void WriteRight(const Text& t, int width) {
  MachineLock lock;
  Text field;
  // A text as long as the field or longer gets no padding and is not cut to the width.
  for (int i = t.Length(); i < width; ++i) field += ' ';
  WriteText(field + t);
}

void ClearWindow() {
  MachineLock lock;
  Machine& m = TheMachine();
  const TextWindowRect& w = m.Window;
  ScrollRect(m, 0, m.CurrentAttr, w.Top, w.Left, w.Bottom, w.Right);
  m.CursorColumn = w.Left;
  m.CursorRow = w.Top;
}

void ClearToEndOfRow() {
  MachineLock lock;
  Machine& m = TheMachine();
  for (int col = m.CursorColumn; col <= m.Window.Right; ++col)
    PutCell(m, col, m.CursorRow, ' ', m.CurrentAttr);
}

void SetTextColour(int colour) {
  MachineLock lock;
  Machine& m = TheMachine();
  // Mask 70h keeps the three background bits and drops bit 7, the blink: 9Fh with colour 0Eh gives
  // 1Eh.
  m.CurrentAttr = static_cast<std::uint8_t>((m.CurrentAttr & 0x70) | (colour & 0x0F));
}

char ReadChar() {
  MachineLock lock;
  Machine& m = TheMachine();
  CheckBreak(m);
  // PendingScan is -1 when nothing is owed; otherwise the second half of an extended key goes out
  // before any new key is taken.
  if (m.PendingScan >= 0) {
    char scan = static_cast<char>(m.PendingScan);
    m.PendingScan = -1;
    return scan;
  }
  Key k = TakeKey(m);
  if (k.Char == 0) m.PendingScan = k.Scan;
  return static_cast<char>(k.Char);
}

namespace {

// ReadLine, and into Host (where given) each character's host bytes.
Text ReadLineTyped(std::vector<std::string>* host) {
  MachineLock lock;
  Machine& m = TheMachine();
  // A scan code left over from ReadChar would otherwise turn up after this line as a key of its
  // own.
  m.PendingScan = -1;
  Text line;
  auto rubOut = [&] {
    // Back over the last echoed character, also across a wrapped row.
    if (m.CursorColumn > m.Window.Left) {
      --m.CursorColumn;
    } else if (m.CursorRow > m.Window.Top) {
      --m.CursorRow;
      m.CursorColumn = m.Window.Right;
    }
    PutCell(m, m.CursorColumn, m.CursorRow, ' ', m.CurrentAttr);
    line.Truncate(line.Length() - 1);
    // Host holds one entry for each character of the line, so one pop removes a whole character
    // however many bytes it takes.
    if (host) host->pop_back();
  };
  for (;;) {
    Key k = TakeKey(m);
    switch (k.Char) {
      case 13:
        PutText(m, "\r\n");
        return line;
      case 8:
        if (!line.IsEmpty()) rubOut();
        break;
      case 27:
        while (!line.IsEmpty()) rubOut();
        break;
      default:
        // Other control codes, and the 0 of an extended key, are dropped; so is any character once
        // the line is full, without an echo.
        if (k.Char >= 32 && line.Length() < LineInputMax) {
          line += static_cast<char>(k.Char);
          Put(m, k.Char);
          if (host) {
            std::string bytes;
            // Typed is the character as entered and is preferred, because Char may only stand in
            // for it; when Typed is 0, the bytes are derived from Char.
            if (k.Typed) {
              AppendUtf8(bytes, k.Typed);
            } else {
              bytes = Cp437TextToUtf8(std::string_view(reinterpret_cast<const char*>(&k.Char), 1));
            }
            host->push_back(std::move(bytes));
          }
        }
    }
  }
}

}  // namespace

Text ReadLine() { return ReadLineTyped(nullptr); }

std::string ReadHostLine() {
  std::vector<std::string> host;
  ReadLineTyped(&host);
  std::string line;
  for (const std::string& c : host) line += c;
  return line;
}

void StartConsole(Machine& m) {
  MachineLock lock(m);
  // Modes 0 to 3 and 7 are the text modes and keep their screen; any other is replaced by mode 3
  // and a blank screen.
  if (m.VideoMode > 3 && m.VideoMode != 7) {
    m.VideoMode = 3;
    m.FillScreen(0x07);
  }
  m.Window = TextWindowRect();
  m.CurrentAttr = m.Video[(m.CursorRow * Machine::Columns + m.CursorColumn) * 2 + 1];
  m.PendingScan = -1;
}
