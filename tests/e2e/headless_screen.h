// Whether the terminal shows what a headless run of the same keys shows.
#pragma once

#include <string>

#include "platform/headless/headless.h"
#include "pty_terminal.h"

inline std::string Trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// Rows 1 to 24, the fixed part of row 25 (between the date and the clock), every cell's
// colours, and the cursor.
inline bool Matches(const PtyTerminal& t, const Screen& s) {
  for (int y = 1; y <= 24; ++y)
    if (t.Row(y) != Trimmed(s.Row(y))) return false;
  if (t.Row(25).substr(9, 60) != s.Text(10, 69, 25)) return false;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      if (Look(t.Cell(x, y)) != AnsiLook(s.Attr(x, y))) return false;
  if (t.CursorVisible != s.CursorVisible) return false;
  return !s.CursorVisible || (t.Cursor().row == s.CursorRow - 1 && t.Cursor().col == s.CursorColumn - 1);
}
