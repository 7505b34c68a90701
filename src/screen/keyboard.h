// Keys in the program's two encodings, the cursor shape, and the light-bar menu.
#pragma once

#include <cstdint>
#include <functional>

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

// What a caller makes of a menu key before the menu does: nothing (the menu acts on it as
// usual), a move of the bar to row Value, or the end of the menu with result Value.
struct MenuKeyAction {
  enum Kind : std::uint8_t { Pass, MoveBar, EndMenu } What = Pass;
  std::uint8_t Value = 0;
};
using MenuKeyFilter = std::function<MenuKeyAction(std::uint8_t key)>;

// SelectFromMenu with every key shown to Filter first.
std::uint8_t SelectFromMenu(std::uint8_t left, std::uint8_t top, std::uint8_t right,
                            std::uint8_t bottom, std::uint8_t highlightAttr,
                            std::uint8_t normalAttr, std::uint8_t rowCount,
                            std::uint8_t startRow, const MenuKeyFilter& filter);
