// The BIOS video and keyboard services (display page 0). Rows and columns from 0.
#pragma once

#include <cstdint>

#include "platform/machine.h"

struct CursorState {
  std::uint8_t Row, Column, Start, End;
};

std::uint8_t BiosVideoMode();                         // 10h/0Fh
void BiosSetCursorShape(std::uint8_t start, std::uint8_t end);  // 10h/01h
void BiosSetCursorPosition(std::uint8_t row, std::uint8_t column);  // 10h/02h
CursorState BiosReadCursor();                         // 10h/03h
// 10h/06h: scrolls the rectangle up by Lines rows, blanking in Attr; Lines 0 blanks it all.
void BiosScrollUp(std::uint8_t lines, std::uint8_t attr, std::uint8_t top, std::uint8_t left,
                  std::uint8_t bottom, std::uint8_t right);

struct CharAndAttr {
  std::uint8_t Char, Attr;
};
CharAndAttr BiosReadCharAttr();                       // 10h/08h, at the cursor
// 10h/0Eh: writes at the cursor keeping the cell's attribute and moves on; CR, LF, BS and
// BEL act as controls; the screen scrolls after the last cell.
void BiosTeletype(char c);

// 16h/00h: waits for a key and takes it out of the buffer.
Key BiosReadKey();

// 1Ah/00h: the timer ticks counted so far, about 18.2 a second.
std::uint32_t BiosTimerTicks();
