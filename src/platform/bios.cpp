/*
 * Works directly on the video cells, cursor and key buffer of the one shared Machine. The Bios
 * functions take the machine lock themselves, while ScrollRect, CheckBreak and TakeKey expect it
 * held. BiosScrollUp and the teletype both scroll through ScrollRect, and BiosReadKey waits
 * through TakeKey, which also notices a break.
 */
#include "platform/bios.h"

#include <algorithm>

#include "platform/cells.h"
#include "platform/console.h"

void ScrollRect(Machine& m, int lines, std::uint8_t attr, int top, int left, int bottom,
                int right) {
  right = std::min(right, Machine::Columns - 1);
  bottom = std::min(bottom, Machine::Rows - 1);
  if (left > right || top > bottom) return;
  int height = bottom - top + 1;
  // A count outside 1 to the height becomes the height, so no row has a source and all are
  // blanked.
  if (lines <= 0 || lines > height) lines = height;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      int from = row + lines;
      if (from <= bottom) {
        int src = (from * Machine::Columns + col) * 2;
        PutCell(m, col, row, m.Video[src], m.Video[src + 1]);
      } else {
        PutCell(m, col, row, ' ', attr);
      }
    }
  }
}

void CheckBreak(Machine& m) {
  if (!m.BreakPending || m.InTick || m.Ending) return;
  m.BreakPending = false;
  m.Ending = true;  // the "^C" itself is output: no second break
  WriteText("^C");
  WriteLine();
  m.Ending = false;
  throw ProgramEnd{255};
}

Key TakeKey(Machine& m) {
  for (;;) {
    // Checked on every round, so a break wins over keys already buffered and is noticed after each
    // wait.
    CheckBreak(m);
    if (!m.Keyboard.empty()) {
      Key k = m.Keyboard.front();
      m.Keyboard.pop_front();
      return k;
    }
    m.Back.AwaitKey(m);
  }
}

std::uint8_t BiosVideoMode() {
  MachineLock lock;
  return TheMachine().VideoMode;
}

void BiosSetCursorShape(std::uint8_t start, std::uint8_t end) {
  MachineLock lock;
  TheMachine().CursorStart = start;
  TheMachine().CursorEnd = end;
}

void BiosSetCursorPosition(std::uint8_t row, std::uint8_t column) {
  MachineLock lock;
  Machine& m = TheMachine();
  // Clamped, since the cursor later indexes Video without a check.
  m.CursorRow = std::min<std::uint8_t>(row, Machine::Rows - 1);
  m.CursorColumn = std::min<std::uint8_t>(column, Machine::Columns - 1);
}

CursorState BiosReadCursor() {
  MachineLock lock;
  Machine& m = TheMachine();
  return {m.CursorRow, m.CursorColumn, m.CursorStart, m.CursorEnd};
}

void BiosScrollUp(std::uint8_t lines, std::uint8_t attr, std::uint8_t top, std::uint8_t left,
                  std::uint8_t bottom, std::uint8_t right) {
  MachineLock lock;
  ScrollRect(TheMachine(), lines, attr, top, left, bottom, right);
}

CharAndAttr BiosReadCharAttr() {
  MachineLock lock;
  Machine& m = TheMachine();
  int at = (m.CursorRow * Machine::Columns + m.CursorColumn) * 2;
  return {m.Video[at], m.Video[at + 1]};
}

void BiosTeletype(char ch) {
  MachineLock lock;
  Machine& m = TheMachine();
  auto c = static_cast<std::uint8_t>(ch);
  switch (c) {
    case 7:
      return;
    case 8:
      if (m.CursorColumn > 0) --m.CursorColumn;
      return;
    case 13:
      m.CursorColumn = 0;
      return;
    case 10:
      break;
    default: {
      int at = (m.CursorRow * Machine::Columns + m.CursorColumn) * 2;
      m.Video[at] = c;
      if (++m.CursorColumn < Machine::Columns) return;
      m.CursorColumn = 0;
    }
  }
  if (m.CursorRow < Machine::Rows - 1) {
    ++m.CursorRow;
  } else {
    // After a wrap the column is already 0, so the new row takes the attribute of the bottom row's
    // first cell; after a line feed, that of the cell under the cursor.
    int at = (m.CursorRow * Machine::Columns + m.CursorColumn) * 2;
    ScrollRect(m, 1, m.Video[at + 1], 0, 0, Machine::Rows - 1, Machine::Columns - 1);
  }
}

Key BiosReadKey() {
  MachineLock lock;
  return TakeKey(TheMachine());
}

std::uint32_t BiosTimerTicks() {
  MachineLock lock;
  return TheMachine().TimerTicks;
}
