// Keys in the program's two encodings, the cursor shape, and the light-bar menu.
#pragma once

#include <cstdint>

// 256 + character code for a key with a character (Esc: 283), else the bare scan code.
std::uint16_t ReadKeyCode();
// The character code, or scan code + 128 kept to 8 bits (Up: C8h).
std::uint8_t ReadMenuKey();

void HideCursor();
void ShowCursor();

// Lets the user pick one of RowCount rows already written on the screen (columns and rows
// from 0). Gives the row on Enter, 0 on Esc, RowCount + 1 on PgUp, RowCount + 2 on PgDn.
std::uint8_t SelectFromMenu(std::uint8_t left, std::uint8_t top, std::uint8_t right,
                            std::uint8_t bottom, std::uint8_t highlightAttr,
                            std::uint8_t normalAttr, std::uint8_t rowCount,
                            std::uint8_t startRow);
