/*
 * Reads keys as single numbers and runs a menu bar over text already on the screen. SelectFromMenu
 * paints the starting row, then offers each key to the filter, which may move the bar or end the
 * menu, before its own keys apply. The bar is still painted when the menu returns. ReadKeyCode and
 * ReadMenuKey number the keys differently, so their codes must not be mixed.
 */
#include "screen/keyboard.h"

#include "platform/bios.h"
#include "platform/video.h"
#include "screen/regions.h"

namespace {

constexpr std::uint8_t HiddenBit = 0x20;

// The menu keys as ReadMenuKey gives them.
constexpr std::uint8_t EnterKey = 0x0D, EscKey = 0x1B, HomeKey = 0xC7, UpKey = 0xC8, PgUpKey = 0xC9,
                       EndKey = 0xCF, DownKey = 0xD0, PgDnKey = 0xD1;

// Where the bar of the running menu is painted: columns and row 1, from 0.
struct MenuBar {
  std::uint8_t Left, Top, Right;

  // Rewrites only the attribute bytes, so the row's text stays as the caller wrote it.
  void HighlightRow(std::uint8_t row, std::uint8_t attr) const {
    WaitRetrace();
    // Rows count from 1: with Top 5, row 3 is painted at y 7.
    auto y = static_cast<std::uint8_t>(Top + row - 1);
    // The counter is an int because a byte could never pass a Right of 255. In each cell the
    // attribute byte follows the character, hence the + 1.
    for (int c = Left; c <= Right; ++c)
      VideoPoke(VideoSegment,
                static_cast<std::uint16_t>(CellOffset(static_cast<std::uint8_t>(c), y) + 1), attr);
  }
};

}  // namespace

std::uint16_t ReadKeyCode() {
  Key k = BiosReadKey();
  // Characters give 257 to 511 and other keys their scan code below 256, so the two never meet:
  // Esc is 256 + 27 = 283.
  return k.Char ? static_cast<std::uint16_t>(256 + k.Char) : k.Scan;
}

std::uint8_t ReadMenuKey() {
  Key k = BiosReadKey();
  return k.Char ? k.Char : static_cast<std::uint8_t>(k.Scan + 128);
}

void HideCursor() {
  CursorState s = BiosReadCursor();
  BiosSetCursorShape(static_cast<std::uint8_t>(s.Start | HiddenBit), s.End);
}

void ShowCursor() {
  CursorState s = BiosReadCursor();
  // Clears the hidden bit and keeps the starting line: 0x26 becomes 0x06 again.
  BiosSetCursorShape(static_cast<std::uint8_t>(s.Start & 0x0F), s.End);
}

std::uint8_t SelectFromMenu(std::uint8_t left, std::uint8_t top, std::uint8_t right,
                            std::uint8_t bottom, std::uint8_t highlightAttr,
                            std::uint8_t normalAttr, std::uint8_t rowCount, std::uint8_t startRow) {
  return SelectFromMenu(left, top, right, bottom, highlightAttr, normalAttr, rowCount, startRow, {});
}

std::uint8_t SelectFromMenu(std::uint8_t left, std::uint8_t top, std::uint8_t right,
                            std::uint8_t bottom, std::uint8_t highlightAttr,
                            std::uint8_t normalAttr, std::uint8_t rowCount, std::uint8_t startRow,
                            const MenuKeyFilter& filter) {
  (void)bottom;  // the row count alone bounds the bar
  const MenuBar bar{left, top, right};
  std::uint8_t row = startRow;
  bar.HighlightRow(row, highlightAttr);
  // Repaints the old row before row changes, or its highlight would stay behind.
  auto moveTo = [&](std::uint8_t to) {
    bar.HighlightRow(row, normalAttr);
    row = to;
    bar.HighlightRow(row, highlightAttr);
  };
  for (;;) {
    const std::uint8_t key = ReadMenuKey();
    const MenuKeyAction action = filter ? filter(key) : MenuKeyAction{};
    if (action.What == MenuKeyAction::MoveBar) {
      moveTo(action.Value);
      continue;
    }
    if (action.What == MenuKeyAction::EndMenu) return action.Value;
    switch (key) {
      case UpKey:
        if (row > 1) moveTo(static_cast<std::uint8_t>(row - 1));
        break;
      case DownKey:
        if (row < rowCount) moveTo(static_cast<std::uint8_t>(row + 1));
        break;
      case HomeKey:
        moveTo(1);
        break;
      case EndKey:
        moveTo(rowCount);
        break;
      case EnterKey:
        return row;
      case EscKey:
        return 0;
      case PgUpKey:
        // Values just past the last row tell the paging keys from a choice: with 5 rows, PgUp
        // gives 6 and PgDn 7.
        return static_cast<std::uint8_t>(rowCount + 1);
      case PgDnKey:
        return static_cast<std::uint8_t>(rowCount + 2);
      default:
        break;
    }
  }
}
