// Cell work shared by the console and the BIOS services. Callers hold the machine lock.
#pragma once

#include <cstdint>

#include "platform/machine.h"

inline void PutCell(Machine& m, int column, int row, std::uint8_t c, std::uint8_t attr) {
  int at = (row * Machine::Columns + column) * 2;
  m.Video[at] = c;
  m.Video[at + 1] = attr;
}

// Scrolls the rectangle up by Lines rows (0: blanks it all), blanking in Attr.
void ScrollRect(Machine& m, int lines, std::uint8_t attr, int top, int left, int bottom, int right);

// Break key handling at output and key reads on the program flow: writes "^C" and a line
// end, and ends the program with exit code 255.
void CheckBreak(Machine& m);

// The next key from the buffer, waiting for one (break checked).
Key TakeKey(Machine& m);

// The console finds the video mode and sets itself up before the program's first step:
// the whole screen as its window, the attribute under the cursor as CurrentAttr.
void StartConsole(Machine& m);
